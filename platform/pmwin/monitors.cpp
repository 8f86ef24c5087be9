// monitors.cpp: top-level window roles and the monitors the display reports (pmdriver.h).
#include "wm.h"

#include <cstring>

using namespace pmwin;

namespace {

constexpr ULONG kMaxMonitors = 16;

DRVMONITOR WholeDisplay() {
    DRVMONITOR m{};
    m.rcl = RECTL{0, 0, Driver().cx, Driver().cy};
    std::strncpy(m.szName, "default", sizeof m.szName - 1);
    m.fPrimary = TRUE;
    return m;
}

} // namespace

extern "C" {

OS2_API BOOL DrvSetWindowRole(HWND hwnd, ULONG ulRole) {
    Window *w = Win(hwnd);
    if (!w || w->isRoot || ulRole > DRV_ROLE_MENU)
        return FALSE;
    Window *parent = Parent(w);
    if (!parent || parent->hwnd != Win(HWND_DESKTOP)->hwnd)
        return FALSE;
    w->role = ulRole;
    return TRUE;
}

OS2_API ULONG DrvQueryWindowRole(HWND hwnd) {
    Window *w = Win(hwnd);
    return (w && !w->isRoot) ? w->role : DRV_ROLE_NORMAL;
}

OS2_API ULONG DrvQueryMonitors(PDRVMONITOR aMonitors, ULONG cMax) {
    const std::vector<DRVMONITOR> &set = Driver().monitors;
    if (set.empty()) {
        if (aMonitors && cMax > 0)
            aMonitors[0] = WholeDisplay();
        return 1;
    }
    for (ULONG i = 0; aMonitors && i < cMax && i < set.size(); ++i)
        aMonitors[i] = set[i];
    return static_cast<ULONG>(set.size());
}

OS2_API BOOL DrvSetMonitors(const DRVMONITOR *aMonitors, ULONG cMonitors) {
    if (cMonitors > kMaxMonitors || (cMonitors > 0 && !aMonitors))
        return FALSE;
    std::vector<DRVMONITOR> set;
    for (ULONG i = 0; i < cMonitors; ++i) {
        if (RectEmpty(aMonitors[i].rcl))
            return FALSE;
        DRVMONITOR m = aMonitors[i];
        m.szName[sizeof m.szName - 1] = '\0';
        // The primary comes first.
        if (m.fPrimary)
            set.insert(set.begin(), m);
        else
            set.push_back(m);
    }
    Driver().monitors = std::move(set);
    return TRUE;
}

} // extern "C"
