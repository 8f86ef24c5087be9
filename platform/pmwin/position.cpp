// position.cpp: window geometry: WinSetWindowPos (WM_ADJUSTWINDOWPOS, WM_SHOW and
// WM_WINDOWPOSCHANGED with the new and the old SWP), visibility, enabling, coordinates and the
// window under a point.
//
// Parts of a request that change nothing (the same size, the same place, showing a visible
// window...) are dropped from the flags; a request that changes nothing sends nothing.
#include "wm.h"

#include <algorithm>
#include <climits>
#include <map>

namespace pmwin {

namespace {

HWND Above(const Window *w) {
    Window *p = Parent(w);
    if (!p)
        return HWND_TOP;
    const Window *above = p->children.Above(w);
    return above ? above->hwnd : HWND_TOP;
}

SWP Current(const Window *w, ULONG fl) {
    SWP swp{};
    swp.fl = fl;
    swp.cy = w->cy;
    swp.cx = w->cx;
    swp.y = w->y;
    swp.x = w->x;
    swp.hwndInsertBehind = Above(w);
    swp.hwnd = w->hwnd;
    return swp;
}

// Moves w in its parent's z-order; false when that leaves it where it is.
bool Restack(Window *w, HWND behind) {
    Window *p = Parent(w);
    if (!p)
        return false;
    auto &c = p->children;
    // Only w moves: the order stays the same when w has the same neighbours.
    const Window *above = c.Above(w), *below = c.Below(w);
    c.Remove(w);
    LayoutChanged();
    if (behind == HWND_BOTTOM)
        c.AddBottom(w);
    else if (behind == HWND_TOP || !c.AddBelow(Win(behind), w))
        c.AddTop(w);
    return c.Above(w) != above || c.Below(w) != below;
}

} // namespace

// Cached origins, visibility and sibling checks carry the generation they were computed in, so one
// increment makes them all stale. Needed after a change of place, size, z-order or WS_VISIBLE;
// without it the old values would still be handed out.
void LayoutChanged() {
    ++S().layoutGen;
}

// Adds up the offsets from w to its root, whose own place is not counted: a child at 10,5 in a
// window at 100,50 gets 110,55. The result is stored with the current layout generation.
POINTL KeepDesktopOrigin(const Window *w) {
    int64_t x = 0, y = 0;
    for (const Window *a = w; a && !a->isRoot; a = Parent(a)) {
        x = Saturate(x + a->x);
        y = Saturate(y + a->y);
    }
    w->origin = POINTL{static_cast<LONG>(x), static_cast<LONG>(y)};
    w->originGen = S().layoutGen;
    return w->origin;
}

// The children's non-empty rectangles by left edge. A rectangle can only overlap those whose
// left edge lies within the widest child's width before its right edge, so a bar's widgets
// side by side are looked at a few at a time: entering or taking out one is O(log n), and
// whether all lie apart is a count of overlapping pairs.
struct SiblingRects {
    std::multimap<LONG, std::pair<HWND, RECTL>> byLeft;
    int64_t widest = 0; // never shrinks while the list lives: only a wider search
    uint64_t overlaps = 0;

