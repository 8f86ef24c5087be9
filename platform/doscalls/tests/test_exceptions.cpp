// test_exceptions.cpp: the per-thread chain of exception registration records and the fault
// guard: reports, resuming with longjmp, order of handlers, nesting, unregistering, and what
// happens when nobody resumes.
#include "faults.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <thread>

using namespace doscalls_test;

namespace {

// Raises real faults and checks how the library turns their signals into reports for the calling
// thread's chain of registration records. A test fills a TestRecord with InitRecord, registers it,
// sets its jump point and calls a faulting function; the handler then notes the report and either
// jumps back or declines. Handlers append their ids to the list behind CallOrder, which tests
// clear before they compare it. A record must be registered before the fault and be off the chain
// before its storage ends. Faults that nobody resumes are tested in child processes, since they
// end the process.
bool SignalBlocked(int sig) {
    sigset_t cur;
    pthread_sigmask(SIG_SETMASK, nullptr, &cur);
    return sigismember(&cur, sig) == 1;
}

// Runs fn under one jumping record; true when the handler resumed at the jump point.
bool Guarded(TestRecord &r, void (*fn)()) {
    // The record joins the chain before its jump point is set, so nothing that can fault may be
    // put between the registration and setjmp: the handler would jump through an unset buffer.
    InitRecord(r, 1, true);
    if (DosSetExceptionHandler(&r.reg) != NO_ERROR)
        return false;
    // Kept volatile because longjmp may bring back stale register copies of ordinary locals.
    volatile bool jumped = false;
    if (setjmp(r.jump) == 0)
        fn();
    else
        jumped = true;
    EXPECT_EQ(DosUnsetExceptionHandler(&r.reg), NO_ERROR);
    return jumped;
}

// One kind of fault and the report it must give. Where nullAddress is true, access is the expected
// ExceptionInfo[0] and the faulting address in ExceptionInfo[1] must be 0; in the other rows
// access is not looked at.
struct FaultCase {
    const char *what;
    void (*fn)();
    ULONG exception;
    int signal;
    bool nullAddress;
    uintptr_t access;
};

const FaultCase kFaults[] = {
    {"read through null", ReadNull, XCPT_ACCESS_VIOLATION, SIGSEGV, true, XCPT_READ_ACCESS},
    {"write through null", WriteNull, XCPT_ACCESS_VIOLATION, SIGSEGV, true, XCPT_WRITE_ACCESS},
    {"integer division by zero", DivideByZero, XCPT_INTEGER_DIVIDE_BY_ZERO, SIGFPE, false, 0},
    {"illegal instruction", IllegalInstruction, XCPT_ILLEGAL_INSTRUCTION, SIGILL, false, 0},
    {"mapped page beyond end of file", BusError, XCPT_IN_PAGE_ERROR, SIGBUS, false, 0},
};

TEST(DoscallsExceptions, FaultsAreReportedAndResumed) {
    for (const FaultCase &c : kFaults) {
        // Several rounds: a signal left blocked after the jump would kill the second round.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.what) + " round " + std::to_string(round));
            TestRecord r;
            // On failure the test stops here, because the report and context below hold nothing
            // useful unless the handler ran.
            ASSERT_TRUE(Guarded(r, c.fn)) << "no resume";
            EXPECT_EQ(r.calls, 1);
            EXPECT_EQ(r.report.ExceptionNum, c.exception);
            EXPECT_EQ(r.report.fHandlerFlags, 0u);
            EXPECT_EQ(r.report.NestedExceptionReportRecord, nullptr);
            EXPECT_NE(r.report.ExceptionAddress, nullptr);
            EXPECT_EQ(r.context.ctx_Signal, c.signal);
            EXPECT_EQ(r.context.ContextFlags, CONTEXT_CONTROL);
            // The report and the context must name the same instruction, the one that faulted.
            EXPECT_EQ(r.context.ctx_RegIp, reinterpret_cast<uintptr_t>(r.report.ExceptionAddress));
            EXPECT_NE(r.context.ctx_RegSp, 0u);
            if (c.nullAddress) {
                EXPECT_EQ(r.report.cParameters, 2u);
                EXPECT_EQ(r.report.ExceptionInfo[0], c.access);
                EXPECT_EQ(r.report.ExceptionInfo[1], 0u) << "faulting address";
            }
            // A signal is by default blocked while its handler runs, and glibc's plain longjmp
            // does not restore the mask. It must therefore have been unblocked on the way to the
            // jump point.
            EXPECT_FALSE(SignalBlocked(c.signal)) << "signal left blocked after the jump";
        }
    }
}

