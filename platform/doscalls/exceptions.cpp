// exceptions.cpp: DosSetExceptionHandler / DosUnsetExceptionHandler: a per-thread chain of
// registration records, and the signal handlers that turn SIGSEGV, SIGBUS, SIGFPE and SIGILL into
// calls of the chain's handlers (newest first). Handlers run on an alternate signal stack, so a
// stack overflow is reported too, and may leave with longjmp to a point kept in their record.
#include "internal.h"

#include <pmdriver.h>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <vector>

#define INCL_REXXSAA
#include <rexxsaa.h>

namespace kymo::doscalls {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 256 * 1024;

// Plain data read inside the signal handler: initial-exec TLS is safe to touch there.
struct ThreadChain {
    PEXCEPTIONREGISTRATIONRECORD head;        // newest record; null = empty chain
    PEXCEPTIONREGISTRATIONRECORD dispatching; // record whose handler runs now
    PEXCEPTIONREPORTRECORD report;            // report of the fault being dispatched
};
thread_local ThreadChain t_chain __attribute__((tls_model("initial-exec")));

// The alternate signal stack this library set up for a thread, released at thread exit.
struct AltStack {
    void *mapping = nullptr;
    size_t size = 0;
    ~AltStack() {
        if (!mapping)
            return;
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        munmap(mapping, size);
    }
};
thread_local AltStack t_altStack;

struct sigaction g_previous[4];
std::once_flag g_installOnce;

int SignalIndex(int sig) {
    for (int i = 0; i < 4; ++i) {
        if (kSignals[i] == sig)
            return i;
    }
    return -1;
}

uintptr_t ContextIp(const ucontext_t *uc) {
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

uintptr_t ContextSp(const ucontext_t *uc) {
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

uintptr_t AccessKind(const ucontext_t *uc) {
#if defined(__x86_64__)
    const auto err = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_ERR]);
    if (err & 0x10)
        return XCPT_EXECUTE_ACCESS;
    return (err & 0x2) ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS;
#else
    (void)uc;
    return XCPT_UNKNOWN_ACCESS;
#endif
}

void FillReport(int sig, const siginfo_t *si, const ucontext_t *uc, EXCEPTIONREPORTRECORD &rep) {
    const bool fromKernel = si->si_code > 0;
    const bool pageFault =
        sig == SIGSEGV && (si->si_code == SEGV_MAPERR || si->si_code == SEGV_ACCERR);
    rep.ExceptionAddress = reinterpret_cast<PVOID>(ContextIp(uc));
    switch (sig) {
    case SIGSEGV:
        rep.ExceptionNum = XCPT_ACCESS_VIOLATION;
        break;
    case SIGBUS:
        // A page that cannot be brought in (a mapping beyond the end of its file, an I/O error).
        rep.ExceptionNum =
            si->si_code == BUS_ADRALN ? XCPT_DATATYPE_MISALIGNMENT : XCPT_IN_PAGE_ERROR;
        break;
    case SIGFPE:
        switch (si->si_code) {
        case FPE_INTDIV:
            rep.ExceptionNum = XCPT_INTEGER_DIVIDE_BY_ZERO;
            break;
        case FPE_INTOVF:
            rep.ExceptionNum = XCPT_INTEGER_OVERFLOW;
            break;
        case FPE_FLTDIV:
            rep.ExceptionNum = XCPT_FLOAT_DIVIDE_BY_ZERO;
            break;
        case FPE_FLTOVF:
            rep.ExceptionNum = XCPT_FLOAT_OVERFLOW;
            break;
        case FPE_FLTUND:
            rep.ExceptionNum = XCPT_FLOAT_UNDERFLOW;
            break;
        case FPE_FLTRES:
            rep.ExceptionNum = XCPT_FLOAT_INEXACT_RESULT;
            break;
        case FPE_FLTSUB:
            rep.ExceptionNum = XCPT_ACCESS_VIOLATION;
            break;
        default:
            rep.ExceptionNum = XCPT_FLOAT_INVALID_OPERATION;
            break;
        }
        break;
    default:
        rep.ExceptionNum = (si->si_code == ILL_PRVOPC || si->si_code == ILL_PRVREG)
                               ? XCPT_PRIVILEGED_INSTRUCTION
                               : XCPT_ILLEGAL_INSTRUCTION;
        break;
    }
    if (rep.ExceptionNum == XCPT_ACCESS_VIOLATION ||
        rep.ExceptionNum == XCPT_DATATYPE_MISALIGNMENT || rep.ExceptionNum == XCPT_IN_PAGE_ERROR) {
        rep.cParameters = 2;
        rep.ExceptionInfo[0] = pageFault ? AccessKind(uc) : XCPT_UNKNOWN_ACCESS;
        // A general protection fault or a signal sent by a process names no address.
        rep.ExceptionInfo[1] = (fromKernel && si->si_code != SI_KERNEL)
                                   ? reinterpret_cast<uintptr_t>(si->si_addr)
                                   : XCPT_DATA_UNKNOWN;
    }
}

// Nobody resumed: the fault goes where it would have gone without this library.
void PassOn(int sig, siginfo_t *si, void *uc) {
    const int i = SignalIndex(sig);
    const struct sigaction &prev = g_previous[i];
    if (prev.sa_flags & SA_SIGINFO) {
        if (prev.sa_sigaction) {
            prev.sa_sigaction(sig, si, uc);
            return;
        }
    } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(sig);
        return;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // A fault of an instruction recurs on return and now ends the process; a sent one is resent.
    if (si->si_code <= 0)
        raise(sig);
}

void OnFault(int sig, siginfo_t *si, void *ucv) {
    const int savedErrno = errno;
    auto *uc = static_cast<ucontext_t *>(ucv);
    ThreadChain &tc = t_chain;

    // The script thread's recursion guard: the access goes on, the script is halted.
    if (sig == SIGSEGV && si->si_code == SEGV_ACCERR && ScriptStackFault(si->si_addr)) {
        errno = savedErrno;
        return;
    }

    // A fault while a handler of this thread runs (its stack pointer lies on the alternate
    // stack) is dispatched to the records older than that handler's.
    stack_t ss{};
    const uintptr_t sp = ContextSp(uc);
    const bool nested = tc.dispatching && sigaltstack(nullptr, &ss) == 0 &&
                        !(ss.ss_flags & SS_DISABLE) &&
                        sp >= reinterpret_cast<uintptr_t>(ss.ss_sp) &&
                        sp < reinterpret_cast<uintptr_t>(ss.ss_sp) + ss.ss_size;
    PEXCEPTIONREGISTRATIONRECORD rec = nested ? tc.dispatching->prev_structure : tc.head;

    // A handler may leave with a plain longjmp, which restores no signal mask.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);

    EXCEPTIONREPORTRECORD rep{};
    FillReport(sig, si, uc, rep);
    rep.fHandlerFlags = nested ? EH_NESTED_CALL : 0;
    rep.NestedExceptionReportRecord = nested ? tc.report : nullptr;
    CONTEXTRECORD ctx{};
    ctx.ContextFlags = CONTEXT_CONTROL;
    ctx.ctx_RegIp = ContextIp(uc);
    ctx.ctx_RegSp = sp;
    ctx.ctx_Signal = sig;

    const ThreadChain saved = tc;
    for (; rec && rec != END_OF_CHAIN; rec = rec->prev_structure) {
        if (!rec->ExceptionHandler)
            continue;
        // Resuming at this record's level abandons the newer records: they leave the chain.
        tc.head = rec;
        tc.dispatching = rec;
        tc.report = &rep;
        const ULONG disposition = rec->ExceptionHandler(&rep, rec, &ctx, nullptr);
        if (disposition == XCPT_CONTINUE_EXECUTION) {
            tc = saved;
            errno = savedErrno;
            return;
        }
        if (disposition == XCPT_CONTINUE_STOP)
            break;
    }
    tc = saved;
    PassOn(sig, si, ucv);
    errno = savedErrno;
}

void InstallHandlers() {
    struct sigaction sa {};
    sa.sa_sigaction = OnFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 4; ++i)
        sigaction(kSignals[i], &sa, &g_previous[i]);
}

