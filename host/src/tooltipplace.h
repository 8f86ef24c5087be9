// tooltipplace.h: where the bar's tooltip window goes: beside its widget, on the far side of
// the bar from the screen edge it is docked at, inside the monitor, never under the pointer.
#pragma once

#include <cstdint>

namespace host {

// A rectangle in desktop coordinates: origin bottom-left, x1/y1 exclusive (as PM's RECTL).
struct PlaceRect {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PlaceRect &) const = default;
};

struct TooltipPlaceInput {
    PlaceRect monitor;  // the monitor the widget is on
    PlaceRect bar;      // the bar window
    PlaceRect widget;   // the widget the tooltip is for
    int64_t pointerX = 0, pointerY = 0;
    int64_t cx = 0, cy = 0; // the tooltip's wanted size
};

// Pels between the bar and the tooltip, and at least between the pointer and the tooltip.
constexpr int64_t TooltipGap = 2;
constexpr int64_t TooltipPointerClearance = 12;

// The tooltip's rectangle. A bar nearer the monitor's bottom edge gets it above its top edge,
// one nearer the top below its bottom edge; it starts at the widget's left edge, moved left as
// far as the monitor's right edge asks. When it cannot lie beside the bar (a monitor too low)
// it goes into the monitor beside the pointer, right of it where it fits, else left; a tooltip
// larger than the monitor is cut to it.
PlaceRect PlaceTooltip(const TooltipPlaceInput &in);

} // namespace host
