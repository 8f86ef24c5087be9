// helpfile.cpp: reads panel titles and texts from a help library, links included.
#include "helpfile.h"

#include "textutil.h"

namespace host {

namespace {

// The closing blank is part of the tag, and the match starts at the line's first character, so an
// indented tag or ":panels 5" is plain text.
const char PanelTag[] = ":panel ";

// The panel number and title of a ":panel" line; false for any other line.
bool PanelLine(const std::string &line, unsigned long long &number, std::string &title) {
    if (line.compare(0, sizeof PanelTag - 1, PanelTag) != 0)
        return false;
    size_t i = sizeof PanelTag - 1;
    while (i < line.size() && line[i] == ' ')
        ++i;
    size_t digits = i;
    number = 0;
    // Stopping once the value passes 32 bits keeps the 64-bit sum from overflowing however many
    // digits follow; a digit left over then fails the check below. Leading zeros cost nothing:
    // "0012" gives 12.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && number <= 0xFFFFFFFFull)
        number = number * 10 + static_cast<unsigned>(line[i++] - '0');
    // At least one digit is required, and the number must end at a blank, a carriage return or the
    // line's end: ":panel 12" is a panel with an empty title, ":panel 12a" is no panel line.
    if (i == digits || (i < line.size() && line[i] != ' ' && line[i] != '\r'))
        return false;
    while (i < line.size() && line[i] == ' ')
        ++i;
    title = line.substr(i);
    while (!title.empty() && (title.back() == '\r' || title.back() == ' ' || title.back() == '\t'))
        title.pop_back();
    return true;
}

// Calls fn(line, title, number, isPanelLine) for every line of the library.
template <typename Fn> void ForEachLine(const std::string &content, Fn fn) {
    // A newline at the end of the content adds no empty last line, and empty content gives no call
    // at all. Lines keep their '\r', and fn returns false to stop early.
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string line =
            content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? content.size() : nl + 1;
        unsigned long long number = 0;
        std::string title;
        bool isPanel = PanelLine(line, number, title);
        if (!fn(line, title, number, isPanel))
            return;
    }
}

// A link "[[NNNN|words]]" at text[i]; on success its panel, words and the index after it.
bool LinkAt(const std::string &text, size_t i, unsigned long &panel, std::string &words,
            size_t &end) {
    // The outputs are set only once the whole link has been checked. For "[[0012|Disk use]]" at 0
    // the bar is at 6 and the "]]" at 15, so panel is 12, words "Disk use" and end 17.
    if (text.compare(i, 2, "[[") != 0)
        return false;
    size_t j = i + 2;
    unsigned long long n = 0;
    size_t digits = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && n <= 0xFFFFFFFFull)
        n = n * 10 + static_cast<unsigned>(text[j++] - '0');
    if (j == digits || n > 0xFFFFFFFFull || j >= text.size() || text[j] != '|')
        return false;
    size_t close = text.find("]]", j + 1);
    size_t nl = text.find('\n', j + 1);
    if (close == std::string::npos || (nl != std::string::npos && nl < close))
        return false;
    panel = static_cast<unsigned long>(n);
    words = text.substr(j + 1, close - j - 1);
    end = close + 2;
    return true;
}

// Appends the words of `text`; `joins` says the text touches the word before it (a link
// and what is written against it).
void AddWords(const std::string &text, int link, bool joins, std::vector<HelpWord> &out) {
    size_t i = 0;
    while (i < text.size()) {
        // Only a word at the very start of `text` can join: a blank before it, or an earlier word,
        // separates it. The first word of a paragraph has nothing to join.
        const size_t blanks = i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            out.push_back({text.substr(start, i - start), link,
                           joins && start == blanks && blanks == 0 && !out.empty()});
    }
}

} // namespace

HelpLookup FindHelpPanel(const std::string &path, unsigned long panel, std::string &title) {
    std::string content, error;
    if (!ReadWholeFile(path, content, error))
        return HelpLookup::NoFile;
    HelpLookup found = HelpLookup::NoPanel;
    // The first panel with the number wins, and `title` stays as it was when there is none.
    ForEachLine(content,
                [&](const std::string &, const std::string &t, unsigned long long n, bool isPanel) {
                    if (isPanel && n == panel) {
                        title = t;
                        found = HelpLookup::Found;
                        return false;
                    }
                    return true;
                });
    return found;
}

