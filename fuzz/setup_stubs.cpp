// setup_stubs.cpp: what the setup-string sources reference beyond the escaping, for the
// setup fuzzer, which exercises only the escaping: no host helpers, no system colours.
#include "settings/setup.h"

PCTRSCANSETUPSTRING pctrScanSetupString = NULL;
PCTRFREESETUPVALUE pctrFreeSetupValue = NULL;
PCTRPARSECOLORSTRING pctrParseColorString = NULL;
PXSTRINIT pxstrInit = NULL;
PXSTRCAT pxstrcat = NULL;

OS2_EXTERN_C_BEGIN
LONG APIENTRY WinQuerySysColor(HWND, LONG, LONG) {
    return 0;
}
OS2_EXTERN_C_END
