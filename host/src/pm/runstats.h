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

// SIGUSR1 asks for the table while the bar runs: the handler only notes it and posts
// StatsRequestMsg to the bar (which wakes a live loop); PollStatsRequest (called by the bar for
// that message and by the loops after each step) prints it on standard error.
constexpr ULONG StatsRequestMsg = WM_USER + 0x7F1;
void InstallStatsSignal();
void PollStatsRequest();

} // namespace host
