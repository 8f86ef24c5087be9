/* testhost.cpp: the helpers of a small widget host for the module's tests: setup-string
 * scanning, colour parsing and growable strings behave as a host's; the drawing, timer and
 * window helpers only answer. */
#include "testhost.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

static TestHostHelpCall LastHelp;

// This is the live record and not a copy, so a later reset or help call changes what the caller
// sees.
TestHostHelpCall *TestHostLastHelp(VOID) {
    return &LastHelp;
}

VOID TestHostReset(VOID) {
    memset(&LastHelp, 0, sizeof LastHelp);
}

#ifndef TESTHOST_OMIT_cmnQueryDefaultFont
// Each helper can be left out of a build by defining its TESTHOST_OMIT_ macro, which gives a host
// where the import of that one name fails.
PCSZ EXPENTRY cmnQueryDefaultFont(VOID) {
    return "9.WarpSans";
}
#endif

#ifndef TESTHOST_OMIT_cmnSetControlsFont
VOID EXPENTRY cmnSetControlsFont(HWND, SHORT, SHORT) {}
#endif

#ifndef TESTHOST_OMIT_ctrDisplayHelp
// Shows nothing and only records the call. The path is copied, while pGlobals is kept as a bare
// pointer for comparison.
BOOL EXPENTRY ctrDisplayHelp(PCHostGlobals pGlobals, PCSZ pcszHelpFile, ULONG ulPanel) {
    LastHelp.cCalls++;
    LastHelp.pGlobals = pGlobals;
    LastHelp.szHelpLibrary[0] = '\0';
    if (pcszHelpFile != NULL) {
        // strncpy adds no terminator when the source fills the space, so the last byte is set
        // separately and a longer path is cut.
        strncpy(LastHelp.szHelpLibrary, pcszHelpFile, sizeof LastHelp.szHelpLibrary - 1);
        LastHelp.szHelpLibrary[sizeof LastHelp.szHelpLibrary - 1] = '\0';
    }
    LastHelp.ulPanel = ulPanel;
    return TRUE;
}
#endif

#ifndef TESTHOST_OMIT_ctrScanSetupString
/* The value after "KEY=" of the item that starts with the key, up to the next ';'. */
PSZ EXPENTRY ctrScanSetupString(PCSZ pcszSetupString, PCSZ pcszKeyword) {
    if (pcszSetupString == NULL || pcszKeyword == NULL)
        return NULL;
    size_t cchKey = strlen(pcszKeyword);
    PCSZ pch = pcszSetupString;
    while (*pch != '\0') {
        PCSZ pchEnd = strchr(pch, ';');
        // The last item may come without a semicolon and then runs to the end of the string.
        size_t cchItem = pchEnd != NULL ? (size_t)(pchEnd - pch) : strlen(pch);
        // The length test keeps the '=' inside this item, and the '=' itself stops a key from
        // matching a longer one: B does not match BC=1.
        if (cchItem > cchKey && strncmp(pch, pcszKeyword, cchKey) == 0 && pch[cchKey] == '=') {
            // In "A=1;B=23" the key B finds an item of 4 characters, so the value has 4 - 1 - 1 =
            // 2. An item "B=" gives an empty string, not NULL.
            size_t cchValue = cchItem - cchKey - 1;
            PSZ psz = (PSZ)malloc(cchValue + 1);
            if (psz == NULL)
                return NULL;
            memcpy(psz, pch + cchKey + 1, cchValue);
            psz[cchValue] = '\0';
            // The caller owns this copy and returns it through ctrFreeSetupValue.
            return psz;
        }
        if (pchEnd == NULL)
            break;
        pch = pchEnd + 1;
    }
    return NULL;
}
#endif

#ifndef TESTHOST_OMIT_ctrFreeSetupValue
VOID EXPENTRY ctrFreeSetupValue(PSZ pszValue) {
    free(pszValue);
}
#endif

