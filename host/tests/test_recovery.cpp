// test_recovery.cpp: kymobar with the real module and the real interpreter, after scripts that
// break the interpreter's run: a runaway recursion ends as REXX error 11 and every widget goes
// on (setup changes, new widgets, SIGTERM); the bar's memory comes back afterwards; the
// interpreter's periodic reset keeps a widget's KYMR.USER and RexxUtil's functions working.
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"
#include "kymotest/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace kymotest;

namespace {

std::string Script(const std::string &body) {
    return "SCRIPT=" + EscapeSetupText("/* t */ " + body) + ";REFRESH=60000;";
}

// A widget whose tooltip tells that its script ran: the text, and an INTERPRET, which reads new
// REXX source as the interpreter's parser does.
std::string Tooltip(const std::string &text) {
    return Script("interpret \"kymr.tooltip = '" + text + "'\"");
}

struct Recursion {
    const char *name;
    const char *script;
};

const Recursion kRecursions[] = {
    {"interpret", "call r 1; exit; r: parse arg n; interpret 'call r' n+1; return"},
    {"call", "call r 1; exit; r: parse arg n; call r n+1; return"},
    {"function", "x = f(1); exit; f: parse arg n; return f(n+1)"},
};

// Widget 0 recurses without end at its first run; then both widgets get new scripts, a third
// one is made, and every tooltip is asked for.
std::string RecursionScenario(const std::string &runaway) {
    return "answer ok\n"
           "widget " +
           Script(runaway) +
           "\n"
           "widget " +
           Tooltip("b first") +
           "\n"
           "@0 setup " +
           Tooltip("a fixed") +
           "\n"
           "@1 setup " +
           Tooltip("b changed") +
           "\n"
           "widget " +
           Tooltip("c new") +
           "\n"
           "@0 tick\n@1 tick\n@2 tick\n"
           "@0 tooltip show\n@0 tooltip hide\n@1 tooltip show\n@1 tooltip hide\n"
           "@2 tooltip show\n@2 tooltip hide\n";
}

std::vector<std::string> TooltipTexts(const std::vector<LogEvent> &log) {
    std::vector<std::string> texts;
    for (const LogEvent &e : Events(log, "tooltip"))
        if (e["source"] == "request")
            texts.push_back(e["widget"] + ":" + e["text"]);
    return texts;
}

// Waits until the log of a running bar holds count tooltip events; false after the timeout.
bool WaitForTooltips(const std::string &logPath, size_t count, int timeoutMs) {
    return WaitUntil([&] { return TooltipTexts(ReadLog(logPath)).size() >= count; }, timeoutMs);
}

// Resident memory of a process in KiB, from /proc; -1 when unreadable.
long ResidentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// The reports of AddressSanitizer and UndefinedBehaviorSanitizer in a bar's standard error,
// their first lines: a runaway recursion's traceback must leave none.
std::vector<std::string> SanitizerReports(const std::string &err) {
    std::vector<std::string> reports;
    for (const char *mark : {"ERROR: AddressSanitizer", "runtime error:"})
        for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1))
            reports.push_back(err.substr(at, err.find('\n', at) - at));
    return reports;
}

// Starts the bar on the scenario, which then keeps it running (its clock moving on) until a
// signal ends it; returns the pid.
int StartScenario(const TempDir &dir, const std::string &scenario) {
    dir.write("s.txt", scenario + "advance 4000000000\n");
    std::vector<std::string> args{"--headless",      "--plugins", KYMO_PLUGIN_DIR, "--scenario",
                                  dir.file("s.txt"), "--log",     dir.file("log")};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's red zones and quarantine make 8,000 levels of INTERPRET grow the bar past
    // the default memory limit of a run (177 MB without them): the stack guard is what is tested.
    args.insert(args.end(), {"--script-limit", "2000,10000,0"});
#endif
    return StartBar(args, dir);
}

class RecursionTest : public ::testing::TestWithParam<Recursion> {};

TEST_P(RecursionTest, EndsAsErrorElevenAndEveryWidgetGoesOn) {
    TempDir dir;
    const int pid = StartScenario(dir, RecursionScenario(GetParam().script));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForTooltips(dir.file("log"), 3, 30000)) << "the bar hangs after the recursion";
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    const int status = WaitBarFor(pid, 3000);
    const auto took = std::chrono::steady_clock::now() - sent;
    const std::string record = "the bar's log:\n" + ReadFile(dir.file("log")) +
                               "its standard error:\n" + ReadFile(dir.file("err"));
    EXPECT_EQ(status, 0) << "SIGTERM did not end the bar; " << record;
    EXPECT_LT(took, std::chrono::seconds(2)) << record;

    const std::vector<LogEvent> log = ReadLog(dir.file("log"));
    // One box: error 11 of widget 0; besides it only the halt (error 4) of a run that the
    // signal met.
    std::vector<std::string> errors;
    for (const LogEvent &box : Events(log, "msgbox")) {
        const std::string text = box["text"];
        const size_t at = text.find("The error code was ");
        const std::string code =
            at == std::string::npos ? text : text.substr(at + 19, text.find('.', at) - at - 19);
        if (code != "4")
            errors.push_back(box["widget"] + ":" + code);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"0:11"}));
    EXPECT_TRUE(Events(log, "fault").empty()) << "the recursion ran the C stack out";
    EXPECT_EQ(TooltipTexts(log), (std::vector<std::string>{"0:a fixed", "1:b changed", "2:c new"}));
    EXPECT_EQ(SanitizerReports(ReadFile(dir.file("err"))), std::vector<std::string>{});
    ASSERT_EQ(Events(log, "signal").size(), 1u);
    EXPECT_EQ(Events(log, "signal")[0]["signal"], "SIGTERM");
}

