// signals.h: SIGTERM, SIGINT and SIGHUP end the bar cleanly; SIGUSR2 reads the bar file again. The
// handlers only note the signal; the bar checks the note between steps. SIGPIPE is caught and
// dropped, so a write to a standard stream whose reader has gone fails instead of ending the bar.
// The REXX interpreter installs handlers of its own for the three at its first use in a thread and
// again after a reset, so the bar puts its own back at every script run's begin and end. (The
// interpreter the bar carries gives SIGPIPE back as it was after a command of its shell.)
#pragma once

#include <cstdint>

namespace host {

// Puts `handler` in place for `sig`, restarting interrupted calls.
void InstallHandler(int sig, void (*handler)(int));
// First thing in main: a signal that comes before the bar's loop runs is acted on once it runs.
void InstallSignalHandlers();
// On the window thread before anything else there uses the interpreter: its first use, which
// puts the interpreter's handlers in place, then the bar's back.
void ClaimSignalsFromInterpreter();
// Puts the bar's handlers back where someone replaced them, and looks whether a standard
// stream lost a write (CheckStandardStreams). The handlers are looked at only when the
// interpreter was used since the last look (NoteInterpreterUsed). Called where control comes
// back from what may replace them: every script run's begin and end (scriptguard.cpp), and the
// timer helpers, which a widget's own code calls (helpers_host.cpp).
void EnsureSignalHandlers();
// Called wherever the interpreter, or a widget's code, may have put other handlers in place;
// InterpreterUses counts them.
void NoteInterpreterUsed();
// Called at the end of every script run: counts as a use when the interpreter was reset since
// (DrvQueryInterpreterResets), the one way a run replaces the handlers.
void NoteScriptRunEnded();
uint64_t InterpreterUses();
bool StopRequested();
// Readable once a signal came (a self-pipe): a wait that polls it ends at the signal; -1 before
// InstallSignalHandlers. DrainSignalWake empties it.
int SignalWakeFd();
void DrainSignalWake();
// Ends such a wait at once; safe inside a signal handler (another handler of the bar's calls it
// for its own signal).
void WakeSignalWait();
// SIGUSR2, and the bar file's watcher: read the bar file again. Async-signal-safe: notes the
// request, wakes the waits and posts BarRereadMessage to the window set here (0: none yet).
void RequestBarReread();
void SetBarRereadWindow(unsigned long hwnd);
// Whether a request came since the last call (and forgets it).
bool TakeBarRereadRequest();
// The signal that asked the bar to stop (0: none).
int StopSignal();
const char *SignalName(int sig);

} // namespace host
