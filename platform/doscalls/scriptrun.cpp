// scriptrun.cpp: every RexxStart passes through DrvRexxStart. It tells the host when a run
// begins and ends (the host times runs and may halt one), halts a run on request without leaving
// a halt pending for the next one (or, for a host that is ending, ends it quietly, as a skipped
// run), runs a script that holds no instruction as an empty run (the interpreter crashes on such
// a source), corrects the trace line of a failing command, in which the interpreter shows the
// handler's flag instead of the command's return code, and keeps the interpreter's error
// message of a run for the host (still written to standard error).
#define KYMO_REXXSAA_NO_RUN_WRAPPER
#include "internal.h"

#include <pmdriver.h>

#define INCL_RXSYSEXIT
#define INCL_RXSUBCOM
#define INCL_RXARI
#include <rexxsaa.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace kymo::doscalls {
namespace {

constexpr const char *kTraceExit = "DRVTRACE";
constexpr int kMaxTracked = 16; // nesting deeper than this is run but not tracked

std::mutex g_procMutex;
DRVSCRIPTRUNPROC *g_runProc = nullptr;
PVOID g_runCtx = nullptr;

std::atomic<ULONG> g_serials{0};

// The runs in progress on this thread, innermost last. Read by DrvHaltScript inside a signal
// handler, hence plain words and initial-exec storage.
struct ThreadRuns {
    ULONG serial[kMaxTracked];
    volatile sig_atomic_t halt[kMaxTracked];
    volatile sig_atomic_t ending[kMaxTracked]; // halted because the host ends: quietly
    volatile sig_atomic_t depth;               // tracked levels
    int untracked;                             // levels past kMaxTracked
    // The last command of the CMD environment that failed: its flag and return code, for the
    // trace line that follows it.
    unsigned short failedFlag;
    int failedRc;
    bool quiet;      // the interpreter's messages are dropped (the run that takes a pending halt)
    int haltFdPlus1; // this thread's halt event descriptor + 1 (0: none yet)
};
thread_local ThreadRuns t_runs __attribute__((tls_model("initial-exec")));

// Closes the thread's halt event descriptor when the thread ends.
struct HaltFdOwner {
    ~HaltFdOwner() {
        if (t_runs.haltFdPlus1 > 0)
            close(t_runs.haltFdPlus1 - 1);
        t_runs.haltFdPlus1 = 0;
    }
};
thread_local HaltFdOwner t_haltFdOwner;

void EnsureHaltFd() {
    if (t_runs.haltFdPlus1 > 0)
        return;
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return;
    (void)&t_haltFdOwner; // constructed with the thread's first use
    t_runs.haltFdPlus1 = fd + 1;
}

DRVSCRIPTRUNPROC *RunProc(PVOID &ctx) {
    std::lock_guard lock(g_procMutex);
    ctx = g_runCtx;
    return g_runProc;
}

// ---- The interpreter's error messages ------------------------------------------------------
// The interpreter writes its error messages ("Error 36 running "x", line 2: Unmatched "(" in
// expression", then "Error 36.1: ...") through the C library's stderr stream, also those of
// errors found while it reads the source, which no RXSIO exit sees. While an outermost run is
// in progress, stderr is a stream that passes everything on to the real one at once and keeps
// the error message lines of the innermost run of this thread.

constexpr size_t kErrorKept = 600; // bytes kept of a run's message
thread_local std::string t_errors[kMaxTracked];
thread_local std::string t_partLine; // written so far of the line being written
FILE *g_realStderr = nullptr;        // while the passing stream is in place

// Whether a line is one of the interpreter's error message lines: "Error N running ..." or
// "Error N.M: ...".
bool IsErrorLine(std::string_view line) {
    if (line.substr(0, 6) != "Error ")
        return false;
    size_t i = 6;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    return i > 6 && i < line.size() &&
           (line.substr(i, 9) == " running " || line[i] == '.' || line[i] == ':');
}

void KeepLine(std::string_view line) {
    const int depth = t_runs.depth;
    if (depth <= 0 || depth > kMaxTracked || !IsErrorLine(line))
        return;
    std::string &kept = t_errors[depth - 1];
    if (!kept.empty() && kept.size() < kErrorKept)
        kept += '\n';
    if (kept.size() < kErrorKept)
        kept.append(line.substr(0, kErrorKept - kept.size()));
}

ssize_t PassOnAndKeep(void *, const char *data, size_t size) {
    if (FILE *real = g_realStderr) {
        std::fwrite(data, 1, size, real);
        std::fflush(real);
    }
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            KeepLine(t_partLine);
            t_partLine.clear();
        } else if (t_partLine.size() < 4 * kErrorKept) {
            t_partLine += data[i];
        }
    }
    return static_cast<ssize_t>(size);
}

