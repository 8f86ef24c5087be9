/* paint.cpp: painting the widget (frame, graph copy, text) and rendering the graph into its
 * off-screen memory bitmap. */
#include "w_rkymr.h"

#include <string.h>

/* Effective colours: the script's override unless -1, else the setting. */
LONG RwgtBackgroundColor(const RwgtPrivate *pPrivate) {
    return pPrivate->backgroundColorOverride != -1 ? pPrivate->backgroundColorOverride
                                                   : pPrivate->setup.bgndColor;
}

LONG RwgtTextColor(const RwgtPrivate *pPrivate) {
    return pPrivate->textColorOverride != -1 ? pPrivate->textColorOverride
                                             : pPrivate->setup.textColor;
}

LONG RwgtSeriesColor(const RwgtPrivate *pPrivate, int k) {
    const LONG alSettings[RWGT_SERIES] = {pPrivate->setup.color1, pPrivate->setup.color2,
                                          pPrivate->setup.color3};
    LONG lOverride = pPrivate->seriesColorOverride[k];
    return lOverride != -1 ? lOverride : alSettings[k];
}

/* Background colour fill of the graph area, then the script's picture, scaled or clipped. */
static VOID DrawGraphBackground(HPS hps, const RwgtPrivate *pPrivate, LONG cx, LONG cy) {
    RECTL rcl = {0, 0, cx, cy};

    GpiSetColor(hps, RwgtBackgroundColor(pPrivate));
    pgpihBox(hps, DRO_FILL, &rcl);
    if (pPrivate->backgroundBitmap) {
        if (pPrivate->setup.bmpScale) {
            WinDrawBitmap(hps, pPrivate->backgroundBitmap, NULL, (PPOINTL)&rcl, 0, 0, DBM_STRETCH);
        } else {
            POINTL ptl = {0, 0};
            WinDrawBitmap(hps, pPrivate->backgroundBitmap, NULL, &ptl, 0, 0, DBM_NORMAL);
        }
    }
}

/* Largest magnitude in the shown arrays over the first cScan entries; 0 when all are 0. */
int64_t RwgtScaleMaximum(const RwgtPrivate *pPrivate, ULONG cScan) {
    int64_t llMax = 0;
    for (int k = 0; k < RWGT_SERIES; k++) {
        const LONG *pl = pPrivate->seriesHistory[k][pPrivate->setup.average ? 1 : 0];
        for (ULONG x = 0; x < cScan; x++) {
            int64_t v = pl[x];
            if (v < 0)
                v = -v;
            if (v > llMax)
                llMax = v;
        }
    }
    return llMax;
}

/* y of value v for a graph of height cy with baseline b and scale maximum M, truncated toward
 * zero; values far beyond the scale are held to a coordinate well outside the bitmap. */
static LONG ScaledY(int64_t v, LONG cy, LONG b, int64_t llMax) {
    int64_t y = b + ((int64_t)(cy - b) * v) / llMax;
    const int64_t llLimit = 0x3FFFFFFF;
    if (y > llLimit)
        y = llLimit;
    if (y < -llLimit)
        y = -llLimit;
    return (LONG)y;
}

/* Points of lines gathered for one GPI call: the series are drawn with a few poly-line calls
 * instead of a move, a colour and a line for every column. */
#define RWGT_POINT_BATCH 128

/* One series: bars from the baseline (filled) or a polyline through the points. The colour is
 * set once: nothing in between changes it. */
