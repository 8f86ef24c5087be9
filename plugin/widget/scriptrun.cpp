/* scriptrun.cpp: running the sampling and the double-click script through the interpreter,
 * guarded against faults, and the message boxes that report their errors. */
#include "w_rkymr.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define RESULT_BUFFER_SIZE 250
#define MSGBOX_STYLE 0x6030 /* MB_OK | MB_INFORMATION | MB_HELP | MB_MOVEABLE */

/* What one interpreter call was given and gave back. */
typedef struct _RUNPARAMS {
    PCSZ pcszProcName;
    REXXLONG lCallType;
    LONG cArgs;
    PRXSTRING paArgs;
    PCH pchSource;
    ULONG cbSource;
    PVOID pImage; /* in: image to run, or null; out: the image that came back */
    ULONG cbImage;
    CHAR achResult[RESULT_BUFFER_SIZE];
    RXSTRING rxResult;
    LONG lRc;      /* RexxStart's result */
    BOOL fFaulted; /* the guard caught a fault inside the call: lRc is not set */
} RUNPARAMS, *PRUNPARAMS;

/* Shows one of the script boxes: owner the widget, title the settings' title, the help id as
 * the box's id. The help hook finds the widget through HelpOwnerWindow meanwhile. */
static VOID ShowScriptBox(HWND hwnd, PRwgtPrivate pPrivate, PCSZ pcszText, ULONG idHelp,
                          BOOL fClearAlways) {
    /* The settings may be replaced while the box is open (a setup change dispatched by its
     * modal loop): the box gets its own copy of the title. */
    PSZ pszTitle = strdup(pPrivate->setup.title ? pPrivate->setup.title : "");

    HelpOwnerWindow = hwnd;
    WinMessageBox(HWND_DESKTOP, hwnd, pcszText, pszTitle ? pszTitle : "", idHelp, MSGBOX_STYLE);
    if (fClearAlways || HelpOwnerWindow == hwnd)
        HelpOwnerWindow = NULLHANDLE;
    free(pszTitle);
}

/* Shows an error box whose text carries the error number. */
static VOID ShowErrorBox(HWND hwnd, PRwgtPrivate pPrivate, PCSZ pcszFormat, LONG lError,
                         ULONG idHelp) {
    CHAR szText[QUAVLET_TEXTSIZE + 16];
    RwgtFormatNumbers(szText, sizeof szText, pcszFormat, &lError, 1);
    ShowScriptBox(hwnd, pPrivate, szText, idHelp, FALSE);
}

/* Calls the interpreter inside an exception guard whose handler is the host's: after a fault
 * the host reports it and resumes here. */
static VOID GuardedRexxStart(PRUNPARAMS pRun) {
    HostExceptionRecord xcpt;
    volatile BOOL fGuarded = TRUE; /* read again after a jump back to the setjmp */
    RXSTRING aInstore[2];
    SHORT sReturnCode = 0;

    memset(&xcpt, 0, sizeof xcpt);
    xcpt.RegRec2.prev_structure = NULL;
    xcpt.RegRec2.ExceptionHandler = (ERR)pexcHandlerLoud;
    if (!pexcHandlerLoud || DosSetExceptionHandler(&xcpt.RegRec2) != NO_ERROR) {
        DosBeep(1000, 1000);
        fGuarded = FALSE;
    }

    aInstore[0].strptr = pRun->pchSource;
    aInstore[0].strlength = pRun->cbSource;
    aInstore[1].strptr = (PCH)pRun->pImage;
    aInstore[1].strlength = pRun->pImage ? pRun->cbImage : 0;
    pRun->rxResult.strptr = pRun->achResult;
    pRun->rxResult.strlength = sizeof pRun->achResult;
    pRun->lRc = 0;
    pRun->fFaulted = TRUE;

    if (setjmp(xcpt.jmpThread) == 0) {
        REXXULONG rc = RexxStart(pRun->cArgs, pRun->paArgs, pRun->pcszProcName, aInstore, "CMD",
                                 pRun->lCallType, ScriptExitList, &sReturnCode, &pRun->rxResult);
        pRun->lRc = (LONG)(REXXLONG)rc;
        pRun->fFaulted = FALSE;
    }
    /* Resumed after a fault: fFaulted stays set, and what the interpreter left in the in-store
     * and result strings is taken as it is. */

    if (fGuarded)
        DosUnsetExceptionHandler(&xcpt.RegRec2);
    /* After a fault inside the interpreter the platform has reset the thread's interpreter (the
     * abandoned run would break every later one), and the module's exits went with it. */
    if (pRun->fFaulted)
        RwgtRegisterExits();

    pRun->pImage = aInstore[1].strptr;
    pRun->cbImage = aInstore[1].strptr ? (ULONG)aInstore[1].strlength : 0;
}