// Whether this thread's alternate signal stack has been seen to or put in place: every
// handler registration asks, and the answer does not change, so the kernel is asked once.
thread_local bool t_altStackKnown = false;

// Gives the thread an alternate signal stack unless it has one (a sanitizer's, say).
void EnsureAltStack() {
    if (t_altStackKnown)
        return;
    stack_t cur{};
    if (sigaltstack(nullptr, &cur) != 0)
        return;
    if (!(cur.ss_flags & SS_DISABLE)) {
        t_altStackKnown = true;
        return;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t total = kAltStackSize + page;
    void *mapping =
        mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        Trace("no alternate signal stack: a stack overflow will not be reported");
        return;
    }
    mprotect(mapping, page, PROT_NONE); // guard below the stack
    stack_t ss{};
    ss.ss_sp = static_cast<char *>(mapping) + page;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(mapping, total);
        return;
    }
    t_altStack.mapping = mapping;
    t_altStack.size = total;
    t_altStackKnown = true;
}

// Records registered while the thread's interpreter ran no script. If such a record's handler
// resumes after a fault and the interpreter then still claims a running script, the fault hit
// inside RexxStart: the abandoned run stays in the interpreter's state, and a later error would
// unwind into its dead frames. Resetting the interpreter of the thread then keeps it sound and
// gives back its memory; the registrations recorded for the thread are made again.
thread_local std::vector<PEXCEPTIONREGISTRATIONRECORD> t_idleInterpreterRecords;

