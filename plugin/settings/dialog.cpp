/* dialog.cpp: the settings dialog of a widget: opening it from the host, filling its controls
 * from a working copy of the settings, following the controls' changes, the cursor line of
 * the script editors, and OK, Apply, Reset, Cancel and Help, which hand the composed setup
 * string to the host. */
#include "dialog.h"

#include <stdlib.h>
#include <string.h>

/* ---- Record access ----------------------------------------------------------------------- */

static PHostSettingsDlgData QueryDlgData(HWND hwnd) {
    return (PHostSettingsDlgData)WinQueryWindowPtr(hwnd, QWL_USER);
}

/* The dialog's state, or null when the host's record or the working copy is missing. */
static PRwgtDlgState QueryDlgState(PHostSettingsDlgData pData) {
    PRwgtDlgState pState = pData ? (PRwgtDlgState)pData->pUser : NULL;
    return pState && pState->setup ? pState : NULL;
}

static PSZ CopyText(PCSZ pcsz) {
    size_t cb;
    PSZ psz;
    if (!pcsz)
        return NULL;
    cb = strlen(pcsz) + 1;
    psz = (PSZ)malloc(cb);
    if (psz)
        memcpy(psz, pcsz, cb);
    return psz;
}

/* ---- Filling the controls ---------------------------------------------------------------- */

static VOID SetWellColor(HWND hwndDlg, ULONG id, LONG lColor) {
    WinSetPresParam(WinWindowFromID(hwndDlg, id), PP_BACKGROUNDCOLOR, sizeof lColor, &lColor);
}

static VOID SetCheck(HWND hwndDlg, ULONG id, BOOL fChecked) {
    WinSendDlgItemMsg(hwndDlg, id, BM_SETCHECK, MPFROMSHORT(fChecked ? 1 : 0), MPVOID);
}

