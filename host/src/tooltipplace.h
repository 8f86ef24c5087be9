// tooltipplace.h: how large the bar's tooltip window is for its text, and where it asks the
// window manager to put it: beside its widget, on the far side of the bar from the screen edge
// it is docked at, inside the monitor, never under the pointer.
#pragma once

#include <os2.h>

#include <pmdriver.h>

#include <cstdint>

namespace host {

// The tooltip's frame: a 1-pel border, and inside it this many pels on every side of the text.
constexpr int64_t TooltipBorder = 1;
constexpr int64_t TooltipPadding = 3;

// The tooltip window's size for its text of textCx x textCy pels: the text, its padding and
// its border (an empty text gives a window of border and padding alone).
struct TooltipSize {
    int64_t cx = 0, cy = 0;
    bool operator==(const TooltipSize &) const = default;
};
TooltipSize TooltipSizeFor(int64_t textCx, int64_t textCy);

// Pels between the bar and the tooltip.
constexpr int64_t TooltipGap = 2;

// The tooltip's request (DrvPlaceWindow): anchored to the widget's columns across the whole
// height of the bar, given in hwndAnchor's coordinates (0: the desktop's). A bar nearer the
// monitor's bottom edge gets it above its top edge, one nearer the top below its bottom edge;
// it starts at the widget's left edge, moved left as far as the monitor's right edge asks.
// When it cannot lie beside the bar (a monitor too low) it goes into the monitor beside the
// pointer, right of it where it fits, else left; a tooltip larger than the monitor is cut to it.
DRVPLACE TooltipRequest(HWND hwndAnchor, const RECTL &anchor);

} // namespace host
