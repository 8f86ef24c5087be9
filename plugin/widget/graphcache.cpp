/* graphcache.cpp: what the widget's memory bitmap shows, so that a render whose result cannot
 * have changed draws nothing, and one that only scrolls the bars draws one column. */
#include "w_rkymr.h"

#include <stdlib.h>
#include <string.h>

typedef struct _RwgtGraphCache {
    RwgtGraphParams params;
    ULONG cShown;    /* entries per series in alShown */
    LONG alShown[1]; /* the shown arrays' first cDraw entries, series after series */
} RwgtGraphCache;

static const LONG *ShownArray(const RwgtPrivate *pPrivate, int k) {
    return pPrivate->seriesHistory[k][pPrivate->setup.average ? 1 : 0];
}

RWGTGRAPHCHANGE RwgtCompareGraph(const RwgtPrivate *pPrivate, const RwgtGraphParams *pParams) {
    const RwgtGraphCache *pCache = (const RwgtGraphCache *)pPrivate->graphCache;
    ULONG n = pParams->cDraw;
    BOOL fSame = TRUE, fShifted = TRUE;

    if (!pCache || memcmp(&pCache->params, pParams, sizeof *pParams) != 0 || pCache->cShown != n)
        return RWGT_GRAPH_REDRAW;
    for (int k = 0; k < RWGT_SERIES && (fSame || fShifted); k++) {
        const LONG *plNow = ShownArray(pPrivate, k);
        const LONG *plThen = pCache->alShown + (size_t)k * n;
        if (n == 0)
            break;
        if (fSame && memcmp(plNow, plThen, n * sizeof(LONG)) != 0)
            fSame = FALSE;
        if (fShifted && memcmp(plNow, plThen + 1, (n - 1) * sizeof(LONG)) != 0)
            fShifted = FALSE;
    }
    if (fSame)
        return RWGT_GRAPH_SAME;
    /* Bars are one column each, so moving the picture is drawing it: only without a picture
     * behind them and with every column holding its sample. */
    if (fShifted && pParams->fFilled && !pParams->hbmBackground && n == (ULONG)pParams->cx &&
        n == pParams->historyLength)
        return RWGT_GRAPH_SCROLL;
    return RWGT_GRAPH_REDRAW;
}

VOID RwgtRememberGraph(PRwgtPrivate pPrivate, const RwgtGraphParams *pParams) {
    RwgtGraphCache *pCache = (RwgtGraphCache *)pPrivate->graphCache;
    ULONG n = pParams->cDraw;

    if (!pCache || pCache->cShown != n) {
        /* Out of memory: nothing is known, and the next render draws everything. */
        RwgtForgetGraph(pPrivate);
        pCache = (RwgtGraphCache *)malloc(sizeof(RwgtGraphCache) +
                                          (size_t)RWGT_SERIES * (n ? n : 1) * sizeof(LONG));
        if (!pCache)
            return;
        pCache->cShown = n;
        pPrivate->graphCache = pCache;
    }
    pCache->params = *pParams;
    for (int k = 0; k < RWGT_SERIES && n > 0; k++)
        memcpy(pCache->alShown + (size_t)k * n, ShownArray(pPrivate, k), n * sizeof(LONG));
}

VOID RwgtForgetGraph(PRwgtPrivate pPrivate) {
    free(pPrivate->graphCache);
    pPrivate->graphCache = NULL;
}
