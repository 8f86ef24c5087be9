// drawbitmap.cpp: WinDrawBitmap, a bitmap copied into a presentation space (by libpmgpi).
#include <os2.h>

#include "internal/gpisurface.h"

extern "C" {

// DBM_NORMAL: the bitmap (or its part pwrcSrc, inclusive-exclusive, cut at the bitmap's edges)
// with its lower-left corner at *pptlDst. DBM_STRETCH: pptlDst points to a RECTL that the part
// is scaled into (nearest pel). Pels keep their own colours (clrFore and clrBack are not used);
// DBM_INVERT and DBM_HALFTONE are not drawn differently.
OS2_API BOOL APIENTRY WinDrawBitmap(HPS hpsDst, HBITMAP hbm, PRECTL pwrcSrc, PPOINTL pptlDst, LONG,
                                    LONG, ULONG fl) {
    if (!pptlDst)
        return FALSE;
    if (fl & DBM_STRETCH)
        return gpi::DrawBitmapStretched(hpsDst, hbm, pwrcSrc,
                                        *reinterpret_cast<const RECTL *>(pptlDst))
                   ? TRUE
                   : FALSE;
    return gpi::DrawBitmapAt(hpsDst, hbm, pwrcSrc, *pptlDst) ? TRUE : FALSE;
}

} // extern "C"
