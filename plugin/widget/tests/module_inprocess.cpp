// module_inprocess.cpp: the module's state as RwgtInitModule leaves it, in a program that has
// the module's sources and the host's helpers linked in.
#define KYMO_HOST_IMPLEMENTATION /* the host's helpers, linked in from the host's objects */
#include "module_inprocess.h"

#include <pmdriver.h>

#include <string.h>

namespace wt {

// Fills the global pointers and tables that the widget's code works through, so that its window
// procedure can run inside this program. Most helper pointers go to the linked host functions, two
// go to the stubs below, and the timers and the exception handler come from the caller's
// HostParts. Pointers, texts and exits are set before the window class is registered, so a window
// of that class finds them in place.
const char *const kScriptErrorText =
    "An interpreter error occured while executing the script.  The error code was %d.  You can "
    "find more information on this error in the REXX Information online guide.  The gauge is "
    "stopped.  To restart it, you must fix the script.";
const char *const kDblClkErrorText =
    "An interpreter error occured while executing the double click script.  The error code was "
    "%d.  You can find more information on this error in the REXX Information online guide.";
const char *const kAlreadyRunningText =
    "An instance of this script is already running.  Please wait for its completion before "
    "running it again.";

namespace {
BOOL EXPENTRY NoHelp(PCHostGlobals, PCSZ, ULONG) {
    return TRUE;
}
// Drops the string but reports success, so settings sent through this pointer are not stored.
BOOL EXPENTRY NoSettings(LHANDLE, PCSZ) {
    return TRUE;
}
} // namespace

// Call it on the thread that will create the widgets: the message queue made here belongs to the
// calling thread.
HAB InstallModuleInProcess(const HostParts &parts) {
    pcmnQueryDefaultFont = cmnQueryDefaultFont;
    pcmnSetControlsFont = cmnSetControlsFont;
    pctrDisplayHelp = NoHelp;
    pctrFreeSetupValue = ctrFreeSetupValue;
    pctrParseColorString = ctrParseColorString;
    pctrScanSetupString = ctrScanSetupString;
    pctrSetSetupString = NoSettings;
    pgpihDraw3DFrame = gpihDraw3DFrame;
    pgpihSwitchToRGB = gpihSwitchToRGB;
    pgpihCreateXBitmap = gpihCreateXBitmap;
    pgpihBox = gpihBox;
    pgpihDestroyXBitmap = gpihDestroyXBitmap;
    ptmrStartXTimer = parts.pfnStartTimer;
    ptmrStopXTimer = parts.pfnStopTimer;
    pwinhFree = winhFree;
    pwinhQueryPresColor = winhQueryPresColor;
    pwinhQueryWindowFont = winhQueryWindowFont;
    pwinhSetWindowFont = winhSetWindowFont;
    pwinhCenterWindow = winhCenterWindow;
    pxstrcat = xstrcat;
    pxstrClear = xstrClear;
    pxstrInit = xstrInit;
    pxstrEncode = xstrEncode;
    pxstrDecode = xstrDecode;
    pexcHandlerLoud = parts.pfnHandlerLoud;

    ModuleHandle = DrvQueryExecutableModule();
    ScriptErrorText = strdup(kScriptErrorText);
    DblClkErrorText = strdup(kDblClkErrorText);
    AlreadyRunningText = strdup(kAlreadyRunningText);
    // The interpreter finds an exit by name, so these names must match the ones registered below.
    ScriptExitList[0].sysexit_name = (PSZ) "KYMRINIT";
    ScriptExitList[0].sysexit_code = RXINI;
    ScriptExitList[1].sysexit_name = (PSZ) "KYMRSTEM";
    ScriptExitList[1].sysexit_code = RXTER;
    // RXENDLST ends the list; without it the interpreter would read past the last entry.
    ScriptExitList[2].sysexit_name = NULL;
    ScriptExitList[2].sysexit_code = RXENDLST;
    // The handlers are functions of this program, not of a module file.
    RexxRegisterExitExe("KYMRINIT", RwgtInitializeKymrStem, NULL);
    RexxRegisterExitExe("KYMRSTEM", RwgtExtractKymrStem, NULL);

    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    // CS_SYNCPAINT has invalid areas painted at once, and CS_SIZEREDRAW makes the whole window
    // invalid on a size change.
    WinRegisterClass(hab, QUAVLET_PMCLASS, RwgtWidgetWndProc,
                     CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW, 4);
    return hab;
}

} // namespace wt
