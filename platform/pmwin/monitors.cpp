// monitors.cpp: top-level window roles and the monitors the display reports (pmdriver.h).
#include "wm.h"

#include <algorithm>
#include <cstring>

using namespace pmwin;

namespace {

// Both the size of the local arrays below and the most DrvSetMonitors accepts.
constexpr ULONG kMaxMonitors = 16;

DRVMONITOR WholeDisplay() {
    DRVMONITOR m{};
    m.rcl = RECTL{0, 0, Driver().cx, Driver().cy};
    // The last byte stays zero from the initialisation, so the name is terminated.
    std::strncpy(m.szName, "default", sizeof m.szName - 1);
    m.fPrimary = TRUE;
    return m;
}

} // namespace

namespace pmwin {

RECTL MonitorOf(const Window *w) {
    // Climbs to the top-level window, whose parent is the root, so a child gets the monitor of its
    // whole window.
    while (w && Parent(w) && !Parent(w)->isRoot)
        w = Parent(w);
    // An empty rectangle has its centre at 0,0: the monitor there is taken, else the first one.
    if (!w || w->isRoot)
        return MonitorOfRect(RECTL{});
    return MonitorOfRect(DesktopRect(w));
}

RECTL MonitorOfRect(const RECTL &r) {
    DRVMONITOR m[kMaxMonitors];
    // The returned count can exceed the array, as it is the number of monitors and not of entries
    // filled.
    const ULONG n = std::min<ULONG>(DrvQueryMonitors(m, kMaxMonitors), kMaxMonitors);
    if (n == 0)
        return RECTL{0, 0, Driver().cx, Driver().cy};
    // The centre first: a window that reaches over a monitor's edge belongs where its middle is.
    const int64_t cx = r.xLeft + (int64_t(r.xRight) - r.xLeft) / 2;
    const int64_t cy = r.yBottom + (int64_t(r.yTop) - r.yBottom) / 2;
    // Right and top edges are exclusive, so a shared edge belongs to one monitor. With monitors
    // 0..1920 and 1920..3840, a window from 1800 to 2200 has its centre at 2000 and gets the
    // second.
    for (ULONG i = 0; i < n; ++i)
        if (cx >= m[i].rcl.xLeft && cx < m[i].rcl.xRight && cy >= m[i].rcl.yBottom &&
            cy < m[i].rcl.yTop)
            return m[i].rcl;
    // The centre is on no monitor: the largest overlap wins, the earlier monitor on a tie, and the
    // first when nothing overlaps.
    RECTL best = m[0].rcl;
    int64_t most = 0;
    for (ULONG i = 0; i < n; ++i) {
        const RECTL cut = Intersect(r, m[i].rcl);
        const int64_t area =
            RectEmpty(cut) ? 0 : int64_t(cut.xRight - cut.xLeft) * int64_t(cut.yTop - cut.yBottom);
        if (area > most) {
            most = area;
            best = m[i].rcl;
        }
    }
    return best;
}

RECTL KeepInside(const RECTL &r, const RECTL &area) {
    const LONG cx = r.xRight - r.xLeft, cy = r.yTop - r.yBottom;
    // Too large a window keeps its top-left corner (its title) inside.
    const LONG x = std::max(area.xLeft, std::min(r.xLeft, area.xRight - cx));
    // The size is kept. In an area of 1000 x 800, a window at 900,-50 sized 200 x 150 moves to
    // 800,0: x is min(900, 800), yTop is max(100, 150).
    const LONG yTop = std::min(area.yTop, std::max(r.yTop, area.yBottom + cy));
    return RECTL{x, yTop - cy, x + cx, yTop};
}

} // namespace pmwin

extern "C" {

OS2_API BOOL DrvSetWindowRole(HWND hwnd, ULONG ulRole) {
    Window *w = Win(hwnd);
    if (!w || w->isRoot || ulRole > DRV_ROLE_MENU)
        return FALSE;
    Window *parent = Parent(w);
    // Only direct children of the desktop can have a role.
    if (!parent || parent->hwnd != Win(HWND_DESKTOP)->hwnd)
        return FALSE;
    w->role = ulRole;
    TopLevelChanged(w, TopLevelRole);
    return TRUE;
}

OS2_API ULONG DrvQueryWindowRole(HWND hwnd) {
    Window *w = Win(hwnd);
    return (w && !w->isRoot) ? w->role : DRV_ROLE_NORMAL;
}

OS2_API ULONG DrvQueryMonitors(PDRVMONITOR aMonitors, ULONG cMax) {
    const std::vector<DRVMONITOR> &set = Driver().monitors;
    // A list from DrvSetMonitors goes before the display's own, and one monitor of the whole
    // display stands in when both are empty.
    if (set.empty() && Display().monitors) {
        // The display's own: the primary first.
        DRVMONITOR own[kMaxMonitors];
        const ULONG n = Display().monitors(own, kMaxMonitors);
        if (n > 0) {
            for (ULONG i = 0; aMonitors && i < cMax && i < n; ++i)
                aMonitors[i] = own[i];
            return n;
        }
    }
    if (set.empty()) {
        if (aMonitors && cMax > 0)
            aMonitors[0] = WholeDisplay();
        return 1;
    }
    // A null array or a small cMax only limits the copying; the full count is still returned.
    for (ULONG i = 0; aMonitors && i < cMax && i < set.size(); ++i)
        aMonitors[i] = set[i];
    return static_cast<ULONG>(set.size());
}

OS2_API BOOL DrvQueryMonitorOf(const RECTL *prcl, PDRVMONITOR pMonitor) {
    if (!prcl || !pMonitor)
        return FALSE;
    const RECTL rcl = MonitorOfRect(*prcl);
    DRVMONITOR m[kMaxMonitors];
    const ULONG n = std::min<ULONG>(DrvQueryMonitors(m, kMaxMonitors), kMaxMonitors);
    // MonitorOfRect gives only a rectangle, so the entry is found again by comparing it with the
    // same list.
    for (ULONG i = 0; i < n; ++i)
        if (std::memcmp(&m[i].rcl, &rcl, sizeof rcl) == 0) {
            *pMonitor = m[i];
            return TRUE;
        }
    *pMonitor = WholeDisplay();
    return TRUE;
}

OS2_API BOOL DrvSetMonitors(const DRVMONITOR *aMonitors, ULONG cMonitors) {
    // A count of zero is valid, even with a null array: it empties the list, and queries go back
    // to the display's own monitors.
    if (cMonitors > kMaxMonitors || (cMonitors > 0 && !aMonitors))
        return FALSE;
    // Built aside, so an empty rectangle further on leaves the current list as it was.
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
    // When several entries are marked primary, the last of them ends up first.
    Driver().monitors = std::move(set);
    return TRUE;
}

} // extern "C"
