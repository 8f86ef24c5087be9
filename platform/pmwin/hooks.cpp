// hooks.cpp: hook chains (WinSetHook / WinReleaseHook) and help requests. HK_HELP hooks are
// called with (hab, mode, topic, subtopic, rectangle), the queue's hooks before the system's,
// newest first, until one returns TRUE. Hooks of the other types are kept but not called.
#include "wm.h"

#include <algorithm>

namespace pmwin {

bool CallHelpHooks(HAB hab, SHORT mode, USHORT topic, USHORT subtopic, PRECTL rect) {
    Queue *q = CurrentQueue();
    const HMQ mine = q ? q->hmq : 0;
    // A copy: a hook may set or release hooks while it runs.
    std::vector<Hook> chain;
    for (auto it = S().hooks.rbegin(); it != S().hooks.rend(); ++it)
        if (it->type == HK_HELP && it->hmq && it->hmq == mine)
            chain.push_back(*it);
    for (auto it = S().hooks.rbegin(); it != S().hooks.rend(); ++it)
        if (it->type == HK_HELP && !it->hmq)
            chain.push_back(*it);
    PMWIN_TRACE("help request: mode %d topic %u subtopic %u, %zu hooks", mode, topic, subtopic,
                chain.size());
    RECTL dummy{0, 0, 0, 0};
    for (const Hook &h : chain) {
        // Through void (*)(void), the type that converts to any function type without a warning.
        auto proc = reinterpret_cast<PFNHELPHOOK>(reinterpret_cast<void (*)(void)>(h.pfn));
        if (proc(hab, mode, topic, subtopic, rect ? rect : &dummy))
            return true;
    }
    return false;
}

void ResetHooks() {
    S().hooks.clear();
}

} // namespace pmwin

using namespace pmwin;

namespace {

bool QueueOfHook(HMQ hmq, HMQ *out) {
    if (!hmq) {
        *out = 0; // the system's chain
        return true;
    }
    Queue *q = QueueOf(hmq);
    if (!q)
        return false;
    *out = q->hmq;
    return true;
}

} // namespace

extern "C" {

OS2_API BOOL APIENTRY WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod) {
    HMQ target;
    if (!pfnHook || iHook < 0 || !QueueOfHook(hmq, &target))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    S().hooks.push_back(Hook{iHook, target, pfnHook, hmod, hab});
    return TRUE;
}

OS2_API BOOL APIENTRY WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod) {
    (void)hab;
    HMQ target;
    if (!QueueOfHook(hmq, &target))
        return FALSE;
    auto &hooks = S().hooks;
    // The newest matching registration goes.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (it->type == iHook && it->hmq == target && it->pfn == pfnHook && it->hmod == hmod) {
            hooks.erase(std::next(it).base());
            return TRUE;
        }
    return FALSE;
}

} // extern "C"
