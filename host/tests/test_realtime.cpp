// test_realtime.cpp: kymobar's real-time headless run with the real module: the clock after a
// script that blocks longer than its interval, the duration in wall-clock time, an idle bar that
// sleeps until a signal, short runs that wake no thread but the window thread.
#include "kymotest/bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

using namespace kymotest;

namespace {

using Clock = std::chrono::steady_clock;

// Each run appends "hh:mm:ss.uuuuuu N" to `runs`, N counting the runs (kept in KYMR.USER);
// run number `blockAt` (-1: every run) blocks for `seconds` with a shell command.
std::string CountingScript(const std::string &runs, int blockAt, const std::string &seconds) {
    std::string block = blockAt < 0 ? "" : "if n = " + std::to_string(blockAt) + " then ";
    return "n = 0\n"
           "if datatype(kymr.user, 'W') then n = kymr.user\n"
           "kymr.user = n + 1\n"
           "call lineout '" +
           runs +
           "', time('L') n\n"
           "call lineout '" +
           runs + "'\n" + block + "'sleep " + seconds + "'\n";
}

// A bar file line for a widget of the module with that script.
std::string WidgetLine(const std::string &script, int refresh) {
    std::string escaped;
    for (char c : script) {
        if (c == '\n' || c == '%' || c == ';' || c == '=') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            escaped += hex;
        } else {
            escaped += c;
        }
    }
    return "widget RexxKymr REFRESH=" + std::to_string(refresh) + ";SCRIPT=" + escaped + ";\n";
}

