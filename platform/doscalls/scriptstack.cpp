// scriptstack.cpp: the thread that runs scripts, on a stack deep enough for any sensible
// recursion, with a recursion guard. The interpreter sets no limit of its own on the nesting
// of CALL, function calls or INTERPRET: a runaway recursion runs until the C stack is gone
// (about 430 bytes a level for CALL, 530 for a function call, 1 KB for INTERPRET). A fault
// there can leave the interpreter's parser lock taken, and every later script would wait for
// it for ever. So a band of pages above the stack's end is kept inaccessible while a script
// runs: the first touch opens it, halts the running script (it ends at its next clause, the
// run's result becomes REXX error 11, "Control stack full"), and the reserve below the band
// gives the interpreter room to get there and unwind.
#include "internal.h"

#include <pmdriver.h>

#define INCL_RXARI
#include <rexxsaa.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

namespace kymo::doscalls {
namespace {

// Reserved address space, taken by the system only as far as it is used. 16 MiB lie above the
// guard band: about 37,000 levels of CALL or 8,000 of INTERPRET. A deeper stack only lets a
// runaway INTERPRET take more memory before it ends (each level keeps about 20 KB of heap:
// at most 175 MB with this stack, 600 MB with 64 MiB).
constexpr size_t kStackSize = size_t{24} << 20;
// Below the guard band: room for the halted script to reach its next clause and unwind.
constexpr size_t kReserve = size_t{8} << 20;
// Wide enough that no frame steps over it.
constexpr size_t kGuardBand = size_t{256} << 10;
// Kept when the used part of the stack is given back: the frames of the caller.
constexpr size_t kKeptBelowCaller = size_t{64} << 10;

// Read inside the fault handler: plain words in initial-exec storage.
struct ScriptStack {
    uintptr_t low;     // lowest usable address (above the inaccessible page at the end)
    uintptr_t bandLow; // the guard band: [bandLow, bandHigh)
    uintptr_t bandHigh;
    volatile sig_atomic_t armed;
    volatile sig_atomic_t fired;
};
thread_local ScriptStack t_stack __attribute__((tls_model("initial-exec")));

struct ThreadStart {
    int (*main)(void *);
    void *arg;
    uintptr_t low;
    int result;
};

void *ThreadMain(void *p) {
    auto *start = static_cast<ThreadStart *>(p);
    t_stack.low = start->low;
    t_stack.bandLow = start->low + kReserve;
    t_stack.bandHigh = t_stack.bandLow + kGuardBand;
    t_stack.armed = 0;
    t_stack.fired = 0;
    EnsureFaultHandlers(); // the guard band's fault must reach ScriptStackFault
    ArmScriptStackGuard();
    // Registrations belong to a thread's interpreter.
    DrvRegisterCommandEnvironment();
    start->result = start->main(start->arg);
    return nullptr;
}

uintptr_t PageDown(uintptr_t a) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return a & ~(page - 1);
}

} // namespace

void ArmScriptStackGuard() {
    ScriptStack &s = t_stack;
    if (s.bandLow == 0 || s.armed)
        return;
    if (mprotect(reinterpret_cast<void *>(s.bandLow), kGuardBand, PROT_NONE) == 0)
        s.armed = 1;
}

bool ScriptStackGuardFired() {
    ScriptStack &s = t_stack;
    const bool fired = s.fired != 0;
    s.fired = 0;
    return fired;
}

void ReleaseScriptStack() {
    ScriptStack &s = t_stack;
    if (s.low == 0)
        return;
    int here = 0;
    const uintptr_t top = PageDown(reinterpret_cast<uintptr_t>(&here) - kKeptBelowCaller);
    if (top > s.low)
        madvise(reinterpret_cast<void *>(s.low), top - s.low, MADV_DONTNEED);
    s.fired = 0; // a run that took the guard's halt and went on to a fault
    ArmScriptStackGuard();
}

bool ScriptStackFault(const void *address) {
    ScriptStack &s = t_stack;
    const auto a = reinterpret_cast<uintptr_t>(address);
    if (!s.armed || a < s.bandLow || a >= s.bandHigh)
        return false;
    if (mprotect(reinterpret_cast<void *>(s.bandLow), kGuardBand, PROT_READ | PROT_WRITE) != 0)
        return false;
    s.armed = 0;
    s.fired = 1;
    RexxSetHalt(0,
                0); // the interpreter's halt flag of this thread, as its own SIGINT handler sets it
    return true;
}

} // namespace kymo::doscalls

using namespace kymo::doscalls;

extern "C" {

OS2_API int DrvRunScriptThread(int (*pfnMain)(void *), void *pArg) {
    if (!pfnMain)
        return -1;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *mapping = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        Trace("no script stack: running on the calling thread");
        return pfnMain(pArg);
    }
    mprotect(mapping, page, PROT_NONE); // the stack's hard end
    ThreadStart start{pfnMain, pArg, reinterpret_cast<uintptr_t>(mapping) + page, -1};

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, mapping, kStackSize);
    pthread_t thread;
    const int err = pthread_create(&thread, &attr, ThreadMain, &start);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        munmap(mapping, kStackSize);
        Trace("no script thread: running on the calling thread");
        return pfnMain(pArg);
    }
    // Signals sent to the process go to the script thread, whose handlers halt its scripts.
    sigset_t all, old;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
        sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    pthread_join(thread, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    munmap(mapping, kStackSize);
    return start.result;
}

} // extern "C"
