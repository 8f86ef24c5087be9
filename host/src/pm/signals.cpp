// signals.cpp: the bar's handlers for SIGTERM, SIGINT and SIGHUP.
#define INCL_RXSYSEXIT
#define INCL_RXARI
#include "signals.h"

#include <os2.h>
#include <pmdriver.h>
#include <rexxsaa.h>

#include <csignal>
#include <cstring>

namespace host {

namespace {

volatile sig_atomic_t Stop = 0;
const int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The interpreter keeps its state of this thread from its first use on; only then may the
// handler ask it to halt (a first use would allocate inside the handler).
volatile sig_atomic_t InterpreterReady = 0;

// Notes the signal, and halts a script that runs now (at its next clause): the bar ends at
// its next step even while a widget's script loops forever. A halt asked while no script
// runs only makes the next run end at once, and the bar runs no more scripts.
void OnSignal(int sig) {
    if (Stop == 0)
        Stop = sig;
    if (InterpreterReady)
        RexxSetHalt(0, 0);
    DrvWakeUp(); // a live bar's wait ends at once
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
    // A first interpreter call in this thread sets up its state (and puts the interpreter's
    // own handlers in place, replaced just below).
    USHORT exists = 0;
    RexxQueryExit("KYMOBAR", nullptr, &exists, nullptr);
    InterpreterReady = 1;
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
