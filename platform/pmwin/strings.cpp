// strings.cpp: WinLoadString: a string resource (RT_STRING, one resource per string id) of a
// module, copied into the caller's buffer.
#include <os2.h>

#include <cstring>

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
    const char *text = static_cast<const char *>(pv);
    const size_t len = strnlen(text, cb);
    const size_t n = len < static_cast<size_t>(cchMax) - 1 ? len : static_cast<size_t>(cchMax) - 1;
    std::memcpy(pchBuffer, text, n);
    pchBuffer[n] = '\0';
    DosFreeResource(pv);
    return static_cast<LONG>(n);
}