void ParseHelpText(const std::string &text, HelpPanel &out) {
    out.paragraphs.clear();
    out.links.clear();
    // A link lies within one line; lines of one indentation form a paragraph.
    std::vector<std::string> lines;
    size_t pos = 0;
    // The `<=` lets empty text, or text ending in a newline, yield one last empty line; the loop
    // below drops it with the other blank lines at the end.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos)
        lines.pop_back();
    bool joinable = false; // the last paragraph may take the next line
    bool example = false;  // between ":xmp" and ":exmp"
    for (const std::string &line : lines) {
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t");
        const std::string trimmed =
            first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
        if (trimmed == ":xmp" || trimmed == ":exmp") {
            example = trimmed == ":xmp";
            joinable = false;
            continue;
        }
        // Each example line becomes its own paragraph with its text as a single word, so inner
        // spacing survives and "[[" is not read as a link. A blank line gives a paragraph without
        // words.
        if (example) {
            HelpParagraph para;
            para.preformatted = true;
            if (first != std::string::npos) {
                para.indent = line.find_first_not_of(' ');
                para.words.push_back({line.substr(para.indent, last - para.indent + 1), -1, false});
            }
            out.paragraphs.push_back(std::move(para));
            continue;
        }
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line.find_first_not_of(" \t") == std::string::npos) {
            out.paragraphs.push_back({});
            joinable = false;
            continue;
        }
        // Testing `joinable` first keeps back() from being called on an empty list. Lines indented
        // by 2, 2 and 4 spaces give two paragraphs.
        if (!joinable || out.paragraphs.back().indent != indent)
            out.paragraphs.push_back({indent, {}});
        joinable = true;
        std::vector<HelpWord> &words = out.paragraphs.back().words;
        // Plain text gathers here until a link or the line's end. "see ([[12|Disk use]]), then"
        // gives "see", "(", "Disk" joined, "use", ")," joined, and "then".
        std::string plain;
        bool afterLink = false; // plain text since the last link touches it
        size_t i = indent;
        while (i < line.size()) {
            unsigned long panel;
            std::string linkText;
            size_t end;
            if (LinkAt(line, i, panel, linkText, end)) {
                AddWords(plain, -1, afterLink, words);
                // "(" written against the link: the link's first word joins it.
                const bool touches = !plain.empty() && plain.back() != ' ' && plain.back() != '\t';
                plain.clear();
                // The link is stored before its words are added, because they carry its index in
                // `links`.
                out.links.push_back({panel, linkText});
                AddWords(linkText, static_cast<int>(out.links.size() - 1), touches, words);
                i = end;
                afterLink = true;
                continue;
            }
            // A "[[" that forms no valid link ends up here too, and stays in the text as written.
            plain += line[i++];
        }
        AddWords(plain, -1, afterLink, words);
    }
}

HelpLookup ReadHelpPanel(const std::string &path, unsigned long panel, HelpPanel &out) {
    std::string content, error;
    if (!ReadWholeFile(path, content, error))
        return HelpLookup::NoFile;
    bool inPanel = false, found = false;
    std::string body;
    ForEachLine(content, [&](const std::string &line, const std::string &t, unsigned long long n,
                             bool isPanel) {
        if (isPanel) {
            // Any panel line ends the body, even one repeating the same number, so a later
            // duplicate is never merged in.
            if (inPanel)
                return false; // the next panel ends this one
            if (n == panel) {
                inPanel = found = true;
                out.number = panel;
                out.title = t;
            }
            return true;
        }
        if (inPanel)
            body += line + "\n";
        return true;
    });
    // `out` is still untouched here. A panel without a body counts as found and gets no
    // paragraphs.
    if (!found)
        return HelpLookup::NoPanel;
    ParseHelpText(body, out);
    return HelpLookup::Found;
}

} // namespace host
