/* samples.cpp: the answer to the host's query of what the widget shows (HOSTN_QUERYSAMPLES, an
 * extension of this host): the newest sample of each series as drawn, the scale the graph is
 * drawn against, the text on it and the colours, and the newest samples of series 1. */
#include "w_rkymr.h"

#include <string.h>

/* Entries of the shown arrays that the graph draws: as many as the graph area is wide. */
static ULONG DrawnEntries(HWND hwnd, const RwgtPrivate *pPrivate) {
    RECTL rcl;
    LONG cx;

    memset(&rcl, 0, sizeof rcl);
    WinQueryWindowRect(hwnd, &rcl);
    cx = rcl.xRight - rcl.xLeft - 2;
    if (cx < 1)
        return 0;
    return pPrivate->historyLength < (ULONG)cx ? pPrivate->historyLength : (ULONG)cx;
}

/* A value held to the range of a LONG. */
static LONG HeldToLong(int64_t v) {
    if (v > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF - 1)
        return -0x7FFFFFFF - 1;
    return (LONG)v;
}

MRESULT RwgtQuerySamples(HWND hwnd, PRwgtPrivate pPrivate, PHostWidgetSamples pSamples) {
    const int iShown = pPrivate->setup.average ? 1 : 0;
    ULONG n = pPrivate->historyLength;

    /* A record shorter than ours is of a host we do not know: left untouched. */
    if (!pSamples || pSamples->cb < sizeof(HostWidgetSamples))
        return (MRESULT)0;

    pSamples->cSeries = RWGT_SERIES;
    for (int k = 0; k < RWGT_SERIES; k++) {
        /* Before the first run's samples reach the history, the current samples are the newest. */
        pSamples->alNewest[k] =
            n != 0 ? pPrivate->seriesHistory[k][iShown][n - 1] : pPrivate->currentSample[k];
        pSamples->alSeriesColor[k] = RwgtSeriesColor(pPrivate, k);
    }
    pSamples->lScale = pPrivate->setup.autoscale
                           ? HeldToLong(RwgtScaleMaximum(pPrivate, DrawnEntries(hwnd, pPrivate)))
                           : 100;
    strncpy(pSamples->szText, pPrivate->displayText, sizeof pSamples->szText - 1);
    pSamples->szText[sizeof pSamples->szText - 1] = '\0';
    pSamples->lTextColor = RwgtTextColor(pPrivate);
    pSamples->lBackgroundColor = RwgtBackgroundColor(pPrivate);

    pSamples->cHistory = 0;
    if (pSamples->plHistory && pSamples->cHistoryMax != 0 && n != 0) {
        ULONG c = n < pSamples->cHistoryMax ? n : pSamples->cHistoryMax;
        memcpy(pSamples->plHistory, pPrivate->seriesHistory[0][iShown] + (n - c), c * sizeof(LONG));
        pSamples->cHistory = c;
    }
    return (MRESULT)TRUE;
}
