// lines.cpp: the current position, lines, boxes and single pels.
#include "gpi.h"

namespace gpi {
namespace {

// The colour lines, boxes and pels are drawn in; false when nothing is to be drawn (the
// leave-alone mix).
bool DrawColor(const PresentationSpace &ps, uint32_t *rgb) {
    if (ps.mix == FM_LEAVEALONE)
        return false;
    return ResolveColor(ps, ps.color, true, rgb);
}

} // namespace
} // namespace gpi

using namespace gpi;

extern "C" {

OS2_API BOOL APIENTRY GpiMove(HPS hps, PPOINTL pptlPoint) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !pptlPoint)
        return FALSE;
    ps->position = *pptlPoint;
    return TRUE;
}

OS2_API BOOL APIENTRY GpiSetCurrentPosition(HPS hps, PPOINTL pptlPoint) {
    return GpiMove(hps, pptlPoint);
}

OS2_API BOOL APIENTRY GpiQueryCurrentPosition(HPS hps, PPOINTL pptlPoint) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !pptlPoint)
        return FALSE;
    *pptlPoint = ps->position;
    return TRUE;
}

OS2_API LONG APIENTRY GpiLine(HPS hps, PPOINTL pptlEndPoint) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !pptlEndPoint)
        return GPI_ERROR;
    uint32_t rgb = 0;
    if (DrawColor(*ps, &rgb))
        DrawLine(TargetOf(*ps), ps->position.x, ps->position.y, pptlEndPoint->x, pptlEndPoint->y,
                 rgb);
    ps->position = *pptlEndPoint;
    return GPI_OK;
}

// From the current position through each point in turn; the position ends at the last one.
// The space, its colour and its target are looked up once for all the lines.
OS2_API LONG APIENTRY GpiPolyLine(HPS hps, LONG lCount, PPOINTL aptlPoints) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !aptlPoints))
        return GPI_ERROR;
    if (lCount == 0)
        return GPI_OK;
    uint32_t rgb = 0;
    if (DrawColor(*ps, &rgb)) {
        const Target t = TargetOf(*ps);
        POINTL from = ps->position;
        for (LONG i = 0; i < lCount; ++i) {
            DrawLine(t, from.x, from.y, aptlPoints[i].x, aptlPoints[i].y, rgb);
            from = aptlPoints[i];
        }
    }
    ps->position = aptlPoints[lCount - 1];
    return GPI_OK;
}

// Lines between the points taken in pairs (0-1, 2-3, ...); an odd last point only moves. The
// position ends at the last point.
OS2_API LONG APIENTRY GpiPolyLineDisjoint(HPS hps, LONG lCount, PPOINTL aptlPoints) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || lCount < 0 || (lCount > 0 && !aptlPoints))
        return GPI_ERROR;
    if (lCount == 0)
        return GPI_OK;
    uint32_t rgb = 0;
    if (DrawColor(*ps, &rgb)) {
        const Target t = TargetOf(*ps);
        for (LONG i = 0; i + 1 < lCount; i += 2)
            DrawLine(t, aptlPoints[i].x, aptlPoints[i].y, aptlPoints[i + 1].x, aptlPoints[i + 1].y,
                     rgb);
    }
    ps->position = aptlPoints[lCount - 1];
    return GPI_OK;
}

OS2_API LONG APIENTRY GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG, LONG) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !pptlPoint || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL)
        return GPI_ERROR;
    uint32_t rgb = 0;
    if (!DrawColor(*ps, &rgb))
        return GPI_OK;
    const Target t = TargetOf(*ps);
    const int64_t x0 = ps->position.x, y0 = ps->position.y;
    const int64_t x1 = pptlPoint->x, y1 = pptlPoint->y;
    // Outline and fill share the colour, so any filled box is the whole box.
    if (lControl & DRO_FILL) {
        FillBox(t, x0, y0, x1, y1, rgb);
    } else {
        FillBox(t, x0, y0, x1, y0, rgb);
        FillBox(t, x0, y1, x1, y1, rgb);
        FillBox(t, x0, y0, x0, y1, rgb);
        FillBox(t, x1, y0, x1, y1, rgb);
    }
    // The current position stays where it was.
    return GPI_OK;
}

OS2_API LONG APIENTRY GpiSetPel(HPS hps, PPOINTL pptlPoint) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !pptlPoint)
        return GPI_ERROR;
    uint32_t rgb = 0;
    if (DrawColor(*ps, &rgb))
        PutPel(TargetOf(*ps), pptlPoint->x, pptlPoint->y, rgb);
    return GPI_OK;
}

OS2_API LONG APIENTRY GpiQueryPel(HPS hps, PPOINTL pptlPoint) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !pptlPoint)
        return GPI_ALTERROR;
    const Target t = TargetOf(*ps);
    if (!t.surface)
        return GPI_ALTERROR;
    int64_t sx = int64_t(pptlPoint->x) + t.ox, sy = int64_t(pptlPoint->y) + t.oy;
    if (sx < t.clip.left || sx >= t.clip.right || sy < t.clip.bottom || sy >= t.clip.top)
        return GPI_ALTERROR;
    uint32_t rgb = t.surface->pels[size_t(sy) * size_t(t.surface->cx) + size_t(sx)];
    return ColorValueOfPel(*ps, rgb);
}

} // extern "C"
