// streams.h: the bar's standard streams. Descriptors 0, 1 and 2 are held open from the start
// (on /dev/null where they were closed), so that no file the bar opens takes their place; a
// write that standard output or error lost (its reader gone, its device full) is dropped and
// said once in the event log (`output-lost`); one on standard output also once on standard
// error, and the bar then ends with status 1.
#pragma once

#include <string_view>

namespace host {

// First thing in main, before anything is opened.
void HoldStandardDescriptors();
// Looks whether standard output or error lost a write since the last look (cheap: called after
// every step of the bar).
void CheckStandardStreams();
// Whether a write to standard output was lost.
bool StandardOutputLost();
// Writes text to standard output, flushed; false, said on standard error, when it was lost.
bool WriteStandardOutput(std::string_view text);

} // namespace host
