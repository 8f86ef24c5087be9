/* module.h: module-wide state of QUAVLET and the entry points that the parts of the module
 * share: the host helper pointers, the texts of the string table, the REXX exit list. */
#ifndef QUAVLET_MODULE_H
#define QUAVLET_MODULE_H

#define INCL_REXXSAA
#include <os2.h>
#include <rexxsaa.h>

#include <kymohost.h>

OS2_EXTERN_C_BEGIN

#define QUAVLET_PMCLASS "XWPCenterRexxKymrWidget"
#define QUAVLET_WIDGETCLASS "RexxKymr"
#define QUAVLET_CLASSFLAGS 0x210
#define QUAVLET_PATHSIZE 260
#define QUAVLET_TEXTSIZE 500

/* String table ids. */
#define IDS_CLASSTITLE 1000
#define IDS_DBLCLKERROR 1001
#define IDS_SCRIPTERROR 1002
#define IDS_ALREADYRUNNING 1006
#define IDS_CURSORPOS 1007

/* Help panels of the help library. */
#define IDH_SETTINGS 1000
#define IDH_WIDGET 1001
#define IDH_ALREADYRUNNING 1002
#define IDH_DBLCLKERROR 1003
#define IDH_SCRIPTERROR 1004

/* Resources. */
#define IDD_SETTINGS 1000
#define IDB_UNKNOWNPICTURE 1024

/* ---- Module-wide state (once per process here) ---------------------------------------- */
extern HMODULE ModuleHandle;
extern HAB ModuleAnchor;
extern CHAR ModulePath[QUAVLET_PATHSIZE];
extern CHAR HelpLibraryPath[QUAVLET_PATHSIZE];
extern HWND HelpOwnerWindow;
extern RXSYSEXIT ScriptExitList[3];
extern PSZ ClassTitleText;
extern PSZ DblClkErrorText;
extern PSZ ScriptErrorText;
extern PSZ AlreadyRunningText;
extern PSZ CursorPosFormat;
extern HostWidgetClass RwgtWidgetClass; /* the class record handed to the host */

/* Host helpers, resolved by RwgtInitModule in the order of HostImportTable. */
extern PCMNQUERYDEFAULTFONT pcmnQueryDefaultFont;
extern PCMNSETCONTROLSFONT pcmnSetControlsFont;
extern PCTRDISPLAYHELP pctrDisplayHelp;
extern PCTRFREESETUPVALUE pctrFreeSetupValue;
extern PCTRPARSECOLORSTRING pctrParseColorString;
extern PCTRSCANSETUPSTRING pctrScanSetupString;
extern PCTRSETSETUPSTRING pctrSetSetupString;
extern PGPIHDRAW3DFRAME pgpihDraw3DFrame;
extern PGPIHSWITCHTORGB pgpihSwitchToRGB;
extern PGPIHCREATEXBITMAP pgpihCreateXBitmap;
extern PGPIHBOX pgpihBox;
extern PGPIHDESTROYXBITMAP pgpihDestroyXBitmap;
extern PTMRSTARTXTIMER ptmrStartXTimer;
extern PTMRSTOPXTIMER ptmrStopXTimer;
extern PWINHFREE pwinhFree;
extern PWINHQUERYPRESCOLOR pwinhQueryPresColor;
extern PWINHQUERYWINDOWFONT pwinhQueryWindowFont;
extern PWINHSETWINDOWFONT pwinhSetWindowFont;
extern PWINHCENTERWINDOW pwinhCenterWindow;
extern PXSTRCAT pxstrcat;
extern PXSTRCLEAR pxstrClear;
extern PXSTRINIT pxstrInit;
extern PXSTRENCODE pxstrEncode;
extern PXSTRDECODE pxstrDecode;
extern PEXCHANDLERLOUD pexcHandlerLoud;

