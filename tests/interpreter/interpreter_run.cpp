// interpreter_run.cpp: a headless bar of widgets run for a while, read back.
#include "interpreter_run.h"

#include <cstdlib>
#include <fstream>

using namespace kymotest;

namespace interpretertest {

namespace {

// A setup string as the bar file carries it: a backslash is written twice.
std::string BarFileText(const std::string &setup) {
    // Only the backslash is doubled: a setup text holding a\b becomes a\\b, and every other
    // character passes through unchanged.
    std::string out;
    for (char c : setup)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

} // namespace

// The escaping is done in two layers. EscapeSetupText treats the script alone, then BarFileText
// doubles the backslashes of the whole setup string, including those the first step left in it.
BarRun RunBarFile(const TempDir &dir, const std::vector<Widget> &widgets, long durationMs) {
    std::string bar;
    for (const Widget &w : widgets)
        bar += "widget RexxKymr " +
               BarFileText("SCRIPT=" + EscapeSetupText(w.script) +
                           ";REFRESH=" + std::to_string(w.refreshMs) + ";") +
               "\n";
    dir.write("test.bar", bar);
    BarRun run;
    run.result = RunBar({"--headless", "--plugins", KYMO_PLUGIN_DIR, "--bar", dir.file("test.bar"),
                         "--duration", std::to_string(durationMs), "--log", dir.file("log")});
    run.log = ReadLog(dir.file("log"));
    return run;
}

// Log values are text, so the index is compared as a string. The -1 keeps a widget without a stats
// event apart from one that handled 0 ticks.
long TicksOf(const std::vector<LogEvent> &log, int index) {
    for (const LogEvent &e : Events(log, "stats"))
        if (e["widget"] == std::to_string(index))
            return std::atol(e["ticks"].c_str());
    return -1;
}

std::vector<std::string> SanitizerReports(const std::string &err) {
    std::vector<std::string> reports;
    // Each mark gets its own pass over the text, so the result is grouped by mark, not by
    // position.
    for (const char *mark : {"ERROR: AddressSanitizer", "runtime error:"})
        for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
            const size_t begin = err.rfind('\n', at);
            // A mark on the very first line has no newline before it, so its line starts at 0.
            const size_t start = begin == std::string::npos ? 0 : begin + 1;
            reports.push_back(err.substr(start, err.find('\n', at) - start));
        }
    return reports;
}

} // namespace interpretertest