void PutStderrInBetween() {
    if (g_realStderr)
        return;
    cookie_io_functions_t io{};
    io.write = PassOnAndKeep;
    FILE *between = fopencookie(nullptr, "w", io);
    if (!between)
        return;
    std::setvbuf(between, nullptr, _IONBF, 0);
    std::fflush(stderr);
    g_realStderr = stderr;
    stderr = between;
}

void TakeStderrBack() {
    if (!g_realStderr)
        return;
    FILE *between = stderr;
    stderr = g_realStderr;
    g_realStderr = nullptr;
    std::fclose(between);
    t_partLine.clear();
}

// ---- Scripts without an instruction --------------------------------------------------------

// True when source holds only blanks, null clauses (';') and comments (nested /* */ and
// line comments "--"), all of them closed.
bool HoldsNoInstruction(std::string_view source) {
    size_t i = 0;
    const size_t n = source.size();
    while (i < n) {
        const char c = source[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ';') {
            ++i;
        } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
            int nesting = 1;
            i += 2;
            while (i < n && nesting > 0) {
                if (source[i] == '/' && i + 1 < n && source[i + 1] == '*') {
                    ++nesting;
                    i += 2;
                } else if (source[i] == '*' && i + 1 < n && source[i + 1] == '/') {
                    --nesting;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (nesting > 0)
                return false; // an open comment: the interpreter reports it
        } else if (c == '-' && i + 1 < n && source[i + 1] == '-') {
            while (i < n && source[i] != '\n')
                ++i;
        } else {
            return false;
        }
    }
    return true;
}

// ---- The trace exit ------------------------------------------------------------------------

// The trace line of a failing command reads "+++ RC=1 +++" (ERROR) or "+++ RC=2 +++"
// (FAILURE): the handler's flag. It is written again with the command's return code.
// Whether a run in progress on this thread is being ended for a host that ends.
bool RunEnding() {
    for (int level = 0; level < t_runs.depth; ++level)
        if (t_runs.ending[level])
            return true;
    return false;
}

REXXLONG APIENTRY TraceExit(REXXLONG code, REXXLONG subcode, PEXIT param) {
    if (code == RXSIO && subcode == RXSIOTRC && (t_runs.quiet || RunEnding()))
        return RXEXIT_HANDLED;
    if (code != RXSIO || subcode != RXSIOTRC || param == nullptr)
        return RXEXIT_NOT_HANDLED;
    const RXSTRING &line = reinterpret_cast<RXSIOTRC_PARM *>(param)->rxsio_string;
    if (line.strptr == nullptr)
        return RXEXIT_NOT_HANDLED;
    if (t_runs.failedFlag == 0)
        return RXEXIT_NOT_HANDLED;
    const std::string_view text(line.strptr, line.strlength);
    const size_t start = text.find_first_not_of(' ');
    char flagText[24];
    std::snprintf(flagText, sizeof flagText, "+++ RC=%u +++",
                  t_runs.failedFlag == RXSUBCOM_FAILURE ? 2u : 1u);
    if (start == std::string_view::npos || text.substr(start) != flagText)
        return RXEXIT_NOT_HANDLED;
    const int rc = t_runs.failedRc;
    t_runs.failedFlag = 0;
    std::fprintf(stderr, "%.*s+++ RC=%d +++\n", static_cast<int>(start), text.data(), rc);
    std::fflush(stderr);
    return RXEXIT_HANDLED;
}

bool EnsureTraceExit() {
    USHORT exists = 0;
    if (RexxQueryExit(kTraceExit, nullptr, &exists, nullptr) == RXEXIT_OK && exists)
        return true;
    const REXXULONG rc = RexxRegisterExitExe(kTraceExit, TraceExit, nullptr);
    return rc == RXEXIT_OK || rc == RXEXIT_NOTREG;
}

// The caller's exit list with the trace exit added, unless the caller has an RXSIO exit.
class ExitList {
  public:
    explicit ExitList(PRXSYSEXIT exits) : list_(exits) {
        int count = 0;
        bool hasSio = false;
        for (PRXSYSEXIT e = exits; e && e->sysexit_code != RXENDLST && count < kMax - 2; ++e) {
            hasSio = hasSio || e->sysexit_code == RXSIO;
            own_[count++] = *e;
        }
        if (hasSio || (exits && exits[count].sysexit_code != RXENDLST) || !EnsureTraceExit())
            return;
        own_[count].sysexit_name = const_cast<char *>(kTraceExit);
        own_[count].sysexit_code = RXSIO;
        own_[count + 1].sysexit_name = nullptr;
        own_[count + 1].sysexit_code = RXENDLST;
        list_ = own_;
    }
    PRXSYSEXIT get() const { return list_; }

  private:
    static constexpr int kMax = 32;
    RXSYSEXIT own_[kMax];
    PRXSYSEXIT list_;
};

// ---- Halting -------------------------------------------------------------------------------

// A halt asked for near the end of a run may still be pending in the interpreter; the next
// run would stop at its first clause. A run of one null instruction takes it, silently; its
// result tells whether a halt was pending (-4).
REXXLONG TakePendingHalt(PCSZ envName) {
    char source[] = "nop";
    RXSTRING instore[2];
    instore[0].strptr = source;
    instore[0].strlength = 3;
    instore[1].strptr = nullptr;
    instore[1].strlength = 0;
    SHORT rc = 0;
    RXSTRING result{0, nullptr};
    const ExitList exits(nullptr);
    t_runs.quiet = true;
    const REXXULONG started = RexxStart(0, nullptr, "halt", instore, envName ? envName : "CMD",
                                        RXCOMMAND, exits.get(), &rc, &result);
    t_runs.quiet = false;
    if (instore[1].strptr)
        RexxFreeMemory(instore[1].strptr);
    if (result.strptr)
        RexxFreeMemory(result.strptr);
    return static_cast<REXXLONG>(started);
}

void EndRun(DRVSCRIPTRUN &run) {
    PVOID ctx = nullptr;
    if (DRVSCRIPTRUNPROC *proc = RunProc(ctx))
        proc(ctx, DRV_RUN_END, &run);
}

} // namespace