typedef struct _HostImportEntry {
    PCSZ pcszFunctionName;
    PFN *ppFuncAddress;
} HostImportEntry;
#define HOST_IMPORT_COUNT 25
extern const HostImportEntry HostImportTable[HOST_IMPORT_COUNT];

/* ---- Exported entry points ------------------------------------------------------------- */
OS2_API ULONG EXPENTRY RwgtInitModule(HAB hab, HMODULE hmodPlugin, HMODULE hmodHost,
                                      PHostWidgetClass *ppaClasses, PSZ pszErrorMsg);
OS2_API VOID EXPENTRY RwgtUnInitModule(VOID);
OS2_API VOID EXPENTRY RwgtQueryVersion(PULONG pulMajor, PULONG pulMinor, PULONG pulRevision);
OS2_API BOOL EXPENTRY RwgtHelpHook(HAB hab, ULONG ulMode, ULONG idTopic, ULONG idSubTopic,
                                   PRECTL prcPosition);
/* REXX exit handlers (exchange/). */
OS2_API RexxExitHandler RwgtInitializeKymrStem;
OS2_API RexxExitHandler RwgtExtractKymrStem;

/* ---- Shared inside the module ---------------------------------------------------------- */
PSZ RwgtQueryHelpLibrary(VOID);
/* Registers the exits "KYMRINIT" and "KYMRSTEM" with the interpreter under ModulePath. */
VOID RwgtRegisterExits(VOID);
/* Widget window procedure (widget/). */
MRESULT EXPENTRY RwgtWidgetWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Settings-dialog entry of the class record (settings/). */
ULONG EXPENTRY RwgtShowSettingsDlg(PHostSettingsDlgData pData);

OS2_EXTERN_C_END

/* ---- Text formatting and the help library path ----------------------------------------- */
OS2_EXTERN_C_BEGIN
/* One value for RwgtFormatText: chKind 'd' takes lNumber (decimal), 's' takes pcszText. */
typedef struct _RwgtFormatArg {
    CHAR chKind;
    LONG lNumber;
    PCSZ pcszText;
} RwgtFormatArg;
/* Copies pcszText into pszOut (cbOut bytes; always terminated when cbOut > 0; cut to fit),
 * replacing the directives "%d" / "%s" in order of appearance by paArgs[0..cArgs-1], each
 * argument filling the next directive of its kind. Every other character, '%' included, is
 * copied as it is, so that a text holding a path or an error text can never be misread as a
 * format. Returns the length written without the terminator. */
ULONG RwgtFormatText(PSZ pszOut, ULONG cbOut, PCSZ pcszText, const RwgtFormatArg *paArgs,
                     ULONG cArgs);
/* Marks a text (by its address) whose '%' characters are all literal, such as a text that
 * holds a module path: RwgtFormatText and RwgtFormatNumbers then copy it without filling
 * anything. NULL removes every mark. */
VOID RwgtMarkLiteralText(PCSZ pcszText);
/* The same for texts whose directives are all "%d" (the error texts, the cursor line). */
ULONG RwgtFormatNumbers(PSZ pszOut, ULONG cbOut, PCSZ pcszText, const LONG *alNumbers,
                        ULONG cNumbers);
/* The help library's path for a module path: its last character becomes 'P' and its
 * third-last 'H' (X:\DIR\NAME.DLL gives X:\DIR\NAME.HLP). A path of fewer than three
 * characters gives an empty text and FALSE. pszHelpLibrary has cbHelpLibrary bytes. */
BOOL RwgtDeriveHelpLibrary(PCSZ pcszModulePath, PSZ pszHelpLibrary, ULONG cbHelpLibrary);
/* Resolves HostImportTable from hmodHost in table order; at the first name that cannot be
 * found writes "Import <name> failed." into pszErrorMsg (cbErrorMsg bytes) and returns FALSE.
 * Every pointer of the table is null before its lookup. */
BOOL RwgtResolveImports(HMODULE hmodHost, PSZ pszErrorMsg, ULONG cbErrorMsg);
OS2_EXTERN_C_END

#endif
