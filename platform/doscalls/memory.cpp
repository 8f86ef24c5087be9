// memory.cpp: DosAllocMem and DosFreeMem. Both work on the C heap, which is also where the REXX
// interpreter allocates what it hands back (RexxAllocateMemory is malloc, RexxFreeMemory is
// free), so DosFreeMem releases either kind of block.
#include "internal.h"

#include <cstdlib>
#include <cstring>

extern "C" {

OS2_API APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
    constexpr ULONG known = fPERM | PAG_GUARD | PAG_COMMIT | OBJ_TILE;
    if (!ppb || cb == 0 || (flag & ~known) || (flag & fPERM) == 0)
        return ERROR_INVALID_PARAMETER;
    void *p = nullptr;
    if (posix_memalign(&p, 4096, cb) != 0 || !p)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::memset(p, 0, cb); // committed pages read as zeros
    *ppb = p;
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosFreeMem(PVOID pb) {
    if (!pb)
        return ERROR_INVALID_ADDRESS;
    std::free(pb);
    return NO_ERROR;
}

} // extern "C"