bool InterpreterIdle() {
    SHVBLOCK probe{};
    probe.shvcode = RXSHV_NEXTV;
    return RexxVariablePool(&probe) == RXSHV_NOAVL;
}

void ResetInterpreterIfAbandoned() {
    if (!InterpreterRunning() && InterpreterIdle())
        return;
    Trace("fault inside the interpreter: resetting the thread's interpreter");
    ResetThreadInterpreter();
}

} // namespace

void EnsureFaultHandlers() {
    std::call_once(g_installOnce, InstallHandlers);
    EnsureAltStack();
}

namespace {

bool InChain(PEXCEPTIONREGISTRATIONRECORD rec) {
    for (PEXCEPTIONREGISTRATIONRECORD r = t_chain.head; r && r != END_OF_CHAIN;
         r = r->prev_structure) {
        if (r == rec)
            return true;
    }
    return false;
}

} // namespace
} // namespace kymo::doscalls

using namespace kymo::doscalls;

extern "C" {

OS2_API APIRET APIENTRY DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
    if (!pERegRec || InChain(pERegRec))
        return ERROR_INVALID_PARAMETER; // registering a record twice would make a loop
    EnsureFaultHandlers();
    pERegRec->prev_structure = t_chain.head ? t_chain.head : END_OF_CHAIN;
    t_chain.head = pERegRec;
    if (!InterpreterRunning() && InterpreterIdle())
        t_idleInterpreterRecords.push_back(pERegRec);
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
    if (!pERegRec)
        return ERROR_INVALID_PARAMETER;
    // Any record may leave, not only the newest; the others keep their order.
    for (PEXCEPTIONREGISTRATIONRECORD *link = &t_chain.head; *link && *link != END_OF_CHAIN;
         link = &(*link)->prev_structure) {
        if (*link == pERegRec) {
            *link = pERegRec->prev_structure;
            bool idleAtSet = false;
            auto &idle = t_idleInterpreterRecords;
            for (auto it = idle.begin(); it != idle.end(); ++it) {
                if (*it == pERegRec) {
                    idle.erase(it);
                    idleAtSet = true;
                    break;
                }
            }
            if (t_chain.dispatching == pERegRec) {
                t_chain.dispatching = nullptr; // its handler left with longjmp
                if (idleAtSet) {
                    AbandonScriptRuns(); // the jump left every run begun since
                    ResetInterpreterIfAbandoned();
                }
            }
            return NO_ERROR;
        }
    }
    return ERROR_INVALID_PARAMETER; // not registered in this thread
}

} // extern "C"