static VOID DrawSeries(HPS hps, const RwgtPrivate *pPrivate, int k, ULONG cDraw, LONG cy, LONG b,
                       int64_t llMax) {
    const LONG *pl = pPrivate->seriesHistory[k][pPrivate->setup.average ? 1 : 0];
    POINTL aptl[RWGT_POINT_BATCH];
    POINTL ptl = {0, b};
    LONG cPoints = 0;

    GpiMove(hps, &ptl);
    GpiSetColor(hps, RwgtSeriesColor(pPrivate, k));
    if (pPrivate->setup.filled) {
        /* A bar from the baseline for every column whose value is off it. */
        for (ULONG x = 0; x < cDraw; x++) {
            int64_t v = pl[x];
            LONG y;
            if (v < 0 && !pPrivate->setup.blMode)
                v = -v;
            y = ScaledY(v, cy, b, llMax);
            if (y == b)
                continue;
            aptl[cPoints].x = (LONG)x;
            aptl[cPoints].y = b;
            aptl[cPoints + 1].x = (LONG)x;
            aptl[cPoints + 1].y = y;
            cPoints += 2;
            if (cPoints == RWGT_POINT_BATCH) {
                GpiPolyLineDisjoint(hps, cPoints, aptl);
                cPoints = 0;
            }
        }
        if (cPoints > 0)
            GpiPolyLineDisjoint(hps, cPoints, aptl);
        return;
    }

    /* From point to point; a value on the baseline after one on it only moves the pen, so a
     * run of them leaves a gap that ends with a move to its last point. */
    LONG yCurrent = b;
    BOOL fMovePending = FALSE;
    for (ULONG x = 0; x < cDraw; x++) {
        int64_t v = pl[x];
        LONG y;
        if (v < 0 && !pPrivate->setup.blMode)
            v = -v;
        y = ScaledY(v, cy, b, llMax);
        if (y == b && yCurrent == b) {
            if (cPoints > 0) {
                GpiPolyLine(hps, cPoints, aptl);
                cPoints = 0;
            }
            ptl.x = (LONG)x;
            ptl.y = b;
            fMovePending = TRUE;
            continue;
        }
        if (fMovePending) {
            GpiMove(hps, &ptl);
            fMovePending = FALSE;
        }
        aptl[cPoints].x = (LONG)x;
        aptl[cPoints].y = y;
        yCurrent = y;
        if (++cPoints == RWGT_POINT_BATCH) {
            GpiPolyLine(hps, cPoints, aptl);
            cPoints = 0;
        }
    }
    if (cPoints > 0)
        GpiPolyLine(hps, cPoints, aptl);
}

/* Bars only, one new sample at the right: the picture moves one pel to the left, and the last
 * column is drawn as a whole render draws it (background, series 3 to 1, zero line). */
static VOID ScrollGraph(HPS hps, const RwgtPrivate *pPrivate, const RwgtGraphParams *pParams) {
    LONG x = (LONG)pParams->cDraw - 1;
    RECTL rcl = {x, 0, x, pParams->cy};
    POINTL ptl;

    if (x > 0) {
        POINTL aptl[3] = {{0, 0}, {x, pParams->cy}, {1, 0}};
        GpiBitBlt(hps, hps, 3, aptl, ROP_SRCCOPY, BBO_IGNORE);
    }
    GpiSetColor(hps, pParams->lBackground);
    pgpihBox(hps, DRO_FILL, &rcl);
    if (pParams->llMax != 0) {
        for (int k = RWGT_SERIES - 1; k >= 0; k--) {
            int64_t v = pPrivate->seriesHistory[k][pParams->fAverage ? 1 : 0][x];
            LONG y;
            if (v < 0 && !pParams->fBaseline)
                v = -v;
            y = ScaledY(v, pParams->cy, pParams->b, pParams->llMax);
            if (y == pParams->b)
                continue;
            GpiSetColor(hps, pParams->alSeries[k]);
            ptl.x = x;
            ptl.y = pParams->b;
            GpiMove(hps, &ptl);
            ptl.y = y;
            GpiLine(hps, &ptl);
        }
    }
    if (pParams->b > 0) {
        ptl.x = x;
        ptl.y = pParams->b;
        GpiMove(hps, &ptl);
        GpiSetColor(hps, pParams->lZeroLine);
        GpiLine(hps, &ptl);
    }
}

/* Renders the graph into the memory bitmap, creating it at the graph area's size. What the
 * bitmap shows is remembered: a render of the same graph draws nothing, and one of bars that
 * moved on by one sample draws only the new column. */
