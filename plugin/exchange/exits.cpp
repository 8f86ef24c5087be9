/* exits.cpp: the REXX system exits KYMRINIT and KYMRSTEM, through which a running script gets
 * its kept KYMR.USER value and hands back samples, colours, texts and a bitmap file name. */
#define INCL_WINWINDOWMGR
#define INCL_REXXSAA
#include "../widget/w_rkymr.h"

#include <cstring>

namespace {

/* Capacities of the requests: the most characters a value may have to count as present. */
constexpr ULONG kCapacity = 249;
constexpr ULONG kTextCapacity = sizeof(((RwgtPrivate *)0)->displayText) - 1;      /* 99 */
constexpr ULONG kTooltipCapacity = sizeof(((RwgtPrivate *)0)->tooltipText) - 1;   /* 249 */
constexpr ULONG kBitmapCapacity = sizeof(((RwgtPrivate *)0)->bitmapFileName) - 1; /* 249 */
constexpr ULONG kUserCapacity = sizeof(((RwgtPrivate *)0)->userValue);            /* 100 */

/* One variable-pool request of one block. pchBuffer holds ulCapacity + 1 bytes. The pool is
 * offered all of them: an interpreter that flags a value filling the whole buffer as truncated
 * (Regina does) then still delivers every value of up to ulCapacity characters intact. TRUE
 * when the pool reported no condition at all and the value has at most ulCapacity characters;
 * the value is then NUL-terminated in the buffer and its length is in *pulLength. */
bool PoolRequest(UCHAR shvcode, PCSZ pcszName, PCHAR pchBuffer, ULONG ulCapacity,
                 ULONG *pulLength) {
    /* Whatever the pool leaves undelivered reads as an empty text. */
    std::memset(pchBuffer, 0, ulCapacity + 1);
    SHVBLOCK block;
    std::memset(&block, 0, sizeof block);
    block.shvnext = NULL;
    block.shvname.strptr = const_cast<PCHAR>(pcszName);
    block.shvname.strlength = (REXXULONG)std::strlen(pcszName);
    block.shvnamelen = block.shvname.strlength;
    block.shvvalue.strptr = pchBuffer;
    block.shvvalue.strlength = (REXXULONG)ulCapacity + 1;
    block.shvvaluelen = (REXXULONG)ulCapacity + 1;
    block.shvcode = shvcode;
    RexxVariablePool(&block);

    *pulLength = 0;
    /* A missing argument comes back as a null pointer; a value elsewhere is none of ours. */
    if (block.shvvalue.strptr != pchBuffer)
        return false;
    REXXULONG length = block.shvvalue.strlength;
    bool fits = length <= ulCapacity;
    if (!fits)
        length = ulCapacity;
    pchBuffer[length] = '\0';
    *pulLength = (ULONG)length;
    return block.shvret == RXSHV_OK && fits;
}

/* A fetch whose value counts as present only when the request succeeded; otherwise the buffer
 * holds an empty text. */
bool FetchVariable(PCSZ pcszName, PCHAR pchBuffer, ULONG ulCapacity, ULONG *pulLength) {
    if (PoolRequest(RXSHV_FETCH, pcszName, pchBuffer, ulCapacity, pulLength))
        return true;
    pchBuffer[0] = '\0';
    *pulLength = 0;
    return false;
}

/* A decimal integer: leading white space, an optional sign, digits up to the first other
 * character; no digit gives 0. Values beyond the 32-bit range stop at its ends. */
LONG ReadDecimal(PCSZ pcsz) {
    while (*pcsz == ' ' || (*pcsz >= '\t' && *pcsz <= '\r'))
        pcsz++;
    bool negative = false;
    if (*pcsz == '+' || *pcsz == '-')
        negative = *pcsz++ == '-';
    int64_t value = 0;
    for (; *pcsz >= '0' && *pcsz <= '9'; pcsz++) {
        value = value * 10 + (*pcsz - '0');
        if (value > (int64_t)1 << 31)
            value = (int64_t)1 << 31;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return (LONG)value;
}

/* A window handle in hexadecimal: leading blanks, then digits 0-9, A-F in either case. No
 * digit, or more than a handle holds, gives no handle (0). */
HWND ReadHandle(PCSZ pcsz) {
    while (*pcsz == ' ')
        pcsz++;
    uint64_t value = 0;
    bool digits = false;
    for (;; pcsz++) {
        int digit;
        if (*pcsz >= '0' && *pcsz <= '9')
            digit = *pcsz - '0';
        else if (*pcsz >= 'A' && *pcsz <= 'F')
            digit = *pcsz - 'A' + 10;
        else if (*pcsz >= 'a' && *pcsz <= 'f')
            digit = *pcsz - 'a' + 10;
        else
            break;
        value = value * 16 + digit;
        if (value > 0xFFFFFFFFu)
            return NULLHANDLE;
        digits = true;
    }
    return digits ? (HWND)value : NULLHANDLE;
}

/* The widget of the running script, found through the arguments of the run: "PARM" gives
 * their number (1 for a sampling run), "PARM.1" resp. "PARM.4" the window handle. The handle
 * is used only when it names a live window of the widget class whose HostWidget and
 * RwgtPrivate link back to each other: the text comes from the run, and a handle that names
 * any other window must not make the exits write into that window's memory. */
PRwgtPrivate FindWidget(HWND *phwnd, USHORT *pusCount) {
    CHAR achText[kCapacity + 1];
    ULONG ulLength;

    PoolRequest(RXSHV_PRIV, "PARM", achText, kCapacity, &ulLength);
    *pusCount = (USHORT)ReadDecimal(achText);

    PoolRequest(RXSHV_PRIV, *pusCount == 1 ? "PARM.1" : "PARM.4", achText, kCapacity, &ulLength);
    HWND hwnd = ReadHandle(achText);
    if (hwnd == NULLHANDLE || !WinIsWindow(ModuleAnchor, hwnd))
        return NULL;

    CHAR achClass[sizeof QUAVLET_PMCLASS + 1];
    LONG cchClass = WinQueryClassName(hwnd, sizeof achClass, achClass);
    if (cchClass <= 0 || (ULONG)cchClass >= sizeof achClass)
        return NULL;
    achClass[cchClass] = '\0';
    if (std::strcmp(achClass, QUAVLET_PMCLASS) != 0)
        return NULL;

    PHostWidget pWidget = (PHostWidget)WinQueryWindowPtr(hwnd, QWL_USER);
    if (!pWidget)
        return NULL;
    PRwgtPrivate pPrivate = (PRwgtPrivate)pWidget->pUser;
    if (!pPrivate || pPrivate->widget != pWidget)
        return NULL;
    /* The host fills in the window handle once creation has returned; before that it is 0. */
    if (pWidget->hwndWidget != NULLHANDLE && pWidget->hwndWidget != hwnd)
        return NULL;

    *phwnd = hwnd;
    return pPrivate;
}

LONG ParseColor(PCSZ pcszColor) {
    return pctrParseColorString ? pctrParseColorString(pcszColor) : -1;
}

/* Samples, their colours, the background colour, the text and its colour, the tooltip and the
 * bitmap file name of a sampling run. */
VOID ExtractSamplingValues(HWND hwnd, PRwgtPrivate pPrivate) {
    static const PCSZ apcszSample[RWGT_SERIES] = {"KYMR.1", "KYMR.2", "KYMR.3"};
    static const PCSZ apcszColor[RWGT_SERIES] = {"KYMR.COLOR1", "KYMR.COLOR2", "KYMR.COLOR3"};
    CHAR achValue[kCapacity + 1];
    ULONG ulLength;

    for (int i = 0; i < RWGT_SERIES; i++) {
        if (!FetchVariable(apcszSample[i], achValue, kCapacity, &ulLength)) {
            pPrivate->currentSample[i] = 0;
        } else {
            LONG lSample = ReadDecimal(achValue);
            if (!pPrivate->setup.autoscale) {
                if (lSample < -100)
                    lSample = -100;
                else if (lSample > 100)
                    lSample = 100;
            }
            pPrivate->currentSample[i] = lSample;
        }
        /* A series without a sample keeps the colour it had. */
        if (pPrivate->currentSample[i] != 0)
            pPrivate->seriesColorOverride[i] =
                FetchVariable(apcszColor[i], achValue, kCapacity, &ulLength) ? ParseColor(achValue)
                                                                             : -1;
    }

    pPrivate->backgroundColorOverride =
        FetchVariable("KYMR.BACKGROUND", achValue, kCapacity, &ulLength) ? ParseColor(achValue)
                                                                         : -1;

    /* The text colour follows only runs that show a text. */
    if (FetchVariable("KYMR.TEXT", pPrivate->displayText, kTextCapacity, &ulLength) &&
        ulLength != 0)
        pPrivate->textColorOverride =
            FetchVariable("KYMR.FOREGROUND", achValue, kCapacity, &ulLength) ? ParseColor(achValue)
                                                                             : -1;

    FetchVariable("KYMR.TOOLTIP", pPrivate->tooltipText, kTooltipCapacity, &ulLength);

    /* The picture is loaded once per change of the name. */
    CHAR achOldName[sizeof pPrivate->bitmapFileName];
    std::memcpy(achOldName, pPrivate->bitmapFileName, sizeof achOldName);
    achOldName[sizeof achOldName - 1] = '\0';
    FetchVariable("KYMR.BITMAP", pPrivate->bitmapFileName, kBitmapCapacity, &ulLength);
    if (std::strcmp(achOldName, pPrivate->bitmapFileName) != 0)
        RwgtLoadScriptBitmap(hwnd, pPrivate);
}

} // namespace

/* RXINI: hands the script the value kept from the last run as KYMR.USER. */
REXXLONG APIENTRY RwgtInitializeKymrStem(REXXLONG, REXXLONG, PEXIT) {
    HWND hwnd;
    USHORT usCount;
    PRwgtPrivate pPrivate = FindWidget(&hwnd, &usCount);
    if (!pPrivate)
        return RXEXIT_HANDLED;

    ULONG ulLength = pPrivate->userValueLength;
    if (ulLength > kUserCapacity)
        ulLength = kUserCapacity;
    SHVBLOCK block;
    std::memset(&block, 0, sizeof block);
    block.shvnext = NULL;
    block.shvname.strptr = const_cast<PCHAR>("KYMR.USER");
    block.shvname.strlength = 9;
    block.shvnamelen = 9;
    block.shvvalue.strptr = pPrivate->userValue;
    block.shvvalue.strlength = ulLength;
    block.shvvaluelen = ulLength;
    block.shvcode = RXSHV_SET;
    RexxVariablePool(&block);
    return RXEXIT_HANDLED;
}

/* RXTER: reads what the script left in the KYMR. stem into the widget. A double-click run
 * (any argument count other than 1) carries only KYMR.USER back. */
REXXLONG APIENTRY RwgtExtractKymrStem(REXXLONG, REXXLONG, PEXIT) {
    HWND hwnd;
    USHORT usCount;
    PRwgtPrivate pPrivate = FindWidget(&hwnd, &usCount);
    if (!pPrivate)
        return RXEXIT_HANDLED;

    if (usCount == 1)
        ExtractSamplingValues(hwnd, pPrivate);

    CHAR achUser[kUserCapacity + 1];
    ULONG ulLength;
    if (FetchVariable("KYMR.USER", achUser, kUserCapacity, &ulLength)) {
        std::memcpy(pPrivate->userValue, achUser, ulLength);
        pPrivate->userValueLength = (USHORT)ulLength;
    }
    return RXEXIT_HANDLED;
}
