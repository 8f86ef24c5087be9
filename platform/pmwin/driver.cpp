// driver.cpp: how a host and tests drive the display (pmdriver.h): backend choice, display
// size, pending work, the idle proc, mouse and keyboard input (and dropping clicks that queued
// up while a window was busy), and PNG snapshots.
#include "wm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace pmwin {
namespace {

constexpr LONG kMaxDisplaySide = 16384;
constexpr int kMaxPaintRounds = 100000;

bool IsMouseMessage(ULONG msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
           (msg >= WM_EXTMOUSEFIRST && msg <= WM_EXTMOUSELAST);
}

// The window that pointer input at the desktop point goes to now: the capture's, else the one
// under it; null for the desktop and disabled windows, which take no mouse input.
Window *PointerTarget(POINTL pt) {
    Window *target = Win(S().capture);
    if (!target) {
        Window *desktop = Win(HWND_DESKTOP);
        if (pt.x < 0 || pt.y < 0 || pt.x >= desktop->cx || pt.y >= desktop->cy)
            return nullptr;
        target = WindowFromPoint(desktop, pt, true);
    }
    if (!target || target->isRoot || (target->style & WS_DISABLED))
        return nullptr;
    return target;
}

MPARAM PointIn(const Window *w, POINTL pt) {
    const POINTL o = DesktopOrigin(w);
    return MPFROM2SHORT(static_cast<SHORT>(int64_t(pt.x) - o.x),
                        static_cast<SHORT>(int64_t(pt.y) - o.y));
}

// Paints one window per round until NextWindowToPaint finds none left. The round limit ends the
// loop when a window invalidates itself in its own paint. With a null queue nothing is painted.
void PaintEverything(Queue *q) {
    for (int round = 0; q && round < kMaxPaintRounds; ++round) {
        Window *w = NextWindowToPaint(q, NULLHANDLE);
        if (!w)
            return;
        DispatchPaint(w);
    }
    PMWIN_TRACE("paints do not run out; snapshot taken as it is");
}

// The screen area a snapshot of hwnd shows, after its pending paints; false when none.
bool SnapshotArea(HWND hwnd, gpi::Surface *&screen, RECTL &area) {
    if (!Initialized())
        return false;
    Window *w = Win(hwnd ? hwnd : HWND_DESKTOP);
    if (!w)
        return false;
    PaintEverything(CurrentQueue());
    w = Win(hwnd ? hwnd : HWND_DESKTOP);
    screen = Screen();
    if (!w || !screen)
        return false;
    RECTL all{0, 0, gpi::SurfaceWidth(screen), gpi::SurfaceHeight(screen)};
    area = Intersect(DesktopRect(w), all);
    return !RectEmpty(area);
}

} // namespace
bool RoutePointerInput(QMSG &m, HMQ hmq) {
    Window *target = PointerTarget(m.ptl);
    if (!target)
        return false;
    if (target->hmq != hmq)
        return true;
    m.hwnd = target->hwnd;
    m.mp1 = PointIn(target, m.ptl);
    return true;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL DrvSelectBackend(ULONG ulBackend) {
    if (Initialized())
        return FALSE; // the display is chosen before WinInitialize
    if (ulBackend != DRV_BACKEND_HEADLESS && ulBackend != DRV_BACKEND_LIVE &&
        ulBackend != DRV_BACKEND_X11 && ulBackend != DRV_BACKEND_WAYLAND)
        return FALSE;
    if (ulBackend != DRV_BACKEND_HEADLESS && !LiveConnect(ulBackend))
        return FALSE;
    // The window manager knows one live backend; which kind it is, DrvQueryLiveBackend says.
    Driver().backend = ulBackend == DRV_BACKEND_HEADLESS ? DRV_BACKEND_HEADLESS : DRV_BACKEND_LIVE;
    return TRUE;
}

OS2_API BOOL DrvSetDisplay(LONG cx, LONG cy, LONG lBitCount) {
    // The screen is one surface: a display it cannot hold is refused here, not at opening.
    if (cx <= 0 || cy <= 0 || cx > kMaxDisplaySide || cy > kMaxDisplaySide ||
        !gpi::SurfaceSizeAcceptable(cx, cy))
        return FALSE;
    switch (lBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return FALSE;
    }
    DriverConfig &d = Driver();
    // Worked out before d.cx and d.cy are overwritten, because the display proc is told only about
    // a change of size. Going from 8 to 24 bits at the same size repaints the desktop but leaves
    // this false.
    const bool resized = Initialized() && (cx != d.cx || cy != d.cy);
    if (!Initialized()) {
        // Before initialization only the display caps and the stored configuration change.
        // Afterwards the open display is resized first, and a failure returns before d is touched,
        // so the configuration keeps matching the display.
        gpi::SetDisplayCaps(cx, cy, lBitCount);
    } else if (!Display().resize(cx, cy, lBitCount,
                                 static_cast<ULONG>(SysColor(SYSCLR_BACKGROUND)) & 0xFFFFFF)) {
        return FALSE; // the display stays as it was
    }
    d.cx = cx;
    d.cy = cy;
    d.bitCount = lBitCount;
    if (!Initialized())
        return TRUE;
    // The desktop window has to follow the new size before layout, its presentation space and the
    // repaint are brought up to date. The display proc comes last, so a host that calls back in
    // finds the new size in place.
    Window *desktop = Win(HWND_DESKTOP);
    desktop->cx = cx;
    desktop->cy = cy;
    LayoutChanged();
    UpdateWindowPS(desktop);
    Invalidate(desktop, nullptr, true);
    if (resized && d.displayProc)
        d.displayProc(d.displayCtx, cx, cy);
    return TRUE;
}

// A null pfn turns the notice off, since DrvSetDisplay tests it before the call.
OS2_API VOID DrvSetDisplayChangeProc(DRVDISPLAYPROC *pfn, PVOID pCtx) {
    Driver().displayProc = pfn;
    Driver().displayCtx = pCtx;
}

// Dispatches what is due without waiting or calling the idle proc. It stops at a WM_QUIT, which
// stays queued for the application's loop.
OS2_API VOID DrvProcessPending(VOID) {
    ProcessPending(CurrentQueue());
}

// While an idle proc is set, WaitForInput calls it instead of the live display's wait. When it
// returns FALSE, WinGetMsg hands out WM_QUIT and a modal loop ends.
OS2_API VOID DrvSetIdleProc(DRVIDLEPROC *pfn, PVOID pCtx) {
    Driver().idleProc = pfn;
    Driver().idleCtx = pCtx;
}

OS2_API HWND DrvPostMouse(ULONG msg, LONG x, LONG y, ULONG fsKeys) {
    if (!Initialized() || !IsMouseMessage(msg))
        return NULLHANDLE;
    State &s = S();
    s.pointer = POINTL{x, y};
    if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK)
        s.pressAt = s.pointer;
    if (TrackPointer(msg, x, y)) // a window being dragged follows; nothing is posted
        return s.capture;
    // The window it would go to now; the one it goes to is chosen when it is taken.
    Window *target = PointerTarget(s.pointer);
    if (!target)
        return NULLHANDLE;
    const MPARAM at = PointIn(target, s.pointer);
    if (!Post(QueueOf(target->hmq), target->hwnd, msg, at,
              MPFROM2SHORT(HT_NORMAL, static_cast<USHORT>(fsKeys)), s.pointer, kToPointerWhenTaken))
        return NULLHANDLE;
    PMWIN_TRACE("mouse 0x%04lx at %ld,%ld -> %08lx (%d,%d)", static_cast<unsigned long>(msg),
                static_cast<long>(x), static_cast<long>(y),
                static_cast<unsigned long>(target->hwnd), SHORT1FROMMP(at), SHORT2FROMMP(at));
    return target->hwnd;
}

