/* format.cpp: bounded filling of the module's message texts with their numbers and names. */
#include "module.h"

#include <string.h>

/* Appends cch bytes of pch to the output, as far as room remains (one byte is kept for the
 * terminator). */
static VOID PutChars(PSZ pszOut, ULONG cbOut, ULONG *pulPos, PCSZ pch, size_t cch) {
    while (cch > 0 && *pulPos + 1 < cbOut) {
        pszOut[(*pulPos)++] = *pch++;
        cch--;
    }
}

/* Decimal text of a signed 32-bit value, without the C library's format engine. */
static ULONG NumberText(LONG lNumber, CHAR achText[12]) {
    CHAR achDigits[12];
    ULONG cDigits = 0;
    /* The magnitude as unsigned, so that the most negative value has one too. */
    ULONG ulValue = lNumber < 0 ? 0u - (ULONG)lNumber : (ULONG)lNumber;
    do {
        achDigits[cDigits++] = (CHAR)('0' + ulValue % 10);
        ulValue /= 10;
    } while (ulValue != 0);
    ULONG cch = 0;
    if (lNumber < 0)
        achText[cch++] = '-';
    while (cDigits > 0)
        achText[cch++] = achDigits[--cDigits];
    achText[cch] = '\0';
    return cch;
}

/* Texts whose '%' characters are all literal: the missing-string texts, which hold a module
 * path (one per text of the string table). */
static PCSZ apcszLiteral[8];

VOID RwgtMarkLiteralText(PCSZ pcszText) {
    if (pcszText == NULL) {
        memset(apcszLiteral, 0, sizeof apcszLiteral);
        return;
    }
    for (PCSZ &pcsz : apcszLiteral) {
        if (pcsz == NULL || pcsz == pcszText) {
            pcsz = pcszText;
            return;
        }
    }
}

static BOOL IsLiteralText(PCSZ pcszText) {
    for (PCSZ pcsz : apcszLiteral)
        if (pcsz != NULL && pcsz == pcszText)
            return TRUE;
    return FALSE;
}

ULONG RwgtFormatText(PSZ pszOut, ULONG cbOut, PCSZ pcszText, const RwgtFormatArg *paArgs,
                     ULONG cArgs) {
    if (pszOut == NULL || cbOut == 0)
        return 0;
    /* A marked text has no directives of its own: it is copied as it is. */
    if (IsLiteralText(pcszText))
        cArgs = 0;
    ULONG ulPos = 0;
    ULONG iArg = 0;
    if (pcszText != NULL) {
        for (PCSZ pch = pcszText; *pch != '\0'; pch++) {
            /* Only the directive of the next argument's kind is filled. */
            if (*pch == '%' && iArg < cArgs && paArgs != NULL && pch[1] == paArgs[iArg].chKind) {
                const RwgtFormatArg *pArg = &paArgs[iArg++];
                if (pArg->chKind == 'd') {
                    CHAR achNumber[12];
                    ULONG cch = NumberText(pArg->lNumber, achNumber);
                    PutChars(pszOut, cbOut, &ulPos, achNumber, cch);
                } else if (pArg->pcszText != NULL) {
                    PutChars(pszOut, cbOut, &ulPos, pArg->pcszText, strlen(pArg->pcszText));
                }
                pch++;
                continue;
            }
            PutChars(pszOut, cbOut, &ulPos, pch, 1);
        }
    }
    pszOut[ulPos] = '\0';
    return ulPos;
}

ULONG RwgtFormatNumbers(PSZ pszOut, ULONG cbOut, PCSZ pcszText, const LONG *alNumbers,
                        ULONG cNumbers) {
    RwgtFormatArg aArgs[8];
    if (cNumbers > sizeof aArgs / sizeof aArgs[0])
        cNumbers = sizeof aArgs / sizeof aArgs[0];
    for (ULONG i = 0; i < cNumbers; i++) {
        aArgs[i].chKind = 'd';
        aArgs[i].lNumber = alNumbers != NULL ? alNumbers[i] : 0;
        aArgs[i].pcszText = NULL;
    }
    return RwgtFormatText(pszOut, cbOut, pcszText, aArgs, cNumbers);
}
