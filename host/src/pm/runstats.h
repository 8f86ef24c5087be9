// runstats.h: run-time figures of every widget: how many timer ticks it handled and how long
// a tick (its whole WM_TIMER handling: script, exits, repaint request) and a paint took, last,
// on average and at worst. Printed at the end (--stats), on SIGUSR1 and logged as `stats`.
#pragma once

#include "hoststate.h"

#include <cstdio>

namespace host {

// Starts keeping the figures (an observer of every widget message); with logRuns every tick
// is also logged as `tick` (widget, ms).
void StartRunStats(bool logRuns);

// The table of every widget's figures.
void PrintRunStats(std::FILE *out);
// One `stats` event per widget.
void LogRunStats();

// SIGUSR1 asks for the table while the bar runs: the handler only notes it, PollStatsRequest
// (called from the bar's chores) prints it on standard error.
void InstallStatsSignal();
void PollStatsRequest();

} // namespace host
