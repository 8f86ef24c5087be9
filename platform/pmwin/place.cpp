// place.cpp: top-level windows placed relative to an anchor rectangle (DrvPlaceWindow): the
// rule that turns a request, the anchor's monitor and the pointer into a rectangle, and the
// request kept with the window for a display that asks its compositor for the place instead.
#include "wm.h"

#include <algorithm>

namespace pmwin {

namespace {

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) {
    return hi < lo ? lo : std::clamp(v, lo, hi);
}

bool Near(const RECTL &r, POINTL pt, int64_t margin) {
    return pt.x >= r.xLeft - margin && pt.x < r.xRight + margin && pt.y >= r.yBottom - margin &&
           pt.y < r.yTop + margin;
}

RECTL Rect(int64_t x, int64_t y, int64_t cx, int64_t cy) {
    return RECTL{Saturate(x), Saturate(y), Saturate(x + cx), Saturate(y + cy)};
}

// The part of the monitor above the anchor or below it, whichever is larger (above on a tie).
RECTL AwayPart(const RECTL &m, const RECTL &a) {
    RECTL part = m;
    if (int64_t(a.yBottom) - m.yBottom > int64_t(m.yTop) - a.yTop)
        part.yTop = std::max(m.yBottom, std::min(m.yTop, a.yBottom));
    else
        part.yBottom = std::min(m.yTop, std::max(m.yBottom, a.yTop));
    return part;
}

struct Placed {
    RECTL rect{};
    ULONG side = 0; // DRV_PLACE_ABOVE / DRV_PLACE_BELOW: beside the anchor, asked for there
};

Placed Centred(const DRVPLACE &p, const RECTL &area, const RECTL *beside, int64_t cx, int64_t cy) {
    const int64_t areaCx = int64_t(area.xRight) - area.xLeft;
    const int64_t areaCy = int64_t(area.yTop) - area.yBottom;
    int64_t x = area.xLeft + (areaCx - cx) / 2, y = area.yBottom + (areaCy - cy) / 2;
    if (beside) {
        if (int64_t(beside->xRight) + p.lGap + cx <= area.xRight)
            x = int64_t(beside->xRight) + p.lGap;
        else if (int64_t(beside->xLeft) - p.lGap - cx >= area.xLeft)
            x = int64_t(beside->xLeft) - p.lGap - cx;
    }
    if (p.flPlace & DRV_PLACE_INSIDE) {
        x = Clamp(x, area.xLeft, int64_t(area.xRight) - cx);
        y = Clamp(y, area.yBottom, int64_t(area.yTop) - cy);
    }
    return Placed{Rect(x, y, cx, cy), 0};
}

// Beside the pointer, clear of it by the clearance: right of it where that fits, else left of
// it, else on the larger side cut to its room.
RECTL ClearOfPointer(const RECTL &m, POINTL pt, int64_t y, int64_t cx, int64_t cy) {
    const int64_t rightX = int64_t(pt.x) + DRV_PLACE_POINTER_CLEARANCE;
    const int64_t leftX1 = int64_t(pt.x) - DRV_PLACE_POINTER_CLEARANCE;
    const int64_t roomRight = m.xRight - rightX, roomLeft = leftX1 - m.xLeft;
    if (roomRight >= cx)
        return Rect(rightX, y, cx, cy);
    if (roomLeft >= cx)
        return Rect(leftX1 - cx, y, cx, cy);
    if (roomRight >= roomLeft)
        return Rect(rightX, y, std::max<int64_t>(roomRight, 0), cy);
    const int64_t w = std::max<int64_t>(roomLeft, 0);
    return Rect(leftX1 - w, y, w, cy);
}

// The rule itself, in desktop coordinates; side: one of DRV_PLACE_SIDES (checked by callers).
Placed ComputePlace(const DRVPLACE &p, const RECTL &m, POINTL pointer, const RECTL *beside,
                    LONG wantCx, LONG wantCy) {
    const ULONG side = p.flPlace & DRV_PLACE_SIDES;
    const RECTL &a = p.rclAnchor;
    const RECTL area = side == DRV_PLACE_CENTER_AWAY ? AwayPart(m, a) : m;
    int64_t cx = std::max<LONG>(wantCx, 0), cy = std::max<LONG>(wantCy, 0);
    if (p.flPlace & DRV_PLACE_FIT) {
        const int64_t areaCx = std::max<int64_t>(int64_t(area.xRight) - area.xLeft, 0);
        const int64_t areaCy = std::max<int64_t>(int64_t(area.yTop) - area.yBottom, 0);
        cx = Clamp(cx, std::min<int64_t>(p.sizlMin.cx, areaCx), areaCx);
        cy = Clamp(cy, std::min<int64_t>(p.sizlMin.cy, areaCy), areaCy);
    }
    if (side == DRV_PLACE_CENTER || side == DRV_PLACE_CENTER_AWAY)
        return Centred(p, area, side == DRV_PLACE_CENTER_AWAY ? beside : nullptr, cx, cy);

    const bool inside = (p.flPlace & DRV_PLACE_INSIDE) != 0;
    const int64_t x = inside ? Clamp(a.xLeft, m.xLeft, int64_t(m.xRight) - cx) : a.xLeft;
    const int64_t roomBelow = int64_t(a.yBottom) - m.yBottom, roomAbove = int64_t(m.yTop) - a.yTop;
    bool above = side == DRV_PLACE_ABOVE || (side == DRV_PLACE_AWAY && roomAbove >= roomBelow);
    // The side a compositor is asked for: the first one (it flips by the same rule).
    const ULONG first = above ? ULONG(DRV_PLACE_ABOVE) : ULONG(DRV_PLACE_BELOW);
    auto yOf = [&](bool up) {
        return up ? int64_t(a.yTop) + p.lGap : int64_t(a.yBottom) - p.lGap - cy;
    };
    auto fits = [&](int64_t y) { return y >= m.yBottom && y + cy <= m.yTop; };
    int64_t y = yOf(above);
    if (!fits(y) && (p.flPlace & DRV_PLACE_FLIP)) {
        above = !above;
        y = yOf(above);
    }
    if (fits(y) || !inside)
        return Placed{Rect(x, y, cx, cy), first};

    // No room beside the anchor: inside the monitor, and clear of the pointer where asked.
    y = Clamp(y, m.yBottom, int64_t(m.yTop) - cy);
    const RECTL r = Rect(x, y, cx, cy);
    if (!(p.flPlace & DRV_PLACE_CLEAR_POINTER) || !Near(r, pointer, DRV_PLACE_POINTER_CLEARANCE))
        return Placed{r, 0};
    return Placed{ClearOfPointer(m, pointer, y, cx, cy), 0};
}

} // namespace

} // namespace pmwin

