// tooltipplace.cpp: the tooltip window's size and placement, pure functions of the geometry.
#include "tooltipplace.h"

#include <algorithm>

namespace host {

namespace {

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return hi < lo ? lo : std::clamp(v, lo, hi); }

bool Contains(const PlaceRect &r, int64_t x, int64_t y, int64_t margin) {
    return x >= r.x0 - margin && x < r.x1 + margin && y >= r.y0 - margin && y < r.y1 + margin;
}

} // namespace

TooltipSize TooltipSizeFor(int64_t textCx, int64_t textCy) {
    const int64_t frame = 2 * (TooltipBorder + TooltipPadding);
    return TooltipSize{std::max<int64_t>(textCx, 0) + frame, std::max<int64_t>(textCy, 0) + frame};
}

PlaceRect PlaceTooltip(const TooltipPlaceInput &in) {
    const PlaceRect &m = in.monitor;
    const int64_t monW = std::max<int64_t>(m.x1 - m.x0, 0), monH = std::max<int64_t>(m.y1 - m.y0, 0);
    const int64_t cx = Clamp(in.cx, 0, monW), cy = Clamp(in.cy, 0, monH);

    const int64_t x = Clamp(in.widget.x0, m.x0, m.x1 - cx);
    const int64_t roomBelow = in.bar.y0 - m.y0, roomAbove = m.y1 - in.bar.y1;
    // A bottom bar (more room above it) shows the tooltip above; a top bar below.
    int64_t y = roomAbove >= roomBelow ? in.bar.y1 + TooltipGap : in.bar.y0 - TooltipGap - cy;
    PlaceRect r{x, y, x + cx, y + cy};
    if (r.y0 >= m.y0 && r.y1 <= m.y1)
        return r;

    // No room beside the bar: inside the monitor, clear of the pointer.
    y = Clamp(y, m.y0, m.y1 - cy);
    r = PlaceRect{x, y, x + cx, y + cy};
    if (!Contains(r, in.pointerX, in.pointerY, TooltipPointerClearance))
        return r;
    const int64_t rightX = in.pointerX + TooltipPointerClearance;
    const int64_t leftX1 = in.pointerX - TooltipPointerClearance;
    const int64_t roomRight = m.x1 - rightX, roomLeft = leftX1 - m.x0;
    if (roomRight >= cx)
        return PlaceRect{rightX, y, rightX + cx, y + cy};
    if (roomLeft >= cx)
        return PlaceRect{leftX1 - cx, y, leftX1, y + cy};
    // Neither side holds all of it: the larger side, cut to its room.
    if (roomRight >= roomLeft) {
        const int64_t w = std::max<int64_t>(roomRight, 0);
        return PlaceRect{rightX, y, rightX + w, y + cy};
    }
    const int64_t w = std::max<int64_t>(roomLeft, 0);
    return PlaceRect{leftX1 - w, y, leftX1, y + cy};
}

} // namespace host
