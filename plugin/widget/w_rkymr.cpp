/* w_rkymr.cpp: the widget window procedure and its creation, destruction, host-notification
 * and presentation-parameter handlers. */
#include "w_rkymr.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The host's record of bar-wide values behind a widget, or null. */
static PCHostGlobals QueryGlobals(PHostWidget pWidget) {
    return pWidget ? pWidget->pGlobals : NULL;
}

/* The instance behind a window: QWL_USER holds the HostWidget, whose user pointer holds it. */
PRwgtPrivate RwgtQueryPrivate(HWND hwnd) {
    PHostWidget pWidget = (PHostWidget)WinQueryWindowPtr(hwnd, QWL_USER);
    if (!pWidget)
        return NULL;
    return (PRwgtPrivate)pWidget->pUser;
}

/* Starts the widget's host timer with the refresh interval and keeps its id. */
VOID RwgtStartTimer(HWND hwnd, PRwgtPrivate pPrivate) {
    PCHostGlobals pGlobals = QueryGlobals(pPrivate->widget);
    if (!pGlobals || !ptmrStartXTimer)
        return;
    pPrivate->timerId =
        ptmrStartXTimer(pGlobals->pvXTimerSet, hwnd, RWGT_TIMER_ID, pPrivate->setup.refresh);
}

/* Stops the widget's host timer, if one runs, and forgets its id. */
VOID RwgtStopTimer(HWND hwnd, PRwgtPrivate pPrivate) {
    PCHostGlobals pGlobals = QueryGlobals(pPrivate->widget);
    if (pPrivate->timerId != 0 && pGlobals && ptmrStopXTimer)
        ptmrStopXTimer(pGlobals->pvXTimerSet, hwnd, (USHORT)pPrivate->timerId);
    pPrivate->timerId = 0;
}

/* Composes the settings and sends them to the host's bar window as the widget's new setup
 * string; an empty composition sends nothing. */
VOID RwgtSendSetupToHost(HWND hwnd, PRwgtPrivate pPrivate) {
    HostXString strSetup;
    PCHostGlobals pGlobals = QueryGlobals(pPrivate->widget);

    memset(&strSetup, 0, sizeof strSetup);
    RwgtComposeSetup(&strSetup, &pPrivate->setup);
    if (strSetup.ulLength != 0 && pGlobals)
        WinSendMsg(pGlobals->hwndBar, HOSTM_SAVESETUP, MPFROMHWND(hwnd), MPFROMP(strSetup.psz));
    pxstrClear(&strSetup);
}

BOOL RwgtCreate(HWND hwnd, PHostWidget pWidget) {
    PRwgtPrivate pPrivate = (PRwgtPrivate)calloc(1, sizeof(RwgtPrivate));
    if (!pPrivate)
        return RWGT_CREATE_REFUSE; /* no instance: the window is not created */

    /* Both links first: setting the font below sends WM_PRESPARAMCHANGED, which must find
     * the instance. */
    pWidget->pUser = pPrivate;
    pPrivate->widget = pWidget;

    RwgtParseSetup(pWidget->pcszSetupString ? pWidget->pcszSetupString : "", &pPrivate->setup);

    {
        PCSZ pcszFont = pPrivate->setup.font;
        if (!pcszFont)
            pcszFont = pcmnQueryDefaultFont();
        pwinhSetWindowFont(hwnd, pcszFont);
    }

    pWidget->fSizeable = pPrivate->setup.sizeable;
    pWidget->pcszHelpLibrary = RwgtQueryHelpLibrary();
    pWidget->ulHelpPanelID = IDH_WIDGET;

    pPrivate->textColorOverride = -1;
    pPrivate->backgroundColorOverride = -1;
    for (int i = 0; i < RWGT_SERIES; i++)
        pPrivate->seriesColorOverride[i] = -1;
    pPrivate->graphDirty = TRUE;

    snprintf(pPrivate->windowIdText, sizeof pPrivate->windowIdText, "%08lX", (unsigned long)hwnd);

    if (RwgtTimer(hwnd, pWidget))
        RwgtStartTimer(hwnd, pPrivate);
    return RWGT_CREATE_ACCEPT;
}

