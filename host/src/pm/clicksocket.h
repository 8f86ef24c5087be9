// clicksocket.h: the export folder's click socket. `kymobar --click N` (clickclient.h), which a
// panel runs when the user clicks the widget's picture there, asks the running bar through it
// to double-click widget N: the widget's own double-click script runs, in the bar. The socket
// takes connections of the bar's own user only, and a request names a widget number, nothing
// else.
#pragma once

#include "clickclient.h" // ClickSocketName

#include <string>

namespace host {

// Makes the socket in `dir` (replacing one a bar left behind, never another kind of file).
// False with the system's reason.
bool StartClickSocket(const std::string &dir, std::string &error);
// Whether the socket is still there (the folder may have been deleted); makes it again when not.
void KeepClickSocket();
// Answers the requests that wait (the bar's chores call it every 100 ms); each valid one posts
// WM_BUTTON1DBLCLK at the middle of the widget.
void PollClickSocket();
// Closes and removes the socket (the bar ends).
void StopClickSocket();

} // namespace host