bool HaltAsked() {
    const int depth = t_runs.depth;
    return depth > 0 && t_runs.halt[depth - 1] != 0;
}

int HaltEventFd() {
    return t_runs.haltFdPlus1 - 1;
}

void ClearHaltEvent() {
    const int fd = t_runs.haltFdPlus1 - 1;
    uint64_t value;
    if (fd >= 0)
        while (read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
        }
}

void NoteCommandResult(unsigned short flag, int rc) {
    t_runs.failedFlag = flag == RXSUBCOM_OK ? 0 : flag;
    t_runs.failedRc = rc;
}

void AbandonScriptRuns() {
    TakeStderrBack(); // the fault left the outermost run
    while (t_runs.depth > 0 || t_runs.untracked > 0) {
        DRVSCRIPTRUN run{};
        if (t_runs.untracked > 0) {
            --t_runs.untracked;
            run.ulDepth = static_cast<ULONG>(kMaxTracked + t_runs.untracked);
        } else {
            const int level = t_runs.depth - 1;
            run.ulSerial = t_runs.serial[level];
            run.ulDepth = static_cast<ULONG>(level);
            run.fHalted = t_runs.halt[level] != 0;
            t_runs.halt[level] = 0;
            t_runs.ending[level] = 0;
            t_runs.depth = level;
        }
        run.fAbandoned = TRUE;
        EndRun(run);
    }
}

} // namespace kymo::doscalls

using namespace kymo::doscalls;