OS2_API HWND DrvPostButton(ULONG ulButton, BOOL fDown, LONG x, LONG y, ULONG fsKeys, ULONG ulTime) {
    if (!Initialized())
        return NULLHANDLE;
    State &s = S();
    switch (ulButton) {
    case 1: {
        if (!fDown)
            return DrvPostMouse(WM_BUTTON1UP, x, y, fsKeys);
        // PM's rule: a second press soon enough and near enough to the first is a double
        // click; the press after it starts anew.
        const LONG dx = x - s.clickAt.x, dy = y - s.clickAt.y;
        const bool dbl =
            s.clickOpen &&
            ulTime - s.clickTime <= ULONG(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME)) &&
            std::abs(dx) <= WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK) &&
            std::abs(dy) <= WinQuerySysValue(HWND_DESKTOP, SV_CYDBLCLK);
        s.clickOpen = !dbl;
        s.clickTime = ulTime;
        s.clickAt = POINTL{x, y};
        return DrvPostMouse(dbl ? WM_BUTTON1DBLCLK : WM_BUTTON1DOWN, x, y, fsKeys);
    }
    case 2: {
        s.clickOpen = false;
        HWND target = DrvPostMouse(fDown ? WM_BUTTON2DOWN : WM_BUTTON2UP, x, y, fsKeys);
        if (target && !fDown)
            if (Window *w = Win(target))
                Post(QueueOf(w->hmq), target, WM_CONTEXTMENU, PointIn(w, s.pointer),
                     MPFROM2SHORT(0, TRUE), s.pointer, kToPointerWhenTaken);
        return target;
    }
    case 3:
        s.clickOpen = false;
        return DrvPostMouse(fDown ? WM_BUTTON3DOWN : WM_BUTTON3UP, x, y, fsKeys);
    case DRV_WHEEL_UP:
    case DRV_WHEEL_DOWN: {
        if (!fDown)
            return NULLHANDLE;
        Window *desktop = Win(HWND_DESKTOP);
        if (x < 0 || y < 0 || x >= desktop->cx || y >= desktop->cy)
            return NULLHANDLE;
        Window *w = WindowFromPoint(desktop, POINTL{x, y}, true);
        if (!w || w->isRoot || (w->style & WS_DISABLED))
            return NULLHANDLE;
        const USHORT cmd = ulButton == DRV_WHEEL_UP ? SB_LINEUP : SB_LINEDOWN;
        if (!Post(QueueOf(w->hmq), w->hwnd, WM_VSCROLL, MPFROMSHORT(0), MPFROM2SHORT(0, cmd),
                  POINTL{x, y}))
            return NULLHANDLE;
        return w->hwnd;
    }
    default:
        return NULLHANDLE;
    }
}

