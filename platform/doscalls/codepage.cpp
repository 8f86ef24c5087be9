// codepage.cpp: DosQueryCp and DosSetProcessCp: the code page in which the process hands text
// to the window and graphics calls.
#include "internal.h"

#include <atomic>
#include <cstring>
#include <langinfo.h>

namespace {

constexpr ULONG kUtf8 = 1208;
constexpr ULONG kSupported[] = {850, 437, kUtf8};

// 0: follow the C library's LC_CTYPE at every query (the host sets it from the environment).
std::atomic<ULONG> chosen{0};

ULONG FromLocale() {
    const char *codeset = nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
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
