// test_scriptrun.cpp: runs through DrvRexxStart: the host's begin and end reports and its veto,
// halting a loop, a command (its process group and every process it started) and a sleep from
// a signal handler without a halt left pending, quiet halts for a host that ends, command
// output for the host, scripts without an instruction, and the trace line of a failing command.
#include "helpers.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace doscalls_test;

namespace {

using Clock = std::chrono::steady_clock;

// A file that can't be opened gives an empty string, not an error. ProcessRuns and the check of
// the pid file both rely on that.
std::string ReadText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// In /proc/<pid>/stat the command name stands in parentheses and may itself contain spaces or ')',
// so the search starts from the end. In "123 (sh) S 1" the last ')' is at index 7 and the state
// letter at index 9. A zombie ('Z') counts as ended, and so does a process whose stat file is
// gone, since its text is empty.
bool ProcessRuns(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

struct Report {
    ULONG event, serial, depth;
    LONG result;
    BOOL halted;
};

struct Recorder {
    std::vector<Report> reports;
    bool skip = false;
};

// ctx is the Recorder passed at registration. The fields are copied out, so the tests can inspect
// them after the run. FALSE is returned solely for a begin event while skip is set, which vetoes
// the run; the end event always gets TRUE.
BOOL EXPENTRY RecordRun(PVOID ctx, ULONG event, PDRVSCRIPTRUN run) {
    auto *rec = static_cast<Recorder *>(ctx);
    rec->reports.push_back({event, run->ulSerial, run->ulDepth, run->lResult, run->fHalted});
    return event == DRV_RUN_BEGIN && rec->skip ? FALSE : TRUE;
}

// Sets a run procedure for the life of the object.
class RunProc {
  public:
    // The recorder is registered by address, so it must outlive this object. The tests declare it
    // first, so it is destroyed last.
    explicit RunProc(Recorder &rec) { DrvSetScriptRunProc(RecordRun, &rec); }
    ~RunProc() { DrvSetScriptRunProc(nullptr, nullptr); }
};

TEST(DoscallsScriptRun, BeginAndEndAreReportedAndTheHostMaySkipARun) {
    Recorder rec;
    RunProc proc(rec);
    RexxRun r = RunRexx("return 7");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, "7");
    ASSERT_EQ(rec.reports.size(), 2u);
    EXPECT_EQ(rec.reports[0].event, ULONG(DRV_RUN_BEGIN));
    EXPECT_EQ(rec.reports[1].event, ULONG(DRV_RUN_END));
    EXPECT_EQ(rec.reports[0].serial, rec.reports[1].serial);
    EXPECT_EQ(rec.reports[0].depth, 0u);
    EXPECT_EQ(rec.reports[1].result, 0);
    EXPECT_FALSE(rec.reports[1].halted);

    r = RunRexx("exit 'x' +");
    EXPECT_LT(r.rc, 0);
    EXPECT_EQ(rec.reports.back().result, r.rc) << "the end report carries the result";

    ScratchDir dir;
    rec.skip = true;
    rec.reports.clear();
    // The script would leave a file and return 1. The missing file and the missing result together
    // show that no clause ran, though begin and end are both still reported.
    r = RunRexx("'touch " + dir.File("ran") + "'; return 1");
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(r.hasResult);
    EXPECT_NE(access(dir.File("ran").c_str(), F_OK), 0) << "a skipped run runs nothing";
    ASSERT_EQ(rec.reports.size(), 2u);
    EXPECT_EQ(rec.reports[1].event, ULONG(DRV_RUN_END));
}

void HaltFromSignal(int) {
    DrvHaltScript(0);
}

void EndFromSignal(int) {
    DrvEndScript(0);
}

// Halts the script that runs after ms milliseconds, from a signal handler on this thread
// (quietly, as for a host that ends, with ending).
class HaltTimer {
  public:
    explicit HaltTimer(int ms, bool ending = false) {
        struct sigaction sa {};
        sa.sa_handler = ending ? EndFromSignal : HaltFromSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGALRM, &sa, &old_);
        itimerval it{};
        it.it_value.tv_sec = ms / 1000;
        it.it_value.tv_usec = (ms % 1000) * 1000;
        setitimer(ITIMER_REAL, &it, nullptr);
    }
    ~HaltTimer() {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &old_, nullptr);
    }

  private:
    struct sigaction old_ {};
};

