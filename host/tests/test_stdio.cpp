// test_stdio.cpp: kymobar with the real module when its standard streams fail: a standard
// output or error whose reader has gone (SAY, halt messages, the figures table), signals that
// come before the bar's loop runs, standard streams closed at start, a full log or standard
// output, and a command's output count past 32 bits.
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace kymotest;

namespace {

// What one of the bar's descriptors 0, 1 and 2 is at start.
enum class Stream {
    File,       // a file of the scratch folder (in, out, err)
    Closed,     // not open at all
    BrokenPipe, // the write end of a pipe whose read end is closed
    Full,       // /dev/full
    Given,      // the descriptor in Launch::given
};

struct Launch {
    Stream in = Stream::File, out = Stream::File, err = Stream::File;
    int given = -1; // what a Stream::Given descriptor becomes
};

// Starts kymobar with its standard descriptors as asked; -1 when it cannot start.
pid_t Start(const std::vector<std::string> &args, const TempDir &dir, const Launch &launch) {
    setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0);
    std::vector<std::string> all{KYMOBAR_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::vector<int> parentEnds;
    const std::string files[3] = {dir.file("in"), dir.file("out"), dir.file("err")};
    const Stream modes[3] = {launch.in, launch.out, launch.err};
    if (launch.in == Stream::File)
        dir.write("in", "");
    for (int fd = 0; fd < 3; ++fd) {
        switch (modes[fd]) {
        case Stream::File:
            posix_spawn_file_actions_addopen(&fa, fd, files[fd].c_str(),
                                             fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            break;
        case Stream::Closed:
            posix_spawn_file_actions_addclose(&fa, fd);
            break;
        case Stream::BrokenPipe: {
            int p[2];
            if (pipe2(p, O_CLOEXEC) != 0)
                return -1;
            close(p[0]);
            posix_spawn_file_actions_adddup2(&fa, p[1], fd);
            parentEnds.push_back(p[1]);
            break;
        }
        case Stream::Full:
            posix_spawn_file_actions_addopen(&fa, fd, "/dev/full", O_WRONLY, 0);
            break;
        case Stream::Given:
            posix_spawn_file_actions_adddup2(&fa, launch.given, fd);
            break;
        }
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    for (int fd : parentEnds)
        close(fd);
    return pid;
}

Result RunWith(const std::vector<std::string> &args, const TempDir &dir, const Launch &launch) {
    Result r;
    const pid_t pid = Start(args, dir, launch);
    if (pid < 0)
        return r;
    r.status = WaitBar(pid);
    r.out = ReadFile(dir.file("out"));
    r.err = ReadFile(dir.file("err"));
    return r;
}

std::string Widget(const std::string &script) {
    return "widget REFRESH=60000;SCRIPT=" + EscapeSetupText("/* t */ " + script) + ";\n";
}

// A headless scenario with the real module, its log in dir/log.
ScenarioRun Scenario(const TempDir &dir, const std::string &scenario, const Launch &launch,
                     const std::vector<std::string> &extra = {}) {
    dir.write("s.txt", scenario);
    std::vector<std::string> args{"--headless",      "--plugins", KYMO_PLUGIN_DIR, "--scenario",
                                  dir.file("s.txt"), "--log",     dir.file("log")};
    args.insert(args.end(), extra.begin(), extra.end());
    ScenarioRun r;
    r.result = RunWith(args, dir, launch);
    r.log = ReadLog(dir.file("log"));
    return r;
}

size_t Count(const std::vector<LogEvent> &log, const std::string &ev, const std::string &key = "",
             const std::string &value = "") {
    size_t n = 0;
    for (const LogEvent &e : log)
        if (e["ev"] == ev && (key.empty() || e[key] == value))
            ++n;
    return n;
}

size_t Occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The bar ended as it should: widgets destroyed and the module told.
void ExpectCleanEnd(const ScenarioRun &r, size_t widgets) {
    EXPECT_EQ(Count(r.log, "destroy"), widgets) << DumpLog(r.log);
    EXPECT_EQ(Count(r.log, "uninit"), 1u) << DumpLog(r.log);
}

// ---- A standard stream whose reader has gone ------------------------------------------------

struct LostCase {
    const char *name;
    std::string scenario;
    Launch launch;
    std::vector<std::string> extra;
    const char *stream;       // the stream the event names
    int status;               // exit status
    const char *errorMessage; // said once on standard error (nullptr: not looked at)
};

void PrintTo(const LostCase &c, std::ostream *os) {
    *os << c.name;
}

class LostStream : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostStream, IsSaidOnceAndTheBarGoesOn) {
    const LostCase &c = GetParam();
    TempDir dir;
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"--snapshot", dir.file("bar.png")});
    const ScenarioRun r = Scenario(dir, c.scenario, c.launch, extra);
    EXPECT_EQ(r.result.status, c.status) << r.result.err << DumpLog(r.log);
    EXPECT_EQ(Count(r.log, "output-lost"), 1u) << DumpLog(r.log);
    EXPECT_EQ(Count(r.log, "output-lost", "stream", c.stream), 1u) << DumpLog(r.log);
    EXPECT_EQ(Count(r.log, "snapshot"), 1u) << DumpLog(r.log);
    struct stat st;
    EXPECT_EQ(stat(dir.file("bar.png").c_str(), &st), 0) << "no snapshot";
    ExpectCleanEnd(r, 2);
    // Both widgets ran every time they were asked to: the one after the loss too.
    EXPECT_EQ(Count(r.log, "tooltip", "text", "ran 1"), 1u) << DumpLog(r.log);
    if (c.errorMessage != nullptr) {
        EXPECT_EQ(Occurrences(r.result.err, c.errorMessage), 1u) << r.result.err;
    }
}

