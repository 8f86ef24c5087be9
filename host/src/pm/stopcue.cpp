// stopcue.cpp: what the bar shows of a widget that a failed script run stopped. The module
// stops a widget whose sampling script fails (its error box says so) until the script changes;
// the bar learns of it from the end of the run (the platform reports every run with its result
// and the interpreter's message) and draws a red frame along the widget's edge after each of
// its paints; its tooltip adds the interpreter's message (tooltip.cpp). A run that succeeds, or
// a change of the script, ends the cue.
#include "hoststate.h"

#include "widgetwatch.h"

#include <pmdriver.h>

#include <string>

namespace host {

namespace {

const LONG StopFrameColor = 0xFF0000;

std::string ScriptOf(const WidgetRec &w) {
    std::string script;
    if (PSZ value = ctrScanSetupString(w.setup.c_str(), "SCRIPT")) {
        script = value;
        ctrFreeSetupValue(value);
    }
    return script;
}

void SetStopped(WidgetRec &w, bool stopped, const std::string &message) {
    const bool changed = w.stopped != stopped || w.stopMessage != message;
    w.stopped = stopped;
    w.stopMessage = stopped ? message : std::string();
    w.stoppedScript = stopped ? ScriptOf(w) : std::string();
    if (!changed)
        return;
    Event ev(stopped ? "stopped" : "resumed");
    ev.Widget(w.index);
    if (stopped)
        ev.Str("message", message);
    TheHost().log.Write(ev);
    if (w.alive)
        WinInvalidateRect(w.hwnd, nullptr, FALSE); // the frame comes or goes with the repaint
}

// Still stopped: the widget's script is the one that failed.
bool StillStopped(WidgetRec &w) {
    if (w.stopped && ScriptOf(w) != w.stoppedScript)
        SetStopped(w, false, "");
    return w.stopped;
}

// A 1-pel frame along the inside of the widget's window, over what it painted.
void DrawStopFrame(WidgetRec &w) {
    HPS hps = WinGetPS(w.hwnd);
    if (hps == NULLHANDLE)
        return;
    gpihSwitchToRGB(hps);
    RECTL r;
    WinQueryWindowRect(w.hwnd, &r);
    if (r.xRight > r.xLeft && r.yTop > r.yBottom) {
        POINTL corner{r.xLeft, r.yBottom}, opposite{r.xRight - 1, r.yTop - 1};
        GpiSetColor(hps, StopFrameColor);
        GpiMove(hps, &corner);
        GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
    }
    WinReleasePS(hps);
    DrvFlushWindow(w.hwnd); // a live display shows only what a paint or a flush sends it
}

void WatchEnd(void *, WidgetRec &w, ULONG msg, int, WatchClock::duration) {
    if (msg == WM_PAINT && w.alive && StillStopped(w))
        DrawStopFrame(w);
}

} // namespace

void InitStopCue() {
    WatchObserver o;
    o.end = WatchEnd;
    AddWatchObserver(o);
}

void NoteSamplingRunEnd(WidgetRec &w, const DRVSCRIPTRUN &run) {
    if (run.lResult >= 0 && !run.fAbandoned) {
        SetStopped(w, false, "");
        return;
    }
    std::string message;
    if (run.pszError && *run.pszError)
        message = run.pszError;
    else if (run.fAbandoned)
        message = "The script ended with a fault.";
    else
        message = "REXX error " + std::to_string(-static_cast<long>(run.lResult));
    SetStopped(w, true, message);
}

std::string StopReason(WidgetRec &w) {
    return StillStopped(w) ? w.stopMessage : std::string();
}

} // namespace host