/* Releases a result that the interpreter put in a block of its own. */
static VOID FreeResultBlock(PRUNPARAMS pRun) {
    if (pRun->rxResult.strptr && pRun->rxResult.strptr != pRun->achResult)
        DosFreeMem(pRun->rxResult.strptr);
    pRun->rxResult.strptr = NULL;
}

/* The REXX error number of a run (the negated return code), or 0 for a successful one. A
 * fault caught inside the interpreter counts as error RWGT_FAULT_ERROR. */
static LONG ErrorNumber(const RUNPARAMS *pRun) {
    if (pRun->fFaulted)
        return RWGT_FAULT_ERROR;
    return pRun->lRc < 0 ? (LONG)(-(int64_t)pRun->lRc) : 0;
}

/* TRUE while hwnd still is the window of pPrivate: a modal loop may have destroyed it. */
static BOOL StillAlive(HWND hwnd, PRwgtPrivate pPrivate) {
    return RwgtQueryPrivate(hwnd) == pPrivate;
}

/* A copy of cb bytes of a script text for one run, or null when memory is short. */
static PCH CopyScriptText(PCSZ pcszText, ULONG cb) {
    PCH pch = (PCH)malloc(cb + 1);
    if (pch) {
        memcpy(pch, pcszText, cb);
        pch[cb] = '\0';
    }
    return pch;
}

BOOL RwgtTimer(HWND hwnd, PHostWidget pWidget) {
    PRwgtPrivate pPrivate = pWidget ? (PRwgtPrivate)pWidget->pUser : NULL;
    RUNPARAMS run;
    RXSTRING rxArg;
    BOOL fResult = TRUE;
    BOOL fSameText;
    PVOID pImageIn;
    PCH pchSource;
    ULONG cbSource;
    LONG lError;

    if (!pPrivate || pPrivate->ScriptRunGuard || !pPrivate->setup.script ||
        pPrivate->setup.scriptLength <= 4)
        return TRUE;

    /* The script runs as written. Writing a comment opener over its first two characters, as
     * interpreters that need one would have it, destroys every script that does not begin
     * with one (and the stored settings with it); this interpreter needs none. */

    /* A message dispatched inside the interpreter call may replace the settings or destroy
     * the window: the run works on its own copy of the text and holds the image itself
     * meanwhile, so that neither is released under the interpreter. */
    cbSource = pPrivate->setup.scriptLength;
    pchSource = CopyScriptText(pPrivate->setup.script, cbSource);
    if (!pchSource)
        return TRUE;
    pImageIn = pPrivate->scriptImage;

    pPrivate->ScriptRunGuard = TRUE;

    memset(&run, 0, sizeof run);
    rxArg.strptr = pPrivate->windowIdText;
    rxArg.strlength = 8;
    run.pcszProcName = "RexxKymrTimer";
    run.lCallType = RXCOMMAND;
    run.cArgs = 1;
    run.paArgs = &rxArg;
    run.pchSource = pchSource;
    run.cbSource = cbSource;
    run.pImage = pImageIn;
    run.cbImage = pPrivate->scriptImageLength;
    pPrivate->scriptImage = NULL;
    pPrivate->scriptImageLength = 0;
    GuardedRexxStart(&run);

    /* The interpreter may hand back another image than it was given; the old one is ours. */
    if (pImageIn && pImageIn != run.pImage)
        DosFreeMem(pImageIn);
    if (!StillAlive(hwnd, pPrivate)) {
        if (run.pImage)
            DosFreeMem(run.pImage);
        FreeResultBlock(&run);
        free(pchSource);
        return FALSE; /* the window is gone: no caller may start its timer */
    }
    /* The image belongs to the text it was made from: after a change of the settings during
     * the run the next run tokenises the new text. */
    fSameText = pPrivate->setup.script && pPrivate->setup.scriptLength == cbSource &&
                memcmp(pPrivate->setup.script, pchSource, cbSource) == 0;
    free(pchSource);
    if (fSameText) {
        pPrivate->scriptImage = run.pImage;
        pPrivate->scriptImageLength = run.cbImage;
    } else if (run.pImage) {
        DosFreeMem(run.pImage);
    }

    lError = ErrorNumber(&run);
    if (lError != 0) {
        RwgtStopTimer(hwnd, pPrivate);
        ShowErrorBox(hwnd, pPrivate, ScriptErrorText, lError, IDH_SCRIPTERROR);
        fResult = FALSE;
        if (!StillAlive(hwnd, pPrivate)) {
            FreeResultBlock(&run);
            return fResult;
        }
    }

    pPrivate->ScriptRunGuard = FALSE;
    FreeResultBlock(&run);

    RwgtAppendSamples(hwnd, pPrivate);

    if (pPrivate->tooltipShown && pWidget->pGlobals)
        WinSendMsg(pWidget->pGlobals->hwndTooltip, HOSTM_TOOLTIPUPDATE,
                   MPFROMP(RwgtTooltipSource(pPrivate)), MPVOID);

    pPrivate->graphDirty = TRUE;
    WinInvalidateRect(hwnd, NULL, FALSE);
    return fResult;
}

