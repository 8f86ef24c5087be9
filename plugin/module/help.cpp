/* help.cpp: the help library's path and the help hook behind the message boxes' Help buttons. */
#include "module.h"

#include <string.h>

CHAR HelpLibraryPath[QUAVLET_PATHSIZE] = "";
HWND HelpOwnerWindow = NULLHANDLE;

BOOL RwgtDeriveHelpLibrary(PCSZ pcszModulePath, PSZ pszHelpLibrary, ULONG cbHelpLibrary) {
    if (pszHelpLibrary == NULL || cbHelpLibrary == 0)
        return FALSE;
    pszHelpLibrary[0] = '\0';
    if (pcszModulePath == NULL)
        return FALSE;
    size_t cch = strnlen(pcszModulePath, cbHelpLibrary);
    /* A path that does not fit whole is no path of the module. */
    if (cch >= cbHelpLibrary || cch < 3)
        return FALSE;
    memcpy(pszHelpLibrary, pcszModulePath, cch + 1);
    /* Only the last and the third-last letters change: DLL becomes HLP. */
    pszHelpLibrary[cch - 1] = 'P';
    pszHelpLibrary[cch - 3] = 'H';
    return TRUE;
}

PSZ RwgtQueryHelpLibrary(VOID) {
    if (HelpLibraryPath[0] == '\0') {
        CHAR achModule[QUAVLET_PATHSIZE];
        if (DosQueryModuleName(ModuleHandle, sizeof achModule, achModule) != NO_ERROR)
            achModule[0] = '\0';
        achModule[sizeof achModule - 1] = '\0';
        /* Without a module path the help library stays empty and is asked for again later. */
        RwgtDeriveHelpLibrary(achModule, HelpLibraryPath, sizeof HelpLibraryPath);
    }
    return HelpLibraryPath;
}

BOOL EXPENTRY RwgtHelpHook(HAB hab, ULONG ulMode, ULONG idTopic, ULONG idSubTopic,
                           PRECTL prcPosition) {
    (void)hab;
    (void)ulMode;
    (void)idSubTopic;
    (void)prcPosition;
    /* The topics are the window ids of the script message boxes. */
    USHORT usTopic = LOUSHORT(idTopic);
    if (usTopic != IDH_ALREADYRUNNING && usTopic != IDH_DBLCLKERROR && usTopic != IDH_SCRIPTERROR)
        return FALSE;
    HWND hwndOwner = HelpOwnerWindow;
    if (hwndOwner == NULLHANDLE || !WinIsWindow(ModuleAnchor, hwndOwner))
        return FALSE;
    PHostWidget pWidget = (PHostWidget)WinQueryWindowPtr(hwndOwner, QWL_USER);
    if (pWidget != NULL && pctrDisplayHelp != NULL)
        pctrDisplayHelp(pWidget->pGlobals, RwgtQueryHelpLibrary(), usTopic);
    /* Dealt with, also when there was nothing to show. */
    return TRUE;
}
