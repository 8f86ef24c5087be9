// track.cpp: moving and sizing a top-level window with the pointer (WM_TRACKFRAME, which a
// frame's title bar sends with TF_MOVE while button 1 is down). A live display hands the drag
// to its window manager when that offers it; otherwise the window follows the pointer from
// here: the window takes the capture, every move places it anew, the release of button 1 ends
// the drag. A window that may be sized tells its limits through WM_QUERYTRACKINFO.
#include "wm.h"

#include <algorithm>

namespace pmwin {

namespace {

struct Tracking {
    HWND hwnd = NULLHANDLE; // the window being moved or sized; null: no drag
    ULONG tf = 0;
    POINTL start{}; // the pointer when the drag began (desktop coordinates)
    SWP from{};     // the window then
    POINTL minSize{1, 1}, maxSize{32767, 32767};
} T;

Window *TopLevelWindow(Window *w) {
    while (w && Parent(w) && !Parent(w)->isRoot)
        w = Parent(w);
    return w && !w->isRoot ? w : nullptr;
}

// The pointer now; `held` false when the display says that button 1 is up (its release may
// have gone to another window while no grab held the pointer: between the end of one drag and
// the start of the next, say).
POINTL PointerNow(LONG x, LONG y, bool &held) {
    held = true;
    POINTL pt{x, y};
    // A display that tells the pointer's place is asked: the positions of mouse messages are
    // relative to the window, which moves under them during the drag.
    const Backend &display = Display();
    bool down = true;
    if (display.pointerAt && display.pointerAt(&pt, &down)) {
        held = down;
        return pt;
    }
    return POINTL{x, y};
}

void End() {
    const HWND hwnd = T.hwnd;
    T = Tracking{};
    if (S().capture == hwnd && hwnd != NULLHANDLE)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
}

void Follow(POINTL at) {
    Window *w = Win(T.hwnd);
    if (!w)
        return;
    const LONG dx = at.x - T.start.x, dy = at.y - T.start.y;
    LONG x = T.from.x, y = T.from.y, cx = T.from.cx, cy = T.from.cy;
    if ((T.tf & TF_MOVE) == TF_MOVE) {
        SetWindowPos(w, NULLHANDLE, x + dx, y + dy, 0, 0, SWP_MOVE);
        return;
    }
    if (T.tf & TF_LEFT)
        cx -= dx;
    if (T.tf & TF_RIGHT)
        cx += dx;
    if (T.tf & TF_BOTTOM)
        cy -= dy;
    if (T.tf & TF_TOP)
        cy += dy;
    cx = std::clamp(cx, T.minSize.x, std::max(T.minSize.x, T.maxSize.x));
    cy = std::clamp(cy, T.minSize.y, std::max(T.minSize.y, T.maxSize.y));
    // The left and bottom edges move; the opposite ones stay where they were.
    if (T.tf & TF_LEFT)
        x = T.from.x + T.from.cx - cx;
    if (T.tf & TF_BOTTOM)
        y = T.from.y + T.from.cy - cy;
    SetWindowPos(w, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}

} // namespace

bool TrackFrame(Window *w, ULONG tf) {
    Window *top = TopLevelWindow(w);
    tf &= TF_MOVE;
    if (!top || tf == 0)
        return false;
    const Backend &display = Display();
    // From the press: the pointer may have gone on before the press is handled.
    const POINTL from = S().pressAt;
    if (display.track && display.track(top->hwnd, tf, from))
        return true;
    End();
    T.hwnd = top->hwnd;
    T.tf = tf;
    T.start = from;
    WinQueryWindowPos(top->hwnd, &T.from);
    TRACKINFO ti{};
    ti.ptlMinTrackSize = T.minSize;
    ti.ptlMaxTrackSize = T.maxSize;
    if (Send(top, WM_QUERYTRACKINFO, MPFROMLONG(tf), MPFROMP(&ti))) {
        T.minSize = POINTL{std::max<LONG>(ti.ptlMinTrackSize.x, 1),
                           std::max<LONG>(ti.ptlMinTrackSize.y, 1)};
        T.maxSize = ti.ptlMaxTrackSize;
    }
    WinSetCapture(HWND_DESKTOP, top->hwnd);
    // Moves and the release that came before the drag began (all the input a loaded display
    // had) are the drag's: without them a quick drag would stop short or never end.
    Queue *queue = QueueOf(top->hmq);
    QMSG m;
    while (T.hwnd != NULLHANDLE &&
           Peek(queue, &m, NULLHANDLE, WM_MOUSEMOVE, WM_BUTTON1UP, PeekTaking::Leave) &&
           m.msg != WM_BUTTON1DOWN) {
        Peek(queue, &m, NULLHANDLE, WM_MOUSEMOVE, WM_BUTTON1UP, PeekTaking::Remove);
        if (m.msg == WM_MOUSEMOVE)
            Follow(m.ptl);
        else
            End();
    }
    // And where the pointer is by now: moves made before the capture's grab may have gone
    // elsewhere.
    if (T.hwnd != NULLHANDLE && display.pointerAt) {
        bool held = true;
        Follow(PointerNow(T.start.x, T.start.y, held));
        if (!held)
            End();
    }
    PMWIN_TRACE("track %08lx flags %lx from %ld,%ld", static_cast<unsigned long>(top->hwnd),
                static_cast<unsigned long>(tf), static_cast<long>(T.start.x),
                static_cast<long>(T.start.y));
    return true;
}

bool TrackPointer(ULONG msg, LONG x, LONG y) {
    if (T.hwnd == NULLHANDLE)
        return false;
    if (!Win(T.hwnd) || S().capture != T.hwnd) {
        // The window went, or another took the capture: the drag is over.
        T = Tracking{};
        return false;
    }
    switch (msg) {
    case WM_MOUSEMOVE: {
        bool held = true;
        Follow(PointerNow(x, y, held));
        if (!held)
            End(); // its release did not come here
        break;
    }
    case WM_BUTTON1UP:
        End(); // where the last move put it: the pointer may be elsewhere by now
        break;
    default:
        break; // other buttons do nothing during a drag
    }
    return true;
}

} // namespace pmwin
