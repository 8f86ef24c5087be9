// strings.cpp: WinLoadString: a string resource (RT_STRING, one resource per string id) of a
// module, copied into the caller's buffer in the process code page; WinNextChar and
// WinPrevChar, which step through a text by characters of a code page.
#include <os2.h>

#include <internal/codepage.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// String resources carry no code page of their own: they are written in the resource
// compiler's default code page, as the module's string table is.
constexpr ULONG kStringCodePage = 437;

} // namespace

OS2_API LONG APIENTRY WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    (void)hab; // strings do not depend on the anchor block
    if (!pchBuffer || cchMax <= 0)
        return 0;
    pchBuffer[0] = '\0';
    PVOID pv = nullptr;
    ULONG cb = 0;
    if (DosQueryResourceSize(hmod, RT_STRING, id, &cb) != NO_ERROR ||
        DosGetResource(hmod, RT_STRING, id, &pv) != NO_ERROR)
        return 0;
    // The resource is the text and its NUL; the text ends at the first NUL within it.
    const char *data = static_cast<const char *>(pv);
    std::string text(data, strnlen(data, cb));
    DosFreeResource(pv);
    // Under UTF-8 the characters of the string table's code page become UTF-8 sequences, and a
    // text cut at the buffer's size keeps whole characters.
    const ULONG cp = gpi::ProcessCodePage();
    size_t n = std::min(text.size(), static_cast<size_t>(cchMax) - 1);
    if (cp == gpi::kCodePageUtf8 &&
        std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
        text = gpi::ToUtf8(text, kStringCodePage);
        n = gpi::WholeChars(text, static_cast<size_t>(cchMax) - 1, cp);
    }
    std::memcpy(pchBuffer, text.data(), n);
    pchBuffer[n] = '\0';
    return static_cast<LONG>(n);
}

namespace {

ULONG CodePageOf(ULONG idcp) {
    return idcp == 0 ? gpi::ProcessCodePage() : idcp;
}

} // namespace

OS2_API PCHAR APIENTRY WinNextChar(HAB hab, ULONG idcp, ULONG idcc, PCHAR psz) {
    (void)hab;
    (void)idcc;
    if (!psz || *psz == '\0')
        return psz;
    // A character takes at most four bytes; the NUL ends the text before that.
    const std::string_view text(psz, strnlen(psz, 4));
    return psz + gpi::NextChar(text, 0, CodePageOf(idcp));
}

OS2_API PCHAR APIENTRY WinPrevChar(HAB hab, ULONG idcp, ULONG idcc, PCHAR pszStart, PCHAR psz) {
    (void)hab;
    (void)idcc;
    if (!pszStart || !psz || psz <= pszStart)
        return pszStart;
    const size_t back = std::min<size_t>(static_cast<size_t>(psz - pszStart), 4);
    const std::string_view text(psz - back, back);
    return psz - back + gpi::PrevChar(text, back, CodePageOf(idcp));
}
