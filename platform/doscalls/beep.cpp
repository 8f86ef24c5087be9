// beep.cpp: DosBeep, reported to the host's beep procedure instead of sounding.
#include "internal.h"

#include <pmdriver.h>

#include <mutex>

namespace {

std::mutex g_mutex;
DRVBEEPPROC *g_proc = nullptr;
PVOID g_ctx = nullptr;

} // namespace

extern "C" {

OS2_API VOID DrvSetBeepProc(DRVBEEPPROC *pfn, PVOID pCtx) {
    std::lock_guard lock(g_mutex);
    g_proc = pfn;
    g_ctx = pCtx;
}

OS2_API APIRET APIENTRY DosBeep(ULONG ulFrequency, ULONG ulDuration) {
    if (ulFrequency < 37 || ulFrequency > 32767)
        return ERROR_INVALID_FREQUENCY;
    DRVBEEPPROC *proc;
    PVOID ctx;
    {
        std::lock_guard lock(g_mutex);
        proc = g_proc;
        ctx = g_ctx;
    }
    kymo::doscalls::Trace("DosBeep %u Hz %u ms", static_cast<unsigned>(ulFrequency),
                          static_cast<unsigned>(ulDuration));
    if (proc)
        proc(ctx, ulFrequency, ulDuration); // called unlocked: it may set another proc
    return NO_ERROR;
}

} // extern "C"
