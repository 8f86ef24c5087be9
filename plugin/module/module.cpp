/* module.cpp: module-wide state, the class record, and the entry points by which the host
 * versions, starts and stops the module. */
#include "module.h"

#include <stdlib.h>
#include <string.h>

/* The data exists once per process that loads the module (one host process here). */
HMODULE ModuleHandle = NULLHANDLE;
HAB ModuleAnchor = NULLHANDLE;
CHAR ModulePath[QUAVLET_PATHSIZE] = "";
RXSYSEXIT ScriptExitList[3];
PSZ ClassTitleText = NULL;
PSZ DblClkErrorText = NULL;
PSZ ScriptErrorText = NULL;
PSZ AlreadyRunningText = NULL;
PSZ CursorPosFormat = NULL;

HostWidgetClass RwgtWidgetClass = {
    QUAVLET_PMCLASS,     /* PM window class */
    0,                   /* second field */
    QUAVLET_WIDGETCLASS, /* widget class */
    NULL,                /* title: ClassTitleText, set by RwgtInitModule */
    QUAVLET_CLASSFLAGS,  /* has settings, not in the tray */
    RwgtShowSettingsDlg, /* settings-dialog entry */
};

/* Exit names of the exit list; the interpreter's record wants modifiable texts. */
static CHAR szInitExit[] = "KYMRINIT";
static CHAR szStemExit[] = "KYMRSTEM";

/* The help hook as the hook calls take it (void (*)(void) converts to any function type). */
static PFN HelpHookProc(VOID) {
    return (PFN)(void (*)(void))RwgtHelpHook;
}

static const CHAR szMissingString[] =
    "RwgtInitModule error: string resource %d not found in module %s";

/* The texts of the string table, in loading order, with the globals that keep them. */
static const struct {
    ULONG idString;
    PSZ *ppszText;
} StringTexts[] = {
    {IDS_CLASSTITLE, &ClassTitleText},   {IDS_DBLCLKERROR, &DblClkErrorText},
    {IDS_SCRIPTERROR, &ScriptErrorText}, {IDS_ALREADYRUNNING, &AlreadyRunningText},
    {IDS_CURSORPOS, &CursorPosFormat},
};

/* Copies at most cbOut - 1 bytes of pcszText, always terminated. */
static VOID CopyBounded(PSZ pszOut, ULONG cbOut, PCSZ pcszText) {
    if (pszOut == NULL || cbOut == 0)
        return;
    size_t cch = strnlen(pcszText, cbOut - 1);
    memcpy(pszOut, pcszText, cch);
    pszOut[cch] = '\0';
}

static PSZ DuplicateText(PCSZ pcszText) {
    size_t cb = strlen(pcszText) + 1;
    PSZ psz = (PSZ)malloc(cb);
    if (psz != NULL)
        memcpy(psz, pcszText, cb);
    return psz;
}

static VOID FreeTexts(VOID) {
    for (const auto &entry : StringTexts) {
        free(*entry.ppszText);
        *entry.ppszText = NULL;
    }
    RwgtMarkLiteralText(NULL);
}

/* Loads each text of the string table into its global; a missing string becomes the
 * missing-string text with its id and the module's path. */
static VOID LoadTexts(HAB hab) {
    CHAR achText[QUAVLET_TEXTSIZE];
    /* A second initialisation replaces the texts of the first. */
    FreeTexts();
    for (const auto &entry : StringTexts) {
        achText[0] = '\0';
        LONG cch = WinLoadString(hab, ModuleHandle, entry.idString, sizeof achText, achText);
        BOOL fMissing = cch <= 0;
        if (fMissing) {
            RwgtFormatArg aArgs[2] = {{'d', (LONG)entry.idString, NULL}, {'s', 0, ModulePath}};
            RwgtFormatText(achText, sizeof achText, szMissingString, aArgs, 2);
        }
        achText[sizeof achText - 1] = '\0';
        *entry.ppszText = DuplicateText(achText);
        /* The module path in it may hold '%': later formatting must not fill anything there. */
        if (fMissing && *entry.ppszText != NULL)
            RwgtMarkLiteralText(*entry.ppszText);
    }
}

VOID EXPENTRY RwgtQueryVersion(PULONG pulMajor, PULONG pulMinor, PULONG pulRevision) {
    /* Host version 0.9.19 or later. */
    if (pulMajor != NULL)
        *pulMajor = 0;
    if (pulMinor != NULL)
        *pulMinor = 9;
    if (pulRevision != NULL)
        *pulRevision = 19;
}

/* The interpreter finds the handlers by name in this very file. */
VOID RwgtRegisterExits(VOID) {
    RexxRegisterExitDll(szInitExit, ModulePath, "RwgtInitializeKymrStem", NULL, RXEXIT_NONDROP);
    RexxRegisterExitDll(szStemExit, ModulePath, "RwgtExtractKymrStem", NULL, RXEXIT_NONDROP);
}

ULONG EXPENTRY RwgtInitModule(HAB hab, HMODULE hmodPlugin, HMODULE hmodHost,
                              PHostWidgetClass *ppaClasses, PSZ pszErrorMsg) {
    ModuleHandle = hmodPlugin;
    if (DosQueryModuleName(hmodPlugin, sizeof ModulePath, ModulePath) != NO_ERROR)
        ModulePath[0] = '\0';
    ModulePath[sizeof ModulePath - 1] = '\0';

    CHAR achError[HOST_ERROR_BUFFER_SIZE];
    if (!RwgtResolveImports(hmodHost, achError, sizeof achError)) {
        CopyBounded(pszErrorMsg, HOST_ERROR_BUFFER_SIZE, achError);
        return 0;
    }

    /* One window word (QWL_USER): the widget's HostWidget pointer. */
    if (!WinRegisterClass(hab, QUAVLET_PMCLASS, RwgtWidgetWndProc,
                          CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW, 4)) {
        CopyBounded(pszErrorMsg, HOST_ERROR_BUFFER_SIZE, "WinRegisterClass failed.");
        return 0;
    }

    if (ppaClasses != NULL)
        *ppaClasses = &RwgtWidgetClass;

    RwgtRegisterExits();

    ScriptExitList[0].sysexit_name = szInitExit;
    ScriptExitList[0].sysexit_code = RXINI;
    ScriptExitList[1].sysexit_name = szStemExit;
    ScriptExitList[1].sysexit_code = RXTER;
    ScriptExitList[2].sysexit_name = NULL;
    ScriptExitList[2].sysexit_code = RXENDLST;

    LoadTexts(hab);
    RwgtWidgetClass.pcszClassTitle = ClassTitleText;

    WinSetHook(hab, NULLHANDLE, HK_HELP, HelpHookProc(), ModuleHandle);
    ModuleAnchor = hab;
    return 1;
}

VOID EXPENTRY RwgtUnInitModule(VOID) {
    RexxDeregisterExit(szInitExit, ModulePath);
    RexxDeregisterExit(szStemExit, ModulePath);
    /* The title goes with its text; the host no longer uses the class record. */
    RwgtWidgetClass.pcszClassTitle = NULL;
    FreeTexts();
    WinReleaseHook(ModuleAnchor, NULLHANDLE, HK_HELP, HelpHookProc(), ModuleHandle);
}
