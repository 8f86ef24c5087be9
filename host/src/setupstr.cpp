// setupstr.cpp: the setup-string helpers exported to plug-ins: key lookup, value release and
// colour parsing.
#define KYMO_HOST_IMPLEMENTATION
#include <kymohost.h>

#include "hexdigits.h"

#include <cstdlib>
#include <cstring>

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `item` starts with `key` (case-insensitive) followed directly by '='.
bool keyMatches(const char *item, const char *key) {
    size_t i = 0;
    for (; key[i] != '\0'; ++i) {
        if (item[i] == '\0' || upper(item[i]) != upper(key[i]))
            return false;
    }
    return item[i] == '=';
}

bool isBlank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

} // namespace

// Items are "KEY=value;" one after the other. A key counts only at the start of an item, so
// "XSCRIPT=" or a value holding "SCRIPT=" never matches SCRIPT. The first matching item wins.
// An empty value gives an empty heap text (not null); a missing key gives null.
PSZ EXPENTRY ctrScanSetupString(PCSZ pcszSetupString, PCSZ pcszKeyword) {
    if (pcszSetupString == nullptr || pcszKeyword == nullptr || pcszKeyword[0] == '\0')
        return nullptr;
    size_t keyLength = std::strlen(pcszKeyword);
    const char *item = pcszSetupString;
    while (*item != '\0') {
        if (keyMatches(item, pcszKeyword)) {
            const char *value = item + keyLength + 1;
            const char *end = std::strchr(value, ';');
            size_t length = end ? static_cast<size_t>(end - value) : std::strlen(value);
            char *copy = static_cast<char *>(std::malloc(length + 1));
            if (copy == nullptr)
                return nullptr;
            std::memcpy(copy, value, length);
            copy[length] = '\0';
            return copy;
        }
        const char *next = std::strchr(item, ';');
        if (next == nullptr)
            break;
        item = next + 1;
    }
    return nullptr;
}

VOID EXPENTRY ctrFreeSetupValue(PSZ pszValue) {
    std::free(pszValue);
}

// Reads "RRGGBB" or "#RRGGBB" (hex digits of either case, blanks around allowed) as 0x00RRGGBB.
// Any other text (null, empty, fewer or more digits, other characters) gives 0 (black).
LONG EXPENTRY ctrParseColorString(PCSZ pcszColor) {
    if (pcszColor == nullptr)
        return 0;
    const char *p = pcszColor;
    while (isBlank(*p))
        ++p;
    if (*p == '#')
        ++p;
    LONG value = 0;
    for (int i = 0; i < 6; ++i) {
        int digit = host::HexDigitValue(p[i]);
        if (digit < 0)
            return 0;
        value = (value << 4) | digit;
    }
    p += 6;
    while (isBlank(*p))
        ++p;
    return *p == '\0' ? value : 0;
}
