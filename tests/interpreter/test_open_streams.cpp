// test_open_streams.cpp: widgets whose scripts leave many streams open at the end of every run
// (the interpreter closes them then, in its purge of the stream table), each beside a widget
// that only counts its runs. The packaged interpreter 3.6 freed stream entries in that purge
// and then went on to close them: from 26 new names in a run, or 45 files dir/f1..dir/fN, the
// bar crashed (SIGSEGV, SIGABRT) or hung. With the bar's own interpreter both widgets run every
// time for the whole run of the bar, and every line read is the right one.
#include "interpreter_run.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

using namespace kymotest;
using namespace interpretertest;

namespace {

// Counts its runs in KYMR.USER and shows the count.
const char *const kTicker = "if kymr.user = '' then kymr.user = 0\n"
                            "kymr.user = kymr.user + 1\n"
                            "kymr.1 = kymr.user // 100\n"
                            "kymr.tooltip = 'run' kymr.user\n";

struct StreamCase {
    const char *name;
    // REXX text of the streams widget; DIR stands for the scratch folder.
    const char *script;
    int runs;
};

const StreamCase kCases[] = {
    // The common habit: 60 files read one line each and left open, the same names every run.
    {"SixtyFilesLeftOpen",
     "do i = 1 to 60\n"
     "    l = linein('DIR/f' || i)\n"
     "    if l \\== 'line of f' || i then x = 1 / 0   /* an error box: a wrong line */\n"
     "end\n"
     "if kymr.user = '' then kymr.user = 0\n"
     "kymr.user = kymr.user + 1\n"
     "kymr.1 = 50\n",
     1000},
    // 26 to 40 names a run, names that no run before used: the same 40 files, each reached
    // through a folder of its own for the run (DIR/d<run>/../f<i>).
    {"TwentySixToFortyNewNames",
     "if kymr.user = '' then kymr.user = 0\n"
     "do i = 1 to 26 + kymr.user // 15\n"
     "    l = linein('DIR/d' || kymr.user || '/../f' || i)\n"
     "    if l \\== 'line of f' || i then x = 1 / 0   /* an error box: a wrong line */\n"
     "end\n"
     "kymr.user = kymr.user + 1\n"
     "kymr.1 = 50\n",
     225},
};

std::string Replace(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Names the case in gtest's messages.
void PrintTo(const StreamCase &c, std::ostream *os) {
    *os << c.name;
}

class OpenStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(OpenStreams, BothWidgetsRunEveryTimeAndTheBarEndsWell) {
    const StreamCase &c = GetParam();
    TempDir dir;
    for (int i = 1; i <= 60; ++i)
        dir.write("f" + std::to_string(i), "line of f" + std::to_string(i) + "\nsecond line\n");
    for (int run = 0; run < c.runs; ++run)
        std::filesystem::create_directory(dir.file("d" + std::to_string(run)));

    // The first runs come at creation, then one every 500 ms of the bar's clock.
    const long duration = 500L * (c.runs - 1) + 250;
    const BarRun run =
        RunBarFile(dir, {{Replace(c.script, "DIR", dir.path())}, {kTicker}}, duration);
    const std::string record = "exit status " + std::to_string(run.result.status) +
                               "; standard error:\n" + run.result.err.substr(0, 4000);
    ASSERT_EQ(run.result.status, 0) << record;
    EXPECT_EQ(SanitizerReports(run.result.err), std::vector<std::string>{}) << record;
    EXPECT_TRUE(Events(run.log, "msgbox").empty()) << Events(run.log, "msgbox")[0]["text"];
    EXPECT_TRUE(Events(run.log, "fault").empty()) << record;
    // Every tick ran both scripts: the streams widget as often as the ticker beside it.
    EXPECT_EQ(TicksOf(run.log, 0), c.runs - 1) << DumpLog(run.log);
    EXPECT_EQ(TicksOf(run.log, 1), c.runs - 1) << DumpLog(run.log);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, OpenStreams, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
