// tooltipplace.cpp: the tooltip window's size and its placement request, pure functions.
#include "tooltipplace.h"

#include <algorithm>

namespace host {

TooltipSize TooltipSizeFor(int64_t textCx, int64_t textCy) {
    const int64_t frame = 2 * (TooltipBorder + TooltipPadding);
    return TooltipSize{std::max<int64_t>(textCx, 0) + frame, std::max<int64_t>(textCy, 0) + frame};
}

DRVPLACE TooltipRequest(HWND hwndAnchor, const RECTL &anchor) {
    DRVPLACE p{};
    p.hwndAnchor = hwndAnchor;
    p.rclAnchor = anchor;
    // Away from the edge the bar docks at (more room on that side); never flipped, since the
    // other side has less room.
    p.flPlace = DRV_PLACE_AWAY | DRV_PLACE_INSIDE | DRV_PLACE_FIT | DRV_PLACE_CLEAR_POINTER;
    p.lGap = static_cast<LONG>(TooltipGap);
    return p;
}

} // namespace host
