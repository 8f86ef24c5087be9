// test_rexxfault.cpp: the fault guard around a real RexxStart: a fault inside an external
// function is reported and resumed, and the interpreter goes on running scripts in that thread.
#include "faults.h"
#include "helpers.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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

// What every script run after a fault must still do in the same thread, parse errors included:
// the fault left the abandoned run in the interpreter's state, and DosUnsetExceptionHandler
// reset the thread's interpreter (a later error would otherwise unwind into the abandoned
// run's dead frames and end the process).
void ExpectInterpreterWorks() {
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
    EXPECT_EQ(RunRexx("x = (").rc, -36);
    EXPECT_EQ(RunRexx("return 'parsed'").result, "parsed");
}

void ExpectFaultReport(const TestRecord &r) {
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.report.ExceptionNum, XCPT_ACCESS_VIOLATION);
    EXPECT_EQ(r.report.ExceptionInfo[0], XCPT_WRITE_ACCESS);
    EXPECT_EQ(r.report.ExceptionInfo[1], 0u);
    EXPECT_EQ(r.context.ctx_Signal, SIGSEGV);
}

bool ExternalFunctionRegistered(const char *name) {
    return RexxQueryFunction(name) == RXFUNC_OK;
}

TEST(DoscallsRexx, FaultInsideRexxStartIsCaughtAndTheInterpreterIsReset) {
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
        // The reset made the thread's registrations again: functions and the command
        // environment work without registering anything anew.
        EXPECT_TRUE(ExternalFunctionRegistered("Twice"));
        EXPECT_TRUE(ExternalFunctionRegistered("FaultNull"));
        EXPECT_EQ(RunRexx("'exit 4'; return rc").result, "4");
        ExpectInterpreterWorks();
    }
    // A guarded run without a fault returns normally and keeps the registrations.
    TestRecord r;
    RexxRun run;
    EXPECT_FALSE(GuardedRun("return 'fine'", r, run));
    EXPECT_EQ(run.result, "fine");
    EXPECT_EQ(r.calls, 0);
    EXPECT_TRUE(ExternalFunctionRegistered("Twice"));
}

TEST(DoscallsRexx, FaultOutsideTheInterpreterKeepsItsRegistrations) {
    RegisterExternalFunctions();
    TestRecord r;
    InitRecord(r, 1, true);
    ASSERT_EQ(DosSetExceptionHandler(&r.reg), NO_ERROR);
    volatile bool faulted = false;
    if (setjmp(r.jump) == 0)
        WriteNull();
    else
        faulted = true;
    EXPECT_EQ(DosUnsetExceptionHandler(&r.reg), NO_ERROR);
    EXPECT_TRUE(faulted);
    EXPECT_TRUE(ExternalFunctionRegistered("Twice"));
    EXPECT_EQ(RunRexx("return twice('ok')").result, "okok");
}

TEST(DoscallsRexx, FaultInAnotherThread) {
    std::thread t([] {
        RegisterExternalFunctions();
        EXPECT_TRUE(DrvRegisterCommandEnvironment());
        TestRecord r;
        RexxRun run;
        ASSERT_TRUE(GuardedRun("call faultnull", r, run));
        ExpectFaultReport(r);
        RegisterExternalFunctions();
        ExpectInterpreterWorks();
    });
    t.join();
}

} // namespace
