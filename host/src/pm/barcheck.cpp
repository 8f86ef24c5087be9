// barcheck.cpp: `kymobar --check`: reads a bar file as a start would and says what is wrong
// with it, line by line, without running a script and without writing the file: a malformed
// line (the reader's own message, with its number) and widget lines whose class no module of
// the plug-in folder provides (the modules are loaded on a headless display for their class
// names, and unloaded again).
#include "barcheck.h"

#include "barfile.h"
#include "hoststate.h"
#include "safefile.h"

#include <pmdriver.h>

#include <cstdio>
#include <string>
#include <vector>

namespace host {
namespace {

// The numbers (from 1) of the lines that are widget lines, in order: a line whose first word,
// after blanks, is "widget".
std::vector<size_t> WidgetLineNumbers(const std::string &text) {
    std::vector<size_t> lines;
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        size_t word = text.find_first_not_of(" \t", at);
        if (word != std::string::npos && word < end && text.compare(word, 6, "widget") == 0 &&
            (word + 6 == end || text[word + 6] == ' ' || text[word + 6] == '\t' ||
             text[word + 6] == '\r'))
            lines.push_back(number);
        at = end + 1;
    }
    return lines;
}

void Say(const std::string &text) {
    std::fprintf(stderr, "kymobar: %s\n", text.c_str());
}

} // namespace

int CheckBarFile(const std::string &path, const std::string &pluginFolder) {
    std::string text, error;
    if (!ReadRegularFile(path, text, error)) {
        Say(error);
        return 1;
    }
    BarFileData data;
    if (!ReadBarFile(path, data, error)) {
        Say(error);
        return 1;
    }
    // The classes the modules provide: loaded on a headless display, no widget made.
    if (!DrvSelectBackend(DRV_BACKEND_HEADLESS)) {
        Say("cannot start the headless display to load the modules");
        return 1;
    }
    Host &h = TheHost();
    h.headless = true;
    h.hab = WinInitialize(0);
    h.hmq = h.hab ? WinCreateMsgQueue(h.hab, 0) : NULLHANDLE;
    if (h.hmq == NULLHANDLE) {
        Say("cannot start the window system to load the modules");
        return 1;
    }
    int status = 0;
    if (!LoadModules(pluginFolder, error)) {
        Say(error);
        status = 1;
    } else {
        const std::vector<size_t> lines = WidgetLineNumbers(text);
        for (size_t i = 0; i < data.widgets.size(); ++i)
            if (FindClass(data.widgets[i].className) == nullptr) {
                Say(path + ":" + (i < lines.size() ? std::to_string(lines[i]) : std::string("?")) +
                    ": no module of " + pluginFolder + " has the widget class " +
                    data.widgets[i].className);
                status = 1;
            }
        if (status == 0)
            std::printf("%s: good, %zu widget%s\n", path.c_str(), data.widgets.size(),
                        data.widgets.size() == 1 ? "" : "s");
    }
    UnloadModules();
    WinDestroyMsgQueue(h.hmq);
    WinTerminate(h.hab);
    h.hmq = NULLHANDLE;
    h.hab = NULLHANDLE;
    return status;
}

} // namespace host
