// scale.cpp: the display's scale (DrvSetScale): the font resolution it gives the graphics
// library, the sizes the window manager owns multiplied by it, and the scale the desktop asks
// for (DrvQueryDesktopScale, DrvQueryMonitorScale: from the backend).
#include "backend.h"
#include "wm.h"

#include <cmath>

namespace pmwin {

namespace {
double g_scale = 1.0;
}

double Scale() {
    return g_scale;
}

LONG Scaled(LONG v) {
    if (g_scale == 1.0 || v == 0)
        return v;
    const LONG r = static_cast<LONG>(std::lround(static_cast<double>(v) * g_scale));
    return v > 0 ? std::max<LONG>(r, 1) : r;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL DrvSetScale(double dScale) {
    if (!(dScale >= DRV_SCALE_MIN && dScale <= DRV_SCALE_MAX))
        return FALSE;
    g_scale = dScale;
    gpi::SetFontResolution(gpi::kReferencePelsPerInch * dScale);
    PMWIN_TRACE("scale %.3f", dScale);
    return TRUE;
}

OS2_API double DrvQueryScale(VOID) {
    return g_scale;
}

OS2_API double DrvQueryMonitorScale(PCSZ pszMonitor) {
    const Backend &b = Display();
    const char *name = pszMonitor && *pszMonitor ? pszMonitor : nullptr;
    const double s = b.desktopScale ? b.desktopScale(name) : 0.0;
    if (!(s > 0))
        return 1.0;
    return std::clamp(s, DRV_SCALE_MIN, DRV_SCALE_MAX);
}

OS2_API double DrvQueryDesktopScale(VOID) {
    return DrvQueryMonitorScale(nullptr);
}

} // extern "C"
