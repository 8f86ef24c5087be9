// snapshotfile.h: a window's picture as a PNG file, written safely (safefile.h): a temporary
// file made exclusively beside it, the PNG written through its descriptor, synced, renamed.
#pragma once

#include "safefile.h"

#include <os2.h>

#include <string>

namespace host {

// Writes the PNG of `hwnd` (as DrvSnapshotWindow pictures it) to `path`. False with a message
// naming the file (empty when nothing of the window is on the screen).
bool WriteSnapshotFile(HWND hwnd, const std::string &path, std::string &error,
                       const ReplaceOptions &options = {});

} // namespace host
