// focus.cpp: the focus window (WM_SETFOCUS to the window losing it, then to the one getting
// it), the mouse capture (told to a live display through its table's captureChanged) and the
// active top-level window.
#include "wm.h"

namespace pmwin {

namespace {

// Climbs until the parent is the root, so a window directly under the root gives itself; the root
// and null give 0.
HWND TopLevelOf(Window *w) {
    while (w && Parent(w) && !Parent(w)->isRoot)
        w = Parent(w);
    return w && !w->isRoot ? w->hwnd : 0;
}

// Tells the display the new capture window (null: none).
void TellCapture(HWND hwnd) {
    if (const auto told = Display().captureChanged)
        told(hwnd);
}

} // namespace

// Fails only for a nonzero handle that names no window. The root, or a window being destroyed,
// counts as no focus window, so the old one still loses the focus.
bool SetFocus(HWND hwnd) {
    State &s = S();
    Window *nw = hwnd ? Win(hwnd) : nullptr;
    if (hwnd && !nw)
        return Fail(PMERR_INVALID_HWND);
    if (nw && (nw->isRoot || nw->destroying))
        nw = nullptr;
    const HWND newH = nw ? nw->hwnd : 0;
    const HWND oldH = s.focus;
    if (newH == oldH)
        return true;
    // s.focus still names the old window during this send, so a focus query from its handler gets
    // the old window.
    if (Window *old = Win(oldH))
        Send(old, WM_SETFOCUS, MPFROMHWND(newH), MPFROMLONG(FALSE));
    // Looked up again because the handler just run may have destroyed the new window; the focus
    // then ends up at none.
    nw = Win(newH);
    s.focus = nw ? newH : 0;
    if (nw) {
        // Set before the gaining message goes out. When the focus goes to none, the active window
        // stays as it was.
        s.active = TopLevelOf(nw);
        Send(nw, WM_SETFOCUS, MPFROMHWND(oldH), MPFROMLONG(TRUE));
    }
    PMWIN_TRACE("focus %08lx -> %08lx", static_cast<unsigned long>(oldH),
                static_cast<unsigned long>(s.focus));
    return true;
}

// Drops the focus, capture and active window where they lie within w's tree.
void WindowGoing(Window *w) {
    State &s = S();
    Window *f = Win(s.focus);
    if (f && IsDescendant(f, w)) {
        Send(f, WM_SETFOCUS, MPFROMHWND(0), MPFROMLONG(FALSE));
        s.focus = 0;
    }
    Window *c = Win(s.capture);
    // A stale capture handle is cleared too; the display is told only if a handle was stored.
    if (!c || IsDescendant(c, w)) {
        if (s.capture)
            TellCapture(NULLHANDLE);
        s.capture = 0;
    }
    Window *a = Win(s.active);
    if (!a || IsDescendant(a, w))
        s.active = 0;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus) {
    (void)hwndDesktop;
    return SetFocus(hwndSetFocus == HWND_DESKTOP ? NULLHANDLE : hwndSetFocus);
}

OS2_API HWND APIENTRY WinQueryFocus(HWND hwndDesktop) {
    (void)hwndDesktop;
    // A stored handle whose window is gone reads as none.
    return Win(S().focus) ? S().focus : NULLHANDLE;
}

OS2_API BOOL APIENTRY WinSetCapture(HWND hwndDesktop, HWND hwnd) {
    (void)hwndDesktop;
    // Null or the desktop releases the capture.
    if (!hwnd || hwnd == HWND_DESKTOP) {
        if (S().capture)
            TellCapture(NULLHANDLE);
        S().capture = 0;
        return TRUE;
    }
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    S().capture = w->hwnd;
    TellCapture(w->hwnd);
    return TRUE;
}

OS2_API HWND APIENTRY WinQueryCapture(HWND hwndDesktop) {
    (void)hwndDesktop;
    return Win(S().capture) ? S().capture : NULLHANDLE;
}

OS2_API BOOL APIENTRY WinSetActiveWindow(HWND hwndDesktop, HWND hwnd) {
    (void)hwndDesktop;
    Window *w = Win(hwnd);
    if (!w || w->isRoot)
        return Fail(PMERR_INVALID_HWND);
    // Only records the handle: no message is sent and the focus does not move.
    S().active = w->hwnd;
    return TRUE;
}

OS2_API HWND APIENTRY WinQueryActiveWindow(HWND hwndDesktop) {
    (void)hwndDesktop;
    return Win(S().active) ? S().active : NULLHANDLE;
}

} // extern "C"