VOID RwgtDestroy(HWND hwnd, PHostWidget pWidget) {
    PRwgtPrivate pPrivate = pWidget ? (PRwgtPrivate)pWidget->pUser : NULL;
    if (!pPrivate)
        return;

    RwgtFreeSetup(&pPrivate->setup);
    if (pPrivate->backgroundBitmap) {
        GpiDeleteBitmap(pPrivate->backgroundBitmap);
        pPrivate->backgroundBitmap = NULLHANDLE;
    }
    if (pPrivate->memoryBitmap)
        pgpihDestroyXBitmap(&pPrivate->memoryBitmap);
    RwgtForgetGraph(pPrivate);
    RwgtStopTimer(hwnd, pPrivate);
    if (pPrivate->scriptImage) {
        DosFreeMem(pPrivate->scriptImage);
        pPrivate->scriptImage = NULL;
        pPrivate->scriptImageLength = 0;
    }
    RwgtFreeHistory(pPrivate);

    pWidget->pUser = NULL;
    free(pPrivate);
}

/* The host stored a new setup string: re-read the settings, drop the tokenised image, run the
 * script once and restart the timer when that run succeeded. */
static VOID SetupChanged(HWND hwnd, PRwgtPrivate pPrivate, PCSZ pcszNewSetup) {
    PHostWidget pWidget = pPrivate->widget;

    RwgtStopTimer(hwnd, pPrivate);
    RwgtFreeSetup(&pPrivate->setup);
    RwgtParseSetup(pcszNewSetup ? pcszNewSetup : "", &pPrivate->setup);
    pWidget->fSizeable = pPrivate->setup.sizeable;
    if (pWidget->pGlobals)
        WinPostMsg(pWidget->pGlobals->hwndBar, HOSTM_RECALC, MPFROMLONG(9), MPVOID);
    if (pPrivate->scriptImage)
        DosFreeMem(pPrivate->scriptImage);
    pPrivate->scriptImage = NULL;
    pPrivate->scriptImageLength = 0;

    if (RwgtTimer(hwnd, pWidget))
        RwgtStartTimer(hwnd, pPrivate);
}

MRESULT RwgtControl(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    PRwgtPrivate pPrivate = RwgtQueryPrivate(hwnd);
    USHORT usSender = SHORT1FROMMP(mp1);
    USHORT usCode = SHORT2FROMMP(mp1);

    if (!pPrivate)
        return (MRESULT)0;

    if (usSender == HOST_ID_HOST) {
        if (usCode == HOSTN_QUERYSIZE) {
            PSIZEL pszl = (PSIZEL)PVOIDFROMMP(mp2);
            if (!pszl)
                return (MRESULT)0;
            pszl->cx = pPrivate->setup.width;
            pszl->cy = pPrivate->setup.height;
            return (MRESULT)TRUE;
        }
        if (usCode == HOSTN_SETUPCHANGED)
            SetupChanged(hwnd, pPrivate, (PCSZ)PVOIDFROMMP(mp2));
        if (usCode == HOSTN_QUERYSAMPLES)
            return RwgtQuerySamples(hwnd, pPrivate, (PHostWidgetSamples)PVOIDFROMMP(mp2));
        return (MRESULT)0;
    }

    if (usSender == HOST_ID_TOOLTIP) {
        switch (usCode) {
        case HOSTTTN_NEEDTEXT: {
            PHostToolTipText pttt = (PHostToolTipText)PVOIDFROMMP(mp2);
            if (pttt) {
                pttt->pszText = RwgtTooltipSource(pPrivate);
                pttt->ulFormat = HOST_TOOLTIP_FORMAT_TEXT;
            }
            break;
        }
        case HOSTTTN_SHOW:
            pPrivate->tooltipShown = TRUE;
            break;
        case HOSTTTN_POP:
            pPrivate->tooltipShown = FALSE;
            break;
        }
    }
    return (MRESULT)0;
}