TEST(DoscallsScriptRun, HaltEndsALoopACommandAndASleepAndLeavesNothingPending) {
    ScratchDir dir;
    const std::string pids = dir.File("pids");
    struct Case {
        const char *what;
        std::string source;
    } cases[] = {
        {"loop", "do forever; end"},
        {"command, last clause",
         "'echo $$ >" + pids + "; sleep 30 & echo $! >>" + pids + "; wait'"},
        {"command, then more", "'sleep 30'; do forever; end"},
        {"built-in sleep", "call sleep 30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(pids.c_str());
        Recorder rec;
        RunProc proc(rec);
        const Clock::time_point start = Clock::now();
        RexxRun r;
        {
            HaltTimer timer(150);
            r = RunRexx(c.source);
        }
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(r.rc, -4);
        EXPECT_GE(ms, 140) << "not before the halt";
        // Ended by the halt, not by the script: its sleeps and loop last 30 s or for ever.
        EXPECT_LT(ms, 10000);
        ASSERT_FALSE(rec.reports.empty());
        EXPECT_TRUE(rec.reports.back().halted);
        EXPECT_EQ(rec.reports.back().result, -4);
        const std::string text = ReadText(pids);
        if (!text.empty()) {
            const pid_t sh = static_cast<pid_t>(std::atol(text.c_str()));
            const pid_t child =
                static_cast<pid_t>(std::atol(text.substr(text.find('\n') + 1).c_str()));
            EXPECT_FALSE(ProcessRuns(sh));
            EXPECT_FALSE(ProcessRuns(child)) << "the command's process group ends with it";
        }
        r = RunRexx("return 1");
        EXPECT_EQ(r.rc, 0) << "no halt is left for the next run";
        EXPECT_EQ(r.result, "1");
    }
}

// A halted command ends with what left its process group: a process in a session of its own,
// and one whose parent has ended (found while the command still runs).
TEST(DoscallsScriptRun, HaltEndsTheProcessesThatLeftTheCommandsGroup) {
    ScratchDir dir;
    const std::string lost = dir.File("lost");
    const std::vector<std::string> commands{"setsid sh -c ''echo $$ >" + lost + "; exec sleep 31''",
                                            "setsid sh -c ''sleep 32 & echo $! >" + lost +
                                                "; wait''"};
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        unlink(lost.c_str());
        RexxRun r;
        {
            HaltTimer timer(150);
            r = RunRexx("'" + command + "'");
        }
        EXPECT_EQ(r.rc, -4);
        const pid_t pid = static_cast<pid_t>(std::atol(ReadText(lost).c_str()));
        ASSERT_GT(pid, 0);
        const bool runs = ProcessRuns(pid);
        if (runs)
            kill(pid, SIGKILL);
        EXPECT_FALSE(runs);
    }
}

TEST(DoscallsScriptRun, HaltWithoutARunIsRefusedAndLeavesNothingPending) {
    EXPECT_FALSE(DrvHaltScript(0));
    EXPECT_FALSE(DrvHaltScript(12345));
    RexxRun r = RunRexx("return 2");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, "2");
}

// A script that traps the halt ends as it chooses, and the next run is not halted either.
TEST(DoscallsScriptRun, TrappedHaltEndsAsTheScriptChooses) {
    RexxRun r;
    {
        HaltTimer timer(100);
        r = RunRexx("signal on halt; do forever; end; halt: return 'trapped'");
    }
    // The script left through its own return, so the code is 0 rather than the -4 of an untrapped
    // halt.
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, "trapped");
    r = RunRexx("return 3");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, "3");
}

struct Output {
    std::vector<std::string> commands, texts;
    std::vector<unsigned long long> totals;
};

VOID EXPENTRY RecordOutput(PVOID ctx, PCSZ command, const CHAR *pch, ULONG cb,
                           unsigned long long total) {
    auto *out = static_cast<Output *>(ctx);
    out->commands.push_back(command);
    out->texts.emplace_back(pch, cb);
    out->totals.push_back(total);
}

TEST(DoscallsScriptRun, CommandOutputGoesToTheHostsProcedure) {
    Output out;
    DrvSetCommandOutputProc(RecordOutput, &out);
    // The first status is saved in a because each later command overwrites rc; the result "0 4"
    // pairs the first status with the last.
    RexxRun r = RunRexx("'printf abc'; a = rc; 'true'; 'head -c 5000 /dev/zero'; "
                        "'echo out; exit 4'; return a rc");
    // Unregistered before the assertions: a failing ASSERT returns at once and would leave the
    // procedure pointing at a destroyed local.
    DrvSetCommandOutputProc(nullptr, nullptr);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.result, "0 4") << "the exit status is still RC";
    ASSERT_EQ(out.texts.size(), 3u) << "a command without output reports nothing";
    EXPECT_EQ(out.commands[0], "printf abc");
    EXPECT_EQ(out.texts[0], "abc");
    EXPECT_EQ(out.totals[0], 3u);
    EXPECT_EQ(out.texts[1], std::string(DRV_CMD_OUTPUT_KEPT, '\0'));
    EXPECT_EQ(out.totals[1], 5000u);
    EXPECT_EQ(out.commands[2], "echo out; exit 4");
    EXPECT_EQ(out.texts[2], "out\n");
}

TEST(DoscallsScriptRun, ScriptWithoutAnInstructionIsAnEmptyRun) {
    for (const std::string source : {"/* s */", "/* s */\n", ";", "/* a /* b */ */ ; ;",
                                     "-- only a line comment", "/* c */ -- and more\n\n"}) {
        SCOPED_TRACE(source);
        RXSTRING image{0, nullptr};
        for (int run = 0; run < 2; ++run) { // with the image kept
            // The first pass starts without an image; the second passes in whatever the first left
            // there, so both ways of starting are covered.
            const RexxRun r = RunRexx(source, &image);
            EXPECT_EQ(r.rc, 0);
            EXPECT_FALSE(r.hasResult);
        }
        if (image.strptr)
            DosFreeMem(image.strptr);
    }
    EXPECT_EQ(RunRexx("/* open comment").rc, -6) << "an open comment stays an error";
}

