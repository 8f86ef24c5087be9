// options_probe.cpp: prints REGINA_OPTIONS as libdoscalls left it at load time, and what a call
// of an unknown routine gives (RexxStart's result), for the tests of the option setting.
#include <os2.h>
#define INCL_REXXSAA
#include <rexxsaa.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    const char *options = std::getenv("REGINA_OPTIONS");
    const char source[] = "call kymo_no_such_routine; return 'ran'";
    RXSTRING instore[2];
    instore[0].strptr = const_cast<char *>(source);
    instore[0].strlength = std::strlen(source);
    instore[1].strptr = nullptr;
    instore[1].strlength = 0;
    RXSTRING result;
    result.strptr = nullptr;
    result.strlength = 0;
    short rc = 0;
    const long r = static_cast<long>(
        RexxStart(0, nullptr, "probe", instore, "CMD", RXCOMMAND, nullptr, &rc, &result));
    if (result.strptr)
        DosFreeMem(result.strptr);
    if (instore[1].strptr)
        DosFreeMem(instore[1].strptr);
    std::printf("%s|%ld\n", options ? options : "(unset)", r);
    return 0;
}