OS2_API HWND DrvPostChar(USHORT usChar, USHORT usVKey, ULONG fsFlags) {
    if (!Initialized())
        return NULLHANDLE;
    Window *target = Win(S().focus);
    if (!target)
        return NULLHANDLE;
    USHORT fs = static_cast<USHORT>(fsFlags);
    if (usChar)
        fs |= KC_CHAR;
    if (usVKey)
        fs |= KC_VIRTUALKEY;
    if (!Post(QueueOf(target->hmq), target->hwnd, WM_CHAR, MPFROMSH2CH(fs, 1, 0),
              MPFROM2SHORT(usChar, usVKey), S().pointer, kToFocusWhenTaken))
        return NULLHANDLE;
    return target->hwnd;
}

OS2_API ULONG DrvDiscardQueuedButtons(HWND hwnd) {
    if (!Initialized() || !Win(hwnd))
        return 0;
    if (const auto take = Display().takeSentInput)
        take();
    State &s = S();
    Window *target = Win(hwnd); // the display's events may have destroyed it
    if (!target)
        return 0;
    // A press on the window that could begin a double-click goes with the others; one on
    // another window still may.
    if (s.clickOpen) {
        Window *pressed = WindowFromPoint(Win(HWND_DESKTOP), s.clickAt, true);
        if (pressed && IsDescendant(pressed, target))
            s.clickOpen = false;
    }
    return static_cast<ULONG>(DiscardButtons(hwnd));
}

OS2_API BOOL DrvSnapshotWindow(HWND hwnd, PCSZ pszPngFile) {
    gpi::Surface *screen = nullptr;
    RECTL area{};
    if (!pszPngFile || !SnapshotArea(hwnd, screen, area))
        return FALSE;
    return gpi::WritePng(screen, area, pszPngFile) ? TRUE : FALSE;
}

OS2_API BOOL DrvSnapshotWindowToFd(HWND hwnd, int fd) {
    gpi::Surface *screen = nullptr;
    RECTL area{};
    errno = 0;
    if (fd < 0) {
        errno = EBADF;
        return FALSE;
    }
    if (!SnapshotArea(hwnd, screen, area)) {
        errno = 0;
        return FALSE;
    }
    // A stream of its own over a copy of the descriptor: closing it leaves fd open, and the
    // copy shares fd's offset.
    int copy = dup(fd);
    FILE *stream = copy >= 0 ? fdopen(copy, "wb") : nullptr;
    if (!stream) {
        int err = errno;
        if (copy >= 0)
            close(copy);
        errno = err != 0 ? err : EIO;
        return FALSE;
    }
    errno = 0;
    bool ok = gpi::WritePngStream(screen, area, stream);
    int err = errno;
    if (std::fclose(stream) != 0 && ok) {
        ok = false;
        err = errno;
    }
    errno = ok ? 0 : (err != 0 ? err : EIO);
    return ok ? TRUE : FALSE;
}

} // extern "C"
