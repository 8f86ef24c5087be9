// widgetwatch.cpp: the host's subclass procedure of widget windows and its observers, and the
// clicks a widget missed while it handled a double-click.
#include "widgetwatch.h"

#include <pmdriver.h>

#include <vector>

namespace host {

namespace {

std::vector<WatchObserver> Observers;
// Number of WatchedWidgetProc calls now in progress, with each increment paired with one
// decrement.
int Depth = 0;

// The window thread does not take input while a widget handles a double-click (its script
// runs there): clicks on the widget made meanwhile would each come after it, one handling
// after another, although the module refuses a double-click that comes during its own run.
// They are dropped; another widget's clicks stay.
void DropClicksMadeMeanwhile(WidgetRec &w) {
    const ULONG dropped = DrvDiscardQueuedButtons(w.hwnd);
    if (dropped > 0)
        TheHost().log.Write(Event("clicks-dropped").Widget(w.index).Num("messages", dropped));
}

MRESULT EXPENTRY WatchedWidgetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WidgetRec *w = WidgetFromWindow(hwnd);
    if (w == nullptr || w->widgetProc == nullptr)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    PFNWP proc = w->widgetProc; // the record outlives its window; keep the call's target
    const int depth = Depth++;
    for (const WatchObserver &o : Observers)
        if (o.begin)
            o.begin(o.ctx, *w, msg, depth);
    const WatchClock::time_point start = WatchClock::now();
    MRESULT mr = proc(hwnd, msg, mp1, mp2);
    const WatchClock::duration elapsed = WatchClock::now() - start;
    --Depth;
    if (msg == WM_BUTTON1DBLCLK && w->alive)
        DropClicksMadeMeanwhile(*w);
    for (const WatchObserver &o : Observers)
        if (o.end)
            o.end(o.ctx, *w, msg, depth, elapsed);
    return mr;
}

} // namespace

void AddWatchObserver(const WatchObserver &observer) {
    Observers.push_back(observer);
}

void RemoveWatchObservers() {
    Observers.clear();
}

void WatchWidget(WidgetRec &w) {
    // Subclassing twice would store WatchedWidgetProc as its own target and recurse without end.
    if (w.hwnd == NULLHANDLE || w.widgetProc != nullptr)
        return;
    w.widgetProc = WinSubclassWindow(w.hwnd, WatchedWidgetProc);
}

int WatchDepth() {
    return Depth;
}

} // namespace host
