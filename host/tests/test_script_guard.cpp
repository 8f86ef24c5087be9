// test_script_guard.cpp: kymobar with the real module and real scripts that never end: the
// run-time limit halts them (sampling and double-click, loops and commands), the other widgets
// go on, commands end with their process group, signals end the bar during a command, commands'
// output goes to the log, scripts read an empty standard input, a script of comments runs, and
// a failing command's trace line shows its return code.
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"
#include "module/module.h" // the help ids that name the script boxes

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kymotest;

namespace {

using Clock = std::chrono::steady_clock;

std::string Widget(const std::string &script, const std::string &extra = "") {
    // The script is escaped because it sits as one value in a setup string whose parts end at
    // semicolons, and in a scenario where a line feed ends the command. The extra text is added as
    // it is, so a caller that puts a script there, as with DBLCLK, must escape it first.
    return "widget REFRESH=1000;SCRIPT=" + EscapeSetupText(script) + ";" + extra + "\n";
}

using BarRun = ScenarioRun;

BarRun Scenario(const TempDir &dir, const std::string &scenario,
                const std::vector<std::string> &extra) {
    // The extra arguments go to the bar's command line; the tests use them for the script limit
    // and the bar file.
    return RunScenario(dir, QUAVLET_PLUGIN_DIR, scenario, extra);
}

// Index of the first event after `from` named ev whose fields contain the given values; -1 if none.
int Find(const std::vector<LogEvent> &log, const std::string &ev,
         const std::vector<std::pair<std::string, std::string>> &fields = {}, int from = -1) {
    // The search starts one past from, so the default -1 begins at index 0, and passing an earlier
    // result finds only later events. Tests chain calls this way to prove an order. A failed
    // search passed on as from would start again at the beginning.
    for (size_t i = static_cast<size_t>(from + 1); i < log.size(); ++i) {
        if (log[i]["ev"] != ev)
            continue;
        // Every given field must be equal; with no fields the name of the event alone decides.
        bool match = true;
        for (auto &[k, v] : fields)
            match = match && log[i][k] == v;
        if (match)
            return static_cast<int>(i);
    }
    return -1;
}

// A process that is gone, or a zombie that is not ours to reap, no longer runs.
bool ProcessRuns(pid_t pid) {
    // An empty read means that /proc has no such process any more.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return false;
    // The command name stands in parentheses and may itself contain blanks or a closing
    // parenthesis, so the last one is looked for. The state letter is two characters on: in "123
    // (sleep) S 1" that is the S, and Z marks a zombie.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

pid_t ReadPid(const std::string &path) {
    const std::string text = ReadFile(path);
    // No file yet, or an empty one, gives -1, and text that is no number gives 0; callers
    // therefore treat only values above 0 as a pid.
    return text.empty() ? -1 : static_cast<pid_t>(std::atol(text.c_str()));
}

// ---- The run-time limit ----------------------------------------------------------------------

// Widget 0 runs away on its second run, a tick; widget 1 echoes before and after. What the
// runaway does differs per case: a loop in the script, a command that never ends.
TEST(ScriptGuard, RunawaySamplingScriptIsHaltedAtTheLimitAndTheOtherWidgetGoesOn) {
    struct Case {
        const char *name;
        std::string runaway;
    };
    TempDir dir;
    const std::string pids = dir.file("pids");
    const std::vector<Case> cases{
        {"loop", "do forever; end"},
        {"command", "'echo $$ >" + pids + "; sleep 600 & echo $! >>" + pids + "; wait'"},
        {"external function",
         "call RxFuncAdd 'SysSleep', 'regutil', 'SysSleep'; call SysSleep 600"},
        {"command the interpreter runs itself",
         "address system 'echo $$ >" + pids + "; sleep 600 & echo $! >>" + pids + "; wait'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        unlink(pids.c_str());
        const std::string runaway =
            "/* r */ if kymr.user = 1 then do; " + c.runaway + "; end; kymr.user = 1";
        BarRun r = Scenario(dir,
                            Widget(runaway, "TITLE=Runaway") + Widget("/* m */ 'echo marker'") +
                                "@1 tick\n@0 tick\n@1 tick\n",
                            {"--script-limit", "300"});
        EXPECT_EQ(r.result.status, 0) << r.result.err;
        const int before = Find(r.log, "cmd-output", {{"widget", "1"}, {"output", "marker\n"}});
        const int halt = Find(r.log, "halt", {{"widget", "0"}});
        ASSERT_GE(halt, 0) << DumpLog(r.log);
        const int box =
            Find(r.log, "msgbox", {{"widget", "0"}, {"id", std::to_string(IDH_SCRIPTERROR)}}, halt);
        const int after = Find(r.log, "cmd-output", {{"widget", "1"}}, box);
        EXPECT_LT(before, halt) << DumpLog(r.log);
        EXPECT_GE(box, 0) << DumpLog(r.log);
        EXPECT_NE(r.log[box]["text"].find("The error code was 4."), std::string::npos);
        EXPECT_GE(Find(r.log, "timer-stop", {{"widget", "0"}}, halt), 0) << "the widget stops";
        EXPECT_GT(after, box) << "widget 1 runs after the halt\n" << DumpLog(r.log);
        EXPECT_EQ(r.log[halt]["limit"], "300");
        EXPECT_EQ(r.log[halt]["script"], "sampling");
        const long ms = std::atol(r.log[halt]["ms"].c_str());
        EXPECT_GE(ms, 300);
        EXPECT_LT(ms, 400) << "halted within 100 ms of the limit";
        EXPECT_NE(r.result.err.find("widget 0 \"Runaway\""), std::string::npos) << r.result.err;
        EXPECT_NE(r.result.err.find("limit of 300 ms"), std::string::npos) << r.result.err;
        EXPECT_LT(r.ms, 3000);
        if (std::string(c.runaway).find(pids) != std::string::npos) {
            const std::string text = ReadFile(pids);
            const pid_t sh = static_cast<pid_t>(std::atol(text.c_str()));
            const pid_t sleeper =
                static_cast<pid_t>(std::atol(text.substr(text.find('\n') + 1).c_str()));
            ASSERT_GT(sh, 0) << text;
            ASSERT_GT(sleeper, 0) << text;
            EXPECT_FALSE(ProcessRuns(sh));
            EXPECT_FALSE(ProcessRuns(sleeper)) << "the command's own child ends with it";
        }
    }
}

// A halted command ends with everything it started: also a process that went to a session of
// its own (and so left the command's process group), and one whose parent ended at once, so
// that the bar adopted it while the command went on.
TEST(ScriptGuard, AHaltedCommandEndsWithEveryProcessItStarted) {
    struct Case {
        const char *name;
        std::string command; // F: the file the lost process writes its pid to
    };
    const std::vector<Case> cases{
        {"session of its own", "setsid sh -c ''echo $$ >F; exec sleep 603''"},
        {"orphan in a session of its own",
         "(setsid sh -c ''echo $$ >F; exec sleep 604'' &); sleep 600"},
        {"group of its own in the background, waited for",
         "setsid sh -c ''echo $$ >F; exec sleep 605'' & wait"},
    };
    // The platform's command environment, and the interpreter's own shell.
    for (const char *address : {"", "address system "})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (*address ? ", through the interpreter's shell" : ""));
            TempDir dir;
            const std::string pidFile = dir.file("lost");
            std::string command = c.command;
            command.replace(command.find(">F"), 2, ">" + pidFile);
            BarRun r = Scenario(
                dir,
                Widget(std::string("/* h */ ") + address + "'" + command + "'", "TITLE=Lost") +
                    "tick\n",
                {"--script-limit", "300"});
            EXPECT_EQ(r.result.status, 0) << r.result.err;
            const int halt = Find(r.log, "halt", {{"widget", "0"}});
            ASSERT_GE(halt, 0) << DumpLog(r.log);
            const pid_t lost = ReadPid(pidFile);
            ASSERT_GT(lost, 0);
            const bool runs = ProcessRuns(lost);
            if (runs)
                kill(lost, SIGKILL);
            EXPECT_FALSE(runs) << "the process that left the command's group outlived the halt";
            EXPECT_LT(r.ms, 3000);
        }
}

// Without a halt nothing is ended: a program that a command starts in the background stays
// when the command ends (as double-click scripts start programs). What the bar adopts from
// such commands is reaped once it ends, between runs, and the return codes of the commands
// that run meanwhile stay theirs.
TEST(ScriptGuard, BackgroundProgramsOfACommandThatEndedStayAndEndedOnesAreReaped) {
    TempDir dir;
    const std::string stays = dir.file("stays"), brief1 = dir.file("brief1"),
                      brief2 = dir.file("brief2");
    const std::string script =
        "/* b */ n = length(kymr.user) + 1; kymr.user = copies('x', n);"
        "if n = 1 then do;"
        " 'setsid sh -c ''echo $$ >" +
        stays +
        "; exec sleep 606'' &';"
        " 'sh -c ''echo $$ >" +
        brief1 +
        "; exec sleep 0.1'' &';"
        " 'sh -c ''echo $$ >" +
        brief2 +
        "; exec sleep 0.35'' &';"
        " end;"
        "if n = 2 then do;"
        " address system 'sleep 0.3; exit 3'; r1 = rc; 'sleep 0.2; exit 4';"
        " kymr.tooltip = 'rc:' r1 rc; end;"
        "if n = 3 then do;"
        " 'for f in " +
        brief1 + " " + brief2 +
        "; do "
        "echo state:$(cut -d\" \" -f3 /proc/$(cat $f)/stat 2>/dev/null); done';"
        " 'echo stays:$(cut -d\" \" -f3 /proc/$(cat " +
        stays + ")/stat)'; end";
    BarRun r = Scenario(dir, Widget(script) + "tick\ntooltip show\ntooltip hide\ntick\n",
                        {"--script-limit", "0"});
    const pid_t stayed = ReadPid(stays);
    const bool runs = stayed > 0 && ProcessRuns(stayed);
    if (stayed > 0)
        kill(stayed, SIGKILL);
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_TRUE(runs) << "a background program of a command that ended is left running";
    EXPECT_GE(Find(r.log, "tooltip", {{"widget", "0"}, {"text", "rc: 3 4"}}), 0) << DumpLog(r.log);
    EXPECT_GE(Find(r.log, "cmd-output", {{"widget", "0"}, {"output", "state:\nstate:\n"}}), 0)
        << "no zombie is left of the programs that ended\n"
        << DumpLog(r.log);
    const int stay = Find(r.log, "cmd-output", {{"widget", "0"}});
    EXPECT_GE(Find(r.log, "cmd-output", {{"widget", "0"}, {"output", "stays:S\n"}}, stay - 1), 0)
        << DumpLog(r.log);
    EXPECT_LT(Find(r.log, "halt"), 0) << DumpLog(r.log);
}

TEST(ScriptGuard, RunawayDoubleClickScriptIsHaltedAtItsOwnLimit) {
    TempDir dir;
    BarRun r = Scenario(
        dir,
        Widget("/* s */ 'echo sample'", "DBLCLK=" + EscapeSetupText("/* d */ do forever; end")) +
            Widget("/* m */ 'echo marker'") + "@0 dblclick 5 5\n@1 tick\n@0 tick\n",
        {"--script-limit", "5000,300"});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    const int halt = Find(r.log, "halt", {{"widget", "0"}});
    ASSERT_GE(halt, 0) << DumpLog(r.log);
    EXPECT_EQ(r.log[halt]["script"], "double-click");
    EXPECT_EQ(r.log[halt]["limit"], "300");
    const long ms = std::atol(r.log[halt]["ms"].c_str());
    EXPECT_GE(ms, 300);
    EXPECT_LT(ms, 400);
    const int box =
        Find(r.log, "msgbox", {{"widget", "0"}, {"id", std::to_string(IDH_DBLCLKERROR)}}, halt);
    ASSERT_GE(box, 0) << DumpLog(r.log);
    EXPECT_NE(r.log[box]["text"].find("The error code was 4."), std::string::npos);
    EXPECT_GT(Find(r.log, "cmd-output", {{"widget", "1"}}, box), box) << DumpLog(r.log);
    EXPECT_GT(Find(r.log, "cmd-output", {{"widget", "0"}, {"output", "sample\n"}}, box), box)
        << "the sampling script of the widget goes on\n"
        << DumpLog(r.log);
}

// A run that begins while the watchdog still looks after the one before (every 50 ms while a
// run is in progress) is halted at its own limit, also when that limit passes before the
// watchdog's next look: a short double-click limit right after a sampling run.
// The 30 ms between the limit and that look are the behaviour: a loaded machine may be late
// once, so the earliest halt of up to three runs is the one that says it.
TEST(ScriptGuard, ARunStartedWhileTheWatchdogLooksIsHaltedAtItsOwnLimit) {
    TempDir dir;
    long earliest = -1;
    for (int attempt = 0; attempt < 3 && !(earliest >= 0 && earliest < 42); ++attempt) {
        BarRun r =
            Scenario(dir,
                     Widget("/* s */ nop", "DBLCLK=" + EscapeSetupText("/* d */ do forever; end")) +
                         "@0 tick\n@0 dblclick 5 5\n",
                     {"--script-limit", "5000,20"});
        EXPECT_EQ(r.result.status, 0) << r.result.err;
        const int halt = Find(r.log, "halt", {{"widget", "0"}});
        ASSERT_GE(halt, 0) << DumpLog(r.log);
        EXPECT_EQ(r.log[halt]["script"], "double-click");
        const long ms = std::atol(r.log[halt]["ms"].c_str());
        EXPECT_GE(ms, 20) << "never before its limit";
        earliest = earliest < 0 ? ms : std::min(earliest, ms);
    }
    EXPECT_LT(earliest, 42) << "halted at its limit, not at the watchdog's next look 50 ms on";
}

// Only the interpreter call counts: widget 1's error box stays open for longer than the limit
// (widget 0 runs inside its modal loop meanwhile), and nothing is halted.
TEST(ScriptGuard, AnErrorBoxOpenLongerThanTheLimitDoesNotCount) {
    TempDir dir;
    // The answer has to be set to hold before widget 1 is made, because its syntax error opens the
    // box at its first run. Each run of widget 0 lasts 200 ms and stays below the limit of 300,
    // while the three ticks keep the box open for 600 ms.
    BarRun r = Scenario(dir,
                        Widget("/* s */ call sleep 0.2") + "answer hold\n" +
                            Widget("/* e */ x = * 2") + "@0 tick\n@0 tick\n@0 tick\nbox ok\n",
                        {"--script-limit", "300"});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    const int box = Find(r.log, "msgbox", {{"widget", "1"}});
    ASSERT_GE(box, 0) << DumpLog(r.log);
    // Four runs of 200 ms, the one at creation and three ticks, make up the 800.
    EXPECT_GE(r.ms, 800) << "the box was open for three runs of widget 0";
    EXPECT_LT(Find(r.log, "halt"), 0) << DumpLog(r.log);
}

// The limit from the bar file (kept there when the bar rewrites it), from the command line
// (which wins), and 0 that turns the guard off.
TEST(ScriptGuard, LimitFromTheBarFileAndTheCommandLineAndZeroTurnsItOff) {
    // One line for the bar file, the arguments that may override it, and whether the script is
    // expected to be halted.
    struct Case {
        const char *barLine;
        std::vector<std::string> args;
        bool halted;
    };
    const std::vector<Case> cases{
        {"scriptlimit 200", {}, true},
        {"scriptlimit 0", {}, false},
        {"scriptlimit 200", {"--script-limit", "0"}, false},
        {"scriptlimit 0", {"--script-limit", "200"}, true},
        {"scriptlimit 200 10000", {}, true},
    };
    for (const Case &c : cases) {
        // Arguments come as a pair of option and value, so args[1] is the limit given on the
        // command line.
        SCOPED_TRACE(std::string(c.barLine) + (c.args.empty() ? "" : " " + c.args[1]));
        TempDir dir;
        dir.write("bar", std::string(c.barLine) + "\n");
        std::vector<std::string> args{"--bar", dir.file("bar")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The script takes 600 ms: longer than the limit of 200, yet short enough to end by itself
        // when the guard is off.
        BarRun r = Scenario(dir, Widget("/* w */ call sleep 0.6; kymr.1 = 5"), args);
        EXPECT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_EQ(Find(r.log, "halt") >= 0, c.halted) << DumpLog(r.log);
        // The error box comes with the halt and only with it, so a run without a limit must show
        // neither.
        EXPECT_EQ(Find(r.log, "msgbox") >= 0, c.halted) << DumpLog(r.log);
        const std::string bar = ReadFile(dir.file("bar"));
        // Thirteen characters reach just past the first digit, "scriptlimit 2" or "scriptlimit 0".
        // This is enough to see that the rewritten file keeps its own value even where the command
        // line gave another.
        EXPECT_NE(bar.find(std::string(c.barLine).substr(0, 13)), std::string::npos) << bar;
    }
}

// ---- The memory limit ----------------------------------------------------------------------

// A script that allocates 1 MB a clause, up to 100 GB: halted for its memory, long before its
// time limit, with its own message; the widget stops as after any halt, the other one goes on.
const std::string Grower =
    "/* g */ if kymr.user = 1 then do i = 1 to 100000; x.i = copies('x', 1000000); end;"
    " kymr.user = 1";

TEST(ScriptGuard, ARunThatGrowsTheBarsMemoryPastItsLimitIsHalted) {
    TempDir dir;
    BarRun r = Scenario(dir,
                        Widget(Grower, "TITLE=Greedy") + Widget("/* m */ 'echo marker'") +
                            "@0 tick\n@1 tick\n",
                        {"--script-limit", "5000,10000,64M"});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    const int halt = Find(r.log, "halt", {{"widget", "0"}});
    ASSERT_GE(halt, 0) << DumpLog(r.log);
    EXPECT_EQ(r.log[halt]["reason"], "memory");
    EXPECT_EQ(r.log[halt]["memory_limit"], std::to_string(64 << 20));
    const long long growth = std::atoll(r.log[halt]["growth"].c_str());
    const long long peak = std::atoll(r.log[halt]["peak_growth"].c_str());
    EXPECT_GT(growth, 64ll << 20);
    EXPECT_LT(growth, 200ll << 20) << "noticed within a few clauses of the limit";
    EXPECT_GE(peak, growth);
    EXPECT_LT(peak, 300ll << 20);
    EXPECT_LT(std::atol(r.log[halt]["ms"].c_str()), 5000) << "before its time limit";
    const int box =
        Find(r.log, "msgbox", {{"widget", "0"}, {"id", std::to_string(IDH_SCRIPTERROR)}}, halt);
    ASSERT_GE(box, 0) << DumpLog(r.log);
    EXPECT_NE(r.log[box]["text"].find("The error code was 4."), std::string::npos);
    EXPECT_GT(Find(r.log, "cmd-output", {{"widget", "1"}}, box), box) << DumpLog(r.log);
    EXPECT_NE(r.result.err.find("widget 0 \"Greedy\""), std::string::npos) << r.result.err;
    EXPECT_NE(r.result.err.find("memory"), std::string::npos) << r.result.err;
    EXPECT_NE(r.result.err.find("limit of 64.0 MiB"), std::string::npos) << r.result.err;
}

// The memory limit from the bar file (kept there), from the command line (which wins), the
// default of 256 MiB, and 0 that turns it off. The script grows the bar by about 100 MB.
TEST(ScriptGuard, MemoryLimitFromTheBarFileAndTheCommandLine) {
    struct Case {
        const char *barLine;
        std::vector<std::string> args;
        bool halted;
    };
    const std::vector<Case> cases{
        {"scriptlimit 5000 10000 32M", {}, true},
        {"", {}, false},
        {"scriptlimit 5000 10000 0", {}, false},
        {"scriptlimit 5000 10000 32M", {"--script-limit", "5000,10000,0"}, false},
        {"scriptlimit 5000 10000 32M", {"--script-limit", "5000"}, true},
        {"", {"--script-limit", "5000,10000,32M"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.barLine) + (c.args.empty() ? "" : " " + c.args[1]));
        TempDir dir;
        dir.write("bar", std::string(c.barLine) + "\n");
        std::vector<std::string> args{"--bar", dir.file("bar")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        BarRun r =
            Scenario(dir, Widget("/* w */ do i = 1 to 100; x.i = copies('x', 1000000); end"), args);
        EXPECT_EQ(r.result.status, 0) << r.result.err;
        const int halt = Find(r.log, "halt");
        EXPECT_EQ(halt >= 0, c.halted) << DumpLog(r.log);
        if (halt >= 0) {
            EXPECT_EQ(r.log[halt]["reason"], "memory");
        }
        const std::string bar = ReadFile(dir.file("bar"));
        EXPECT_NE(bar.find(c.barLine), std::string::npos) << bar;
    }
}

// ---- Signals and commands --------------------------------------------------------------------

// With the guard off: the signal alone ends the command, of the CMD environment or of the
// interpreter's own.
TEST(ScriptGuard, SigtermDuringACommandEndsTheBarAtOnceWithNoChildLeft) {
    for (const char *address : {"", "address system "}) {
        SCOPED_TRACE(address);
        TempDir dir;
        const std::string pidFile = dir.file("pid");
        // The exec replaces the shell by the sleep, so the pid written before it is that of the
        // sleep itself. The long advance keeps the scenario from ending before the signal comes.
        dir.write("s.txt", Widget("/* c */ " + std::string(address) + "'echo $$ >" + pidFile +
                                  "; exec sleep 600'") +
                               "advance 100000000\n");
        int pid = StartBar({"--headless", "--plugins", QUAVLET_PLUGIN_DIR, "--bar", dir.file("bar"),
                            "--scenario", dir.file("s.txt"), "--log", dir.file("log"),
                            "--script-limit", "0"},
                           dir);
        ASSERT_GT(pid, 0);
        // The file appears only once the command has started; this waits up to about four seconds,
        // 400 times 10 ms, for a usable pid.
        pid_t sleeper = -1;
        for (int i = 0; i < 400 && sleeper <= 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sleeper = ReadPid(pidFile);
        }
        ASSERT_GT(sleeper, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the command runs now
        ASSERT_TRUE(ProcessRuns(sleeper));
        const Clock::time_point sent = Clock::now();
        kill(pid, SIGTERM);
        int status = -1;
        // The status stays negative until the bar has been reaped, since exit codes and 128 plus a
        // signal number are both 0 or more. Polling instead of a blocking wait lets the test give
        // up after five seconds.
        while (status < 0 && Clock::now() - sent < std::chrono::seconds(5)) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid)
                status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        // A bar that hangs is killed and reaped here, and the sleep is killed separately, because
        // otherwise it would outlive the test by up to ten minutes.
        if (status < 0) {
            kill(pid, SIGKILL);
            WaitBar(pid);
            kill(sleeper, SIGKILL);
            FAIL() << "the bar did not end during the command";
        }
        // An exit status of 0 means that the bar handled the signal and left in the normal way;
        // ended by SIGTERM itself, it would give 128 + 15 = 143.
        EXPECT_EQ(status, 0) << ReadFile(dir.file("err"));
        EXPECT_LT(ms, 1000);
        EXPECT_FALSE(ProcessRuns(sleeper));
        // The test never writes this file, so finding the widget with its script in it shows that
        // the bar saved its state on the way out.
        const std::string bar = ReadFile(dir.file("bar"));
        EXPECT_NE(bar.find("widget RexxKymr "), std::string::npos) << bar;
        EXPECT_NE(bar.find("exec sleep 600"), std::string::npos) << bar;
        auto log = ReadLog(dir.file("log"));
        ASSERT_GE(Find(log, "signal", {{"signal", "SIGTERM"}}), 0) << DumpLog(log);
        EXPECT_GE(Find(log, "uninit"), 0);
    }
}

// A signal that ends the bar while a script runs ends the run quietly: no error box, nothing
// of the interpreter on standard error, the halt logged with its reason, and the widget's
// settings saved as they were. For a loop, a command of the CMD environment, and one the
// interpreter runs itself; by each of the three signals.
TEST(ScriptGuard, ASignalThatEndsTheBarEndsARunningScriptQuietly) {
    struct Kind {
        const char *name;
        std::string script; // F: the file it writes when it runs
    };
    const std::vector<Kind> kinds{
        {"loop", "'echo x >F'; do forever; end"},
        {"command", "'echo x >F; exec sleep 600'"},
        {"command the interpreter runs", "address system 'echo x >F; exec sleep 600'"},
    };
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        for (const Kind &k : kinds) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(sig));
            TempDir dir;
            const std::string flag = dir.file("running");
            std::string script = "/* q */ " + k.script;
            script.replace(script.find(">F"), 2, ">" + flag);
            dir.write("s.txt", Widget(script, "TITLE=Quiet") + "advance 100000000\n");
            int pid = StartBar({"--headless", "--plugins", QUAVLET_PLUGIN_DIR, "--bar",
                                dir.file("bar"), "--scenario", dir.file("s.txt"), "--log",
                                dir.file("log"), "--script-limit", "0"},
                               dir);
            ASSERT_GT(pid, 0);
            for (int i = 0; i < 400 && ReadFile(flag).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_FALSE(ReadFile(flag).empty()) << ReadFile(dir.file("err"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // in the loop now
            const std::string before = ReadFile(dir.file("bar"));
            kill(pid, sig);
            const Clock::time_point sent = Clock::now();
            int status = -1;
            while (status < 0 && Clock::now() - sent < std::chrono::seconds(5)) {
                int st = 0;
                if (waitpid(pid, &st, WNOHANG) == pid)
                    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (status < 0) {
                kill(pid, SIGKILL);
                WaitBar(pid);
                FAIL() << "the bar did not end";
            }
            const std::string err = ReadFile(dir.file("err"));
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(err.find("Error 4"), std::string::npos) << err;
            EXPECT_EQ(err.find("+++"), std::string::npos) << err;
            EXPECT_EQ(err.find("halted"), std::string::npos) << err;
            auto log = ReadLog(dir.file("log"));
            const int halt = Find(log, "halt", {{"widget", "0"}});
            ASSERT_GE(halt, 0) << DumpLog(log);
            EXPECT_EQ(log[halt]["reason"], "shutdown");
            EXPECT_LT(Find(log, "msgbox"), 0) << DumpLog(log);
            const int signal = Find(log, "signal");
            EXPECT_GT(signal, halt) << DumpLog(log);
            const int stop = Find(log, "timer-stop", {{"widget", "0"}});
            EXPECT_TRUE(stop < 0 || stop > signal) << "the widget is not stopped by the halt\n"
                                                   << DumpLog(log);
            const std::string after = ReadFile(dir.file("bar"));
            EXPECT_EQ(after, before) << "nothing of the halt is saved";
        }
}

// Widget 0's command sends SIGTERM to the bar; widget 1's tick falls due at the same moment
// and is not run any more: no output, no error box.
TEST(ScriptGuard, SignalBeforeADueTickEndsTheBarWithoutRunningIt) {
    TempDir dir;
    // In the shell that runs the command, $PPID is the bar. The first run only sets kymr.user, so
    // the kill happens at the first refresh, and both widgets have the same REFRESH of 1000, which
    // makes them due together.
    BarRun r = Scenario(dir,
                        Widget("/* k */ if kymr.user = 1 then 'echo bye; kill -TERM $PPID'; "
                               "kymr.user = 1") +
                            Widget("/* m */ 'echo marker'") + "advance 5000\n",
                        {});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    const int bye = Find(r.log, "cmd-output", {{"widget", "0"}, {"output", "bye\n"}});
    ASSERT_GE(bye, 0) << DumpLog(r.log);
    // Widget 1 already logged its marker when it was made, so only output after "bye" counts.
    EXPECT_LT(Find(r.log, "cmd-output", {{"widget", "1"}}, bye), 0) << DumpLog(r.log);
    EXPECT_LT(Find(r.log, "msgbox", {{"widget", "1"}}), 0) << DumpLog(r.log);
    EXPECT_GE(Find(r.log, "signal", {{"signal", "SIGTERM"}}), 0) << DumpLog(r.log);
}

TEST(ScriptGuard, CommandOutputGoesToTheLogNotToTheTerminal) {
    TempDir dir;
    std::string big(1500, 'x');
    // REXX writes a quote inside a quoted string as two quotes, so the shell gets printf with one
    // quoted argument and turns the \n in it into line feeds itself.
    BarRun r = Scenario(dir,
                        Widget("/* o */ 'printf ''first line\\nsecond line\\n'''; "
                               "'printf " +
                               big + "'; 'echo to-stderr >&2'; kymr.1 = rc"),
                        {});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.result.out.find("first line"), std::string::npos) << r.result.out;
    EXPECT_EQ(r.result.out.find("xxxx"), std::string::npos);
    const int first = Find(r.log, "cmd-output", {{"widget", "0"}});
    ASSERT_GE(first, 0) << DumpLog(r.log);
    EXPECT_EQ(r.log[first]["output"], "first line\nsecond line\n");
    // The count includes the line feeds: 11 bytes for the first line and 12 for the second.
    EXPECT_EQ(r.log[first]["bytes"], "23");
    const int second = Find(r.log, "cmd-output", {{"widget", "0"}}, first);
    ASSERT_GE(second, 0);
    // The log cuts the text at 1000 bytes, but the bytes field still gives the full length of the
    // output, 1500.
    EXPECT_EQ(r.log[second]["output"], std::string(1000, 'x')) << "the first 1000 bytes";
    EXPECT_EQ(r.log[second]["bytes"], "1500");
    EXPECT_NE(r.result.err.find("to-stderr"), std::string::npos) << "standard error stays";
}

// ---- What a script reads, and what the interpreter trips on ---------------------------------

// Starts the bar with its standard input on fd (a pipe or a terminal that stays open).
int StartBarWithInput(const std::vector<std::string> &args, const TempDir &dir, int fd) {
    Command command = BarCommand(args);
    command.inputFd = fd;
    return Start(command, dir.file("out"), dir.file("err"));
}

TEST(ScriptGuard, PullAndLineinReadAnEmptyLineWithATerminalOrAnOpenPipeOnStandardInput) {
    for (const char *kind : {"pipe", "terminal"}) {
        SCOPED_TRACE(kind);
        // The bar gets readFd; keepFd is the other end and stays open in the test. Were it closed,
        // a read would see the end of input at once, and the test could not tell an empty standard
        // input from the inherited one.
        int readFd = -1, keepFd = -1;
        if (std::string(kind) == "pipe") {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            readFd = fds[0];
            keepFd = fds[1];
        } else {
            int master = -1, slave = -1;
            ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
            readFd = slave;
            keepFd = master;
        }
        TempDir dir;
        // Three ways to read a line, each expected to give an empty string, so the tooltip becomes
        // "read:" followed directly by ":", the "read::" looked for below.
        dir.write("s.txt", Widget("/* p */ pull a; parse pull b; c = linein(); "
                                  "kymr.tooltip = 'read:' || a || b || c || ':'") +
                               "tooltip show\n");
        const Clock::time_point start = Clock::now();
        int pid =
            StartBarWithInput({"--headless", "--plugins", QUAVLET_PLUGIN_DIR, "--scenario",
                               dir.file("s.txt"), "--log", dir.file("log"), "--script-limit", "0"},
                              dir, readFd);
        close(readFd);
        ASSERT_GT(pid, 0);
        int status = -1;
        // With the limit set to 0 nothing halts a script that blocks on input, so this deadline of
        // five seconds is what ends the test then.
        while (status < 0 && Clock::now() - start < std::chrono::seconds(5)) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid)
                status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Closed only after the wait, because closing it earlier would release a blocked read and
        // hide the hang.
        close(keepFd);
        if (status < 0) {
            kill(pid, SIGKILL);
            WaitBar(pid);
            FAIL() << "the script waited on the bar's standard input";
        }
        EXPECT_EQ(status, 0) << ReadFile(dir.file("err"));
        auto log = ReadLog(dir.file("log"));
        EXPECT_GE(Find(log, "tooltip", {{"widget", "0"}, {"text", "read::"}}), 0) << DumpLog(log);
        EXPECT_LT(Find(log, "msgbox"), 0) << DumpLog(log);
    }
}

// Scripts of comments, blanks and null clauses only run cleanly and keep their text.
TEST(ScriptGuard, ScriptWithoutAnInstructionRunsAsAnEmptyRun) {
    for (const std::string script :
         {"/* s */", "/* a */ /* b /* nested */ */ ;\n;", "/* s */\n-- a line comment"}) {
        SCOPED_TRACE(script);
        TempDir dir;
        BarRun r = Scenario(dir, Widget(script) + "tick 2\n", {});
        EXPECT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_LT(Find(r.log, "fault"), 0) << DumpLog(r.log);
        EXPECT_LT(Find(r.log, "msgbox"), 0) << DumpLog(r.log);
        EXPECT_GE(Find(r.log, "timer-start", {{"widget", "0"}}), 0);
        const int save = Find(r.log, "save-setup", {{"widget", "0"}});
        ASSERT_GE(save, 0);
        EXPECT_NE(r.log[save]["setup"].find("SCRIPT=" + EscapeSetupText(script) + ";"),
                  std::string::npos)
            << r.log[save]["setup"];
    }
}

TEST(ScriptGuard, TraceLineOfAFailingCommandShowsItsReturnCode) {
    TempDir dir;
    // The third command does not exist, for which the shell returns 127; the other two set their
    // codes themselves.
    BarRun r =
        Scenario(dir, Widget("/* t */ 'exit 5'; 'exit 255'; 'nosuchcommand-kymo'") + "tick\n", {});
    EXPECT_EQ(r.result.status, 0) << r.result.err;
    for (const char *rc : {"+++ RC=5 +++", "+++ RC=255 +++", "+++ RC=127 +++"})
        EXPECT_NE(r.result.err.find(rc), std::string::npos) << rc << "\n" << r.result.err;
    // A plain 1 in place of the real code would show here. The blank after the digit keeps RC=127
    // from matching.
    EXPECT_EQ(r.result.err.find("+++ RC=1 +++"), std::string::npos) << r.result.err;
}

} // namespace