static VOID RenderGraph(HWND hwnd, PRwgtPrivate pPrivate) {
    RECTL rcl;
    LONG cx, cy;
    HPS hps;
    RwgtGraphParams params;

    memset(&rcl, 0, sizeof rcl);
    WinQueryWindowRect(hwnd, &rcl);
    cx = rcl.xRight - rcl.xLeft - 2;
    cy = rcl.yTop - rcl.yBottom - 2;
    /* A window of 2 pels or less has no graph area: nothing to render, nothing to copy. */
    if (cx < 1 || cy < 1) {
        if (pPrivate->memoryBitmap)
            pgpihDestroyXBitmap(&pPrivate->memoryBitmap);
        RwgtForgetGraph(pPrivate);
        pPrivate->graphDirty = FALSE;
        return;
    }

    if (!pPrivate->memoryBitmap) {
        RwgtForgetGraph(pPrivate); /* a new bitmap shows nothing yet */
        pPrivate->memoryBitmap = pgpihCreateXBitmap(pPrivate->widget->habWidget, cx, cy);
    }
    if (!pPrivate->memoryBitmap) {
        pPrivate->graphDirty = FALSE;
        return;
    }
    hps = pPrivate->memoryBitmap->hpsMem;

    memset(&params, 0, sizeof params);
    params.cx = cx;
    params.cy = cy;
    params.historyLength = pPrivate->historyLength;
    params.lBackground = RwgtBackgroundColor(pPrivate);
    params.hbmBackground = pPrivate->backgroundBitmap;
    params.fScaled = pPrivate->setup.bmpScale ? TRUE : FALSE;
    if (pPrivate->historyLength != 0) {
        params.cDraw = pPrivate->historyLength < (ULONG)cx ? pPrivate->historyLength : (ULONG)cx;
        params.llMax = pPrivate->setup.autoscale ? RwgtScaleMaximum(pPrivate, params.cDraw) : 100;
        params.b = pPrivate->setup.blMode ? cy / 2 : 0;
        for (int k = 0; k < RWGT_SERIES; k++)
            params.alSeries[k] = RwgtSeriesColor(pPrivate, k);
        params.lZeroLine =
            params.b > 0 && pPrivate->widget->pGlobals ? pPrivate->widget->pGlobals->lcol3DDark : 0;
        params.fFilled = pPrivate->setup.filled ? TRUE : FALSE;
        params.fAverage = pPrivate->setup.average ? TRUE : FALSE;
        params.fBaseline = pPrivate->setup.blMode ? TRUE : FALSE;
    }

    switch (RwgtCompareGraph(pPrivate, &params)) {
    case RWGT_GRAPH_SAME:
        break;
    case RWGT_GRAPH_SCROLL:
        ScrollGraph(hps, pPrivate, &params);
        break;
    default:
        DrawGraphBackground(hps, pPrivate, cx, cy);
        if (params.llMax != 0) {
            for (int k = RWGT_SERIES - 1; k >= 0; k--)
                DrawSeries(hps, pPrivate, k, params.cDraw, cy, params.b, params.llMax);
        }
        if (params.b > 0) {
            POINTL ptl = {0, params.b};
            GpiMove(hps, &ptl);
            GpiSetColor(hps, params.lZeroLine);
            ptl.x = (LONG)pPrivate->historyLength - 1;
            GpiLine(hps, &ptl);
        }
        break;
    }
    RwgtRememberGraph(pPrivate, &params);
    pPrivate->graphDirty = FALSE;
}

VOID RwgtPaint(HWND hwnd, PHostWidget pWidget) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
    PRwgtPrivate pPrivate;
    RECTL rcl, rclFrame;
    PCHostGlobals pGlobals;
    LONG lBackground;

    if (!hps)
        return;
    pPrivate = pWidget ? (PRwgtPrivate)pWidget->pUser : NULL;
    if (!pPrivate) {
        WinEndPaint(hps);
        return;
    }

    memset(&rcl, 0, sizeof rcl);
    WinQueryWindowRect(hwnd, &rcl);
    pgpihSwitchToRGB(hps);

    pGlobals = pWidget->pGlobals;
    lBackground = RwgtBackgroundColor(pPrivate);
    rclFrame.xLeft = 0;
    rclFrame.yBottom = 0;
    rclFrame.xRight = rcl.xRight - 1;
    rclFrame.yTop = rcl.yTop - 1;
    if (pGlobals && (pGlobals->flDisplayStyle & HOST_DISPLAY_3DFRAME))
        pgpihDraw3DFrame(hps, &rclFrame, 1, pGlobals->lcol3DDark, pGlobals->lcol3DLight);
    else
        pgpihDraw3DFrame(hps, &rclFrame, 1, lBackground, lBackground);

    if (pPrivate->graphDirty)
        RenderGraph(hwnd, pPrivate);

    if (pPrivate->memoryBitmap) {
        POINTL ptl = {1, 1};
        WinDrawBitmap(hps, pPrivate->memoryBitmap->hbm, NULL, &ptl, 0, 0, DBM_NORMAL);
    } else if (rcl.xRight > 2 && rcl.yTop > 2) {
        /* No memory bitmap (it could not be created): the graph area shows the background. */
        RECTL rclGraph = {1, 1, rcl.xRight - 2, rcl.yTop - 2};
        GpiSetColor(hps, lBackground);
        pgpihBox(hps, DRO_FILL, &rclGraph);
    }

    if (pPrivate->displayText[0] != '\0') {
        RECTL rclText = {1, 1, rcl.xRight - 1, rcl.yTop - 1};
        LONG cch = (LONG)strnlen(pPrivate->displayText, sizeof pPrivate->displayText - 1);
        WinDrawText(hps, cch, pPrivate->displayText, &rclText, RwgtTextColor(pPrivate), 0,
                    DT_CENTER | DT_VCENTER);
    }
    WinEndPaint(hps);
}
