// signals.cpp: the bar's handlers for SIGTERM, SIGINT and SIGHUP, SIGUSR2 (read the bar file
// again), and SIGPIPE caught and dropped.
#define INCL_RXSYSEXIT
#include "signals.h"

#include "streams.h"

#include <os2.h>
#include <pmdriver.h>
#include <rexxsaa.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace host {

namespace {

volatile sig_atomic_t Stop = 0;
const int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// Read the bar file again (SIGUSR2, the file watcher's thread), and the window told of it.
std::atomic<int> RereadRequested{0};
std::atomic<unsigned long> RereadWindow{0};
static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<unsigned long>::is_always_lock_free,
              "used from a signal handler");

// A self-pipe: every signal writes a byte, so that a wait on its read end ends at once.
int WakePipe[2] = {-1, -1};

// Counts the interpreter's uses that may have replaced the handlers; the handlers were last
// checked at CheckedAtUse. Starts apart, so that the first check looks.
uint64_t InterpreterUseCount = 1, CheckedAtUse = 0;
// The window thread's interpreter resets when a script run's end was last noted.
ULONG ResetsSeen = 0;

} // namespace

void WakeSignalWait();

namespace {

// Notes the signal, and halts a script that runs now (at its next clause; a command it waits
// for ends too), quietly, as a run that did not happen: the bar ends at its next step even
// while a widget's script loops forever. With no script running nothing is halted, and the bar
// starts no more runs.
void OnSignal(int sig) {
    const int saved = errno;
    if (Stop == 0)
        Stop = sig;
    DrvEndScript(0);
    WakeSignalWait(); // a real-time headless bar's wait ends at once
    DrvWakeUp();      // a live bar's wait ends at once
    errno = saved;
}

void Install(int sig) {
    InstallHandler(sig, OnSignal);
}

// A write to a pipe whose reader has gone fails with EPIPE instead of ending the bar. Caught
// rather than ignored: a caught signal is back at its default in every program the bar's
// scripts start, an ignored one would be ignored there too.
void OnBrokenPipe(int) {}

void OnReread(int) {
    const int saved = errno;
    RequestBarReread();
    errno = saved;
}

void InstallReread() {
    InstallHandler(SIGUSR2, OnReread);
}

void InstallBrokenPipe() {
    InstallHandler(SIGPIPE, OnBrokenPipe);
}

} // namespace

void InstallHandler(int sig, void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART; // an interrupted read or wait goes on; the loop looks at the flags
    sigaction(sig, &sa, nullptr);
}

void InstallSignalHandlers() {
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        WakePipe[0] = WakePipe[1] = -1;
    for (int sig : Signals)
        Install(sig);
    InstallBrokenPipe();
    InstallReread();
}

void ClaimSignalsFromInterpreter() {
    // A signal that comes while the interpreter's handlers are in place waits for the bar's.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int sig : Signals)
        sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    USHORT exists = 0;
    RexxQueryExit("KYMOBAR", nullptr, &exists, nullptr);
    InstallSignalHandlers();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void NoteInterpreterUsed() {
    ++InterpreterUseCount;
}

void NoteScriptRunEnded() {
    // The interpreter puts its handlers for SIGTERM, SIGINT and SIGHUP in place only when it
    // starts in a thread (the first use, and the first after a reset), and gives SIGPIPE back
    // as it was after a command of its shell: a run's end looks only after a reset.
    const ULONG resets = DrvQueryInterpreterResets();
    if (resets != ResetsSeen) {
        ResetsSeen = resets;
        ++InterpreterUseCount;
    }
}

uint64_t InterpreterUses() {
    return InterpreterUseCount;
}

void EnsureSignalHandlers() {
    // Only the interpreter (its start, its reset, a command a script runs) replaces them: after
    // none, nothing is asked of the kernel, so an idle loop makes no system call here.
    if (CheckedAtUse == InterpreterUseCount) {
        CheckStandardStreams();
        return;
    }
    CheckedAtUse = InterpreterUseCount;
    for (int sig : Signals) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != OnSignal)
            Install(sig);
    }
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler != OnBrokenPipe)
        InstallBrokenPipe(); // a command run through the interpreter's shell put the default back
    if (sigaction(SIGUSR2, nullptr, &current) == 0 && current.sa_handler != OnReread)
        InstallReread();
    CheckStandardStreams(); // a step that wrote (a script's SAY, a message) may have lost it
}

bool StopRequested() {
    return Stop != 0;
}

int SignalWakeFd() {
    return WakePipe[0];
}

void WakeSignalWait() {
    if (WakePipe[1] < 0)
        return;
    const int saved = errno;
    const char byte = 0;
    if (write(WakePipe[1], &byte, 1) < 0) {
        // Full: a byte is waiting already.
    }
    errno = saved;
}

void DrainSignalWake() {
    char buffer[64];
    if (WakePipe[0] >= 0)
        while (read(WakePipe[0], buffer, sizeof buffer) > 0) {
        }
}

void RequestBarReread() {
    RereadRequested.store(1);
    WakeSignalWait();
    if (const unsigned long hwnd = RereadWindow.load())
        DrvPostFromSignal(static_cast<HWND>(hwnd), WM_USER + 0x7F2); // BarRereadMessage
}

void SetBarRereadWindow(unsigned long hwnd) {
    RereadWindow.store(hwnd);
}

bool TakeBarRereadRequest() {
    return RereadRequested.exchange(0) != 0;
}

int StopSignal() {
    return Stop;
}

const char *SignalName(int sig) {
    switch (sig) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal";
    }
}

} // namespace host