using namespace pmwin;

namespace {

bool SideKnown(ULONG flPlace) {
    const ULONG side = flPlace & DRV_PLACE_SIDES;
    return side >= DRV_PLACE_ABOVE && side <= DRV_PLACE_CENTER_AWAY;
}

const Window *TopLevelOf(const Window *w) {
    while (w && Parent(w) && !Parent(w)->isRoot)
        w = Parent(w);
    return w && !w->isRoot ? w : nullptr;
}

} // namespace

extern "C" {

OS2_API BOOL DrvComputePlace(const DRVPLACE *pPlace, const RECTL *prclMonitor, POINTL ptlPointer,
                             const RECTL *prclBeside, LONG cx, LONG cy, PRECTL prclPlaced) {
    if (!pPlace || !prclMonitor || !prclPlaced || !SideKnown(pPlace->flPlace))
        return FALSE;
    *prclPlaced = ComputePlace(*pPlace, *prclMonitor, ptlPointer, prclBeside, cx, cy).rect;
    return TRUE;
}

OS2_API BOOL DrvPlaceWindow(HWND hwnd, LONG cx, LONG cy, const DRVPLACE *pPlace,
                            HWND hwndInsertBehind, ULONG fl, PRECTL prclPlaced) {
    Window *w = Win(hwnd);
    if (!w || w->isRoot || !Parent(w) || Parent(w)->hwnd != S().desktop)
        return Fail(PMERR_INVALID_HWND);
    if (!pPlace || !SideKnown(pPlace->flPlace))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    DRVPLACE p = *pPlace;
    const Window *anchorTop = nullptr;
    if (p.hwndAnchor != NULLHANDLE && p.hwndAnchor != HWND_DESKTOP) {
        const Window *aw = Win(p.hwndAnchor);
        if (!aw)
            return Fail(PMERR_INVALID_HWND);
        if (!aw->isRoot) {
            const RECTL at = DesktopRect(aw);
            p.rclAnchor = Offset(p.rclAnchor, at.xLeft, at.yBottom);
            anchorTop = TopLevelOf(aw);
        }
    }
    RECTL beside{};
    const Window *bw = p.hwndBeside ? Win(p.hwndBeside) : nullptr;
    if (bw && !bw->isRoot)
        beside = DesktopRect(bw);
    const RECTL monitor = MonitorOfRect(p.rclAnchor);
    const Placed placed =
        ComputePlace(p, monitor, S().pointer, bw && !bw->isRoot ? &beside : nullptr, cx, cy);
    PlaceRequest &req = w->placeRequest;
    req.valid = true;
    req.anchorTop = anchorTop ? anchorTop->hwnd : NULLHANDLE;
    req.anchor = p.rclAnchor;
    req.side = placed.side;
    req.gap = p.lGap;
    req.flPlace = p.flPlace;
    const RECTL &r = placed.rect;
    PMWIN_TRACE("place %08lx: side %lu of %ld,%ld-%ld,%ld -> %ld,%ld %ldx%ld",
                static_cast<unsigned long>(hwnd), static_cast<unsigned long>(placed.side),
                static_cast<long>(p.rclAnchor.xLeft), static_cast<long>(p.rclAnchor.yBottom),
                static_cast<long>(p.rclAnchor.xRight), static_cast<long>(p.rclAnchor.yTop),
                static_cast<long>(r.xLeft), static_cast<long>(r.yBottom),
                static_cast<long>(r.xRight - r.xLeft), static_cast<long>(r.yTop - r.yBottom));
    if (!SetWindowPos(w, hwndInsertBehind, r.xLeft, r.yBottom, r.xRight - r.xLeft,
                      r.yTop - r.yBottom,
                      SWP_MOVE | SWP_SIZE | (fl & (SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE))))
        return FALSE;
    if (prclPlaced)
        *prclPlaced = r;
    return TRUE;
}

} // extern "C"
