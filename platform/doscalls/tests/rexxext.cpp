// rexxext.cpp: external REXX functions for the fault tests: FaultNull writes through a null
// pointer, Twice returns its argument twice.
#include <os2.h>
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstdint>
#include <cstring>

extern "C" {

__attribute__((visibility("default"), noinline, no_sanitize("undefined"))) REXXULONG APIENTRY
FaultNull(PCSZ, REXXULONG, PRXSTRING, PCSZ, PRXSTRING ret) {
    volatile uintptr_t zero = 0;
    *reinterpret_cast<volatile int *>(zero) = 1; // the fault
    ret->strlength = 0;
    return 0;
}

__attribute__((visibility("default"))) REXXULONG APIENTRY Twice(PCSZ, REXXULONG argc,
                                                                PRXSTRING argv, PCSZ,
                                                                PRXSTRING ret) {
    if (argc != 1 || argv[0].strlength * 2 >= 256)
        return 40; // incorrect call
    std::memcpy(ret->strptr, argv[0].strptr, argv[0].strlength);
    std::memcpy(ret->strptr + argv[0].strlength, argv[0].strptr, argv[0].strlength);
    ret->strlength = argv[0].strlength * 2;
    return 0;
}
}
