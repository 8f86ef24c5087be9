// codepage.cpp: DosQueryCp and DosSetProcessCp: the code page in which the process hands text
// to the window and graphics calls.
#include "internal.h"

#include <atomic>
#include <cstddef>
#include <langinfo.h>

namespace {

constexpr ULONG kUtf8 = 1208;
constexpr ULONG kSupported[] = {850, 437, kUtf8};

// 0: follow the C library's LC_CTYPE at every query (the host sets it from the environment).
std::atomic<ULONG> chosen{0};

// The name is compared in place, its end included: every text call asks for the code page,
// and two calls of strcmp cost more than the rest of the query. A shorter text differs at its
// end, so nothing past it is read.
template <size_t N> bool Is(const char *text, const char (&name)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (text[i] != name[i])
            return false;
    return true;
}

ULONG FromLocale() {
    const char *codeset = nl_langinfo(CODESET);
    if (codeset && (Is(codeset, "UTF-8") || Is(codeset, "utf8")))
        return kUtf8;
    return 850;
}

ULONG Current() {
    const ULONG cp = chosen.load();
    return cp ? cp : FromLocale();
}

} // namespace

extern "C" {

OS2_API APIRET APIENTRY DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP) {
    if (!arCP || !pcCP)
        return ERROR_INVALID_PARAMETER;
    if (cb < sizeof(ULONG))
        return ERROR_BUFFER_OVERFLOW;
    const ULONG current = Current();
    ULONG n = 0;
    arCP[n++] = current;
    if (cb < 2 * sizeof(ULONG)) {
        *pcCP = sizeof(ULONG);
        return NO_ERROR;
    }
    for (ULONG cp : kSupported)
        if (cp != current && (n + 1) * sizeof(ULONG) <= cb)
            arCP[n++] = cp;
    *pcCP = n * ULONG(sizeof(ULONG));
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosSetProcessCp(ULONG cp) {
    if (cp != 0) {
        bool known = false;
        for (ULONG k : kSupported)
            known = known || k == cp;
        if (!known)
            return ERROR_INVALID_CODE_PAGE;
    }
    chosen.store(cp);
    return NO_ERROR;
}

} // extern "C"