    uint64_t Overlapping(HWND self, const RECTL &r) const {
        uint64_t n = 0;
        const int64_t from = int64_t(r.xLeft) - widest;
        auto it = byLeft.lower_bound(static_cast<LONG>(std::max<int64_t>(from, LONG_MIN)));
        for (; it != byLeft.end() && it->first < r.xRight; ++it)
            if (it->second.first != self && !RectEmpty(Intersect(it->second.second, r)))
                ++n;
        return n;
    }
};

void EnterChildRect(Window *w) {
    RemoveChildRect(w);
    Window *p = Parent(w);
    if (!p)
        return;
    const RECTL r = ParentRect(w);
    w->indexedIn = p->hwnd;
    w->indexedRect = r;
    if (RectEmpty(r))
        return;
    if (!p->childRects)
        p->childRects = std::make_shared<SiblingRects>();
    SiblingRects &s = *p->childRects;
    s.widest = std::max<int64_t>(s.widest, int64_t(r.xRight) - r.xLeft);
    s.overlaps += s.Overlapping(w->hwnd, r);
    s.byLeft.emplace(r.xLeft, std::make_pair(w->hwnd, r));
}

void RemoveChildRect(Window *w) {
    if (w->indexedIn == 0)
        return;
    Window *p = Win(w->indexedIn);
    const RECTL r = w->indexedRect;
    w->indexedIn = 0;
    if (!p || !p->childRects || RectEmpty(r))
        return;
    SiblingRects &s = *p->childRects;
    auto [first, last] = s.byLeft.equal_range(r.xLeft);
    for (auto it = first; it != last; ++it)
        if (it->second.first == w->hwnd) {
            s.byLeft.erase(it);
            s.overlaps -= s.Overlapping(w->hwnd, r);
            break;
        }
}

bool ChildrenApart(const Window *w) {
    return !w->childRects || w->childRects->overlaps == 0;
}

// A window shows only if it and its ancestors up to the root all have WS_VISIBLE and that root is
// the desktop; under another root it does not.
void KeepVisibility(const Window *w) {
    bool showing = false;
    for (const Window *a = w; a; a = Parent(a)) {
        if (!(a->style & WS_VISIBLE))
            break;
        if (a->isRoot) {
            showing = a->hwnd == S().desktop;
            break;
        }
    }
    // In desktop coordinates, cut by each ancestor; it stays empty for a window that is not
    // showing.
    RECTL r{0, 0, 0, 0};
    if (showing) {
        r = DesktopRect(w);
        for (const Window *p = Parent(w); p; p = Parent(p))
            r = Intersect(r, DesktopRect(p));
    }
    w->showing = showing;
    w->visible = r;
    w->visibleGen = S().layoutGen;
}

void TopLevelChanged(const Window *w, TopLevelEvent what) {
    const Backend &display = Display();
    if (!display.topLevel || !w || w->isRoot)
        return;
    const Window *parent = Parent(w);
    if (parent && parent->hwnd == S().desktop)
        display.topLevel(w->hwnd, what);
}

bool SetWindowPos(Window *w, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    if (!w || w->isRoot)
        return Fail(PMERR_INVALID_HWND);
    HWND hwnd = w->hwnd;
    WindowRef keep = WinRef(hwnd);
    SyncPaintHold hold;
    const SWP old = Current(w, fl);
    SWP now = old;
    if (fl & SWP_SIZE) {
        now.cx = cx;
        now.cy = cy;
    }
    if (fl & SWP_MOVE) {
        now.x = x;
        now.y = y;
    }
    if (fl & SWP_ZORDER)
        now.hwndInsertBehind = behind;
    if ((fl & (SWP_SIZE | SWP_MOVE)) && !(fl & SWP_NOADJUST)) {
        Send(w, WM_ADJUSTWINDOWPOS, MPFROMP(&now), MPVOID);
        if (!Win(hwnd))
            return FALSE;
    }
    now.cx = std::max<LONG>(now.cx, 0);
    now.cy = std::max<LONG>(now.cy, 0);
    now.fl = fl;
    if (now.cx == old.cx && now.cy == old.cy)
        now.fl &= ~SWP_SIZE;
    if (now.x == old.x && now.y == old.y)
        now.fl &= ~SWP_MOVE;
    const bool visible = (w->style & WS_VISIBLE) != 0;
    if (now.fl & SWP_SHOW)
        now.fl &= ~SWP_HIDE;
    if ((now.fl & SWP_SHOW) && visible)
        now.fl &= ~SWP_SHOW;
    if ((now.fl & SWP_HIDE) && !visible)
        now.fl &= ~SWP_HIDE;

    const bool wasShowing = IsShowing(w);
    const RECTL oldArea = ParentRect(w);
    if ((now.fl & SWP_ZORDER) && !Restack(w, now.hwndInsertBehind))
        now.fl &= ~SWP_ZORDER;
    const ULONG changes = now.fl & (SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW | SWP_HIDE);
    if (!changes)
        return TRUE;
    if (now.fl & SWP_SIZE) {
        w->cx = now.cx;
        w->cy = now.cy;
    }
    if (now.fl & SWP_MOVE) {
        w->x = now.x;
        w->y = now.y;
    }
    if (now.fl & (SWP_SIZE | SWP_MOVE)) {
        LayoutChanged();
        EnterChildRect(w);
    }
    if (now.fl & SWP_SHOW)
        w->style |= WS_VISIBLE;
    if (now.fl & SWP_HIDE)
        w->style &= ~WS_VISIBLE;
    if (now.fl & (SWP_SHOW | SWP_HIDE))
        LayoutChanged();
    now.hwndInsertBehind = Above(w);

    if (!(now.fl & SWP_NOREDRAW)) {
        if (wasShowing && (changes & (SWP_SIZE | SWP_MOVE | SWP_HIDE | SWP_ZORDER)))
            if (Window *p = Parent(w))
                Invalidate(p, &oldArea, true);
        if (IsShowing(w))
            Invalidate(w, nullptr, true);
    }
    if (changes & (SWP_SIZE | SWP_MOVE))
        UpdateWindowPS(w);
    TopLevelChanged(w, TopLevelConfigured);
    PMWIN_TRACE("position %08lx: fl 0x%04lx -> %ld,%ld %ldx%ld", static_cast<unsigned long>(hwnd),
                static_cast<unsigned long>(now.fl), static_cast<long>(w->x),
                static_cast<long>(w->y), static_cast<long>(w->cx), static_cast<long>(w->cy));
    if (changes & (SWP_SHOW | SWP_HIDE)) {
        Send(w, WM_SHOW, MPFROMLONG((changes & SWP_SHOW) ? TRUE : FALSE), MPVOID);
        if (!Win(hwnd))
            return TRUE;
    }
    SWP pair[2] = {now, old};
    pair[1].fl = now.fl;
    Send(w, WM_WINDOWPOSCHANGED, MPFROMP(pair), MPFROMLONG(0));
    return TRUE;
}

// The point is relative to parent. The first visible child hit from the top wins, and right and
// top edges lie outside: a child at 10,10 that is 20 wide covers x 10 to 29, and 15,12 becomes 5,2
// inside it. With no hit the parent itself is returned, so the result is not null.
Window *WindowFromPoint(Window *parent, POINTL pt, bool children) {
    for (HWND h : parent->children) {
        Window *c = Win(h);
        if (!c || !(c->style & WS_VISIBLE))
            continue;
        const RECTL r = ParentRect(c);
        if (pt.x < r.xLeft || pt.y < r.yBottom || pt.x >= r.xRight || pt.y >= r.yTop)
            continue;
        if (!children)
            return c;
        return WindowFromPoint(
            c, POINTL{Saturate(int64_t(pt.x) - c->x), Saturate(int64_t(pt.y) - c->y)}, true);
    }
    return parent;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
    Window *w = Win(hwnd);
    if (!w || !prclDest)
        return Fail(PMERR_INVALID_HWND);
    *prclDest = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

OS2_API BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    Window *w = Win(hwnd);
    if (!w || !pswp)
        return Fail(PMERR_INVALID_HWND);
    *pswp = Current(w, (w->style & WS_VISIBLE) ? 0 : SWP_HIDE);
    return TRUE;
}

OS2_API BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx,
                                      LONG cy, ULONG fl) {
    Window *w = Win(hwnd);
    if (w && (fl & SWP_MOVE))
        w->placeRequest.valid = false; // placed at coordinates now, no longer by a request
    return SetWindowPos(w, hwndInsertBehind, x, y, cx, cy, fl);
}

