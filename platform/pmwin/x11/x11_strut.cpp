// x11_strut.cpp: the strut of a dock (see x11_strut.h).
#include "x11_strut.h"

#include <algorithm>

namespace pmwin::x11 {

namespace {

// Spans are half-open, so ones that merely touch, such as 0 to 1920 and 1920 to 3840, share 0.
int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
    return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

} // namespace

Strut DockStrut(int64_t rootCx, int64_t rootCy, const std::vector<RootRect> &monitors,
                RootRect dock) {
    Strut s;
    // Positive root sizes also keep the upper bound rootCx - 1 of the clamps below from falling
    // under 0.
    if (dock.cx <= 0 || dock.cy <= 0 || rootCx <= 0 || rootCy <= 0)
        return s;
    // The monitor holding most of the dock; the whole root when none does.
    RootRect mon{0, 0, rootCx, rootCy};
    int64_t best = 0;
    for (const RootRect &m : monitors) {
        const int64_t area = Overlap(m.x, m.x + m.cx, dock.x, dock.x + dock.cx) *
                             Overlap(m.y, m.y + m.cy, dock.y, dock.y + dock.cy);
        // Strictly greater: on a tie the monitor listed first stays, and one with no overlap never
        // replaces the root.
        if (area > best) {
            best = area;
            mon = m;
        }
    }
    // Compares the distances from the dock's middle to both edges; a tie counts as bottom. On a
    // monitor from 0 to 1080, a dock at 1040 of height 40 gives 1060 < 20, so bottom.
    const bool top = (dock.y + dock.cy / 2) - mon.y < (mon.y + mon.cy) - (dock.y + dock.cy / 2);
    // Another monitor beyond that edge, sharing some of its width.
    for (const RootRect &m : monitors) {
        const bool beyond = top ? m.y + m.cy <= mon.y : m.y >= mon.y + mon.cy;
        if (beyond && Overlap(m.x, m.x + m.cx, mon.x, mon.x + mon.cx) > 0) {
            s.warning = std::string("the bar lies on the ") + (top ? "top" : "bottom") +
                        " edge between two monitors: no space is reserved for it";
            return s;
        }
    }
    const int64_t startX = std::clamp<int64_t>(mon.x, 0, rootCx - 1);
    const int64_t endX = std::clamp<int64_t>(mon.x + mon.cx - 1, 0, rootCx - 1);
    if (top) {
        const int64_t size = std::clamp<int64_t>(dock.y + dock.cy, 0, rootCy);
        s.partial[2] = static_cast<uint32_t>(size);
        s.partial[8] = static_cast<uint32_t>(startX);
        s.partial[9] = static_cast<uint32_t>(endX);
    } else {
        // Counted from the root's bottom, not the monitor's: with a root 1200 high, that dock at
        // 1040 takes 160.
        const int64_t size = std::clamp<int64_t>(rootCy - dock.y, 0, rootCy);
        s.partial[3] = static_cast<uint32_t>(size);
        s.partial[10] = static_cast<uint32_t>(startX);
        s.partial[11] = static_cast<uint32_t>(endX);
    }
    // A dock wholly past the root's edge was clamped to size 0 and reserves nothing.
    s.reserve = s.partial[2] > 0 || s.partial[3] > 0;
    return s;
}

} // namespace pmwin::x11