// An overflowed stack has no room left for a signal handler's frame, so the handler can run only
// on a separate stack. The overflow happens in a thread of its own, which shows that a thread
// other than the main one gets such a stack as well.
TEST(DoscallsExceptions, StackOverflowIsCaughtOnTheAlternateStack) {
    struct Result {
        bool jumped = false;
        ULONG exception = 0;
    } result;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 512 KiB keeps the depth small: the recursion reaches the end of the stack soon, whatever the
    // limit of the main thread is.
    pthread_attr_setstacksize(&attr, 512 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *arg) -> void * {
                      auto *res = static_cast<Result *>(arg);
                      TestRecord r;
                      res->jumped = Guarded(r, OverflowStack);
                      res->exception = r.report.ExceptionNum;
                      return nullptr;
                  },
                  &result),
              0);
    // The thread writes into result on this stack, so it must have ended before result is read.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(result.jumped);
    EXPECT_EQ(result.exception, XCPT_ACCESS_VIOLATION);
}

// The inner record is registered last and asked first. It declines, the search goes on to the
// outer one, and that one jumps, so the order is 2, 1. The jump target lies outside the inner
// record, which is why the inner record must be off the chain afterwards.
TEST(DoscallsExceptions, NewestHandlerFirstAndResumingDropsNewerRecords) {
    CallOrder().clear();
    TestRecord outer, inner;
    InitRecord(outer, 1, true);
    InitRecord(inner, 2, false); // declines
    ASSERT_EQ(DosSetExceptionHandler(&outer.reg), NO_ERROR);
    ASSERT_EQ(DosSetExceptionHandler(&inner.reg), NO_ERROR);
    // Records link from newer to older; registering fills in this pointer.
    EXPECT_EQ(inner.reg.prev_structure, &outer.reg);
    volatile bool jumped = false;
    if (setjmp(outer.jump) == 0)
        WriteNull();
    else
        jumped = true;
    EXPECT_TRUE(jumped);
    EXPECT_EQ(CallOrder(), (std::vector<int>{2, 1}));
    // The inner record's frame is gone with the jump: it left the chain.
    EXPECT_EQ(DosUnsetExceptionHandler(&inner.reg), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosUnsetExceptionHandler(&outer.reg), NO_ERROR);
}

// Here the inner handler jumps, so the first fault calls only 2. Its record stays registered after
// its own jump and has to be removed by hand; the second fault then reaches the outer handler,
// which makes the list 2, 1.
TEST(DoscallsExceptions, NewestHandlerThatResumesIsTheOnlyOneCalled) {
    CallOrder().clear();
    TestRecord outer, inner;
    InitRecord(outer, 1, true);
    InitRecord(inner, 2, true);
    ASSERT_EQ(DosSetExceptionHandler(&outer.reg), NO_ERROR);
    ASSERT_EQ(DosSetExceptionHandler(&inner.reg), NO_ERROR);
    volatile bool jumped = false;
    if (setjmp(inner.jump) == 0)
        ReadNull();
    else
        jumped = true;
    EXPECT_TRUE(jumped);
    EXPECT_EQ(CallOrder(), (std::vector<int>{2}));
    EXPECT_EQ(DosUnsetExceptionHandler(&inner.reg), NO_ERROR);
    // The outer guard still works.
    if (setjmp(outer.jump) == 0)
        ReadNull();
    EXPECT_EQ(CallOrder(), (std::vector<int>{2, 1}));
    EXPECT_EQ(DosUnsetExceptionHandler(&outer.reg), NO_ERROR);
}

// The chain starts as c, b, a from newest to oldest. Taking b out must link c directly to a, so
// the fault calls 3, which declines, and then 1, which jumps and drops c.
TEST(DoscallsExceptions, UnregisteringOutOfOrder) {
    CallOrder().clear();
    TestRecord a, b, c;
    InitRecord(a, 1, true);
    InitRecord(b, 2, false);
    InitRecord(c, 3, false);
    ASSERT_EQ(DosSetExceptionHandler(&a.reg), NO_ERROR);
    ASSERT_EQ(DosSetExceptionHandler(&b.reg), NO_ERROR);
    ASSERT_EQ(DosSetExceptionHandler(&c.reg), NO_ERROR);
    EXPECT_EQ(DosUnsetExceptionHandler(&b.reg), NO_ERROR); // from the middle
    EXPECT_EQ(c.reg.prev_structure, &a.reg);
    if (setjmp(a.jump) == 0)
        ReadNull();
    EXPECT_EQ(CallOrder(), (std::vector<int>{3, 1})) << "the removed record was called";
    EXPECT_EQ(b.calls, 0);
    // After the jump only a is left; removing the oldest first also works.
    CallOrder().clear();
    // The record of b can be registered again because it has left the chain. The chain is now b,
    // a; removing a, the oldest, must make b the end of it.
    ASSERT_EQ(DosSetExceptionHandler(&b.reg), NO_ERROR);
    EXPECT_EQ(DosUnsetExceptionHandler(&a.reg), NO_ERROR);
    EXPECT_EQ(b.reg.prev_structure, END_OF_CHAIN);
    EXPECT_EQ(DosUnsetExceptionHandler(&a.reg), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosUnsetExceptionHandler(&b.reg), NO_ERROR);
    EXPECT_EQ(DosUnsetExceptionHandler(&b.reg), ERROR_INVALID_PARAMETER);
}

