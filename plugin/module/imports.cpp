/* imports.cpp: the host helpers the module uses, resolved by name from the host's module. */
#include "module.h"

#include <string.h>

/* One pointer per helper; null until RwgtResolveImports has found it. */
PCMNQUERYDEFAULTFONT pcmnQueryDefaultFont = NULL;
PCMNSETCONTROLSFONT pcmnSetControlsFont = NULL;
// RwgtHelpHook tests this pointer before calling it, so a help request without the helper shows
// nothing.
PCTRDISPLAYHELP pctrDisplayHelp = NULL;
PCTRFREESETUPVALUE pctrFreeSetupValue = NULL;
// The exchange tests' support.cpp and the fuzzer's setup_stubs.cpp define this global too, so
// neither can be linked together with this source.
PCTRPARSECOLORSTRING pctrParseColorString = NULL;
PCTRSCANSETUPSTRING pctrScanSetupString = NULL;
PCTRSETSETUPSTRING pctrSetSetupString = NULL;
PGPIHDRAW3DFRAME pgpihDraw3DFrame = NULL;
PGPIHSWITCHTORGB pgpihSwitchToRGB = NULL;
PGPIHCREATEXBITMAP pgpihCreateXBitmap = NULL;
PGPIHBOX pgpihBox = NULL;
PGPIHDESTROYXBITMAP pgpihDestroyXBitmap = NULL;
PTMRSTARTXTIMER ptmrStartXTimer = NULL;
PTMRSTOPXTIMER ptmrStopXTimer = NULL;
PWINHFREE pwinhFree = NULL;
PWINHQUERYPRESCOLOR pwinhQueryPresColor = NULL;
PWINHQUERYWINDOWFONT pwinhQueryWindowFont = NULL;
PWINHSETWINDOWFONT pwinhSetWindowFont = NULL;
PWINHCENTERWINDOW pwinhCenterWindow = NULL;
PXSTRCAT pxstrcat = NULL;
PXSTRCLEAR pxstrClear = NULL;
PXSTRINIT pxstrInit = NULL;
PXSTRENCODE pxstrEncode = NULL;
PXSTRDECODE pxstrDecode = NULL;
PEXCHANDLERLOUD pexcHandlerLoud = NULL;

/* The lookup order decides which missing helper is reported first. */
const HostImportEntry HostImportTable[HOST_IMPORT_COUNT] = {
    {"cmnQueryDefaultFont", (PFN *)&pcmnQueryDefaultFont},
    {"cmnSetControlsFont", (PFN *)&pcmnSetControlsFont},
    {"ctrDisplayHelp", (PFN *)&pctrDisplayHelp},
    {"ctrFreeSetupValue", (PFN *)&pctrFreeSetupValue},
    {"ctrParseColorString", (PFN *)&pctrParseColorString},
    {"ctrScanSetupString", (PFN *)&pctrScanSetupString},
    {"ctrSetSetupString", (PFN *)&pctrSetSetupString},
    {"gpihDraw3DFrame", (PFN *)&pgpihDraw3DFrame},
    {"gpihSwitchToRGB", (PFN *)&pgpihSwitchToRGB},
    {"gpihCreateXBitmap", (PFN *)&pgpihCreateXBitmap},
    {"gpihBox", (PFN *)&pgpihBox},
    {"gpihDestroyXBitmap", (PFN *)&pgpihDestroyXBitmap},
    {"tmrStartXTimer", (PFN *)&ptmrStartXTimer},
    {"tmrStopXTimer", (PFN *)&ptmrStopXTimer},
    {"winhFree", (PFN *)&pwinhFree},
    {"winhQueryPresColor", (PFN *)&pwinhQueryPresColor},
    {"winhQueryWindowFont", (PFN *)&pwinhQueryWindowFont},
    {"winhSetWindowFont", (PFN *)&pwinhSetWindowFont},
    {"winhCenterWindow", (PFN *)&pwinhCenterWindow},
    {"xstrcat", (PFN *)&pxstrcat},
    {"xstrClear", (PFN *)&pxstrClear},
    {"xstrInit", (PFN *)&pxstrInit},
    {"xstrEncode", (PFN *)&pxstrEncode},
    {"xstrDecode", (PFN *)&pxstrDecode},
    {"excHandlerLoud", (PFN *)&pexcHandlerLoud},
};

// Works in two passes over HostImportTable: the first clears the pointers, the second looks them
// up. After a failure the entries before the missing one are set and the rest are null. If
// ctrDisplayHelp is missing, the first two pointers are filled and the other 23 stay null.
// RwgtInitModule then returns 0 before it registers the window class.
BOOL RwgtResolveImports(HMODULE hmodHost, PSZ pszErrorMsg, ULONG cbErrorMsg) {
    // Clearing is a pass of its own, because the lookup can stop early and would otherwise leave
    // addresses from an earlier call in the later entries.
    for (ULONG i = 0; i < HOST_IMPORT_COUNT; i++) {
        /* Copied as bytes: the pointers have their own function types. */
        PFN pfnNone = NULL;
        memcpy(HostImportTable[i].ppFuncAddress, &pfnNone, sizeof pfnNone);
    }
    for (ULONG i = 0; i < HOST_IMPORT_COUNT; i++) {
        const HostImportEntry *pEntry = &HostImportTable[i];
        PFN pfn = NULL;
        // Ordinal 0 makes the system search by name. A null address counts as a failure even when
        // the call reports success.
        if (DosQueryProcAddr(hmodHost, 0, pEntry->pcszFunctionName, &pfn) != NO_ERROR ||
            pfn == NULL) {
            // For kind 's' only the text member is read, so the number is a filler. The message
            // becomes, for example, "Import winhFree failed.", cut to fit cbErrorMsg.
            RwgtFormatArg arg = {'s', 0, pEntry->pcszFunctionName};
            RwgtFormatText(pszErrorMsg, cbErrorMsg, "Import %s failed.", &arg, 1);
            return FALSE;
        }
        // Reached only with a found address, so a table pointer is either null or usable.
        memcpy(pEntry->ppFuncAddress, &pfn, sizeof pfn);
    }
    // From here on the helpers of the table can be called without a null test.
    return TRUE;
}