/* x in percent of extent, 0 for a window without extent. */
static LONG Percent(ULONG ulPos, LONG lExtent) {
    if (lExtent == 0)
        return 0;
    return (LONG)(((int64_t)ulPos * 100) / lExtent);
}

VOID RwgtButton1DblClk(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    PRwgtPrivate pPrivate = RwgtQueryPrivate(hwnd);
    RUNPARAMS run;
    RXSTRING aArgs[4];
    RECTL rcl;
    PCH pchSource;
    ULONG cbSource;
    LONG lError;

    if (!pPrivate)
        return;

    if (pPrivate->ScriptRunGuard) {
        ShowScriptBox(hwnd, pPrivate, AlreadyRunningText ? AlreadyRunningText : "",
                      IDH_ALREADYRUNNING, TRUE);
        return;
    }

    if (!pPrivate->setup.dblClk || strlen(pPrivate->setup.dblClk) <= 4)
        return;

    /* As the sampling script, the double-click script runs as written, from a copy of its own:
     * the settings may be replaced during the run. */
    cbSource = (ULONG)strlen(pPrivate->setup.dblClk);
    pchSource = CopyScriptText(pPrivate->setup.dblClk, cbSource);
    if (!pchSource)
        return;
    pPrivate->ScriptRunGuard = TRUE;

    memset(&rcl, 0, sizeof rcl);
    WinQueryWindowRect(hwnd, &rcl);
    snprintf(pPrivate->clickXText, sizeof pPrivate->clickXText, "%d",
             (int)Percent(SHORT1FROMMP(mp1), rcl.xRight - rcl.xLeft));
    snprintf(pPrivate->clickYText, sizeof pPrivate->clickYText, "%d",
             (int)Percent(SHORT2FROMMP(mp1), rcl.yTop - rcl.yBottom));
    snprintf(pPrivate->clickKeysText, sizeof pPrivate->clickKeysText, "%d", (int)SHORT2FROMMP(mp2));

    aArgs[0].strptr = pPrivate->clickXText;
    aArgs[0].strlength = strlen(pPrivate->clickXText);
    aArgs[1].strptr = pPrivate->clickYText;
    aArgs[1].strlength = strlen(pPrivate->clickYText);
    aArgs[2].strptr = pPrivate->clickKeysText;
    aArgs[2].strlength = strlen(pPrivate->clickKeysText);
    aArgs[3].strptr = pPrivate->windowIdText;
    aArgs[3].strlength = 8;

    memset(&run, 0, sizeof run);
    run.pcszProcName = "RexxKymrDblClk";
    /* A command takes at most one argument: the interpreter refuses a command call with four
     * (RexxStart answers 3 and runs nothing), so the four arguments go to a subroutine call. */
    run.lCallType = RXSUBROUTINE;
    run.cArgs = 4;
    run.paArgs = aArgs;
    run.pchSource = pchSource;
    run.cbSource = cbSource;
    run.pImage = NULL;
    GuardedRexxStart(&run);
    free(pchSource);

    /* A window destroyed during the run has no instance left to clear or to show a box for. */
    if (StillAlive(hwnd, pPrivate)) {
        pPrivate->ScriptRunGuard = FALSE;

        lError = ErrorNumber(&run);
        if (lError != 0)
            ShowErrorBox(hwnd, pPrivate, DblClkErrorText, lError, IDH_DBLCLKERROR);
    }

    /* The double-click script is tokenised anew at every run. */
    if (run.pImage)
        DosFreeMem(run.pImage);
    FreeResultBlock(&run);
}
