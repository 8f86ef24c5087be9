// test_rexx.cpp: the platform's services seen from a running REXX interpreter: the fault guard
// around a real RexxStart, DosFreeMem of the interpreter's blocks, and the "CMD" environment.
#include "faults.h"
#include "helpers.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace doscalls_test;

namespace {

// Registers the test library's external functions in the calling thread.
void RegisterExternalFunctions() {
    // 0, or RXFUNC_DEFINED when this thread's interpreter has them already.
    for (const char *name : {"FaultNull", "Twice"}) {
        const auto rc = RexxRegisterFunctionDll(name, DOSCALLS_REXXEXT, name);
        EXPECT_TRUE(rc == RXFUNC_OK || rc == RXFUNC_DEFINED) << name << ": " << rc;
    }
}

// One guarded run, as the module runs its scripts: true when the guard caught a fault.
bool GuardedRun(const std::string &source, TestRecord &r, RexxRun &run) {
    InitRecord(r, 1, true);
    EXPECT_EQ(DosSetExceptionHandler(&r.reg), NO_ERROR);
    volatile bool faulted = false;
#if defined(__SANITIZE_ADDRESS__)
    // What the interpreter allocated for a run abandoned at a fault is never freed: not a leak
    // of the code under test.
    __lsan_disable();
#endif
    if (setjmp(r.jump) == 0)
        run = RunRexx(source);
    else
        faulted = true;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    EXPECT_EQ(DosUnsetExceptionHandler(&r.reg), NO_ERROR);
    return faulted;
}

// What every script run after a fault must still do in the same thread. A script that does
// not even parse makes the interpreter jump back into the frames of the run abandoned at the
// fault (the process then dies in Regina), unless ReginaCleanup reset the thread's interpreter
// after the fault: parse errors are only tried after a cleanup.
void ExpectInterpreterWorks(bool afterCleanup) {
    EXPECT_EQ(RunRexx("return twice('ab')").result, "abab");
    EXPECT_EQ(RunRexx("s = ''; do i = 1 to 3; s = s || i; end; return s 6 * 7").result, "123 42");
    EXPECT_EQ(RunRexx("signal on syntax; x = 1 + 'a'; syntax: return 'trapped' rc").result,
              "trapped 41");
    EXPECT_EQ(RunRexx("return sq(3); sq: procedure; return arg(1) ** 2").result, "9");
    EXPECT_EQ(RunRexx("'exit 3'; return rc").result, "3");
    RXSTRING image{0, nullptr};
    EXPECT_EQ(RunRexx("return 'kept'", &image).result, "kept");
    ASSERT_NE(image.strptr, nullptr);
    EXPECT_EQ(RunRexx("return 'kept'", &image).result, "kept");
    EXPECT_EQ(DosFreeMem(image.strptr), NO_ERROR);
    if (afterCleanup) {
        EXPECT_EQ(RunRexx("x = (").rc, -36);
        EXPECT_EQ(RunRexx("return 'parsed'").result, "parsed");
    }
}

void ExpectFaultReport(const TestRecord &r) {
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.report.ExceptionNum, XCPT_ACCESS_VIOLATION);
    EXPECT_EQ(r.report.ExceptionInfo[0], XCPT_WRITE_ACCESS);
    EXPECT_EQ(r.report.ExceptionInfo[1], 0u);
    EXPECT_EQ(r.context.ctx_Signal, SIGSEGV);
}

TEST(DoscallsRexx, FaultInsideRexxStartIsCaughtAndTheInterpreterGoesOn) {
    RegisterExternalFunctions();
    EXPECT_EQ(RunRexx("return twice('xy')").result, "xyxy");
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TestRecord r;
        RexxRun run;
        run.result = "untouched";
        ASSERT_TRUE(GuardedRun("say 'before'; x = faultnull(); return 'not reached'", r, run));
        EXPECT_EQ(run.result, "untouched") << "the run went on after the fault";
        ExpectFaultReport(r);
        ExpectInterpreterWorks(false);
    }
    // A guarded run without a fault returns normally.
    TestRecord r;
    RexxRun run;
    EXPECT_FALSE(GuardedRun("return 'fine'", r, run));
    EXPECT_EQ(run.result, "fine");
    EXPECT_EQ(r.calls, 0);
}

TEST(DoscallsRexx, FaultThenReginaCleanupResetsTheInterpreter) {
    // The cleanup drops the thread's interpreter with its registrations: they are made again.
    RegisterExternalFunctions();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TestRecord r;
        RexxRun run;
        ASSERT_TRUE(GuardedRun("call faultnull", r, run));
        ExpectFaultReport(r);
        ReginaCleanup();
        RegisterExternalFunctions();
        EXPECT_TRUE(DrvRegisterCommandEnvironment());
        ExpectInterpreterWorks(true);
    }
}