static BOOL IsChecked(HWND hwndDlg, ULONG id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(hwndDlg, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

VOID RwgtFillSettingsDlg(HWND hwndDlg, PRwgtSetup pSetup) {
    if (!pSetup)
        return;
    WinSetDlgItemText(hwndDlg, IDC_TITLE, pSetup->title ? pSetup->title : "");
    WinSetDlgItemText(hwndDlg, IDC_SCRIPT, pSetup->script ? pSetup->script : "");
    WinSetDlgItemText(hwndDlg, IDC_DBLCLK, pSetup->dblClk ? pSetup->dblClk : "");
    /* Only the low 16 bits are shown. */
    WinSetDlgItemShort(hwndDlg, IDC_REFRESH, (USHORT)pSetup->refresh, FALSE);
    SetWellColor(hwndDlg, IDC_COLOR1, pSetup->color1);
    SetWellColor(hwndDlg, IDC_COLOR2, pSetup->color2);
    SetWellColor(hwndDlg, IDC_COLOR3, pSetup->color3);
    /* After the texts, so that a longer text from the setup string is shown whole. */
    WinSendDlgItemMsg(hwndDlg, IDC_TITLE, MLM_SETTEXTLIMIT, MPFROMLONG(RWGT_TITLE_LIMIT), MPVOID);
    WinSendDlgItemMsg(hwndDlg, IDC_SCRIPT, MLM_SETTEXTLIMIT, MPFROMLONG(RWGT_SCRIPT_LIMIT), MPVOID);
    WinSendDlgItemMsg(hwndDlg, IDC_DBLCLK, MLM_SETTEXTLIMIT, MPFROMLONG(RWGT_SCRIPT_LIMIT), MPVOID);
    WinSetDlgItemShort(hwndDlg, IDC_WIDTH, (USHORT)pSetup->width, FALSE);
    SetCheck(hwndDlg, IDC_RESIZEABLE, pSetup->sizeable);
    SetCheck(hwndDlg, IDC_FIXED, !pSetup->sizeable);
    SetCheck(hwndDlg, IDC_FILLED, pSetup->filled);
    SetCheck(hwndDlg, IDC_LINE, !pSetup->filled);
    SetCheck(hwndDlg, IDC_AVERAGING, pSetup->average);
    SetCheck(hwndDlg, IDC_BASELINE, pSetup->blMode);
    SetCheck(hwndDlg, IDC_AUTOSCALE, pSetup->autoscale);
    SetCheck(hwndDlg, IDC_SCALED, pSetup->bmpScale);
    SetCheck(hwndDlg, IDC_CLIPPED, !pSetup->bmpScale);
}

static VOID ShowEditor(HWND hwndDlg, ULONG idShown, ULONG idHidden) {
    WinShowWindow(WinWindowFromID(hwndDlg, idShown), TRUE);
    WinShowWindow(WinWindowFromID(hwndDlg, idHidden), FALSE);
}

/* ---- Initialisation and destruction ------------------------------------------------------ */

static MRESULT RwgtDlgInit(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    PHostSettingsDlgData pData = (PHostSettingsDlgData)PVOIDFROMMP(mp2);
    PRwgtDlgState pState = (PRwgtDlgState)calloc(1, sizeof(RwgtDlgState));
    PRwgtSetup pSetup = (PRwgtSetup)calloc(1, sizeof(RwgtSetup));

    WinSetWindowPtr(hwnd, QWL_USER, pData);
    if (pData && pState && pSetup) {
        pState->openedSetup = CopyText(pData->pcszSetupString);
        pState->setup = pSetup;
        /* Set before filling: the notifications that filling produces are handled. */
        pData->pUser = pState;
        RwgtParseSetup(pData->pcszSetupString, pSetup);
        RwgtFillSettingsDlg(hwnd, pSetup);
        ShowEditor(hwnd, IDC_SCRIPT, IDC_DBLCLK);
    } else {
        /* The controls keep their template contents and no handler finds a working copy. */
        free(pState);
        free(pSetup);
        if (pData)
            pData->pUser = NULL;
    }
    return WinDefDlgProc(hwnd, WM_INITDLG, mp1, mp2);
}

static MRESULT RwgtDlgDestroy(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    PHostSettingsDlgData pData = QueryDlgData(hwnd);
    PRwgtDlgState pState = QueryDlgState(pData);

    if (pState) {
        RwgtFreeSetup(pState->setup);
        free(pState->setup);
        free(pState->openedSetup);
        free(pState->appliedSetup);
        free(pState);
        /* The host's record outlives the dialog: it keeps no pointer to the freed state. */
        pData->pUser = NULL;
    }
    WinStopTimer(ModuleAnchor, hwnd, RWGT_TIMER_SCRIPTPOS);
    WinStopTimer(ModuleAnchor, hwnd, RWGT_TIMER_DBLCLKPOS);
    return WinDefDlgProc(hwnd, WM_DESTROY, mp1, mp2);
}

/* ---- Live tracking ----------------------------------------------------------------------- */

static VOID EditorFocus(HWND hwnd, PRwgtDlgState pState, USHORT usCode, ULONG idTimer,
                        ULONG idStatus) {
    if (usCode == MLN_SETFOCUS) {
        pState->cursorLine = 0;
        WinStartTimer(ModuleAnchor, hwnd, idTimer, RWGT_CURSOR_INTERVAL);
    } else if (usCode == MLN_KILLFOCUS) {
        WinStopTimer(ModuleAnchor, hwnd, idTimer);
        WinSetDlgItemText(hwnd, idStatus, "");
        pState->cursorLine = 0;
    }
}

/* A field's text as an unsigned 16-bit number into *pValue; unchanged when it is none. */
static VOID TakeShort(HWND hwnd, ULONG id, PULONG pulValue) {
    SHORT sValue = 0;
    if (WinQueryDlgItemShort(hwnd, id, &sValue, FALSE))
        *pulValue = (USHORT)sValue;
}

static MRESULT RwgtDlgControl(HWND hwnd, MPARAM mp1) {
    PHostSettingsDlgData pData = QueryDlgData(hwnd);
    PRwgtDlgState pState = QueryDlgState(pData);
    USHORT usId = SHORT1FROMMP(mp1), usCode = SHORT2FROMMP(mp1);
    PRwgtSetup pSetup;
    ULONG ulValue;

    if (!pState)
        return 0;
    pSetup = pState->setup;
    switch (usId) {
    case IDC_SCRIPT:
        EditorFocus(hwnd, pState, usCode, RWGT_TIMER_SCRIPTPOS, IDC_SCRIPTPOS);
        break;
    case IDC_DBLCLK:
        EditorFocus(hwnd, pState, usCode, RWGT_TIMER_DBLCLKPOS, IDC_DBLCLKPOS);
        break;
    case IDC_REFRESH:
        if (usCode == EN_CHANGE)
            TakeShort(hwnd, IDC_REFRESH, &pSetup->refresh);
        break;
    case IDC_WIDTH:
        if (usCode == EN_CHANGE) {
            ulValue = (ULONG)pSetup->width;
            TakeShort(hwnd, IDC_WIDTH, &ulValue);
            pSetup->width = (LONG)ulValue;
        }
        break;
    case IDC_RESIZEABLE:
    case IDC_FIXED:
        if (usCode == BN_CLICKED)
            pSetup->sizeable = IsChecked(hwnd, IDC_RESIZEABLE) ? 1 : 0;
        break;
    case IDC_FILLED:
    case IDC_LINE:
        if (usCode == BN_CLICKED)
            pSetup->filled = IsChecked(hwnd, IDC_FILLED) ? 1 : 0;
        break;
    case IDC_AVERAGING:
        if (usCode == BN_CLICKED)
            pSetup->average = IsChecked(hwnd, IDC_AVERAGING) ? 1 : 0;
        break;
    case IDC_BASELINE:
        if (usCode == BN_CLICKED)
            pSetup->blMode = IsChecked(hwnd, IDC_BASELINE) ? 1 : 0;
        break;
    case IDC_AUTOSCALE:
        if (usCode == BN_CLICKED)
            pSetup->autoscale = IsChecked(hwnd, IDC_AUTOSCALE) ? 1 : 0;
        break;
    case IDC_SCALED:
    case IDC_CLIPPED:
        if (usCode == BN_CLICKED)
            pSetup->bmpScale = IsChecked(hwnd, IDC_SCALED) ? 1 : 0;
        break;
    default:
        break;
    }
    return 0;
}

/* ---- Cursor position --------------------------------------------------------------------- */

/* The number of characters from iptFrom to iptTo of an editor: under a multi-byte code page
   an IPT counts bytes, so the text between is exported piece by piece and stepped through. */
static LONG CountChars(HWND hwndEditor, IPT iptFrom, IPT iptTo) {
    CHAR achPiece[256];
    HAB hab = WinQueryAnchorBlock(hwndEditor);
    ULONG cbLeft;
    LONG lChars = 0, cbPiece;
    PCHAR pch, pchNext;

    if (iptTo <= iptFrom)
        return 0;
    cbLeft = (ULONG)(iptTo - iptFrom);
    WinSendMsg(hwndEditor, MLM_SETIMPORTEXPORT, MPFROMP(achPiece), MPFROMLONG(sizeof achPiece - 1));
    WinSendMsg(hwndEditor, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), MPVOID);
    while (cbLeft > 0) {
        cbPiece = (LONG)LONGFROMMR(
            WinSendMsg(hwndEditor, MLM_EXPORT, MPFROMP(&iptFrom), MPFROMP(&cbLeft)));
        if (cbPiece <= 0)
            break;
        achPiece[cbPiece] = '\0';
        for (pch = achPiece; pch < achPiece + cbPiece; lChars++) {
            pchNext = WinNextChar(hab, 0, 0, pch);
            pch = pchNext > pch ? pchNext : pch + 1; /* a NUL byte is a character too */
        }
    }
    WinSendMsg(hwndEditor, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    return lChars;
}

static MRESULT RwgtDlgTimer(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT usTimer = SHORT1FROMMP(mp1);
    PRwgtDlgState pState;
    HWND hwndEditor;
    LONG alNumbers[3];
    LONG lLines, lLine, lColumn;
    IPT iptCursor, iptLineStart;
    CHAR achText[QUAVLET_TEXTSIZE];

    if (usTimer != RWGT_TIMER_SCRIPTPOS && usTimer != RWGT_TIMER_DBLCLKPOS)
        return WinDefDlgProc(hwnd, WM_TIMER, mp1, mp2);
    pState = QueryDlgState(QueryDlgData(hwnd));
    if (!pState)
        return 0;
    hwndEditor = WinWindowFromID(hwnd, usTimer == RWGT_TIMER_SCRIPTPOS ? IDC_SCRIPT : IDC_DBLCLK);
    lLines = (LONG)LONGFROMMR(WinSendMsg(hwndEditor, MLM_QUERYLINECOUNT, MPVOID, MPVOID));
    lLine = (LONG)LONGFROMMR(WinSendMsg(hwndEditor, MLM_LINEFROMCHAR, MPFROMLONG(-1), MPVOID)) + 1;
    iptCursor =
        (IPT)LONGFROMMR(WinSendMsg(hwndEditor, MLM_QUERYSEL, MPFROMSHORT(MLFQS_CURSORSEL), MPVOID));
    iptLineStart =
        (IPT)LONGFROMMR(WinSendMsg(hwndEditor, MLM_CHARFROMLINE, MPFROMLONG(-1), MPVOID));
    lColumn = CountChars(hwndEditor, iptLineStart, iptCursor) + 1;
    if (pState->lineCount == lLines && pState->cursorLine == lLine &&
        pState->cursorColumn == lColumn)
        return 0;
    pState->lineCount = lLines;
    pState->cursorLine = lLine;
    pState->cursorColumn = lColumn;
    alNumbers[0] = lLine;
    alNumbers[1] = lLines;
    alNumbers[2] = lColumn;
    RwgtFormatNumbers(achText, sizeof achText, CursorPosFormat ? CursorPosFormat : "", alNumbers,
                      3);
    WinSetDlgItemText(hwnd, usTimer == RWGT_TIMER_SCRIPTPOS ? IDC_SCRIPTPOS : IDC_DBLCLKPOS,
                      achText);
    return 0;
}

/* ---- Buttons ----------------------------------------------------------------------------- */

/* Replaces *ppszField with a copy of editor id's text (at most RWGT_SCRIPT_LIMIT characters). */
static VOID ReadEditor(HWND hwnd, ULONG id, PSZ *ppszField) {
    CHAR achText[RWGT_SCRIPT_LIMIT + 1];
    /* Empty unless the query writes it: a failed query need not touch the buffer. */
    achText[0] = '\0';
    WinQueryDlgItemText(hwnd, id, sizeof achText, achText);
    free(*ppszField);
    *ppszField = CopyText(achText);
}

/* OK and Apply: the wells' colours and the editors' texts into the working copy, which is
 * composed into pstrSetup and handed to the host. The caller releases pstrSetup. */
static VOID ReadBack(HWND hwnd, PHostSettingsDlgData pData, PRwgtDlgState pState,
                     PHostXString pstrSetup) {
    PRwgtSetup pSetup = pState->setup;

    if (pwinhQueryPresColor) {
        pSetup->color1 = pwinhQueryPresColor(WinWindowFromID(hwnd, IDC_COLOR1), PP_BACKGROUNDCOLOR,
                                             FALSE, 0x00FF00);
        pSetup->color2 = pwinhQueryPresColor(WinWindowFromID(hwnd, IDC_COLOR2), PP_BACKGROUNDCOLOR,
                                             FALSE, 0xFFFF00);
        pSetup->color3 = pwinhQueryPresColor(WinWindowFromID(hwnd, IDC_COLOR3), PP_BACKGROUNDCOLOR,
                                             FALSE, 0xFF0000);
    }
    ReadEditor(hwnd, IDC_SCRIPT, &pSetup->script);
    pSetup->scriptLength = pSetup->script ? (ULONG)strlen(pSetup->script) : 0;
    ReadEditor(hwnd, IDC_DBLCLK, &pSetup->dblClk);
    ReadEditor(hwnd, IDC_TITLE, &pSetup->title);

    memset(pstrSetup, 0, sizeof *pstrSetup);
    RwgtComposeSetup(pstrSetup, pSetup);
    if (pctrSetSetupString)
        pctrSetSetupString(pData->hSettings, pstrSetup->psz);
}

static VOID ReleaseComposed(PHostXString pstrSetup) {
    if (pxstrClear)
        pxstrClear(pstrSetup);
}

static MRESULT RwgtDlgCommand(HWND hwnd, MPARAM mp1) {
    PHostSettingsDlgData pData = QueryDlgData(hwnd);
    PRwgtDlgState pState = QueryDlgState(pData);
    HostXString strSetup;

    if (!pState) {
        /* Without a working copy (its allocation failed at initialisation) nothing can be read
         * back or stored; OK and Cancel still close the dialog, so that the bar is not held in
         * its modal loop. */
        if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL)
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return 0;
    }
    switch (SHORT1FROMMP(mp1)) {
    case DID_OK:
        ReadBack(hwnd, pData, pState, &strSetup);
        ReleaseComposed(&strSetup);
        WinDismissDlg(hwnd, DID_OK);
        break;
    case IDC_APPLY:
        ReadBack(hwnd, pData, pState, &strSetup);
        free(pState->appliedSetup);
        pState->appliedSetup = CopyText(strSetup.psz);
        ReleaseComposed(&strSetup);
        break;
    case IDC_RESET:
        RwgtFreeSetup(pState->setup);
        RwgtParseSetup(pState->appliedSetup ? pState->appliedSetup : pData->pcszSetupString,
                       pState->setup);
        RwgtFillSettingsDlg(hwnd, pState->setup);
        break;
    case DID_CANCEL:
        /* After an Apply the widget goes back to the settings it was opened with. */
        if (pState->appliedSetup && pctrSetSetupString)
            pctrSetSetupString(pData->hSettings, pState->openedSetup);
        WinDismissDlg(hwnd, DID_CANCEL);
        break;
    case IDC_HELP:
        if (pctrDisplayHelp)
            pctrDisplayHelp(pData->pGlobals, RwgtQueryHelpLibrary(), IDH_SETTINGS);
        break;
    case IDC_SHOWSCRIPT:
        ShowEditor(hwnd, IDC_SCRIPT, IDC_DBLCLK);
        break;
    case IDC_SHOWDBLCLK:
        ShowEditor(hwnd, IDC_DBLCLK, IDC_SCRIPT);
        break;
    default:
        break;
    }
    return 0;
}

/* ---- Procedure and entry ----------------------------------------------------------------- */

MRESULT EXPENTRY RwgtSettingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        return RwgtDlgInit(hwnd, mp1, mp2);
    case WM_CONTROL:
        return RwgtDlgControl(hwnd, mp1);
    case WM_COMMAND:
        return RwgtDlgCommand(hwnd, mp1);
    case WM_TIMER:
        return RwgtDlgTimer(hwnd, mp1, mp2);
    case WM_DESTROY:
        return RwgtDlgDestroy(hwnd, mp1, mp2);
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

ULONG EXPENTRY RwgtShowSettingsDlg(PHostSettingsDlgData pData) {
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, pData ? pData->hwndOwner : NULLHANDLE,
                              RwgtSettingsDlgProc, ModuleHandle, IDD_SETTINGS, pData);
    if (!hwndDlg)
        return 0;
    if (pcmnSetControlsFont)
        pcmnSetControlsFont(hwndDlg, 1, 10000);
    if (pwinhCenterWindow)
        pwinhCenterWindow(hwndDlg);
    WinProcessDlg(hwndDlg);
    return WinDestroyWindow(hwndDlg);
}
