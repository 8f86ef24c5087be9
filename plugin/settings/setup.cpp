/* setup.cpp: the settings record of a widget read from and written to its setup string, with
 * the escaping that lets scripts and titles travel inside it. */
#include "setup.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- Escaping -------------------------------------------------------------------------- */

static const CHAR HexDigits[] = "0123456789ABCDEF";

/* Bytes that never appear raw in an escaped value: controls and the string's own syntax. */
static BOOL NeedsEscape(UCHAR uch) {
    return uch < 32 || uch == '%' || uch == ';' || uch == '=';
}

/* Value of an upper-case hexadecimal digit, or -1 (lower case is no digit here). */
static int HexValue(UCHAR uch) {
    if (uch >= '0' && uch <= '9')
        return uch - '0';
    if (uch >= 'A' && uch <= 'F')
        return uch - 'A' + 10;
    return -1;
}

PSZ RwgtEncodeSetupValue(PCSZ pcszText) {
    if (pcszText == NULL)
        return NULL;
    size_t cch = strlen(pcszText);
    if (cch > (SIZE_MAX - 1) / 3)
        return NULL;
    /* Worst case: every byte escaped. */
    PSZ pszOut = (PSZ)malloc(3 * cch + 1);
    if (pszOut == NULL)
        return NULL;
    PSZ pch = pszOut;
    for (size_t i = 0; i < cch; i++) {
        UCHAR uch = (UCHAR)pcszText[i];
        if (NeedsEscape(uch)) {
            *pch++ = '%';
            *pch++ = HexDigits[uch >> 4];
            *pch++ = HexDigits[uch & 0x0F];
        } else {
            *pch++ = (CHAR)uch;
        }
    }
    *pch = '\0';
    return pszOut;
}

PSZ RwgtDecodeSetupValue(PCSZ pcszText) {
    if (pcszText == NULL)
        return NULL;
    size_t cch = strlen(pcszText);
    /* Never longer than the input. */
    PSZ pszOut = (PSZ)malloc(cch + 1);
    if (pszOut == NULL)
        return NULL;
    const UCHAR *p = (const UCHAR *)pcszText;
    PSZ pch = pszOut;
    while (*p != '\0') {
        if (*p != '%') {
            *pch++ = (CHAR)*p++;
            continue;
        }
        int iHigh = HexValue(p[1]);
        if (p[1] == '\0') { /* a lone '%' at the end */
            *pch++ = '%';
            break;
        }
        if (iHigh < 0) { /* '%' and a non-digit are kept, scanning goes on after them */
            *pch++ = '%';
            *pch++ = (CHAR)p[1];
            p += 2;
            continue;
        }
        int iLow = HexValue(p[2]);
        if (p[2] == '\0') { /* '%' and one digit at the end */
            *pch++ = '%';
            *pch++ = (CHAR)p[1];
            break;
        }
        if (iLow < 0) { /* '%', a digit and a non-digit are kept */
            *pch++ = '%';
            *pch++ = (CHAR)p[1];
            *pch++ = (CHAR)p[2];
            p += 3;
            continue;
        }
        /* An escape of byte 0 ends the text where it stands. */
        *pch++ = (CHAR)(iHigh << 4 | iLow);
        p += 3;
    }
    *pch = '\0';
    return pszOut;
}

/* ---- Parsing --------------------------------------------------------------------------- */

static PSZ DuplicateText(PCSZ pcszText) {
    size_t cb = strlen(pcszText) + 1;
    PSZ psz = (PSZ)malloc(cb);
    if (psz != NULL)
        memcpy(psz, pcszText, cb);
    return psz;
}

/* The host's heap copy of a key's value, or null when the key is absent. */
static PSZ ScanKey(PCSZ pcszSetup, PCSZ pcszKey) {
    if (pcszSetup == NULL || pctrScanSetupString == NULL)
        return NULL;
    return pctrScanSetupString(pcszSetup, pcszKey);
}

static VOID FreeValue(PSZ pszValue) {
    if (pszValue != NULL && pctrFreeSetupValue != NULL)
        pctrFreeSetupValue(pszValue);
}

/* Decimal number: white space, one sign, digits up to the first other character; wraps
 * modulo 2^32 instead of checking for overflow. */