// Besides the error codes, the last call shows that a refused second registration leaves the first
// one in place: the record can still be removed once.
TEST(DoscallsExceptions, BadRegistrations) {
    TestRecord r;
    InitRecord(r, 1, true);
    EXPECT_EQ(DosSetExceptionHandler(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosUnsetExceptionHandler(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosUnsetExceptionHandler(&r.reg), ERROR_INVALID_PARAMETER) << "never registered";
    ASSERT_EQ(DosSetExceptionHandler(&r.reg), NO_ERROR);
    EXPECT_EQ(DosSetExceptionHandler(&r.reg), ERROR_INVALID_PARAMETER) << "twice would make a loop";
    EXPECT_EQ(DosUnsetExceptionHandler(&r.reg), NO_ERROR);
}

// The main thread's record stays registered throughout. The other thread can neither remove it nor
// have its own fault reported to it, so mainRecord counts no call.
TEST(DoscallsExceptions, ChainsArePerThread) {
    CallOrder().clear();
    TestRecord mainRecord;
    InitRecord(mainRecord, 1, true);
    ASSERT_EQ(DosSetExceptionHandler(&mainRecord.reg), NO_ERROR);
    int threadCalls = -1;
    bool threadJumped = false;
    std::thread t([&] {
        // The main thread's record is not in this thread's chain.
        TestRecord mine;
        EXPECT_EQ(DosUnsetExceptionHandler(&mainRecord.reg), ERROR_INVALID_PARAMETER);
        threadJumped = Guarded(mine, WriteNull);
        threadCalls = mine.calls;
    });
    t.join();
    EXPECT_TRUE(threadJumped);
    EXPECT_EQ(threadCalls, 1);
    EXPECT_EQ(mainRecord.calls, 0);
    EXPECT_EQ(DosUnsetExceptionHandler(&mainRecord.reg), NO_ERROR);
}

// A handler that repairs the cause and continues execution at the faulting instruction.
struct RepairRecord {
    // Must stay the first member: the handler is given the address of reg and casts it back to the
    // whole RepairRecord.
    EXCEPTIONREGISTRATIONRECORD reg;
    void *page;
    int calls;
};

ULONG APIENTRY RepairHandler(PEXCEPTIONREPORTRECORD rep, PEXCEPTIONREGISTRATIONRECORD reg,
                             PCONTEXTRECORD, PVOID) {
    auto *r = reinterpret_cast<RepairRecord *>(reg);
    ++r->calls;
    const uintptr_t page = reinterpret_cast<uintptr_t>(r->page);
    // The exception number is tested first, since ExceptionInfo[1] is taken as an address only for
    // an access violation. The range runs from page up to, but not including, page + 4096. Any
    // other fault is passed on, because retrying an instruction whose cause was not repaired would
    // fault again without end.
    if (rep->ExceptionNum != XCPT_ACCESS_VIOLATION || rep->ExceptionInfo[1] < page ||
        rep->ExceptionInfo[1] >= page + 4096)
        return XCPT_CONTINUE_SEARCH;
    // Must come before the return, which runs the same store again.
    mprotect(r->page, 4096, PROT_READ | PROT_WRITE);
    return XCPT_CONTINUE_EXECUTION;
}

TEST(DoscallsExceptions, ContinueExecutionRetriesTheInstruction) {
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    RepairRecord r{{nullptr, RepairHandler}, page, 0};
    ASSERT_EQ(DosSetExceptionHandler(&r.reg), NO_ERROR);
    // The page has no access rights yet, so this store faults, the handler opens the page, and the
    // store is retried. Volatile keeps the compiler from dropping it.
    static_cast<volatile int *>(page)[3] = 77;
    EXPECT_EQ(DosUnsetExceptionHandler(&r.reg), NO_ERROR);
    // One call means the retried store went through at the first attempt.
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(static_cast<volatile int *>(page)[3], 77);
    munmap(page, 4096);
}

// A handler that faults itself: the fault goes to the older records, marked as nested.
ULONG APIENTRY FaultingHandler(PEXCEPTIONREPORTRECORD, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD,
                               PVOID) {
    // Noted before the fault, so a second entry into this handler would show up as another 9.
    CallOrder().push_back(9);
    WriteNull();
    return XCPT_CONTINUE_SEARCH;
}

// The division faults first and goes to the newest handler, which writes through null. That second
// fault must skip the handler already running and reach the outer record. The outer handler
// therefore sees an access violation, not the division, with the nested flag set and a link to a
// further report.
TEST(DoscallsExceptions, FaultInsideAHandlerIsNested) {
    CallOrder().clear();
    TestRecord outer;
    InitRecord(outer, 1, true);
    EXCEPTIONREGISTRATIONRECORD faulty{nullptr, FaultingHandler};
    ASSERT_EQ(DosSetExceptionHandler(&outer.reg), NO_ERROR);
    ASSERT_EQ(DosSetExceptionHandler(&faulty), NO_ERROR);
    volatile bool jumped = false;
    if (setjmp(outer.jump) == 0)
        DivideByZero();
    else
        jumped = true;
    ASSERT_TRUE(jumped);
    EXPECT_EQ(CallOrder(), (std::vector<int>{9, 1})) << "the faulting handler was entered again";
    EXPECT_EQ(outer.report.ExceptionNum, XCPT_ACCESS_VIOLATION);
    EXPECT_EQ(outer.report.fHandlerFlags & EH_NESTED_CALL, EH_NESTED_CALL);
    EXPECT_NE(outer.report.NestedExceptionReportRecord, nullptr);
    // Only the outer record is removed here, because the jump to its frame already dropped the
    // faulty one.
    EXPECT_EQ(DosUnsetExceptionHandler(&outer.reg), NO_ERROR);
    // A later, plain fault is not taken for a nested one.
    CallOrder().clear();
    TestRecord again;
    ASSERT_TRUE(Guarded(again, ReadNull));
    EXPECT_EQ(again.report.fHandlerFlags, 0u);
}

using DoscallsExceptionsDeathTest = ::testing::Test;

// Registering and removing a record leaves the signal handlers in place with an empty chain. A
// fault must then still kill the process with its own signal, as if the library were not there.
TEST_F(DoscallsExceptionsDeathTest, FaultWithoutRecordsEndsTheProcess) {
    EXPECT_EXIT(
        {
            TestRecord r;
            InitRecord(r, 1, true);
            DosSetExceptionHandler(&r.reg); // installs the signal handlers
            DosUnsetExceptionHandler(&r.reg);
            ReadNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

// The record belongs to the thread that registered it. The new thread has an empty chain, so its
// division must end the process with SIGFPE even though a record that would jump exists elsewhere.
TEST_F(DoscallsExceptionsDeathTest, FaultInAThreadWithoutRecordsEndsTheProcess) {
    EXPECT_EXIT(
        {
            TestRecord r;
            InitRecord(r, 1, true);
            DosSetExceptionHandler(&r.reg);
            std::thread t(DivideByZero);
            t.join();
        },
        ::testing::KilledBySignal(SIGFPE), "");
}

// Uses write because this runs inside a signal handler, where stdio may not be called, and because
// unbuffered text still gets out when the process dies straight afterwards.
ULONG APIENTRY LoudDecline(PEXCEPTIONREPORTRECORD, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD,
                           PVOID) {
    static const char text[] = "declined\n";
    (void)!write(2, text, sizeof text - 1);
    return XCPT_CONTINUE_SEARCH;
}

// Leaves its record registered and does not expect to return: with the one handler declining, the
// fault ends the process.
void DeclineThenFault() {
    static EXCEPTIONREGISTRATIONRECORD r;
    r.ExceptionHandler = LoudDecline;
    DosSetExceptionHandler(&r);
    WriteNull();
}

TEST_F(DoscallsExceptionsDeathTest, AllHandlersDeclineEndsTheProcess) {
    EXPECT_EXIT(DeclineThenFault(), ::testing::KilledBySignal(SIGSEGV), "declined");
}

// Leaves with _exit, as a return would run the faulting instruction again. Status 42 tells this
// way out from a death by signal.
void PreviousHandler(int) {
    static const char text[] = "previous handler\n";
    (void)!write(2, text, sizeof text - 1);
    _exit(42);
}

// The order matters: the SIGSEGV handler has to be in place before DeclineThenFault makes the
// first registration, so that the library finds it when it installs its own.
void InstallPreviousThenFault() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = PreviousHandler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, nullptr);
    DeclineThenFault();
}

// The output must hold both texts in this order: the record's handler is asked first, and only
// after it declines does the earlier signal handler run and exit with 42. In a child that was
// merely forked, the library's handlers from earlier tests would already be installed.
TEST_F(DoscallsExceptionsDeathTest, HandlerInstalledBeforeIsCalledWhenAllDecline) {
    // A fresh process, so that the library installs its handlers after this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InstallPreviousThenFault(), ::testing::ExitedWithCode(42),
                "declined\nprevious handler");
}

} // namespace
