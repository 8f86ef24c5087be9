// xstring.cpp: the growable string helpers exported to plug-ins (xstrInit, xstrcat, xstrClear,
// xstrEncode, xstrDecode).
#define KYMO_HOST_IMPLEMENTATION
#include <kymohost.h>

#include "hexdigits.h"

#include <cstdlib>
#include <cstring>

namespace {

// Makes room for `needed` bytes including the terminator; false when memory runs out (the
// string is then unchanged).
bool reserve(PHostXString x, size_t needed) {
    if (needed <= x->cbAllocated && x->psz != nullptr)
        return true;
    size_t grown = x->cbAllocated ? x->cbAllocated : 16;
    while (grown < needed) {
        size_t step = x->ulDelta ? x->ulDelta : grown;
        grown += step;
    }
    if (grown > 0xFFFFFFFFu)
        return false;
    char *p = static_cast<char *>(std::realloc(x->psz, grown));
    if (p == nullptr)
        return false;
    if (x->psz == nullptr)
        p[0] = '\0';
    x->psz = p;
    x->cbAllocated = static_cast<ULONG>(grown);
    return true;
}

} // namespace

// Empty string with ulPreAllocate bytes reserved (none, and a null text, when 0). Whatever the
// record held before is not looked at.
VOID EXPENTRY xstrInit(PHostXString pxstr, ULONG ulPreAllocate) {
    if (pxstr == nullptr)
        return;
    pxstr->psz = nullptr;
    pxstr->ulLength = 0;
    pxstr->cbAllocated = 0;
    pxstr->ulDelta = 0;
    if (ulPreAllocate > 0) {
        pxstr->psz = static_cast<char *>(std::malloc(ulPreAllocate));
        if (pxstr->psz != nullptr) {
            pxstr->psz[0] = '\0';
            pxstr->cbAllocated = ulPreAllocate;
        }
    }
}

// Appends ulSourceLength bytes of pcszSource (0: up to its terminator). Returns the new length;
// when memory runs out nothing is appended and the old length is returned.
ULONG EXPENTRY xstrcat(PHostXString pxstr, PCSZ pcszSource, ULONG ulSourceLength) {
    if (pxstr == nullptr)
        return 0;
    if (pcszSource == nullptr)
        return pxstr->ulLength;
    size_t add = ulSourceLength ? ulSourceLength : std::strlen(pcszSource);
    if (add == 0)
        return pxstr->ulLength;
    size_t needed = static_cast<size_t>(pxstr->ulLength) + add + 1;
    if (!reserve(pxstr, needed))
        return pxstr->ulLength;
    std::memcpy(pxstr->psz + pxstr->ulLength, pcszSource, add);
    pxstr->ulLength = static_cast<ULONG>(pxstr->ulLength + add);
    pxstr->psz[pxstr->ulLength] = '\0';
    return pxstr->ulLength;
}

// Releases the text; the record is empty afterwards.
VOID EXPENTRY xstrClear(PHostXString pxstr) {
    if (pxstr == nullptr)
        return;
    std::free(pxstr->psz);
    pxstr->psz = nullptr;
    pxstr->ulLength = 0;
    pxstr->cbAllocated = 0;
    pxstr->ulDelta = 0;
}

// Replaces every byte of the string that occurs in pcszEncode, and every '%', by "%XX" (two
// upper-case hex digits). Returns the number of bytes replaced; the string is unchanged when
// memory runs out (result 0).
ULONG EXPENTRY xstrEncode(PHostXString pxstr, PCSZ pcszEncode) {
    if (pxstr == nullptr || pxstr->psz == nullptr || pcszEncode == nullptr)
        return 0;
    size_t count = 0;
    for (ULONG i = 0; i < pxstr->ulLength; ++i) {
        char c = pxstr->psz[i];
        if (c == '%' || (c != '\0' && std::strchr(pcszEncode, c) != nullptr))
            ++count;
    }
    if (count == 0)
        return 0;
    size_t length = pxstr->ulLength + 2 * count;
    char *out = static_cast<char *>(std::malloc(length + 1));
    if (out == nullptr)
        return 0;
    size_t o = 0;
    for (ULONG i = 0; i < pxstr->ulLength; ++i) {
        unsigned char c = static_cast<unsigned char>(pxstr->psz[i]);
        if (c == '%' || (c != '\0' && std::strchr(pcszEncode, c) != nullptr)) {
            out[o++] = '%';
            out[o++] = host::UpperHexDigit(c >> 4);
            out[o++] = host::UpperHexDigit(c);
        } else {
            out[o++] = static_cast<char>(c);
        }
    }
    out[o] = '\0';
    std::free(pxstr->psz);
    pxstr->psz = out;
    pxstr->ulLength = static_cast<ULONG>(length);
    pxstr->cbAllocated = static_cast<ULONG>(length + 1);
    return static_cast<ULONG>(count);
}

// Replaces every "%XX" (two hex digits) by the byte it spells; other text stays. Returns the
// number of escapes replaced.
ULONG EXPENTRY xstrDecode(PHostXString pxstr) {
    if (pxstr == nullptr || pxstr->psz == nullptr)
        return 0;
    ULONG count = 0;
    size_t o = 0;
    for (size_t i = 0; i < pxstr->ulLength; ++i) {
        char c = pxstr->psz[i];
        if (c == '%' && i + 2 < pxstr->ulLength) {
            int hi = host::HexDigitValue(pxstr->psz[i + 1]);
            int lo = host::HexDigitValue(pxstr->psz[i + 2]);
            if (hi >= 0 && lo >= 0) {
                pxstr->psz[o++] = static_cast<char>((hi << 4) | lo);
                i += 2;
                ++count;
                continue;
            }
        }
        pxstr->psz[o++] = c;
    }
    pxstr->psz[o] = '\0';
    pxstr->ulLength = static_cast<ULONG>(o);
    return count;
}
