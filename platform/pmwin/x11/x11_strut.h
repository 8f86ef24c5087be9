// x11_strut.h: the space a dock reserves at a screen edge (EWMH _NET_WM_STRUT_PARTIAL), from
// the root's size, the monitors and the dock's rectangle. A pure function, so that every
// layout of monitors can be checked by a table.
#pragma once

#include <os2.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pmwin::x11 {

// A rectangle in root coordinates (X: origin top-left, y downwards).
struct RootRect {
    int64_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Strut {
    // left, right, top, bottom, left_start_y, left_end_y, right_start_y, right_end_y,
    // top_start_x, top_end_x, bottom_start_x, bottom_end_x (end values inclusive).
    std::array<uint32_t, 12> partial{};
    bool reserve = false; // false: no strut is set (all zero)
    std::string warning;  // why none is set, when the dock sits where one would harm
};

// The dock reserves the edge of the monitor it lies on that it is nearer to (top or bottom),
// measured from the root's edge, across the monitor's width. On an edge that another monitor
// lies beyond, nothing is reserved (a window manager would give up that whole neighbour).
OS2_API Strut DockStrut(int64_t rootCx, int64_t rootCy, const std::vector<RootRect> &monitors,
                        RootRect dock);

} // namespace pmwin::x11