// Standard error of the calling process, for the duration of a run.
class CaptureStderr {
  public:
    // The redirection works on descriptor 2 itself, so it also catches what the interpreter
    // library and child processes write. Flushing first sends text already buffered to the old
    // target.
    explicit CaptureStderr(const std::string &path) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
    }
    // Flushing before the descriptor is switched back puts the remaining buffered text into the
    // file.
    ~CaptureStderr() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

  private:
    int saved_ = -1;
};

// The end report carries the interpreter's error message of a failed run (null for a run
// without one); the message still goes to standard error.
std::vector<std::string> errorsSeen;
BOOL EXPENTRY RecordError(PVOID, ULONG event, PDRVSCRIPTRUN run) {
    if (event == DRV_RUN_END)
        errorsSeen.push_back(run->pszError ? run->pszError : "(null)");
    return TRUE;
}

TEST(DoscallsScriptRun, TheEndReportCarriesTheInterpretersErrorMessage) {
    struct Case {
        const char *source;
        const char *message; // how the kept message begins; null: none kept
        const char *also;    // a part of it further on
    } cases[] = {
        {"x = 1\nx = (", "Error 36 running ", ", line 2: Unmatched \"(\""},
        {"exit 'x' +", "Error 64 running ", "\nError 64.1: "}, // found while reading the source
        {"call lineout '<stderr>', 'Error 5 running x'; return 1", nullptr, nullptr},
        {"say 'Error 5 is no error'; return 1", nullptr, nullptr},
        {"trace results; x = 'Error 1'; return x", nullptr, nullptr},
        {"return 7", nullptr, nullptr},
        {"x = 'a' + 1", "Error 41 running ", ", line 1: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        ScratchDir dir;
        errorsSeen.clear();
        DrvSetScriptRunProc(RecordError, nullptr);
        {
            CaptureStderr capture(dir.File("err"));
            RunRexx(c.source);
        }
        DrvSetScriptRunProc(nullptr, nullptr);
        ASSERT_EQ(errorsSeen.size(), 1u);
        const std::string err = ReadText(dir.File("err"));
        if (c.message == nullptr) {
            EXPECT_EQ(errorsSeen[0], "(null)");
            continue;
        }
        EXPECT_EQ(errorsSeen[0].rfind(c.message, 0), 0u) << errorsSeen[0];
        EXPECT_NE(errorsSeen[0].find(c.also), std::string::npos) << errorsSeen[0];
        EXPECT_NE(err.find(errorsSeen[0].substr(0, errorsSeen[0].find('\n'))), std::string::npos)
            << "still on standard error: " << err;
    }
}

TEST(DoscallsScriptRun, TraceLineOfAFailingCommandShowsItsReturnCode) {
    ScratchDir dir;
    RexxRun r;
    {
        // The capture must end before the file is read, hence the inner block.
        CaptureStderr capture(dir.File("err"));
        r = RunRexx("'exit 5'; 'exit 255'; trace commands; 'exit 7'; return rc");
    }
    EXPECT_EQ(r.result, "7");
    const std::string err = ReadText(dir.File("err"));
    for (const char *line : {"+++ RC=5 +++", "+++ RC=255 +++", "+++ RC=7 +++"})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    EXPECT_EQ(err.find("+++ RC=1 +++"), std::string::npos) << err;
}

// A host that ends halts with DrvEndScript: the caller sees a skipped run (0, no result), the
// host's report still has the interpreter's -4, the interpreter writes nothing, and the next
// run is not halted.
TEST(DoscallsScriptRun, EndingHaltIsQuietAndLooksLikeASkippedRun) {
    ScratchDir dir;
    for (const char *source : {"do forever; end", "'sleep 30'; return 5", "call sleep 30"}) {
        SCOPED_TRACE(source);
        Recorder rec;
        RunProc proc(rec);
        RexxRun r;
        {
            CaptureStderr capture(dir.File("err"));
            HaltTimer timer(100, true);
            r = RunRexx(source);
        }
        EXPECT_EQ(r.rc, 0);
        EXPECT_FALSE(r.hasResult);
        ASSERT_FALSE(rec.reports.empty());
        EXPECT_TRUE(rec.reports.back().halted);
        EXPECT_EQ(rec.reports.back().result, -4);
        const std::string err = ReadText(dir.File("err"));
        EXPECT_EQ(err.find("Error 4"), std::string::npos) << err;
        EXPECT_EQ(err.find("+++"), std::string::npos) << err;
        r = RunRexx("return 1");
        EXPECT_EQ(r.rc, 0) << "no halt is left for the next run";
        EXPECT_EQ(r.result, "1");
    }
}

} // namespace