INSTANTIATE_TEST_SUITE_P(HostRecovery, RecursionTest, ::testing::ValuesIn(kRecursions),
                         [](const auto &info) { return std::string(info.param.name); });

// The stack pages and the interpreter's memory of the runaway run are given back: the bar
// after a recursion is within 5 MB of the same bar whose widget never recursed.
TEST(HostRecovery, MemoryComesBackAfterARunawayRecursion) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its quarantine";
#endif
    long resident[2] = {-1, -1};
    for (int crashed = 0; crashed < 2; ++crashed) {
        TempDir dir;
        const std::string first = crashed ? kRecursions[0].script : "kymr.1 = 5";
        const int pid = StartScenario(dir, RecursionScenario(first));
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WaitForTooltips(dir.file("log"), 3, 30000));
        resident[crashed] = ResidentKiB(pid);
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitBar(pid), 0);
    }
    ASSERT_GT(resident[0], 0);
    RecordProperty("resident_kib_without_recursion", std::to_string(resident[0]));
    RecordProperty("resident_kib_after_recursion", std::to_string(resident[1]));
    EXPECT_LT(resident[1] - resident[0], 5 * 1024)
        << "without recursion " << resident[0] << " KiB, after it " << resident[1] << " KiB";
}

// With a reset every two runs, a widget's kept value and the functions of RexxUtil (loaded
// once, at the first run) stay as they were across many resets.
TEST(HostRecovery, KeptValueAndRexxUtilSurviveTheInterpreterReset) {
    TempDir dir;
    const std::string script =
        "if kymr.user = '' then do; call RxFuncAdd 'SysLoadFuncs', 'regutil', 'SysLoadFuncs';"
        " call SysLoadFuncs; kymr.user = 0; end;"
        " s.0 = 3; s.1 = 'c'; s.2 = 'a'; s.3 = 'b'; call SysStemSort 's.';"
        " kymr.user = kymr.user + 1; kymr.tooltip = kymr.user s.1 || s.2 || s.3";
    std::string scenario = "answer ok\nwidget " + Script(script) + "\n";
    for (int i = 0; i < 7; ++i)
        scenario += "tick\n";
    scenario += "tooltip show\n";
    dir.write("s.txt", scenario);
    setenv("KYMO_RESET_RUNS", "2", 1);
    setenv("KYMO_TRACE", "doscalls", 1);
    const Result r = RunBar({"--headless", "--plugins", KYMO_PLUGIN_DIR, "--scenario",
                             dir.file("s.txt"), "--log", dir.file("log")});
    unsetenv("KYMO_RESET_RUNS");
    unsetenv("KYMO_TRACE");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<LogEvent> log = ReadLog(dir.file("log"));
    EXPECT_TRUE(Events(log, "msgbox").empty()) << Events(log, "msgbox")[0]["text"];
    // The first run and seven ticks: eight runs, so four resets.
    size_t resets = 0;
    for (size_t at = r.err.find("interpreter of this thread reset"); at != std::string::npos;
         at = r.err.find("interpreter of this thread reset", at + 1))
        ++resets;
    EXPECT_GE(resets, 3u) << r.err;
    EXPECT_EQ(TooltipTexts(log), (std::vector<std::string>{"0:8 abc"}));
}

// A signal that comes while the interpreter is being reset (its own handlers are in place
// then) still ends the bar as a signal: with a reset after every run, most of the time goes to
// resets, so a SIGTERM at any moment nearly always meets one.
TEST(HostRecovery, ASignalDuringAnInterpreterResetEndsTheBar) {
    setenv("KYMO_RESET_RUNS", "1", 1);
    for (int trial = 0; trial < 6; ++trial) {
        TempDir dir;
        const int pid =
            StartScenario(dir, "widget " + Tooltip("ticking") + "REFRESH=100;\ntooltip show\n");
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WaitForTooltips(dir.file("log"), 1, 30000));
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * trial));
        kill(pid, SIGTERM);
        const int status = WaitBarFor(pid, 10000);
        const std::string record = "the bar's log:\n" + ReadFile(dir.file("log")) +
                                   "its standard error:\n" + ReadFile(dir.file("err"));
        EXPECT_EQ(status, 0) << "trial " << trial << ": " << record;
        const std::vector<LogEvent> log = ReadLog(dir.file("log"));
        ASSERT_EQ(Events(log, "signal").size(), 1u) << "trial " << trial << ": " << record;
        EXPECT_EQ(Events(log, "signal")[0]["signal"], "SIGTERM");
        EXPECT_TRUE(Events(log, "fault").empty()) << "trial " << trial << ": " << record;
    }
    unsetenv("KYMO_RESET_RUNS");
}

} // namespace