/* The tooltip text: the script's, or the title when the script left none. */
PCSZ RwgtTooltipSource(const RwgtPrivate *pPrivate) {
    if (pPrivate->tooltipText[0] != '\0')
        return pPrivate->tooltipText;
    return pPrivate->setup.title ? pPrivate->setup.title : "";
}

static VOID TakeWindowFont(HWND hwnd, PRwgtPrivate pPrivate) {
    PSZ pszFont;

    free(pPrivate->setup.font);
    pPrivate->setup.font = NULL;
    pszFont = pwinhQueryWindowFont(hwnd);
    if (pszFont) {
        pPrivate->setup.font = strdup(pszFont);
        pwinhFree(pszFont);
    }
}

VOID RwgtPresParamChanged(HWND hwnd, ULONG ulAttrChanged, PHostWidget pWidget) {
    PRwgtPrivate pPrivate = pWidget ? (PRwgtPrivate)pWidget->pUser : NULL;
    if (!pPrivate)
        return;

    switch (ulAttrChanged) {
    case 0:
        TakeWindowFont(hwnd, pPrivate);
        pPrivate->setup.bgndColor =
            pwinhQueryPresColor(hwnd, PP_BACKGROUNDCOLOR, FALSE, SYSCLR_DIALOGBACKGROUND);
        pPrivate->setup.textColor =
            pwinhQueryPresColor(hwnd, PP_FOREGROUNDCOLOR, FALSE, SYSCLR_WINDOWSTATICTEXT);
        break;
    case PP_FOREGROUNDCOLOR:
        pPrivate->setup.textColor =
            pwinhQueryPresColor(hwnd, PP_FOREGROUNDCOLOR, FALSE, SYSCLR_WINDOWSTATICTEXT);
        break;
    case PP_BACKGROUNDCOLOR:
        pPrivate->setup.bgndColor =
            pwinhQueryPresColor(hwnd, PP_BACKGROUNDCOLOR, FALSE, SYSCLR_DIALOGBACKGROUND);
        break;
    case PP_FONTNAMESIZE:
        TakeWindowFont(hwnd, pPrivate);
        break;
    default:
        return;
    }

    /* The rendered graph keeps its colours until the next render. */
    WinInvalidateRect(hwnd, NULL, FALSE);
    RwgtSendSetupToHost(hwnd, pPrivate);
}

MRESULT EXPENTRY RwgtWidgetWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PHostWidget pWidget = (PHostWidget)WinQueryWindowPtr(hwnd, QWL_USER);

    switch (msg) {
    case WM_CREATE:
        pWidget = (PHostWidget)PVOIDFROMMP(mp1);
        WinSetWindowPtr(hwnd, QWL_USER, pWidget);
        if (!pWidget || !pWidget->pfnwpDefWidgetProc)
            return (MRESULT)TRUE;
        return (MRESULT)(uintptr_t)RwgtCreate(hwnd, pWidget);

    case WM_DESTROY:
        if (!pWidget || !pWidget->pfnwpDefWidgetProc)
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        RwgtDestroy(hwnd, pWidget);
        return pWidget->pfnwpDefWidgetProc(hwnd, msg, mp1, mp2);

    case WM_PAINT:
        RwgtPaint(hwnd, pWidget);
        return (MRESULT)0;

    case WM_TIMER:
        if (pWidget)
            RwgtTimer(hwnd, pWidget);
        return (MRESULT)0;

    case WM_PRESPARAMCHANGED:
        if (pWidget)
            RwgtPresParamChanged(hwnd, LONGFROMMP(mp1), pWidget);
        return (MRESULT)0;

    case WM_CONTROL:
        return RwgtControl(hwnd, mp1, mp2);

    case WM_WINDOWPOSCHANGED:
        RwgtWindowPosChanged(hwnd, mp1, mp2);
        return (MRESULT)0;

    case WM_BUTTON1DBLCLK:
        RwgtButton1DblClk(hwnd, mp1, mp2);
        return (MRESULT)TRUE;
    }

    /* Without its host record (a refused creation) the window behaves as a plain window. */
    if (!pWidget || !pWidget->pfnwpDefWidgetProc)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return pWidget->pfnwpDefWidgetProc(hwnd, msg, mp1, mp2);
}
