// test_interpreter_reset.cpp: the reset of a thread's interpreter between runs (registrations
// made again, deregistered ones not, signal handlers kept, every N runs and after a halt), and
// the script thread's recursion guard (a runaway recursion ends as REXX error 11).
#include "helpers.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

using namespace doscalls_test;

namespace {

// An exit, a subcommand handler and a function of this test program, registered as a host or
// a function package registers them.
REXXLONG APIENTRY SayExit(REXXLONG, REXXLONG, PEXIT) {
    return RXEXIT_NOT_HANDLED;
}

REXXULONG APIENTRY EchoSubcom(PRXSTRING cmd, PUSHORT flags, PRXSTRING ret) {
    *flags = RXSUBCOM_OK;
    const size_t n = cmd->strlength < 200 ? cmd->strlength : 200;
    std::memcpy(ret->strptr, cmd->strptr, n);
    ret->strlength = n;
    return 0;
}

REXXULONG APIENTRY Triple(PCSZ, REXXULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
    if (argc != 1)
        return 40;
    std::string s;
    for (int i = 0; i < 3; ++i)
        s.append(argv[0].strptr, argv[0].strlength);
    std::memcpy(ret->strptr, s.data(), s.size() < 200 ? s.size() : 200);
    ret->strlength = s.size() < 200 ? s.size() : 200;
    return 0;
}

void OnTestSignal(int) {}

bool ExitRegistered(const char *name) {
    USHORT exists = 0;
    return RexxQueryExit(name, nullptr, &exists, nullptr) == RXEXIT_OK && exists;
}

TEST(DoscallsInterpreterReset, RegistrationsComeBackDeregisteredOnesDoNot) {
    ASSERT_EQ(RexxRegisterFunctionExe("TRIPLE", Triple), RXFUNC_OK);
    ASSERT_EQ(RexxRegisterFunctionExe("GONE", Triple), RXFUNC_OK);
    ASSERT_EQ(RexxRegisterSubcomExe("ECHO", EchoSubcom, nullptr), RXSUBCOM_OK);
    ASSERT_EQ(RexxRegisterExitExe("TESTSAY", SayExit, nullptr), RXEXIT_OK);
    ASSERT_EQ(RexxDeregisterFunction("GONE"), RXFUNC_OK);
    EXPECT_EQ(RunRexx("return triple('ab')").result, "ababab");

    const ULONG before = DrvQueryInterpreterResets();
    ASSERT_TRUE(DrvResetInterpreter());
    EXPECT_EQ(DrvQueryInterpreterResets(), before + 1);

    EXPECT_EQ(RexxQueryFunction("TRIPLE"), RXFUNC_OK);
    EXPECT_NE(RexxQueryFunction("GONE"), RXFUNC_OK);
    EXPECT_TRUE(ExitRegistered("TESTSAY"));
    EXPECT_EQ(RunRexx("return triple('xy')").result, "xyxyxy");
    EXPECT_EQ(RunRexx("address echo 'hello'; return rc").result, "hello");
    EXPECT_EQ(RunRexx("'exit 5'; return rc").result, "5"); // the command environment
    EXPECT_EQ(RunRexx("x = (").rc, -36);
    EXPECT_EQ(RunRexx("return 'after'").result, "after");

    RexxDeregisterFunction("TRIPLE");
    RexxDeregisterSubcom("ECHO", nullptr);
    RexxDeregisterExit("TESTSAY", nullptr);
    ASSERT_TRUE(DrvResetInterpreter());
    EXPECT_NE(RexxQueryFunction("TRIPLE"), RXFUNC_OK);
    EXPECT_FALSE(ExitRegistered("TESTSAY"));
}

// The interpreter puts its own handlers for SIGINT, SIGTERM and SIGHUP in place when it starts
// again; the reset keeps those in force before it.
TEST(DoscallsInterpreterReset, SignalHandlersInForceStay) {
    struct sigaction mine {
    }, old[2];
    mine.sa_handler = OnTestSignal;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGTERM, &mine, &old[0]);
    sigaction(SIGHUP, &mine, &old[1]);
    ASSERT_TRUE(DrvResetInterpreter());
    EXPECT_EQ(RunRexx("return 1").result, "1");
    for (int sig : {SIGTERM, SIGHUP}) {
        struct sigaction now {};
        sigaction(sig, nullptr, &now);
        EXPECT_EQ(now.sa_handler, OnTestSignal) << "signal " << sig;
    }
    sigaction(SIGTERM, &old[0], nullptr);
    sigaction(SIGHUP, &old[1], nullptr);
}

