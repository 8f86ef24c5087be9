// live.h: what the live display kinds (X11, Wayland) share: the choice between them, and the
// wake-up of their waits (a self-pipe that a signal handler writes to).
#pragma once

#include "backend.h"

#include <string>

namespace pmwin {

// The read end of the wake-up pipe (-1 when there is none) and whether DrvWakeUp was called.
int LiveWakeFd();
bool LiveWokenUp();
// Empties the wake-up pipe after its wait saw it readable; true when a signal handler posted a
// message (DrvPostFromSignal) that the loop is to take.
bool LiveDrainWake();
// Makes the pipe (once); called by a live kind when it connects.
void LiveMakeWakePipe();
// Forgets a wake-up (the display has closed: a later start waits as a new loop does).
void LiveResetWake();

namespace x11 {
// Connects to $DISPLAY; false when it cannot or its visual does not suit.
bool Connect();
const Backend *Table(); // null before Connect
bool Lost();
void FlushWindow(HWND hwnd);
// Why the last Connect refused a display it reached; empty when it reached none.
const std::string &OpenFailure();
} // namespace x11

namespace wl {
// Connects to $WAYLAND_DISPLAY; false when it cannot. `dockable` is false when the compositor
// has no layer shell (the bar would be a plain toplevel then).
bool Connect(bool &dockable);
void Disconnect();      // before Open: gives the connection up (another kind is taken)
const Backend *Table(); // null before Connect
bool Lost();
void FlushWindow(HWND hwnd);
} // namespace wl

} // namespace pmwin