const std::string kSayTwice = Widget("say 'one'; say 'two'") +
                              Widget("say 'three'; kymr.tooltip = 'ran 1'") +
                              "@0 tick\n@1 tooltip show\n@1 tooltip hide\n";

// The interpreter's own shell environment ran a command before the SAY.
const std::string kSayAfterShell = Widget("address system 'true'; say 'one'; say 'two'") +
                                   Widget("say 'three'; kymr.tooltip = 'ran 1'") +
                                   "@0 tick\n@1 tooltip show\n@1 tooltip hide\n";

const std::string kHalted = "answer ok\n" + Widget("do forever; nop; end") +
                            Widget("kymr.tooltip = 'ran 1'") + "@1 tooltip show\n@1 tooltip hide\n";

// clang-format off
const LostCase kLostCases[] = {
    {"SayToBrokenStdout", kSayTwice, {Stream::File, Stream::BrokenPipe, Stream::File}, {},
     "stdout", 1, "kymobar: standard output: Broken pipe\n"},
    {"SayAfterAShellCommandToBrokenStdout", kSayAfterShell,
     {Stream::File, Stream::BrokenPipe, Stream::File}, {}, "stdout", 1,
     "kymobar: standard output: Broken pipe\n"},
    {"SayToFullStdout", kSayTwice, {Stream::File, Stream::Full, Stream::File}, {}, "stdout", 1,
     "kymobar: standard output: No space left on device\n"},
    {"HaltMessageToBrokenStderr", kHalted, {Stream::File, Stream::File, Stream::BrokenPipe},
     {"--script-limit", "300"}, "stderr", 0, nullptr},
    {"FiguresToBrokenStderr", kSayTwice + "advance 100\n",
     {Stream::File, Stream::File, Stream::BrokenPipe}, {"--stats"}, "stderr", 0, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kymobar, LostStream, ::testing::ValuesIn(kLostCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A reader that goes while the bar runs: the loss is noted at the sampling run that met it, while
// the bar runs on (a tick calls none of the helpers that look too), not only at the end.
TEST(KymobarLostStream, IsNotedAtTheRunThatMetIt) {
    TempDir dir;
    dir.write("b.bar", "widget RexxKymr REFRESH=100;SCRIPT=" +
                           EscapeSetupText("say 'sampled'\nkymr.1 = 1\n") + ";\n");
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    Launch launch;
    launch.out = Stream::Given;
    launch.given = out[1];
    const pid_t pid = Start({"--headless", "--realtime", "--plugins", KYMO_PLUGIN_DIR, "--bar",
                             dir.file("b.bar"), "--log", dir.file("log")},
                            dir, launch);
    close(out[1]);
    ASSERT_GT(pid, 0);
    // The first SAY reached the reader; then the reader goes.
    std::string said;
    char buffer[64];
    while (said.find("sampled\n") == std::string::npos) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    ASSERT_NE(said.find("sampled\n"), std::string::npos) << ReadFile(dir.file("err"));
    bool noted = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !noted && std::chrono::steady_clock::now() < deadline;) {
        noted = Count(ReadLog(dir.file("log")), "output-lost", "stream", "stdout") == 1;
        if (!noted)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    const int status = WaitBar(pid);
    const std::vector<LogEvent> log = ReadLog(dir.file("log"));
    EXPECT_TRUE(noted) << "not while the bar ran:\n" << DumpLog(log);
    EXPECT_EQ(status, 1) << "what the bar was to write is not there";
    EXPECT_EQ(Count(log, "output-lost"), 1u) << DumpLog(log);
    EXPECT_EQ(Count(log, "signal"), 1u) << DumpLog(log);
}

// A command that the script runs still gets SIGPIPE at its default, and a pipeline in it ends.
TEST(KymobarSigpipe, CommandsOfAScriptGetTheDefault) {
    TempDir dir;
    const std::string check = "m=$(sed -n \"s/^SigIgn:[[:space:]]*//p\" /proc/self/status);"
                              " b=$(sed -n \"s/^SigBlk:[[:space:]]*//p\" /proc/self/status);"
                              " [ $(( (0x$m | 0x$b) & 0x1000)) -eq 0 ]";
    const ScenarioRun r = Scenario(dir,
                                   Widget("address cmd '" + check + "'; a = rc; address system '" +
                                          check + "'; kymr.tooltip = a rc") +
                                       "@0 tooltip show\n",
                                   {Stream::File, Stream::BrokenPipe, Stream::File});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(Count(r.log, "tooltip", "text", "0 0"), 1u) << DumpLog(r.log);
}

// ---- Signals before the loop ----------------------------------------------------------------

struct EarlySignal {
    const char *name;
    int sig;
    Stream err;
    bool ends; // the bar ends at once (cleanly) instead of running its scenario
};

void PrintTo(const EarlySignal &c, std::ostream *os) {
    *os << c.name;
}

class SignalBeforeTheLoop : public ::testing::TestWithParam<EarlySignal> {};

// Whether process pid is inside a read(2) of its standard input (Linux: /proc/PID/syscall
// starts with the call's number, 0, and its first argument, the descriptor 0).
bool ReadsStandardInput(pid_t pid) {
    const std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
    return call.rfind("0 0x0 ", 0) == 0;
}

// The scenario comes through a pipe on standard input (`--scenario -`): the bar waits in it
// while it reads its command line's files, long before its window system or modules start,
// and the signal comes then.
TEST_P(SignalBeforeTheLoop, IsActedOnOnceTheLoopRuns) {
    const EarlySignal &c = GetParam();
    TempDir dir;
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    Launch launch{Stream::Given, Stream::File, c.err};
    launch.given = in[0];
    const pid_t pid = Start(
        {"--headless", "--plugins", KYMO_PLUGIN_DIR, "--scenario", "-", "--log", dir.file("log")},
        dir, launch);
    close(in[0]);
    ASSERT_GT(pid, 0);
    const int fd = in[1];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ReadsStandardInput(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ReadsStandardInput(pid)) << "the bar never read its standard input";
    ASSERT_EQ(kill(pid, c.sig), 0);
    const std::string scenario =
        Widget("kymr.tooltip = 'ran'") + "@0 tooltip show\n@0 tooltip hide\nadvance 300\n";
    EXPECT_EQ(write(fd, scenario.data(), scenario.size()), static_cast<ssize_t>(scenario.size()));
    close(fd);
    const int status = WaitBar(pid);
    const std::string err = ReadFile(dir.file("err"));
    const std::vector<LogEvent> log = ReadLog(dir.file("log"));
    EXPECT_EQ(status, 0) << err << DumpLog(log);
    if (c.ends) {
        EXPECT_EQ(Count(log, "signal"), 1u) << DumpLog(log);
        EXPECT_EQ(Count(log, "tooltip"), 0u) << "the scenario ran after the signal";
        EXPECT_EQ(Count(log, "uninit"), 1u) << DumpLog(log);
    } else {
        EXPECT_EQ(Count(log, "tooltip", "text", "ran"), 1u) << DumpLog(log);
        EXPECT_EQ(Count(log, "signal"), 0u) << DumpLog(log);
        if (c.err == Stream::File) {
            EXPECT_EQ(Occurrences(err, "run-time figures"), 1u) << err;
        } else {
            EXPECT_EQ(Count(log, "output-lost", "stream", "stderr"), 1u) << DumpLog(log);
        }
    }
}

const EarlySignal kEarlySignals[] = {
    {"Usr1", SIGUSR1, Stream::File, false},
    {"Usr1BrokenStderr", SIGUSR1, Stream::BrokenPipe, false},
    {"Term", SIGTERM, Stream::File, true},
    {"Int", SIGINT, Stream::File, true},
    {"Hup", SIGHUP, Stream::File, true},
};

INSTANTIATE_TEST_SUITE_P(Kymobar, SignalBeforeTheLoop, ::testing::ValuesIn(kEarlySignals),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Standard streams closed at start -------------------------------------------------------

struct ClosedCase {
    const char *name;
    Launch launch;
};

void PrintTo(const ClosedCase &c, std::ostream *os) {
    *os << c.name;
}

class ClosedAtStart : public ::testing::TestWithParam<ClosedCase> {};

// Output of scripts (SAY, error messages) never lands in the log, which keeps every event.
TEST_P(ClosedAtStart, TheLogKeepsItsOwnDescriptor) {
    const ClosedCase &c = GetParam();
    TempDir dir;
    const ScenarioRun r =
        Scenario(dir,
                 "answer ok\n" + Widget("say 'SAY-MARKER'") + Widget("x = 1 +") +
                     Widget("address system 'echo SYSTEM-MARKER; echo ERR-MARKER >&2'") +
                     "@0 tick\n@1 tick\n",
                 c.launch);
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    const std::string raw = ReadFile(dir.file("log"));
    for (const LogEvent &e : r.log)
        EXPECT_NE(e["ev"], "<malformed>") << e["line"];
    EXPECT_EQ(raw.find("\nSAY-MARKER"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("\nSYSTEM-MARKER"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("\nERR-MARKER"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("Error 35"), std::string::npos) << raw;
    ExpectCleanEnd(r, 3);
    EXPECT_EQ(Count(r.log, "output-lost"), 0u) << DumpLog(r.log);
}

const ClosedCase kClosedCases[] = {
    {"Stdin", {Stream::Closed, Stream::File, Stream::File}},
    {"Stdout", {Stream::File, Stream::Closed, Stream::File}},
    {"Stderr", {Stream::File, Stream::File, Stream::Closed}},
    {"All", {Stream::Closed, Stream::Closed, Stream::Closed}},
};

INSTANTIATE_TEST_SUITE_P(Kymobar, ClosedAtStart, ::testing::ValuesIn(kClosedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- A full log or standard output ----------------------------------------------------------

struct FullCase {
    const char *name;
    std::vector<std::string> args;
    Stream out;
    const char *message; // on standard error, once
};

void PrintTo(const FullCase &c, std::ostream *os) {
    *os << c.name;
}

class FullStream : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullStream, IsReportedOnceAndFailsTheRun) {
    const FullCase &c = GetParam();
    TempDir dir;
    dir.write("s.txt", Widget("kymr.tooltip = 'x'") + "@0 tooltip show\n@0 tooltip hide\n");
    std::vector<std::string> args;
    for (const std::string &a : c.args)
        args.push_back(a == "SCENARIO" ? dir.file("s.txt") : a);
    const Result r = RunWith(args, dir, {Stream::File, c.out, Stream::File});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Occurrences(r.err, c.message), 1u) << r.err;
    EXPECT_EQ(Occurrences(r.err, "kymobar: "), 1u) << r.err;
}

const FullCase kFullCases[] = {
    {"Help", {"--help"}, Stream::Full, "kymobar: standard output: No space left on device\n"},
    {"Version", {"--version"}, Stream::Full, "kymobar: standard output: No space left on device\n"},
    {"Log",
     {"--headless", "--plugins", KYMO_PLUGIN_DIR, "--scenario", "SCENARIO", "--log", "/dev/full"},
     Stream::File,
     "kymobar: /dev/full: No space left on device\n"},
};

INSTANTIATE_TEST_SUITE_P(Kymobar, FullStream, ::testing::ValuesIn(kFullCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- A command's output past 4 GiB ----------------------------------------------------------

TEST(KymobarCommandOutput, CountsPast32Bits) {
    TempDir dir;
    const ScenarioRun r =
        Scenario(dir, Widget("'head -c 4294967301 /dev/zero'"), Launch{}, {"--script-limit", "0"});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(Count(r.log, "cmd-output"), 1u) << DumpLog(r.log);
    EXPECT_EQ(Events(r.log, "cmd-output")[0]["bytes"], "4294967301");
    EXPECT_EQ(Events(r.log, "cmd-output")[0]["output"].size(), 1000u);
}

} // namespace
