// helpfile.cpp: reads panel titles from a help library.
#include "helpfile.h"

#include "textutil.h"

namespace host {

HelpLookup FindHelpPanel(const std::string &path, unsigned long panel, std::string &title) {
    std::string content, error;
    if (!ReadWholeFile(path, content, error))
        return HelpLookup::NoFile;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string line = content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? content.size() : nl + 1;
        static const char tag[] = ":panel ";
        if (line.compare(0, sizeof tag - 1, tag) != 0)
            continue;
        size_t i = sizeof tag - 1;
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t digits = i;
        unsigned long long number = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && number <= 0xFFFFFFFFull)
            number = number * 10 + static_cast<unsigned>(line[i++] - '0');
        if (i == digits || (i < line.size() && line[i] != ' ' && line[i] != '\r') ||
            number != panel)
            continue;
        while (i < line.size() && line[i] == ' ')
            ++i;
        title = line.substr(i);
        while (!title.empty() && (title.back() == '\r' || title.back() == ' ' || title.back() == '\t'))
            title.pop_back();
        return HelpLookup::Found;
    }
    return HelpLookup::NoPanel;
}

} // namespace host
