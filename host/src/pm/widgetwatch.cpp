// widgetwatch.cpp: the host's subclass procedure of widget windows and its observers.
#include "widgetwatch.h"

#include <vector>

namespace host {

namespace {

std::vector<WatchObserver> Observers;
// Number of WatchedWidgetProc calls now in progress, with each increment paired with one
// decrement.
int Depth = 0;

MRESULT EXPENTRY WatchedWidgetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WidgetRec *w = WidgetFromWindow(hwnd);
    if (w == nullptr || w->widgetProc == nullptr)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    PFNWP proc = w->widgetProc; // the record outlives its window; keep the call's target
    // The local copy keeps begin and end on the same number: the outermost call gets 0 while Depth
    // becomes 1, and a nested call gets 1.
    const int depth = Depth++;
    for (const WatchObserver &o : Observers)
        if (o.begin)
            o.begin(o.ctx, *w, msg, depth);
    const WatchClock::time_point start = WatchClock::now();
    MRESULT mr = proc(hwnd, msg, mp1, mp2);
    const WatchClock::duration elapsed = WatchClock::now() - start;
    // Lowered before the end observers run, so WatchDepth() gives them depth, while begin
    // observers get depth + 1.
    --Depth;
    for (const WatchObserver &o : Observers)
        if (o.end)
            o.end(o.ctx, *w, msg, depth, elapsed);
    return mr;
}

} // namespace

void AddWatchObserver(const WatchObserver &observer) { Observers.push_back(observer); }

void RemoveWatchObservers() { Observers.clear(); }

void WatchWidget(WidgetRec &w) {
    // Subclassing twice would store WatchedWidgetProc as its own target and recurse without end.
    if (w.hwnd == NULLHANDLE || w.widgetProc != nullptr)
        return;
    w.widgetProc = WinSubclassWindow(w.hwnd, WatchedWidgetProc);
}

int WatchDepth() { return Depth; }

} // namespace host