#ifndef TESTHOST_OMIT_ctrParseColorString
/* RRGGBB in hexadecimal digits of either case; 0 for anything else. */
LONG EXPENTRY ctrParseColorString(PCSZ pcszColor) {
    if (pcszColor == NULL)
        return 0;
    ULONG ulColor = 0;
    int i = 0;
    // The terminating null is not a hex digit, so a short string ends the loop before anything
    // past it is read.
    for (; i < 6 && isxdigit((unsigned char)pcszColor[i]); i++) {
        int c = tolower((unsigned char)pcszColor[i]);
        // Each digit moves the earlier ones up by four bits: "1A" gives 1 and then 1 * 16 + 10 =
        // 0x1A.
        ulColor = ulColor << 4 | (ULONG)(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return i == 6 ? (LONG)ulColor : 0;
}
#endif

#ifndef TESTHOST_OMIT_ctrSetSetupString
BOOL EXPENTRY ctrSetSetupString(LHANDLE, PCSZ) {
    return TRUE;
}
#endif

#ifndef TESTHOST_OMIT_gpihSwitchToRGB
BOOL EXPENTRY gpihSwitchToRGB(HPS) {
    return TRUE;
}
#endif

#ifndef TESTHOST_OMIT_gpihDraw3DFrame
VOID EXPENTRY gpihDraw3DFrame(HPS, PRECTL, USHORT, LONG, LONG) {}
#endif

#ifndef TESTHOST_OMIT_gpihCreateXBitmap
PHostMemoryBitmap EXPENTRY gpihCreateXBitmap(HAB, LONG, LONG) {
    return NULL;
}
#endif

#ifndef TESTHOST_OMIT_gpihBox
LONG EXPENTRY gpihBox(HPS, LONG, PRECTL) {
    return 1;
}
#endif

#ifndef TESTHOST_OMIT_gpihDestroyXBitmap
VOID EXPENTRY gpihDestroyXBitmap(PHostMemoryBitmap *ppBitmap) {
    // Clears the caller's pointer, so a destroyed bitmap cannot be used again through it.
    if (ppBitmap != NULL)
        *ppBitmap = NULL;
}
#endif

#ifndef TESTHOST_OMIT_tmrStartXTimer
USHORT EXPENTRY tmrStartXTimer(PVOID, HWND, USHORT usTimerID, ULONG) {
    // Reports the requested id as if the timer had started, but none runs and no timer messages
    // arrive.
    return usTimerID;
}
#endif

#ifndef TESTHOST_OMIT_tmrStopXTimer
BOOL EXPENTRY tmrStopXTimer(PVOID, HWND, USHORT) {
    return TRUE;
}
#endif

#ifndef TESTHOST_OMIT_winhFree
VOID EXPENTRY winhFree(PVOID p) {
    // Suits only memory that comes from malloc.
    free(p);
}
#endif

#ifndef TESTHOST_OMIT_winhQueryPresColor
LONG EXPENTRY winhQueryPresColor(HWND, ULONG, BOOL, LONG lDefault) {
    // The caller's default is always the answer, so tests see the module's own default colours.
    return lDefault;
}
#endif

#ifndef TESTHOST_OMIT_winhQueryWindowFont
PSZ EXPENTRY winhQueryWindowFont(HWND) {
    return NULL;
}
#endif

#ifndef TESTHOST_OMIT_winhSetWindowFont
BOOL EXPENTRY winhSetWindowFont(HWND, PCSZ) {
    return TRUE;
}
#endif

#ifndef TESTHOST_OMIT_winhCenterWindow
BOOL EXPENTRY winhCenterWindow(HWND) {
    return TRUE;
}
#endif

#ifndef TESTHOST_OMIT_xstrInit
VOID EXPENTRY xstrInit(PHostXString pxstr, ULONG ulPreAllocate) {
    // Zeroing first leaves a valid empty string even when nothing is preallocated or malloc fails.
    memset(pxstr, 0, sizeof *pxstr);
    if (ulPreAllocate > 0) {
        pxstr->psz = (PSZ)malloc(ulPreAllocate);
        if (pxstr->psz != NULL) {
            pxstr->psz[0] = '\0';
            pxstr->cbAllocated = ulPreAllocate;
        }
    }
}
#endif

#ifndef TESTHOST_OMIT_xstrcat
ULONG EXPENTRY xstrcat(PHostXString pxstr, PCSZ pcszSource, ULONG ulSourceLength) {
    if (pxstr == NULL || pcszSource == NULL)
        return 0;
    // A length of 0 means that the source is null-terminated and is to be measured.
    if (ulSourceLength == 0)
        ulSourceLength = (ULONG)strlen(pcszSource);
    ULONG cbNeeded = pxstr->ulLength + ulSourceLength + 1;
    if (cbNeeded > pxstr->cbAllocated) {
        // Doubling saves reallocations: 5 characters added to an empty string need 6 bytes and get
        // 12, so 5 more need 11 and still fit.
        ULONG cbNew = cbNeeded * 2;
        // The result goes into a separate pointer first, so a failed realloc leaves the old text
        // intact and still owned. A null psz makes this a plain allocation.
        PSZ psz = (PSZ)realloc(pxstr->psz, cbNew);
        if (psz == NULL)
            return 0;
        pxstr->psz = psz;
        pxstr->cbAllocated = cbNew;
    }
    memcpy(pxstr->psz + pxstr->ulLength, pcszSource, ulSourceLength);
    pxstr->ulLength += ulSourceLength;
    pxstr->psz[pxstr->ulLength] = '\0';
    // This is the total length after appending, not the number of characters added.
    return pxstr->ulLength;
}
#endif

#ifndef TESTHOST_OMIT_xstrClear
VOID EXPENTRY xstrClear(PHostXString pxstr) {
    if (pxstr == NULL)
        return;
    free(pxstr->psz);
    // After zeroing, the string can be cleared again or reused with xstrcat without another
    // xstrInit.
    memset(pxstr, 0, sizeof *pxstr);
}
#endif

#ifndef TESTHOST_OMIT_xstrEncode
ULONG EXPENTRY xstrEncode(PHostXString, PCSZ) {
    return 0;
}
#endif

#ifndef TESTHOST_OMIT_xstrDecode
ULONG EXPENTRY xstrDecode(PHostXString) {
    return 0;
}
#endif

#ifndef TESTHOST_OMIT_excHandlerLoud
ULONG EXPENTRY excHandlerLoud(PEXCEPTIONREPORTRECORD, PEXCEPTIONREGISTRATIONRECORD pRegRec,
                              PCONTEXTRECORD, PVOID) {
    // Never returns: control goes back to the setjmp of the registering function, which then sees
    // 1. That function must still be active, and the registration record must lie at the start of
    // the HostExceptionRecord for the cast to hold.
    longjmp(((PHostExceptionRecord)pRegRec)->jmpThread, 1);
}
#endif
