// runner_commands.cpp: the scenario's commands on the bar and its widgets: creating, setting
// up, sizing, moving and destroying widgets, the clock, double-clicks, presentation parameters,
// tooltips, the display and bar settings, and snapshots.
#include "runner.h"
#include "snapshotfile.h"

#include "hostui.h"
#include "signals.h"

namespace host {

// A class line picks the class for the widget lines after it; until one has run, class_ is null
// and the first loaded class is used. The line's text becomes the new widget's setup string.
bool Runner::ExecWidget(const Command &c) {
    const HostWidgetClass *cls = class_ ? class_ : FirstClass();
    if (cls == nullptr)
        return Fail(c, "no widget class is loaded");
    CreateWidget(cls, cls->pcszWidgetClass ? cls->pcszWidgetClass : "", c.text);
    return true;
}

bool Runner::ExecClass(const Command &c) {
    class_ = FindClass(c.text);
    if (class_ == nullptr)
        return Fail(c, "no widget class '" + c.text + "' is loaded");
    return true;
}

bool Runner::ExecSetup(const Command &c) {
    // Target has already recorded the failure when it returns null, so the executors here just
    // pass false on.
    WidgetRec *w = Target(c);
    return w && ctrSetSetupString(SettingsHandleOf(*w), c.text.c_str());
}

bool Runner::ExecResize(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    if (!w->hw.fSizeable)
        return Fail(c, "widget " + std::to_string(w->index) + " is not sizeable");
    // Only SWP_SIZE is given, so the zero position is ignored and the widget stays where it is
    // until the bar is laid out again.
    WinSetWindowPos(w->hwnd, NULLHANDLE, 0, 0, static_cast<LONG>(c.num[0]),
                    static_cast<LONG>(c.num[1]), SWP_SIZE);
    LayoutBar();
    return true;
}

bool Runner::ExecMove(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    // Unlike a resize, no LayoutBar follows, so this line does not itself undo the position it was
    // given.
    WinSetWindowPos(w->hwnd, NULLHANDLE, static_cast<LONG>(c.num[0]), static_cast<LONG>(c.num[1]),
                    0, 0, SWP_MOVE);
    return true;
}

// On to the widget's next timer, N times; a widget without a running timer gets nothing.
bool Runner::ExecTick(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    // All conditions are checked again before each tick, because the last one may have destroyed
    // the widget or opened a box whose nested lines failed.
    for (long long i = 0; i < c.num[0] && w->alive && !StopRequested() && !failed_; ++i) {
        ULONG due = 0;
        if (!DrvQueryNextTimer(w->hwnd, 0, &due))
            break;
        ULONG now = DrvQueryClock();
        // With the clock at 1000 and the timer due at 1250 this advances 250 ms, firing other
        // timers that fall due on the way. A timer already due gives 0, for which AdvanceClock
        // returns at once, so the pending messages are dispatched below instead.
        AdvanceClock(due > now ? due - now : 0);
        if (due <= now)
            DrvProcessPending();
    }
    // Running out of timers is no failure; only a line run inside a modal loop during a tick can
    // have set failed_.
    return !failed_;
}

bool Runner::ExecAdvance(const Command &c) {
    // A signal may cut the advance short; the line still succeeds, and Run ends by its own check.
    AdvanceClock(static_cast<unsigned long>(c.num[0]));
    return true;
}

bool Runner::ExecDblClick(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    POINTL pt{static_cast<LONG>(c.num[0]), static_cast<LONG>(c.num[1])};
    // The scenario gives the point relative to the widget, but the mouse is posted in desktop
    // coordinates.
    WinMapWindowPoints(w->hwnd, HWND_DESKTOP, &pt, 1);
    HWND target = DrvPostMouse(WM_BUTTON1DBLCLK, pt.x, pt.y, c.keys);
    if (target != w->hwnd)
        return Fail(c, "point " + std::to_string(c.num[0]) + " " + std::to_string(c.num[1]) +
                           " is not on widget " + std::to_string(w->index));
    // Run empties the queue after each command but OnIdle does not, so inside a modal loop the
    // click is handled here.
    DrvProcessPending();
    return true;
}

bool Runner::ExecPresParam(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    if (c.kind == static_cast<int>(PresParamKind::Font)) {
        // The size counts the terminating null.
        WinSetPresParam(w->hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(c.text.size() + 1),
                        const_cast<char *>(c.text.c_str()));
    } else {
        LONG rgb = static_cast<LONG>(c.num[0]);
        WinSetPresParam(w->hwnd,
                        c.kind == static_cast<int>(PresParamKind::Background) ? PP_BACKGROUNDCOLOR
                                                                              : PP_FOREGROUNDCOLOR,
                        sizeof rgb, &rgb);
    }
    DrvProcessPending();
    return true;
}

bool Runner::ExecTooltip(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    // Hiding applies only if the tooltip is this widget's; another widget's stays up.
    if (c.kind)
        ShowTooltip(*w);
    else if (TheHost().tooltipWidget == w)
        HideTooltip();
    return true;
}

bool Runner::ExecDisplay(const Command &c) {
    DrvSetDisplay(static_cast<LONG>(c.num[0]), static_cast<LONG>(c.num[1]),
                  static_cast<LONG>(c.num[2]));
    RefreshBar();
    return true;
}

bool Runner::ExecBarFlags(const Command &c) {
    TheHost().globals.flDisplayStyle = static_cast<ULONG>(c.num[0]);
    RefreshBar();
    SaveBarFile();
    return true;
}

bool Runner::ExecFrameColors(const Command &c) {
    Host &h = TheHost();
    // The line gives dark before light, the reverse of BeginFramedPaint's parameters.
    h.globals.lcol3DDark = static_cast<LONG>(c.num[0]);
    h.globals.lcol3DLight = static_cast<LONG>(c.num[1]);
    RefreshBar();
    SaveBarFile();
    return true;
}

bool Runner::WriteSnapshot(const Command &c, HWND hwnd) {
    // Repaints still queued by earlier lines must happen before the picture is taken.
    DrvProcessPending();
    if (std::string why; !WriteSnapshotFile(hwnd, c.text, why))
        return Fail(c, "cannot write the snapshot " + c.text +
                           (why.empty() ? std::string() : " (" + why + ")"));
    TheHost().log.Write(Event("snapshot").Str("file", c.text));
    return true;
}

// The bar, the window named, or inside settings without a name the dialog.
bool Runner::ExecSnapshot(const Command &c) {
    Host &h = TheHost();
    HWND hwnd = h.hwndBar;
    const char *what = "the bar";
    switch (static_cast<SnapWindow>(c.kind)) {
    case SnapWindow::Default:
        // Outside a settings block the default is the bar; inside one, OpenDialog finds the dialog
        // or reports the failure itself.
        if (!c.inSettings)
            break;
        hwnd = OpenDialog(c);
        return hwnd != NULLHANDLE && WriteSnapshot(c, hwnd);
    case SnapWindow::Help:
        hwnd = HelpWindow();
        what = "no help window";
        break;
    case SnapWindow::Menu:
        hwnd = WidgetMenuOpen() ? WidgetMenuWindow() : NULLHANDLE;
        what = "no widget menu";
        break;
    case SnapWindow::Tooltip:
        // The window handle alone does not show that a tooltip is up; tooltipWidget does.
        hwnd = h.tooltipWidget ? h.hwndTooltip : NULLHANDLE;
        what = "no tooltip";
        break;
    case SnapWindow::Box: // the innermost box held open
        hwnd = NULLHANDLE;
        // No break at the first match: contexts are pushed at the back, so the last box found is
        // the innermost.
        for (const Context &ctx : contexts_)
            if (ctx.kind == Context::Box)
                hwnd = ctx.hwndBox;
        what = "no held message box";
        break;
    case SnapWindow::Bar:
        break;
    }
    if (hwnd == NULLHANDLE)
        return Fail(c,
                    std::string("cannot write the snapshot ") + c.text + ": " + what + " is open");
    return WriteSnapshot(c, hwnd);
}

bool Runner::ExecDestroy(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    // Inside a modal loop the widget may be in the middle of one of its own handlers (the one
    // that opened the box); destroying it there would pull its data away under it.
    if (!contexts_.empty())
        return Fail(c, "destroy is not allowed while a message box or the settings dialog is open");
    DestroyWidget(*w);
    return true;
}

} // namespace host
