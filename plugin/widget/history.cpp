/* history.cpp: the sample history of the three series (raw and averaged), appending the samples
 * of a run, and following the window's width. */
#include "w_rkymr.h"

#include <stdlib.h>
#include <string.h>

#define HISTORY_ARRAYS (RWGT_SERIES * 2)

/* The history arrays in record order: raw 1, averaged 1, raw 2, averaged 2, raw 3, averaged 3. */
static PLONG *HistoryArray(PRwgtPrivate pPrivate, int i) {
    return &pPrivate->seriesHistory[i / 2][i % 2];
}

/* Samples kept per series for a window cx pels wide: the graph area's width. A window too
 * narrow for a graph area still keeps the newest sample, so that nothing is shifted into or
 * read from an array of no entries. */
static ULONG HistoryLengthForWidth(LONG cx) {
    return cx >= 3 ? (ULONG)(cx - 2) : 1;
}

/* Allocates six zeroed arrays of n entries, all or none. */
static BOOL AllocHistoryArrays(PLONG apNew[HISTORY_ARRAYS], ULONG n) {
    for (int i = 0; i < HISTORY_ARRAYS; i++) {
        apNew[i] = (PLONG)calloc(n, sizeof(LONG));
        if (!apNew[i]) {
            while (i-- > 0)
                free(apNew[i]);
            return FALSE;
        }
    }
    return TRUE;
}

/* Mean of two samples, truncated toward zero, without overflow. */
static LONG MeanOf(LONG a, LONG b) {
    return (LONG)(((int64_t)a + (int64_t)b) / 2);
}

VOID RwgtAppendSamples(HWND hwnd, PRwgtPrivate pPrivate) {
    ULONG n;

    if (pPrivate->historyLength == 0) {
        PLONG apNew[HISTORY_ARRAYS];
        RECTL rcl;

        memset(&rcl, 0, sizeof rcl);
        WinQueryWindowRect(hwnd, &rcl);
        n = HistoryLengthForWidth(rcl.xRight);
        /* Out of memory: no history yet; the next run tries again. */
        if (!AllocHistoryArrays(apNew, n))
            return;
        for (int i = 0; i < HISTORY_ARRAYS; i++)
            *HistoryArray(pPrivate, i) = apNew[i];
        pPrivate->historyLength = n;
    }

    n = pPrivate->historyLength;
    for (int i = 0; i < HISTORY_ARRAYS; i++) {
        PLONG pl = *HistoryArray(pPrivate, i);
        memmove(pl, pl + 1, (n - 1) * sizeof(LONG));
    }
    for (int k = 0; k < RWGT_SERIES; k++) {
        PLONG plRaw = pPrivate->seriesHistory[k][0];
        PLONG plAveraged = pPrivate->seriesHistory[k][1];
        /* raw[n-1] still holds the previous run's sample. */
        plAveraged[n - 1] = MeanOf(pPrivate->currentSample[k], plRaw[n - 1]);
        plRaw[n - 1] = pPrivate->currentSample[k];
    }
}

/* Gives every array n entries, keeping the newest samples; zeros fill the oldest slots when
 * the history grows. Out of memory, the history stays as it was. */
static VOID ResizeHistory(PRwgtPrivate pPrivate, ULONG n) {
    PLONG apNew[HISTORY_ARRAYS];
    ULONG m = pPrivate->historyLength;

    if (!AllocHistoryArrays(apNew, n))
        return;
    for (int i = 0; i < HISTORY_ARRAYS; i++) {
        PLONG *ppOld = HistoryArray(pPrivate, i);
        if (n > m)
            memcpy(apNew[i] + (n - m), *ppOld, m * sizeof(LONG));
        else
            memcpy(apNew[i], *ppOld + (m - n), n * sizeof(LONG));
        free(*ppOld);
        *ppOld = apNew[i];
    }
    pPrivate->historyLength = n;
}

MRESULT RwgtWindowPosChanged(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    PRwgtPrivate pPrivate = RwgtQueryPrivate(hwnd);
    PSWP paswp = (PSWP)PVOIDFROMMP(mp1);
    (void)mp2;

    if (!pPrivate || !paswp)
        return (MRESULT)0;
    if (!(paswp[0].fl & SWP_SIZE))
        return (MRESULT)0;

    if (pPrivate->memoryBitmap)
        pgpihDestroyXBitmap(&pPrivate->memoryBitmap);

    if (paswp[0].cx != paswp[1].cx) {
        if (pPrivate->historyLength != 0)
            ResizeHistory(pPrivate, HistoryLengthForWidth(paswp[0].cx));
        pPrivate->setup.width = paswp[0].cx;
        RwgtSendSetupToHost(hwnd, pPrivate);
    }

    pPrivate->graphDirty = TRUE;
    WinInvalidateRect(hwnd, NULL, FALSE);
    return (MRESULT)0;
}

VOID RwgtFreeHistory(PRwgtPrivate pPrivate) {
    for (int i = 0; i < HISTORY_ARRAYS; i++) {
        PLONG *pp = HistoryArray(pPrivate, i);
        free(*pp);
        *pp = NULL;
    }
    pPrivate->historyLength = 0;
}