TEST(DoscallsRexx, FaultInAnotherThread) {
    std::thread t([] {
        RegisterExternalFunctions();
        EXPECT_TRUE(DrvRegisterCommandEnvironment());
        TestRecord r;
        RexxRun run;
        ASSERT_TRUE(GuardedRun("call faultnull", r, run));
        ExpectFaultReport(r);
        ExpectInterpreterWorks(false);
    });
    t.join();
}

TEST(DoscallsRexx, DosFreeMemReleasesTheInterpretersBlocks) {
    // A result longer than the caller's buffer comes in a block of the interpreter's.
    RXSTRING instore[2];
    const std::string source = "return copies('x', 1000)";
    instore[0].strptr = const_cast<char *>(source.data());
    instore[0].strlength = source.size();
    instore[1].strptr = nullptr;
    instore[1].strlength = 0;
    char buffer[250];
    RXSTRING result;
    result.strptr = buffer;
    result.strlength = sizeof buffer;
    short rc = 0;
    ASSERT_EQ(static_cast<long>(
                  RexxStart(0, nullptr, "mem", instore, "CMD", RXCOMMAND, nullptr, &rc, &result)),
              0);
    ASSERT_NE(result.strptr, buffer);
    EXPECT_EQ(result.strlength, 1000u);
    EXPECT_EQ(DosFreeMem(result.strptr), NO_ERROR);
    ASSERT_NE(instore[1].strptr, nullptr) << "no tokenised image";
    EXPECT_EQ(DosFreeMem(instore[1].strptr), NO_ERROR);
    void *block = RexxAllocateMemory(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
}

TEST(DoscallsMemory, AllocAndFree) {
    struct Case {
        ULONG cb, flags;
        APIRET rc;
    } cases[] = {
        {1, PAG_COMMIT | PAG_READ | PAG_WRITE, NO_ERROR},
        {100000, PAG_COMMIT | PAG_READ | PAG_WRITE, NO_ERROR},
        {4096, PAG_READ, NO_ERROR},
        {4096, fPERM | PAG_COMMIT | OBJ_TILE, NO_ERROR},
        {0, PAG_COMMIT | PAG_READ | PAG_WRITE, ERROR_INVALID_PARAMETER},
        {16, PAG_COMMIT, ERROR_INVALID_PARAMETER},        // no access at all
        {16, PAG_READ | 0x8000, ERROR_INVALID_PARAMETER}, // unknown flag
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cb) + " " + std::to_string(c.flags));
        void *p = reinterpret_cast<void *>(0x1);
        EXPECT_EQ(DosAllocMem(&p, c.cb, c.flags), c.rc);
        if (c.rc != NO_ERROR) {
            EXPECT_EQ(p, reinterpret_cast<void *>(0x1));
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u) << "not page-aligned";
        const auto *bytes = static_cast<const unsigned char *>(p);
        bool zero = true;
        for (ULONG i = 0; i < c.cb; ++i)
            zero = zero && bytes[i] == 0;
        EXPECT_TRUE(zero) << "not zero-filled";
        std::memset(p, 0x5A, c.cb);
        EXPECT_EQ(DosFreeMem(p), NO_ERROR);
    }
    EXPECT_EQ(DosAllocMem(nullptr, 16, PAG_READ), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosFreeMem(nullptr), ERROR_INVALID_ADDRESS);
}

// ---- The "CMD" environment ---------------------------------------------------------------------

TEST(DoscallsCmdEnvironment, ExitStatusIsRcOnEveryRunWithAKeptImage) {
    RXSTRING image{0, nullptr};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const RexxRun r = RunRexx("'exit 3'; return rc", &image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.result, "3");
        ASSERT_NE(image.strptr, nullptr);
    }
    DosFreeMem(image.strptr);
}

TEST(DoscallsCmdEnvironment, CommandResults) {
    struct Case {
        const char *what;
        std::string command;  // a REXX expression
        std::string expected; // RC and the condition raised
    } cases[] = {
        {"success", "'true'", "0 none"},
        {"exit status", "'exit 3'", "3 ERROR"},
        {"shell syntax", "'x=5; exit $((x + 2))'", "7 ERROR"},
        {"unknown command", "'kymo_no_such_command_xyz 2>/dev/null'", "127 ERROR"},
        {"ended by a signal", "'kill -9 $$'", "137 ERROR"},
        {"a NUL in the command", "'true' || '00'x || 'x'", "-1 ERROR"},
        {"empty command", "''", "0 none"},
        {"ADDRESS CMD", "", "0 none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = c.command.empty() ? "address cmd 'exit 0'" : c.command;
        const RexxRun r = RunRexx("cond = 'none'; signal on error; " + body +
                                  "; return rc cond; error: return rc condition('c')");
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.result, c.expected);
    }
}

TEST(DoscallsCmdEnvironment, StandardInputIsClosed) {
    // Standard input of this process holds a line; the command must not see it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "secret\n", 7), 7);
    close(fds[1]);
    const int saved = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    close(fds[0]);
    const RexxRun r = RunRexx("'read line && exit 5; exit 0'; return rc");
    const RexxRun device = RunRexx("'test \"$(readlink /proc/self/fd/0)\" = /dev/null'; return rc");
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(r.result, "0") << "the command read this process's input";
    EXPECT_EQ(device.result, "0");
}

