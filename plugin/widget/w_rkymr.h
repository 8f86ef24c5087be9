/* w_rkymr.h: the instance record of one widget and the handlers that the parts of the widget
 * and the exits share. */
#ifndef QUAVLET_W_RKYMR_H
#define QUAVLET_W_RKYMR_H

#include "../settings/setup.h"

OS2_EXTERN_C_BEGIN

#define RWGT_SERIES 3
#define RWGT_TIMER_ID 1

typedef struct _RwgtPrivate {
    PHostWidget widget;
    RwgtSetup setup;
    CHAR clickXText[16];
    CHAR clickYText[16];
    CHAR clickKeysText[16];
    CHAR windowIdText[16];
    LONG currentSample[RWGT_SERIES];
    BOOL ScriptRunGuard;
    BOOL tooltipShown;
    CHAR displayText[100];
    CHAR tooltipText[250];
    ULONG timerId;
    PVOID scriptImage;
    ULONG scriptImageLength;
    CHAR userValue[100];
    USHORT userValueLength;
    LONG textColorOverride;
    LONG backgroundColorOverride;
    LONG seriesColorOverride[RWGT_SERIES];
    PHostMemoryBitmap memoryBitmap;
    HBITMAP backgroundBitmap;
    CHAR bitmapFileName[250];
    BOOL graphDirty;
    ULONG historyLength;
    PLONG seriesHistory[RWGT_SERIES][2]; /* per series {raw, averaged}; `average` indexes it */
    PVOID graphCache; /* what the memory bitmap shows (graphcache.cpp); null: not known */
} RwgtPrivate, *PRwgtPrivate;

/* Window procedure handlers. */
/* WM_CREATE's answer as PM reads it: TRUE refuses the window, FALSE lets it be made. */
#define RWGT_CREATE_REFUSE TRUE
#define RWGT_CREATE_ACCEPT FALSE
/* WM_CREATE: makes the instance and runs the script once. RWGT_CREATE_ACCEPT, or
 * RWGT_CREATE_REFUSE when there is no memory for the instance. */
BOOL RwgtCreate(HWND hwnd, PHostWidget pWidget);
VOID RwgtDestroy(HWND hwnd, PHostWidget pWidget);
MRESULT RwgtControl(HWND hwnd, MPARAM mp1, MPARAM mp2);
VOID RwgtPresParamChanged(HWND hwnd, ULONG ulAttrChanged, PHostWidget pWidget);
VOID RwgtPaint(HWND hwnd, PHostWidget pWidget);
MRESULT RwgtWindowPosChanged(HWND hwnd, MPARAM mp1, MPARAM mp2);
/* Runs the sampling script once. TRUE (the other sense from RwgtCreate's) when the widget's
 * timer is to go on: the run went well or there was nothing to run. FALSE after a failed run
 * (its timer stopped, its box shown) or when the window went away meanwhile. */
BOOL RwgtTimer(HWND hwnd, PHostWidget pWidget);
VOID RwgtButton1DblClk(HWND hwnd, MPARAM mp1, MPARAM mp2);

/* The host's query of the newest samples, the scale and the text (samples.cpp). */
MRESULT RwgtQuerySamples(HWND hwnd, PRwgtPrivate pPrivate, PHostWidgetSamples pSamples);

/* Sample history. */
VOID RwgtAppendSamples(HWND hwnd, PRwgtPrivate pPrivate);
VOID RwgtFreeHistory(PRwgtPrivate pPrivate);

/* What a render draws from, beside the shown arrays of the history. Zero-filled before it is
 * set, so that two of them compare as memory. */
typedef struct _RwgtGraphParams {
    LONG cx, cy; /* the graph area */
    ULONG historyLength;
    ULONG cDraw;   /* columns with a sample */
    LONG b;        /* baseline */
    int64_t llMax; /* scale maximum */
    LONG lBackground;
    LONG alSeries[RWGT_SERIES];
    LONG lZeroLine;
    HBITMAP hbmBackground;
    BOOL fScaled; /* bmpScale */
    BOOL fFilled, fAverage, fBaseline;
} RwgtGraphParams;

/* How the graph to render differs from what the memory bitmap shows. */
typedef enum _RWGTGRAPHCHANGE {
    RWGT_GRAPH_REDRAW, /* anything else: draw it anew */
    RWGT_GRAPH_SAME,   /* nothing: the bitmap is right as it is */
    RWGT_GRAPH_SCROLL  /* bars only, one new sample at the right: move the rest one pel left */
} RWGTGRAPHCHANGE;

RWGTGRAPHCHANGE RwgtCompareGraph(const RwgtPrivate *pPrivate, const RwgtGraphParams *pParams);
VOID RwgtRememberGraph(PRwgtPrivate pPrivate, const RwgtGraphParams *pParams);
VOID RwgtForgetGraph(PRwgtPrivate pPrivate);

/* Background picture named by the script (exchange/). */
VOID RwgtLoadScriptBitmap(HWND hwnd, PRwgtPrivate pPrivate);
APIRET RwgtLoadBitmapFile(PHBITMAP phbm, HPS hps, PCSZ pcszFileName);

/* ---- Shared by the widget's own sources ---------------------------------------------------- */
/* REXX error number that a fault caught inside the interpreter call counts as ("Interpreter
 * failure"): the run has failed, the sampling widget stops and the error box tells the user. */
#define RWGT_FAULT_ERROR 49

PRwgtPrivate RwgtQueryPrivate(HWND hwnd);
VOID RwgtStartTimer(HWND hwnd, PRwgtPrivate pPrivate);
VOID RwgtStopTimer(HWND hwnd, PRwgtPrivate pPrivate);
VOID RwgtSendSetupToHost(HWND hwnd, PRwgtPrivate pPrivate);
PCSZ RwgtTooltipSource(const RwgtPrivate *pPrivate);
LONG RwgtBackgroundColor(const RwgtPrivate *pPrivate);
LONG RwgtTextColor(const RwgtPrivate *pPrivate);
LONG RwgtSeriesColor(const RwgtPrivate *pPrivate, int iSeries);
/* Largest magnitude in the shown arrays over their first cScan entries; 0 when all are 0. */
int64_t RwgtScaleMaximum(const RwgtPrivate *pPrivate, ULONG cScan);

OS2_EXTERN_C_END

#endif