static ULONG ReadNumber(PCSZ pcszValue) {
    const UCHAR *p = (const UCHAR *)pcszValue;
    while (*p == ' ' || (*p >= 9 && *p <= 13))
        p++;
    BOOL fNegative = FALSE;
    if (*p == '+' || *p == '-')
        fNegative = *p++ == '-';
    ULONG ulValue = 0;
    while (*p >= '0' && *p <= '9')
        ulValue = ulValue * 10u + (ULONG)(*p++ - '0');
    return fNegative ? 0u - ulValue : ulValue;
}

static LONG ParseColor(PCSZ pcszSetup, PCSZ pcszKey, LONG lDefault) {
    PSZ pszValue = ScanKey(pcszSetup, pcszKey);
    if (pszValue == NULL)
        return lDefault;
    LONG lColor = pctrParseColorString != NULL ? pctrParseColorString(pszValue) : lDefault;
    FreeValue(pszValue);
    return lColor;
}

static ULONG ParseNumber(PCSZ pcszSetup, PCSZ pcszKey, ULONG ulDefault) {
    PSZ pszValue = ScanKey(pcszSetup, pcszKey);
    if (pszValue == NULL)
        return ulDefault;
    ULONG ulNumber = ReadNumber(pszValue);
    FreeValue(pszValue);
    return ulNumber;
}

/* A flag is set by exactly the text "1". */
static BOOL ParseFlag(PCSZ pcszSetup, PCSZ pcszKey, BOOL fDefault) {
    PSZ pszValue = ScanKey(pcszSetup, pcszKey);
    if (pszValue == NULL)
        return fDefault;
    BOOL fFlag = strcmp(pszValue, "1") == 0 ? 1 : 0;
    FreeValue(pszValue);
    return fFlag;
}

/* An escaped text; empty when the key is absent. Null only when memory runs out. */
static PSZ ParseText(PCSZ pcszSetup, PCSZ pcszKey) {
    PSZ pszValue = ScanKey(pcszSetup, pcszKey);
    PSZ pszText = NULL;
    if (pszValue != NULL) {
        pszText = RwgtDecodeSetupValue(pszValue);
        FreeValue(pszValue);
    }
    if (pszText == NULL)
        pszText = DuplicateText("");
    return pszText;
}

VOID RwgtParseSetup(PCSZ pcszSetupString, PRwgtSetup pSetup) {
    if (pSetup == NULL)
        return;
    PCSZ s = pcszSetupString;

    pSetup->bgndColor =
        ParseColor(s, "BGNDCOL", WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0));
    pSetup->textColor =
        ParseColor(s, "TEXTCOL", WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWSTATICTEXT, 0));

    /* FONT keeps the field as it is when absent; an empty value is an empty text. */
    PSZ pszFont = ScanKey(s, "FONT");
    if (pszFont != NULL) {
        pSetup->font = DuplicateText(pszFont);
        FreeValue(pszFont);
    }

    pSetup->script = ParseText(s, "SCRIPT");
    pSetup->scriptLength = pSetup->script != NULL ? (ULONG)strlen(pSetup->script) : 0;
    pSetup->dblClk = ParseText(s, "DBLCLK");
    pSetup->title = ParseText(s, "TITLE");

    pSetup->color1 = ParseColor(s, "COLOR1", 0x00FF00);
    pSetup->color2 = ParseColor(s, "COLOR2", 0xFFFF00);
    pSetup->color3 = ParseColor(s, "COLOR3", 0xFF0000);

    pSetup->width = (LONG)ParseNumber(s, "WIDTH", 100);
    pSetup->height = (LONG)ParseNumber(s, "HEIGHT", 10);
    /* An unsigned minimum: a negative REFRESH stays a very long interval. */
    pSetup->refresh = ParseNumber(s, "REFRESH", 5000);
    if (pSetup->refresh < 500)
        pSetup->refresh = 500;

    pSetup->sizeable = ParseFlag(s, "SIZEABLE", 0);
    pSetup->filled = ParseFlag(s, "FILLED", 1);
    pSetup->autoscale = ParseFlag(s, "AUTOSCALE", 0);
    pSetup->bmpScale = ParseFlag(s, "BMPSCALE", 0);
    pSetup->average = ParseFlag(s, "AVERAGE", 0);
    pSetup->blMode = ParseFlag(s, "BLMODE", 0);
}

/* ---- Composing ------------------------------------------------------------------------- */

static VOID AppendItem(PHostXString pstr, PCSZ pcszItem, size_t cch) {
    if (cch > 0)
        pxstrcat(pstr, pcszItem, (ULONG)cch);
}