extern "C" {

OS2_API VOID DrvSetScriptRunProc(DRVSCRIPTRUNPROC *pfn, PVOID pCtx) {
    std::lock_guard lock(g_procMutex);
    g_runProc = pfn;
    g_runCtx = pCtx;
}

namespace {

BOOL HaltRun(ULONG ulSerial, bool ending) {
    const int depth = t_runs.depth;
    if (depth <= 0)
        return FALSE;
    int level = depth - 1;
    if (ulSerial != 0)
        while (level >= 0 && t_runs.serial[level] != ulSerial)
            --level;
    if (level < 0)
        return FALSE;
    if (ending)
        t_runs.ending[level] = 1; // before the halt: no message of it may get out
    t_runs.halt[level] = 1;
    // Between the interpreter's return and the run's end (while the interpreter is reset after
    // a halted run, say) there is no interpreter to tell: the flag alone ends the run as halted.
    if (InterpreterInCall())
        RexxSetHalt(0, 0);
    const int fd = t_runs.haltFdPlus1 - 1;
    if (fd >= 0) {
        const uint64_t one = 1;
        ssize_t written = write(fd, &one, sizeof one);
        (void)written; // a full counter already wakes the waiting command
    }
    return TRUE;
}

} // namespace

OS2_API BOOL DrvHaltScript(ULONG ulSerial) {
    return HaltRun(ulSerial, false);
}

OS2_API BOOL DrvEndScript(ULONG ulSerial) {
    return HaltRun(ulSerial, true);
}

OS2_API REXXULONG APIENTRY DrvRexxStart(REXXLONG ArgCount, PRXSTRING ArgList, PCSZ ProgramName,
                                        PRXSTRING Instore, PCSZ EnvName, REXXLONG CallType,
                                        PRXSYSEXIT Exits, PSHORT ReturnCode, PRXSTRING Result) {
    EnsureHaltFd();
    DRVSCRIPTRUN run{};
    run.ulSerial = ++g_serials;
    if (run.ulSerial == 0) // 0 names no run (DrvHaltScript): skipped when the count wraps
        run.ulSerial = ++g_serials;
    run.ulDepth = static_cast<ULONG>(t_runs.depth + t_runs.untracked);
    run.pszName = ProgramName;

    // A source without an instruction runs as one null instruction; the caller's text and its
    // length stay as they are, the image that comes back belongs to the longer text. With an
    // image the interpreter runs the image and does not read the source, so the source is not
    // scanned again at every run.
    RXSTRING instore[2];
    std::string substitute;
    PRXSTRING runInstore = Instore;
    const bool hasImage = Instore && Instore[1].strptr && Instore[1].strlength != 0;
    if (Instore && Instore[0].strptr && !hasImage &&
        HoldsNoInstruction(std::string_view(Instore[0].strptr, Instore[0].strlength))) {
        substitute.assign(Instore[0].strptr, Instore[0].strlength);
        substitute += "\nnop";
        instore[0].strptr = substitute.data();
        instore[0].strlength = substitute.size();
        instore[1] = Instore[1];
        runInstore = instore;
    }
    // The exit list's registration is the interpreter's first use after a reset, which puts its
    // own signal handlers in place: the host hears of the run only afterwards, so that it can put
    // its own back.
    const ExitList exits(Exits);
    PVOID ctx = nullptr;
    if (DRVSCRIPTRUNPROC *proc = RunProc(ctx); proc && !proc(ctx, DRV_RUN_BEGIN, &run)) {
        if (ReturnCode)
            *ReturnCode = 0;
        if (Result) {
            Result->strptr = nullptr;
            Result->strlength = 0;
        }
        EndRun(run);
        return 0;
    }

    const bool tracked = t_runs.depth < kMaxTracked;
    int level = -1;
    if (tracked) {
        level = t_runs.depth;
        t_runs.serial[level] = run.ulSerial;
        t_runs.halt[level] = 0;
        t_runs.ending[level] = 0;
        t_errors[level].clear();
        t_runs.depth = level + 1; // from here on a halt may arrive
    } else {
        ++t_runs.untracked;
    }
    t_runs.failedFlag = 0;
    if (level == 0)
        PutStderrInBetween();
    REXXULONG rc = RexxStart(ArgCount, ArgList, ProgramName, runInstore, EnvName, CallType,
                             exits.get(), ReturnCode, Result);
    bool halted = false, ending = false;
    if (level == 0)
        TakeStderrBack();
    if (tracked) {
        t_runs.depth = level; // no halt reaches this run any more
        halted = t_runs.halt[level] != 0;
        ending = t_runs.ending[level] != 0;
        t_runs.halt[level] = 0;
        t_runs.ending[level] = 0;
    } else {
        --t_runs.untracked;
    }
    if (runInstore == instore)
        Instore[1] = instore[1];

    if (halted && static_cast<REXXLONG>(rc) != -4) {
        // The halt may not have been taken: the outer run keeps it when it was asked to halt
        // too, otherwise it must not reach the next run.
        // A halt that no clause of the run took (it came during the last command, say) still
        // ends the run as halted.
        if (level > 0 && t_runs.halt[level - 1] != 0)
            RexxSetHalt(0, 0);
        else if (TakePendingHalt(EnvName) == -4)
            rc = static_cast<REXXULONG>(static_cast<REXXLONG>(-4));
    } else if (level > 0 && t_runs.halt[level - 1] != 0) {
        RexxSetHalt(0, 0); // the inner run took the halt meant for the outer one
    }
    run.lResult = static_cast<LONG>(static_cast<REXXLONG>(rc));
    run.fHalted = halted;
    if (tracked && run.lResult < 0 && !t_errors[level].empty())
        run.pszError = t_errors[level].c_str();
    if (halted && ending && static_cast<REXXLONG>(rc) == -4) {
        // The host is ending: its caller sees a skipped run, not an error to report.
        rc = 0;
        if (ReturnCode)
            *ReturnCode = 0;
        if (Result) {
            Result->strptr = nullptr;
            Result->strlength = 0;
        }
    }
    EndRun(run);
    return rc;
}

} // extern "C"
