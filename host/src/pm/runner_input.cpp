// runner_input.cpp: the scenario's pointer and keyboard commands outside the settings dialog:
// moves and clicks at bar coordinates, the widget menu, dragging an edge, the wheel and keys
// for the focus window.
#include "runner.h"

#include "hostui.h"

namespace host {

namespace {

// A bar point in desktop coordinates.
POINTL DesktopPoint(long long x, long long y) {
    SWP bar{};
    // With the bar at (100, 0), bar point (5, 10) becomes (105, 10). The position is read anew on
    // each call, so a bar that has moved is followed.
    WinQueryWindowPos(TheHost().hwndBar, &bar);
    return POINTL{bar.x + static_cast<LONG>(x), bar.y + static_cast<LONG>(y)};
}

// Pumps the queue after each post, so a step is handled before the next one is made. The result is
// the window hit at posting time.
HWND Mouse(ULONG msg, POINTL pt, ULONG keys = 0) {
    HWND target = DrvPostMouse(msg, pt.x, pt.y, keys);
    DrvProcessPending();
    return target;
}

// What a window is, for the log: a widget's index, or the host window's name.
void AddWindow(Event &ev, HWND hwnd) {
    Host &h = TheHost();
    if (WidgetRec *w = WidgetFromWindow(hwnd))
        ev.Widget(w->index);
    else if (hwnd == h.hwndBar)
        ev.Str("window", "bar");
    else if (hwnd != NULLHANDLE && hwnd == WidgetMenuWindow())
        ev.Str("window", "menu");
    else if (hwnd != NULLHANDLE && hwnd == HelpWindow())
        ev.Str("window", "help");
    else
        ev.Str("window", hwnd == NULLHANDLE ? "none" : "other");
}

} // namespace

bool Runner::ExecPointer(const Command &c) {
    HWND target = Mouse(WM_MOUSEMOVE, DesktopPoint(c.num[0], c.num[1]));
    Event ev("pointer");
    ev.Num("x", c.num[0]).Num("y", c.num[1]);
    AddWindow(ev, target);
    TheHost().log.Write(ev.Num("shape", static_cast<int64_t>(WinQueryPointer(HWND_DESKTOP))));
    return true;
}

bool Runner::ExecPress(const Command &c) {
    const POINTL pt = DesktopPoint(c.num[0], c.num[1]);
    Mouse(WM_BUTTON1DOWN, pt);
    Mouse(WM_BUTTON1UP, pt);
    return true;
}

bool Runner::ExecContextMenu(const Command &c) {
    WidgetRec *w = Target(c);
    if (w == nullptr)
        return false;
    POINTL pt{static_cast<LONG>(c.num[0]), static_cast<LONG>(c.num[1])};
    WinMapWindowPoints(w->hwnd, HWND_DESKTOP, &pt, 1);
    // The high word of mp2 says the request came from the pointer.
    if (DrvPostMouse(WM_CONTEXTMENU, pt.x, pt.y, TRUE) != w->hwnd)
        return Fail(c, "point " + std::to_string(c.num[0]) + " " + std::to_string(c.num[1]) +
                           " is not on widget " + std::to_string(w->index));
    DrvProcessPending();
    return true;
}

// The right button's menu request at a bar point, to whichever window is there.
bool Runner::ExecBarMenu(const Command &c) {
    const POINTL pt = DesktopPoint(c.num[0], c.num[1]);
    if (DrvPostMouse(WM_CONTEXTMENU, pt.x, pt.y, TRUE) == NULLHANDLE)
        return Fail(c, "no window at " + std::to_string(c.num[0]) + " " + std::to_string(c.num[1]));
    DrvProcessPending();
    return true;
}

bool Runner::ExecMenu(const Command &c) {
    const MenuItem item = static_cast<MenuItem>(c.kind);
    RECTL r;
    WidgetRec *w = WidgetMenuTarget();
    const int nth = item == MenuItem::ShowHidden ? static_cast<int>(c.num[0]) : 0;
    if (!WidgetMenuOpen())
        return Fail(c, "no widget menu is open");
    if (!WidgetMenuItemRect(item, r, nth))
        return Fail(c, std::string("the open menu has no item ") + MenuItemName(item));
    POINTL pt{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    WinMapWindowPoints(WidgetMenuWindow(), HWND_DESKTOP, &pt, 1);
    auto click = [&] {
        Mouse(WM_MOUSEMOVE, pt);
        Mouse(WM_BUTTON1DOWN, pt);
        Mouse(WM_BUTTON1UP, pt);
        return 0ul;
    };
    if (item == MenuItem::Properties || item == MenuItem::Add || item == MenuItem::BarProperties)
        return RunSettingsBlock(c, w, click);
    click();
    return true;
}

bool Runner::ExecDrag(const Command &c) {
    SWP bar{};
    WinQueryWindowPos(TheHost().hwndBar, &bar);
    const POINTL from = DesktopPoint(c.num[0], bar.cy / 2);
    const POINTL to = DesktopPoint(c.num[1], bar.cy / 2);
    Mouse(WM_MOUSEMOVE, from);
    Mouse(WM_BUTTON1DOWN, from);
    Mouse(WM_MOUSEMOVE, to);
    Mouse(WM_BUTTON1UP, to);
    return true;
}

bool Runner::ExecWheel(const Command &c) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus == NULLHANDLE)
        return Fail(c, "no window has the keyboard focus");
    for (long long i = 0; i < c.num[0]; ++i) {
        WinPostMsg(focus, WM_VSCROLL, MPVOID, MPFROM2SHORT(0, c.kind ? SB_LINEUP : SB_LINEDOWN));
        DrvProcessPending();
    }
    return true;
}

// Inside settings the key goes to the open dialog's focus, else to the focus window.
bool Runner::ExecKey(const Command &c) {
    if (c.inSettings) {
        if (OpenDialog(c) == NULLHANDLE)
            return false;
        PostKeyByName(c.text, c.keys);
        return true;
    }
    if (WinQueryFocus(HWND_DESKTOP) == NULLHANDLE)
        return Fail(c, "no window has the keyboard focus");
    PostKeyByName(c.text, c.keys);
    DrvProcessPending();
    return true;
}

} // namespace host