OS2_API BOOL APIENTRY WinSetMultWindowPos(HAB hab, PSWP pswp, ULONG cswp) {
    (void)hab;
    if (!pswp)
        return FALSE;
    BOOL ok = TRUE;
    for (ULONG i = 0; i < cswp; ++i) {
        const SWP &s = pswp[i];
        if (Window *w = Win(s.hwnd); w && (s.fl & SWP_MOVE))
            w->placeRequest.valid = false;
        if (!SetWindowPos(Win(s.hwnd), s.hwndInsertBehind, s.x, s.y, s.cx, s.cy, s.fl))
            ok = FALSE;
    }
    return ok;
}

// The zeros are ignored, since no size, move or z-order flag goes with them.
OS2_API BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow) {
    return SetWindowPos(Win(hwnd), NULLHANDLE, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

OS2_API BOOL APIENTRY WinIsWindowVisible(HWND hwnd) {
    Window *w = Win(hwnd);
    return w && IsShowing(w);
}

OS2_API BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    bool enabled = !(w->style & WS_DISABLED);
    if (enabled == (fEnable != FALSE))
        return TRUE;
    if (fEnable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Sent after the style changed, so the procedure already finds the new state.
    Send(w, WM_ENABLE, MPFROMLONG(fEnable ? TRUE : FALSE), MPVOID);
    return TRUE;
}

OS2_API BOOL APIENTRY WinIsWindowEnabled(HWND hwnd) {
    Window *w = Win(hwnd);
    // Unlike visibility, this looks at the window's own style and not at its ancestors.
    return w && !(w->style & WS_DISABLED);
}

OS2_API BOOL APIENTRY WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    Window *from = Win(hwndFrom ? hwndFrom : HWND_DESKTOP);
    Window *to = Win(hwndTo ? hwndTo : HWND_DESKTOP);
    if (!from || !to)
        return Fail(PMERR_INVALID_HWND);
    if (cwpt < 0 || (cwpt > 0 && !prgptl))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    // Goes by way of desktop coordinates: from an origin of 100,50 to one of 30,20, the point 5,5
    // becomes 75,35.
    POINTL a = DesktopOrigin(from);
    POINTL b = DesktopOrigin(to);
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x = Saturate(int64_t(prgptl[i].x) + a.x - b.x);
        prgptl[i].y = Saturate(int64_t(prgptl[i].y) + a.y - b.y);
    }
    return TRUE;
}

OS2_API HWND APIENTRY WinWindowFromPoint(HWND hwndParent, PPOINTL pptl, BOOL fChildren) {
    Window *p = Win(hwndParent);
    if (!p || !pptl) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    // WindowFromPoint falls back to the parent, so points outside it must be turned away first.
    if (pptl->x < 0 || pptl->y < 0 || pptl->x >= p->cx || pptl->y >= p->cy)
        return NULLHANDLE;
    return WindowFromPoint(p, *pptl, fChildren != FALSE)->hwnd;
}

OS2_API BOOL APIENTRY WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl) {
    (void)hwndDesktop;
    if (!pptl)
        return FALSE;
    *pptl = S().pointer;
    return TRUE;
}

} // extern "C"