/* "KEY=value;" for a text value of any length, built whole before it is appended. */
static VOID AppendTextItem(PHostXString pstr, PCSZ pcszKey, PCSZ pcszValue) {
    size_t cchKey = strlen(pcszKey);
    size_t cchValue = strlen(pcszValue);
    PSZ pszItem = (PSZ)malloc(cchKey + cchValue + 3);
    if (pszItem == NULL)
        return;
    memcpy(pszItem, pcszKey, cchKey);
    pszItem[cchKey] = '=';
    memcpy(pszItem + cchKey + 1, pcszValue, cchValue);
    pszItem[cchKey + 1 + cchValue] = ';';
    pszItem[cchKey + 2 + cchValue] = '\0';
    AppendItem(pstr, pszItem, cchKey + cchValue + 2);
    free(pszItem);
}

static VOID AppendEscapedItem(PHostXString pstr, PCSZ pcszKey, PCSZ pcszText) {
    if (pcszText == NULL || pcszText[0] == '\0')
        return;
    PSZ pszEscaped = RwgtEncodeSetupValue(pcszText);
    if (pszEscaped == NULL)
        return;
    AppendTextItem(pstr, pcszKey, pszEscaped);
    free(pszEscaped);
}

static VOID AppendColorItem(PHostXString pstr, PCSZ pcszKey, LONG lColor) {
    CHAR achItem[32];
    int cch = snprintf(achItem, sizeof achItem, "%s=%06X;", pcszKey, (unsigned)(ULONG)lColor);
    AppendItem(pstr, achItem, (size_t)cch);
}

static VOID AppendNumberItem(PHostXString pstr, PCSZ pcszKey, LONG lNumber) {
    CHAR achItem[32];
    int cch = snprintf(achItem, sizeof achItem, "%s=%d;", pcszKey, (int)lNumber);
    AppendItem(pstr, achItem, (size_t)cch);
}

VOID RwgtComposeSetup(PHostXString pstrSetup, const RwgtSetup *pSetup) {
    if (pstrSetup == NULL || pxstrInit == NULL || pxstrcat == NULL)
        return;
    pxstrInit(pstrSetup, 500);
    if (pSetup == NULL)
        return;

    AppendColorItem(pstrSetup, "BGNDCOL", pSetup->bgndColor);
    AppendColorItem(pstrSetup, "TEXTCOL", pSetup->textColor);
    if (pSetup->font != NULL)
        AppendTextItem(pstrSetup, "FONT", pSetup->font);
    AppendColorItem(pstrSetup, "COLOR1", pSetup->color1);
    AppendColorItem(pstrSetup, "COLOR2", pSetup->color2);
    AppendColorItem(pstrSetup, "COLOR3", pSetup->color3);
    AppendEscapedItem(pstrSetup, "SCRIPT", pSetup->script);
    AppendEscapedItem(pstrSetup, "DBLCLK", pSetup->dblClk);
    AppendEscapedItem(pstrSetup, "TITLE", pSetup->title);
    if (pSetup->sizeable)
        AppendItem(pstrSetup, "SIZEABLE=1;", 11);
    if (pSetup->filled)
        AppendItem(pstrSetup, "FILLED=1;", 9);
    else
        AppendItem(pstrSetup, "FILLED=0;", 9);
    if (pSetup->autoscale)
        AppendItem(pstrSetup, "AUTOSCALE=1;", 12);
    if (pSetup->bmpScale)
        AppendItem(pstrSetup, "BMPSCALE=1;", 11);
    if (pSetup->average)
        AppendItem(pstrSetup, "AVERAGE=1;", 10);
    if (pSetup->blMode)
        AppendItem(pstrSetup, "BLMODE=1;", 9);
    AppendNumberItem(pstrSetup, "HEIGHT", pSetup->height);
    AppendNumberItem(pstrSetup, "WIDTH", pSetup->width);
    AppendNumberItem(pstrSetup, "REFRESH", (LONG)pSetup->refresh);
}

VOID RwgtFreeSetup(PRwgtSetup pSetup) {
    if (pSetup == NULL)
        return;
    free(pSetup->font);
    pSetup->font = NULL;
    free(pSetup->script);
    pSetup->script = NULL;
    free(pSetup->dblClk);
    pSetup->dblClk = NULL;
    free(pSetup->title);
    pSetup->title = NULL;
    pSetup->scriptLength = 0;
}