TEST(DoscallsCmdEnvironment, IgnoredSigpipeStaysIgnoredHereButNotInTheCommand) {
    struct sigaction ign {
    }, old{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &old);
    // Bit 13 of SigIgn is SIGPIPE; the command checks that it is not ignored there.
    const RexxRun r = RunRexx("'m=$(sed -n \"s/^SigIgn:[[:space:]]*//p\" /proc/self/status); [ "
                              "$((0x$m & 0x1000)) -eq 0 ]';"
                              " return rc");
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(r.result, "0");
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the process's own SIGPIPE setting changed";
}

TEST(DoscallsCmdEnvironment, UnknownRoutineIsError43OnEveryRun) {
    const char *options = std::getenv("REGINA_OPTIONS");
    ASSERT_NE(options, nullptr);
    EXPECT_NE(std::string(options).find("NOEXT_COMMANDS_AS_FUNCS"), std::string::npos);
    RXSTRING image{0, nullptr};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(RunRexx("call kymo_no_such_routine 1; return 'ran'", &image).rc, -43);
        EXPECT_EQ(RunRexx("x = kymo_no_such_function(1); return 'ran'").rc, -43);
    }
    if (image.strptr)
        DosFreeMem(image.strptr);
}

// The options are settled when the library loads: each case runs the probe program in a fresh
// process that starts with the given REGINA_OPTIONS.
std::string RunOptionsProbe(const char *given) {
    std::string command =
        given ? "REGINA_OPTIONS='" + std::string(given) + "' " : "env -u REGINA_OPTIONS ";
    command += DOSCALLS_OPTIONS_PROBE " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    // The last line: with STDOUT_FOR_STDERR the error message comes before it.
    char line[512] = {};
    std::string out;
    while (std::fgets(line, sizeof line, pipe))
        out = line;
    pclose(pipe);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(DoscallsCmdEnvironment, ReginaOptionsGetNoExtCommandsAsFuncs) {
    struct Case {
        const char *given; // null: not set
        const char *expected;
    } cases[] = {
        {nullptr, "NOEXT_COMMANDS_AS_FUNCS|-43"},
        {"", "NOEXT_COMMANDS_AS_FUNCS|-43"},
        {"STDOUT_FOR_STDERR", "STDOUT_FOR_STDERR NOEXT_COMMANDS_AS_FUNCS|-43"},
        {"noext_commands_as_funcs", "noext_commands_as_funcs|-43"},
        // The user's own choice stays; the registered CMD handler still makes it error 43.
        {"EXT_COMMANDS_AS_FUNCS", "EXT_COMMANDS_AS_FUNCS|-43"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(unset)");
        EXPECT_EQ(RunOptionsProbe(c.given), c.expected);
    }
}

TEST(DoscallsCmdEnvironment, OtherThreadsRegisterExplicitly) {
    std::thread t([] {
        EXPECT_TRUE(DrvRegisterCommandEnvironment());
        EXPECT_TRUE(DrvRegisterCommandEnvironment()) << "registering again";
        RXSTRING image{0, nullptr};
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(RunRexx("'exit 3'; return rc", &image).result, "3");
        }
        DosFreeMem(image.strptr);
    });
    t.join();
}

// ---- Beeps ----------------------------------------------------------------------------------

struct Beeps {
    int count = 0;
    ULONG hz = 0, ms = 0;
};

VOID EXPENTRY RecordBeep(PVOID ctx, ULONG hz, ULONG ms) {
    auto *b = static_cast<Beeps *>(ctx);
    ++b->count;
    b->hz = hz;
    b->ms = ms;
}

TEST(DoscallsBeep, ReportedToTheBeepProc) {
    EXPECT_EQ(DosBeep(1000, 1000), NO_ERROR) << "without a proc";
    Beeps beeps;
    DrvSetBeepProc(RecordBeep, &beeps);
    struct Case {
        ULONG hz, ms;
        APIRET rc;
        int count;
    } cases[] = {
        {1000, 1000, NO_ERROR, 1},
        {37, 0, NO_ERROR, 2},
        {32767, 5, NO_ERROR, 3},
        {36, 100, ERROR_INVALID_FREQUENCY, 3},
        {32768, 100, ERROR_INVALID_FREQUENCY, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(DosBeep(c.hz, c.ms), c.rc);
        EXPECT_EQ(beeps.count, c.count);
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(beeps.hz, c.hz);
            EXPECT_EQ(beeps.ms, c.ms);
        }
    }
    DrvSetBeepProc(nullptr, nullptr);
    EXPECT_EQ(DosBeep(440, 10), NO_ERROR);
    EXPECT_EQ(beeps.count, 3);
}

} // namespace