TEST(DoscallsInterpreterReset, EveryNRunsAndAfterAHalt) {
    DrvSetInterpreterResetInterval(3);
    ULONG start = DrvQueryInterpreterResets();
    RXSTRING image{0, nullptr};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(RunRexx("return 'kept'", &image).result, "kept");
    // The tokenised image stays valid across the resets.
    EXPECT_EQ(DrvQueryInterpreterResets() - start, 3u);
    DosFreeMem(image.strptr);

    DrvSetInterpreterResetInterval(0);
    start = DrvQueryInterpreterResets();
    for (int i = 0; i < 5; ++i)
        RunRexx("return 1");
    EXPECT_EQ(DrvQueryInterpreterResets(), start);
    RexxSetHalt(0, 0);
    EXPECT_EQ(RunRexx("do forever; end").rc, -4);
    EXPECT_EQ(DrvQueryInterpreterResets(), start + 1);
    EXPECT_EQ(RunRexx("return 'next'").result, "next");
    DrvSetInterpreterResetInterval(1000);
}

// Inside a run (here its initialisation exit) the interpreter is never reset.
int g_insideAnswer = -1;
REXXLONG APIENTRY ResetFromInside(REXXLONG, REXXLONG, PEXIT) {
    g_insideAnswer = DrvResetInterpreter() ? 1 : 0;
    return RXEXIT_NOT_HANDLED;
}

TEST(DoscallsInterpreterReset, NeverInsideARun) {
    ASSERT_EQ(RexxRegisterExitExe("RESETIN", ResetFromInside, nullptr), RXEXIT_OK);
    RXSYSEXIT exits[2] = {{const_cast<char *>("RESETIN"), RXINI}, {nullptr, RXENDLST}};
    char source[] = "x = 6 * 7; return x";
    RXSTRING instore[2] = {{std::strlen(source), source}, {0, nullptr}};
    char buffer[250];
    RXSTRING result{sizeof buffer, buffer};
    SHORT rc = 0;
    const ULONG start = DrvQueryInterpreterResets();
    EXPECT_EQ(static_cast<long>(
                  RexxStart(0, nullptr, "inside", instore, "CMD", RXCOMMAND, exits, &rc, &result)),
              0);
    EXPECT_EQ(g_insideAnswer, 0);
    EXPECT_EQ(std::string(result.strptr, result.strlength), "42");
    EXPECT_EQ(DrvQueryInterpreterResets(), start);
    if (instore[1].strptr)
        DosFreeMem(instore[1].strptr);
    RexxDeregisterExit("RESETIN", nullptr);
}

// Runaway recursions through CALL, INTERPRET and a function call. Trapped, the halt ends the
// program from the depth it reached (EXIT prints no traceback).
const char *const kTrappedRecursions[] = {
    "signal on halt; call r 1; return 'no halt'; r: call r arg(1) + 1; return;"
    " halt: exit 'halted' condition('C')",
    "signal on halt; call r 1; return 'no halt'; r: interpret 'call r' arg(1) + 1; return;"
    " halt: exit 'halted' condition('C')",
    "signal on halt; return f(1); f: return f(arg(1) + 1); halt: exit 'halted' condition('C')",
};

struct ThreadRuns {
    RexxRun trapped[3];
    RexxRun untrappedRuns[3];
    RexxRun after;
    ULONG resets = 0;
};

int RunOnScriptThread(void *pv) {
    auto *r = static_cast<ThreadRuns *>(pv);
    const ULONG start = DrvQueryInterpreterResets();
    for (int i = 0; i < 3; ++i)
        r->trapped[i] = RunRexx(kTrappedRecursions[i]);
    // Untrapped, the interpreter prints a traceback of every level (pruned past 13 levels).
    r->untrappedRuns[0] = RunRexx("call r 1; exit; r: parse arg n; call r n+1; return");
    r->untrappedRuns[1] = RunRexx("call r 1; exit; r: interpret 'call r' arg(1) + 1; return");
    r->untrappedRuns[2] = RunRexx("return f(1); f: return f(arg(1) + 1)");
    r->after = RunRexx("'exit 2'; return rc 'fine'");
    r->resets = DrvQueryInterpreterResets() - start;
    return 7;
}

TEST(DoscallsScriptThread, RunawayRecursionIsHaltedAndTheThreadGoesOn) {
    ThreadRuns runs;
    EXPECT_EQ(DrvRunScriptThread(RunOnScriptThread, &runs), 7);
    for (const RexxRun &r : runs.trapped)
        EXPECT_EQ(r.result, "halted HALT");
    for (const RexxRun &r : runs.untrappedRuns)
        EXPECT_EQ(r.rc, -11); // Control stack full
    EXPECT_EQ(runs.after.result, "2 fine");
    EXPECT_EQ(runs.resets, 6u); // after each runaway run
}

} // namespace
