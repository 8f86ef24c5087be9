// signals.cpp: the bar's handlers for SIGTERM, SIGINT and SIGHUP.
#include "signals.h"

#include <csignal>
#include <cstring>

namespace host {

namespace {

volatile sig_atomic_t Stop = 0;
const int Signals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int sig) {
    if (Stop == 0)
        Stop = sig;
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
