// defproc.cpp: WinDefWindowProc, the default processing of messages a window procedure does
// not handle.
#include "wm.h"

using namespace pmwin;

namespace {

// WM_SIZE and WM_MOVE follow from WM_WINDOWPOSCHANGED, as PM derives them.
MRESULT PosChanged(Window *w, MPARAM mp1) {
    const SWP *swp = static_cast<const SWP *>(PVOIDFROMMP(mp1));
    if (!swp)
        return 0;
    const SWP &now = swp[0];
    const SWP &old = swp[1];
    if ((now.fl & SWP_SIZE) && (now.cx != old.cx || now.cy != old.cy))
        Send(w, WM_SIZE, MPFROM2SHORT(old.cx, old.cy), MPFROM2SHORT(now.cx, now.cy));
    if ((now.fl & SWP_MOVE) && (now.x != old.x || now.y != old.y) &&
        (w->cls->style & CS_MOVENOTIFY))
        Send(w, WM_MOVE, MPVOID, MPVOID);
    return 0;
}

Window *Forwardee(Window *w) {
    Window *o = w->owner ? Win(w->owner) : nullptr;
    return o && !o->isRoot ? o : nullptr;
}

} // namespace

extern "C" OS2_API MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window *w = Win(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        if (hps)
            WinEndPaint(hps);
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        return PosChanged(w, mp1);
    case WM_CLOSE:
        // The application's loop ends.
        WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
        return 0;
    case WM_SYSCOMMAND:
        if (SHORT1FROMMP(mp1) == SC_CLOSE)
            WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
        return 0;
    case WM_CHAR:
        // Keys a window does not use go to its owner (a control's owner is its dialog).
        if (Window *o = Forwardee(w))
            return Send(o, msg, mp1, mp2);
        return MRFROMLONG(FALSE);
    case WM_HELP:
        if (Window *o = Forwardee(w))
            return Send(o, msg, mp1, mp2);
        CallHelpHooks(w->hab, HLPM_WINDOW, SHORT1FROMMP(mp1), 0, nullptr);
        return 0;
    case WM_TRACKFRAME:
        // The drag of a title bar (or of a window's edge): the top-level window follows.
        return MRFROMLONG(TrackFrame(w, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
    case WM_HITTEST:
        return MRFROMLONG((w->style & WS_DISABLED) ? HT_ERROR : HT_NORMAL);
    case WM_CONTROLPOINTER:
        return mp2;
    case WM_MOUSEMOVE:
        // A window that sets no pointer of its own shows the arrow.
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        return MRFROMLONG(TRUE);
    default:
        return 0;
    }
}
