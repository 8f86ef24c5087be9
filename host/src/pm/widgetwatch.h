// widgetwatch.h: the host's view of every message a widget's own window procedure handles.
// The bar subclasses each widget window once it exists; the messages then pass through the
// host, which tells its observers when a widget begins and ends handling one (run-time
// figures, the script guard, exports after a repaint). Handling may nest: a message box or a
// dialog opened while a widget handles a message runs a modal loop in which other widgets
// (or the same one) handle messages; observers see those as inner begin/end pairs.
#pragma once

#include "hoststate.h"

#include <chrono>

namespace host {

using WatchClock = std::chrono::steady_clock;

struct WatchObserver {
    // Before the widget's procedure handles msg. depth: 0 for the outermost handling, 1 for
    // one nested inside another widget message, and so on.
    void (*begin)(void *ctx, WidgetRec &w, ULONG msg, int depth) = nullptr;
    // After it; elapsed covers the whole handling, nested modal loops included. The record may
    // have lost its window meanwhile (w.alive false: the widget destroyed itself).
    void (*end)(void *ctx, WidgetRec &w, ULONG msg, int depth,
                WatchClock::duration elapsed) = nullptr;
    void *ctx = nullptr;
};

// Observers are called in the order they were added (end: the same order).
void AddWatchObserver(const WatchObserver &observer);
void RemoveWatchObservers();

// Puts the host's procedure in front of the widget's window procedure (once per window).
void WatchWidget(WidgetRec &w);

// How deep widget handling is nested right now (0: no widget is handling a message).
int WatchDepth();

} // namespace host