// The wall-clock times of the runs, in seconds of the day.
std::vector<double> RunTimes(const std::string &path) {
    std::vector<double> times;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        int h = 0, m = 0;
        double s = 0;
        if (std::sscanf(line.c_str(), "%d:%d:%lf", &h, &m, &s) == 3)
            times.push_back(h * 3600.0 + m * 60.0 + s);
    }
    return times;
}

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The second run blocks 1.6 s at REFRESH=500 (the shortest interval, and under the default
// run-time limit of 2 s): afterwards the widget runs once at once (the three ticks that fell
// due meanwhile are merged into one), then on its interval again; no burst of the missed ticks,
// and no stop.
TEST(HostBarRealTime, BlockedRunIsFollowedByOneTickThenTheInterval) {
    TempDir dir;
    const std::string runs = dir.file("runs");
    dir.write("bar", WidgetLine(CountingScript(runs, 1, "1.6"), 500));
    Result r = RunBar({"--headless", "--realtime", "--duration", "3500", "--plugins",
                       QUAVLET_PLUGIN_DIR, "--bar", dir.file("bar"), "--log", dir.file("log")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> t = RunTimes(runs);
    // Creation (0), 0.5 s (blocks until 2.1 s), the merged tick at 2.1 s, then 2.5, 3.0, 3.5.
    ASSERT_GE(t.size(), 5u) << ReadFile(runs);
    ASSERT_LE(t.size(), 7u) << ReadFile(runs);
    EXPECT_GE(t[2] - t[1], 1.5) << "the second run blocked for 1.6 s";
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_GE(t[i] - t[i - 1], 0.3) << "runs " << i - 1 << " and " << i << " came in a burst\n"
                                        << ReadFile(runs);
}

// Every run blocks 1 s at REFRESH=500 and the bar runs for 2 s: it ends after 2 s of wall-clock
// time (and the run under way), not after 2 s of its virtual clock.
TEST(HostBarRealTime, DurationIsWallClockTimeWhenRunsBlock) {
    TempDir dir;
    const std::string runs = dir.file("runs");
    dir.write("bar", WidgetLine(CountingScript(runs, -1, "1"), 500));
    const Clock::time_point start = Clock::now();
    Result r = RunBar({"--headless", "--realtime", "--duration", "2000", "--plugins",
                       QUAVLET_PLUGIN_DIR, "--bar", dir.file("bar"), "--log", dir.file("log")});
    const long long elapsed = MsSince(start);
    ASSERT_EQ(r.status, 0) << r.err;
    // The creation run (1 s) comes before the timed part; then 2 s and at most one run more:
    // about 4 s and the bar's start, however slow the machine. A bar that counted 2 s of its
    // virtual clock would make four more runs of 1 s after the creation run: the count of runs
    // says so without a bound on the time a loaded machine takes.
    EXPECT_GE(elapsed, 3000);
    std::vector<double> t = RunTimes(runs);
    EXPECT_GE(t.size(), 2u) << ReadFile(runs);
    EXPECT_LE(t.size(), 4u) << "runs for 2 s of the virtual clock\n" << ReadFile(runs);
}

long ContextSwitches(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

// A real-time bar with nothing due sleeps: it does not wake in a second of waiting, and a
// signal ends its wait at once.
TEST(HostBarRealTime, IdleBarSleepsUntilASignal) {
    TempDir dir;
    dir.write("bar", "");
    int pid = StartBar({"--headless", "--realtime", "--plugins", QUAVLET_PLUGIN_DIR, "--bar",
                        dir.file("bar"), "--log", dir.file("log")},
                       dir);
    ASSERT_GT(pid, 0);
    bool started = false;
    for (int i = 0; i < 200 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        started = !Events(ReadLog(dir.file("log")), "class").empty();
    }
    ASSERT_TRUE(started) << ReadFile(dir.file("err"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = ContextSwitches(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const long after = ContextSwitches(pid);
    EXPECT_LE(after - before, 2) << "the idle bar woke up";
    const Clock::time_point start = Clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
    EXPECT_LT(MsSince(start), 500) << "the signal did not end the wait at once";
    EXPECT_EQ(Events(ReadLog(dir.file("log")), "signal").size(), 1u);
}

// The voluntary context switches (sleeps that ended) of each thread of the process, by id.
std::map<std::string, long> ThreadWakeUps(int pid) {
    std::map<std::string, long> wakeUps;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *dir = opendir(tasks.c_str())) {
        while (dirent *e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(tasks + "/" + e->d_name + "/status");
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                    wakeUps[e->d_name] = std::stol(line.substr(line.find(':') + 1));
        }
        closedir(dir);
    }
    return wakeUps;
}

// A run far shorter than the script guard's first look (10 ms, for the memory limit) wakes no
// thread of the bar but the window thread, which its timer woke: the watchdog is not woken at
// the run's begin, nor after its end.
TEST(HostBarRealTime, ShortRunsWakeNoThreadButTheWindowThread) {
    TempDir dir;
    dir.write("bar", WidgetLine("kymr.1 = 10; kymr.2 = 20", 500));
    int pid = StartBar({"--headless", "--realtime", "--log-runs", "--plugins", QUAVLET_PLUGIN_DIR,
                        "--bar", dir.file("bar"), "--log", dir.file("log")},
                       dir);
    ASSERT_GT(pid, 0);
    bool started = false;
    for (int i = 0; i < 400 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        started = !Events(ReadLog(dir.file("log")), "tick").empty();
    }
    ASSERT_TRUE(started) << ReadFile(dir.file("err"));
    const std::map<std::string, long> before = ThreadWakeUps(pid);
    const size_t ticksBefore = Events(ReadLog(dir.file("log")), "tick").size();
    // Five more runs, however long a loaded machine takes for them (REFRESH=500: 2.5 s).
    size_t ticks = 0;
    for (const Clock::time_point start = Clock::now();
         ticks < 5 && Clock::now() - start < std::chrono::seconds(60);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ticks = Events(ReadLog(dir.file("log")), "tick").size() - ticksBefore;
    }
    const std::map<std::string, long> after = ThreadWakeUps(pid);
    ticks = Events(ReadLog(dir.file("log")), "tick").size() - ticksBefore;
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
    ASSERT_GE(ticks, 5u) << "the runs did not come within a minute";
    std::vector<long> woken; // per thread that lived through both looks
    for (const auto &[tid, n] : after)
        if (auto it = before.find(tid); it != before.end())
            woken.push_back(n - it->second);
    ASSERT_GE(woken.size(), 2u) << "the window thread and the watchdog";
    std::sort(woken.rbegin(), woken.rend());
    long others = 0;
    for (size_t i = 1; i < woken.size(); ++i)
        others += woken[i];
    EXPECT_GE(woken[0], static_cast<long>(ticks)) << "the window thread wakes for every tick";
    EXPECT_LE(others, 2) << "wake-ups of the other threads in " << ticks << " short runs";
}

} // namespace
