// helpers_gpi.cpp: the graphics helpers exported to plug-ins: RGB mode, 3-D frames, filled
// boxes and memory bitmaps.
#include "hoststate.h"

#include <cstdlib>

// Switches the space's logical colour table to RGB: later colours are 0x00RRGGBB values.
BOOL EXPENTRY gpihSwitchToRGB(HPS hps) {
    return GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
}

// Draws a frame of usWidth pels just inside the inclusive rectangle prcl: the left and top
// edges in lColorLeft, the right and bottom edges in lColorRight (each corner where a light
// and a dark edge meet belongs to the right/bottom colour). The space's colour is restored.
VOID EXPENTRY gpihDraw3DFrame(HPS hps, PRECTL prcl, USHORT usWidth, LONG lColorLeft,
                              LONG lColorRight) {
    if (prcl == nullptr)
        return;
    LONG saved = GpiQueryColor(hps);
    RECTL r = *prcl;
    for (USHORT i = 0; i < usWidth && r.xLeft <= r.xRight && r.yBottom <= r.yTop; ++i) {
        // Left and top edge in one colour, right and bottom edge in the other: two lines
        // each, drawn with one call. A frame of one colour is both in one call, through the
        // same points (one more, from where the top edge ends to where the right one starts).
        POINTL pt = {r.xLeft, r.yBottom + 1};
        if (lColorLeft == lColorRight) {
            POINTL ring[5] = {{r.xLeft, r.yTop},
                              {r.xRight - 1, r.yTop},
                              {r.xRight, r.yTop},
                              {r.xRight, r.yBottom},
                              {r.xLeft, r.yBottom}};
            GpiSetColor(hps, lColorLeft);
            GpiMove(hps, &pt);
            GpiPolyLine(hps, 5, ring);
        } else {
            POINTL leftTop[2] = {{r.xLeft, r.yTop}, {r.xRight - 1, r.yTop}};
            GpiSetColor(hps, lColorLeft);
            GpiMove(hps, &pt);
            GpiPolyLine(hps, 2, leftTop);
            pt = {r.xRight, r.yTop};
            POINTL rightBottom[2] = {{r.xRight, r.yBottom}, {r.xLeft, r.yBottom}};
            GpiSetColor(hps, lColorRight);
            GpiMove(hps, &pt);
            GpiPolyLine(hps, 2, rightBottom);
        }
        ++r.xLeft;
        ++r.yBottom;
        --r.xRight;
        --r.yTop;
    }
    GpiSetColor(hps, saved);
}

// Draws (lControl DRO_FILL, DRO_OUTLINE, DRO_OUTLINEFILL) the box whose corners are the
// inclusive rectangle prcl, in the current colour.
LONG EXPENTRY gpihBox(HPS hps, LONG lControl, PRECTL prcl) {
    if (prcl == nullptr)
        return GPI_ERROR;
    POINTL ll{prcl->xLeft, prcl->yBottom};
    POINTL ur{prcl->xRight, prcl->yTop};
    GpiMove(hps, &ll);
    return GpiBox(hps, lControl, &ur, 0, 0);
}

// A memory device context, a presentation space on it switched to RGB, and a 24-bit bitmap of
// cx x cy pels selected into it; null when any part fails (nothing is left behind).
PHostMemoryBitmap EXPENTRY gpihCreateXBitmap(HAB hab, LONG cx, LONG cy) {
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto *bmp = static_cast<PHostMemoryBitmap>(std::calloc(1, sizeof(HostMemoryBitmap)));
    if (bmp == nullptr)
        return nullptr;
    bmp->szl = {cx, cy};
    bmp->hdcMem = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, NULLHANDLE);
    if (bmp->hdcMem != NULLHANDLE && bmp->hdcMem != HDC_ERROR) {
        SIZEL szl{cx, cy};
        bmp->hpsMem = GpiCreatePS(hab, bmp->hdcMem, &szl, PU_PELS | GPIA_ASSOC | GPIT_MICRO);
    } else {
        bmp->hdcMem = NULLHANDLE;
    }
    if (bmp->hpsMem != NULLHANDLE) {
        BITMAPINFOHEADER2 bih{};
        bih.cbFix = 16;
        bih.cx = static_cast<ULONG>(cx);
        bih.cy = static_cast<ULONG>(cy);
        bih.cPlanes = 1;
        bih.cBitCount = 24;
        bmp->hbm = GpiCreateBitmap(bmp->hpsMem, &bih, 0, nullptr, nullptr);
        if (bmp->hbm == HBM_ERROR)
            bmp->hbm = NULLHANDLE;
    }
    if (bmp->hbm != NULLHANDLE && GpiSetBitmap(bmp->hpsMem, bmp->hbm) != HBM_ERROR &&
        gpihSwitchToRGB(bmp->hpsMem))
        return bmp;
    PHostMemoryBitmap failed = bmp;
    gpihDestroyXBitmap(&failed);
    return nullptr;
}

// Destroys what gpihCreateXBitmap made and sets the pointer to null.
VOID EXPENTRY gpihDestroyXBitmap(PHostMemoryBitmap *ppBitmap) {
    if (ppBitmap == nullptr || *ppBitmap == nullptr)
        return;
    PHostMemoryBitmap bmp = *ppBitmap;
    if (bmp->hpsMem != NULLHANDLE) {
        GpiSetBitmap(bmp->hpsMem, NULLHANDLE);
        GpiDestroyPS(bmp->hpsMem);
    }
    if (bmp->hbm != NULLHANDLE)
        GpiDeleteBitmap(bmp->hbm);
    if (bmp->hdcMem != NULLHANDLE)
        DevCloseDC(bmp->hdcMem);
    std::free(bmp);
    *ppBitmap = nullptr;
}
