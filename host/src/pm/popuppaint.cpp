// popuppaint.cpp: the panel under the bar's popups (the tooltip, the widget menu): the whole
// window filled and framed before their own contents are drawn.
#include "hostui.h"

#include <kymohost.h>

namespace host {

HPS BeginFramedPaint(HWND hwnd, LONG back, USHORT border, LONG light, LONG dark, RECTL &all) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (hps == NULLHANDLE)
        return NULLHANDLE;
    gpihSwitchToRGB(hps);
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, back);
    RECTL frame{all.xLeft, all.yBottom, all.xRight - 1, all.yTop - 1};
    gpihDraw3DFrame(hps, &frame, border, light, dark);
    return hps;
}

} // namespace host
