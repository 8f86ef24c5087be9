// scriptguard.h: the bar's guard over widget scripts. Every run of a script (the platform tells
// when one begins and ends) is timed against its limit on wall-clock time; a watchdog thread
// halts a run that outlives it (REXX error 4, a command it waits for ends too), and the bar logs
// and reports which widget it was. A run that grows the bar's resident memory past its limit is
// halted the same way. A run that the bar's end halts ends quietly (no error box, no message).
// Also: a run asked for once the bar is ending is skipped, commands' standard output goes to the
// log, and scripts read an empty standard input.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds, bytes; 0 = no limit.
struct ScriptLimits {
    uint32_t samplingMs = 2000;                 // sampling script (creation, setup change, timer)
    uint32_t dblClkMs = 10000;                  // double-click script
    uint64_t memoryBytes = uint64_t(256) << 20; // growth of the bar's resident memory in a run
};

// On the window thread, after the window system started.
void StartScriptGuard(const ScriptLimits &limits);
// Ends the watchdog; runs after it are not limited.
void StopScriptGuard();

} // namespace host
