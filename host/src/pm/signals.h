// signals.h: SIGTERM, SIGINT and SIGHUP end the bar cleanly. The handlers only note the
// signal; the bar checks the note between steps. The REXX interpreter installs handlers of its
// own for these signals at its first use in a thread, so the bar puts its own back after
// every step that may have used the interpreter.
#pragma once

namespace host {

void InstallSignalHandlers();
// Puts the bar's handlers back where someone replaced them.
void EnsureSignalHandlers();
bool StopRequested();
// Readable once a signal came (a self-pipe): a wait that polls it ends at the signal; -1 before
// InstallSignalHandlers. DrainSignalWake empties it.
int SignalWakeFd();
void DrainSignalWake();
// Ends such a wait at once; safe inside a signal handler (another handler of the bar's calls it
// for its own signal).
void WakeSignalWait();
// The signal that asked the bar to stop (0: none).
int StopSignal();
const char *SignalName(int sig);

} // namespace host
