// dock.cpp: where the live bar sits: at the bottom or top edge of its monitor (the primary
// unless one is named), as wide as its widgets or, with `fill`, as the monitor; and the
// monitor list that --monitors gives in place of the display's own, and the list it prints.
#include "hoststate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Reads digits from `pos` on and leaves `pos` at the first character that is not part of the
// number, so calls can be chained: "1920x1080" from 0 gives 1920 with `pos` at the 'x'. On failure
// `value` is untouched, but `pos` may have moved past a sign or digits.
bool ParseNumber(const std::string &text, size_t &pos, long &value, bool sign) {
    bool negative = false;
    if (sign && pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    size_t start = pos;
    long v = 0;
    // The bound is tested before each digit is added, so `v` stays below 10000000 and cannot
    // overflow; 999999 is the largest number accepted.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && v < 1000000)
        v = v * 10 + (text[pos++] - '0');
    if (pos == start || v >= 1000000)
        return false;
    value = negative ? -v : v;
    return true;
}

// The monitors the bar knows now (the display's, or those of --monitors LIST).
std::vector<DRVMONITOR> KnownMonitors() {
    DRVMONITOR monitors[16];
    const ULONG n = std::min<ULONG>(DrvQueryMonitors(monitors, 16), 16);
    return std::vector<DRVMONITOR>(monitors, monitors + n);
}

} // namespace

std::string MonitorLines() {
    // Window coordinates count up from the screen's bottom, the printed y down from its top: on a
    // screen 1080 high, a monitor whose yTop is 1080 prints +0.
    const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    std::string lines;
    for (const DRVMONITOR &m : KnownMonitors()) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %ldx%ld%+ld%+ld\n", m.szName,
                      static_cast<long>(m.rcl.xRight - m.rcl.xLeft),
                      static_cast<long>(m.rcl.yTop - m.rcl.yBottom), static_cast<long>(m.rcl.xLeft),
                      static_cast<long>(cyScreen - m.rcl.yTop));
        lines += line;
    }
    return lines;
}

// Returns 0 or 1, with `lines` set only on 0. The backend has to be chosen before WinInitialize,
// and the monitors are read before WinTerminate.
int ListMonitors(bool headless, std::string &lines) {
    if (!DrvSelectBackend(headless ? DRV_BACKEND_HEADLESS : DRV_BACKEND_LIVE)) {
        const char *display = std::getenv("DISPLAY");
        char reason[256] = "";
        const bool refused = DrvQueryDisplayError(reason, sizeof reason) > 0;
        Complain(std::string(refused ? "cannot use display " : "cannot open display ") +
                 (display && *display ? display : "(DISPLAY is not set)") +
                 (refused ? std::string(": ") + reason : std::string()));
        return 1;
    }
    const HAB hab = WinInitialize(0);
    if (!hab) {
        Complain("cannot start the window system");
        return 1;
    }
    lines = MonitorLines();
    WinTerminate(hab);
    return 0;
}

// Items are converted to bottom-up rectangles: with cyScreen 1080, "B:1280x1024+1920+0" becomes
// xLeft 1920, yBottom 56, xRight 3200, yTop 1080. On failure `out` still holds the items before
// the bad one.
bool ParseMonitorList(const std::string &text, LONG cyScreen, std::vector<DRVMONITOR> &out,
                      std::string &error) {
    out.clear();
    size_t start = 0;
    // `<=` lets an empty text or a trailing comma yield an empty item, which is refused; after the
    // last item `start` is size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t colon = item.find(':');
        long cx = 0, cy = 0, x = 0, y = 0;
        size_t pos = colon + 1;
        // The order matters: each `pos` check guards the read after it. The sign of x and y is
        // optional to ParseNumber, yet needed here, since the number before it takes all the
        // digits.
        bool ok = colon != std::string::npos && colon > 0 && colon < 32 &&
                  ParseNumber(item, pos, cx, false) && pos < item.size() && item[pos++] == 'x' &&
                  ParseNumber(item, pos, cy, false) && pos < item.size() &&
                  ParseNumber(item, pos, x, true) && pos < item.size() &&
                  ParseNumber(item, pos, y, true) && pos == item.size() && cx > 0 && cy > 0;
        if (!ok || out.size() >= 16) {
            error = "--monitors: '" + item + "' is not NAME:WxH+X+Y (at most 16 of them)";
            return false;
        }
        DRVMONITOR m{};
        std::snprintf(m.szName, sizeof m.szName, "%s", item.substr(0, colon).c_str());
        m.rcl = RECTL{static_cast<LONG>(x), static_cast<LONG>(cyScreen - y - cy),
                      static_cast<LONG>(x + cx), static_cast<LONG>(cyScreen - y)};
        m.fPrimary = out.empty() ? TRUE : FALSE;
        out.push_back(m);
        start = end + 1;
    }
    return true;
}

void PlaceDock(LONG cx, LONG cy) {
    Host &h = TheHost();
    DRVMONITOR monitors[16];
    const ULONG n = std::min<ULONG>(DrvQueryMonitors(monitors, 16), 16);
    // A monitor or edge set for this run wins over the bar's kept setting, which stays unchanged.
    const std::string &name = h.dock.runMonitor.empty() ? h.dock.monitor : h.dock.runMonitor;
    const std::string &edge = h.dock.runPosition.empty() ? h.dock.position : h.dock.runPosition;
    const DRVMONITOR *mon = n > 0 ? &monitors[0] : nullptr;
    if (!name.empty()) {
        const DRVMONITOR *named = nullptr;
        for (ULONG i = 0; i < n; ++i)
            if (name == monitors[i].szName)
                named = &monitors[i];
        // Kept between calls so that repeated layouts complain once about a missing name; a
        // different missing name is reported anew.
        static std::string warned;
        if (!named && warned != name) {
            std::string known;
            for (ULONG i = 0; i < n; ++i)
                known += std::string(known.empty() ? "" : ", ") + monitors[i].szName;
            Complain("no monitor is named " + name + " (the monitors are " + known +
                     "; kymobar --monitors lists them); the bar docks on the primary one");
            warned = name;
        }
        if (named)
            mon = named;
    }
    // With no monitor reported, the bar docks on the whole screen.
    RECTL area{0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
               WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
    if (mon)
        area = mon->rcl;
    const LONG width = area.xRight - area.xLeft;
    const LONG barCx = h.dock.fill ? width : std::min(cx, width);
    // A window's y is its bottom edge: at the top of a monitor with yTop 1080, a bar 24 high gets
    // 1056. Any value but "top" docks at the bottom.
    const LONG y = edge == "top" ? area.yTop - cy : area.yBottom;
    WinSetWindowPos(h.hwndBar, NULLHANDLE, area.xLeft, y, barCx, cy,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW);
}

} // namespace host
