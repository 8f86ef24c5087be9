// signals.cpp: the bar's handlers for SIGTERM, SIGINT and SIGHUP.
#define INCL_RXSYSEXIT
#include "signals.h"

#include <os2.h>
#include <pmdriver.h>
#include <rexxsaa.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

volatile sig_atomic_t Stop = 0;
const int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// A self-pipe: every signal writes a byte, so that a wait on its read end ends at once.
int WakePipe[2] = {-1, -1};

} // namespace

void WakeSignalWait();

namespace {

// Notes the signal, and halts a script that runs now (at its next clause; a command it waits
// for ends too): the bar ends at its next step even while a widget's script loops forever.
// With no script running nothing is halted, and the bar starts no more runs.
void OnSignal(int sig) {
    const int saved = errno;
    if (Stop == 0)
        Stop = sig;
    DrvHaltScript(0);
    WakeSignalWait(); // a real-time headless bar's wait ends at once
    DrvWakeUp();      // a live bar's wait ends at once
    errno = saved;
}

void Install(int sig) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

} // namespace

void InstallSignalHandlers() {
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        WakePipe[0] = WakePipe[1] = -1;
    // A first interpreter call in this thread sets up its state (and puts the interpreter's
    // own handlers in place, replaced just below).
    USHORT exists = 0;
    RexxQueryExit("KYMOBAR", nullptr, &exists, nullptr);
    for (int sig : Signals)
        Install(sig);
}

void EnsureSignalHandlers() {
    for (int sig : Signals) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != OnSignal)
            Install(sig);
    }
}

bool StopRequested() { return Stop != 0; }

int SignalWakeFd() { return WakePipe[0]; }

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

int StopSignal() { return Stop; }

const char *SignalName(int sig) {
    switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

} // namespace host
