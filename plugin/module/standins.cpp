/* standins.cpp: weak stand-ins for the widget window procedure, the two REXX exit handlers and
 * the settings-dialog entry, so that the module links and initialises on its own. The real
 * definitions (widget/, exchange/, settings/) override them when they are linked in. */
#include "module.h"

OS2_EXTERN_C_BEGIN

/* FIXME: stand-in until the widget window procedure is linked in: plain default handling. */
__attribute__((weak)) MRESULT EXPENTRY RwgtWidgetWndProc(HWND hwnd, ULONG msg, MPARAM mp1,
                                                         MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

/* FIXME: stand-ins until the KYMR exits are linked in: the script runs without them. */
__attribute__((weak)) REXXLONG APIENTRY RwgtInitializeKymrStem(REXXLONG lExit,
                                                               REXXLONG lSubfunction,
                                                               PEXIT pParms) {
    (void)lExit;
    (void)lSubfunction;
    (void)pParms;
    return RXEXIT_NOT_HANDLED;
}

__attribute__((weak)) REXXLONG APIENTRY RwgtExtractKymrStem(REXXLONG lExit, REXXLONG lSubfunction,
                                                            PEXIT pParms) {
    (void)lExit;
    (void)lSubfunction;
    (void)pParms;
    return RXEXIT_NOT_HANDLED;
}

/* FIXME: stand-in until the settings dialog is linked in: no dialog can be loaded. */
__attribute__((weak)) ULONG EXPENTRY RwgtShowSettingsDlg(PHostSettingsDlgData pData) {
    (void)pData;
    return 0;
}

OS2_EXTERN_C_END
