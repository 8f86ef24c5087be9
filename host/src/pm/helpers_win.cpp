// helpers_win.cpp: the window helpers exported to plug-ins: presentation colours and fonts,
// centring, the standard font and its use on dialog controls.
#include "hoststate.h"

#include <pmdriver.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
const char DefaultFont[] = "9.WarpSans";

// The top-level window (a child of the desktop) that hwnd lies in.
HWND TopLevelOf(HWND hwnd) {
    const HWND desktop = WinQueryDesktopWindow(NULLHANDLE, NULLHANDLE);
    HWND top = hwnd;
    for (HWND p = WinQueryWindow(top, QW_PARENT); p != NULLHANDLE && p != desktop;
         p = WinQueryWindow(top, QW_PARENT))
        top = p;
    return top;
}
} // namespace

PCSZ EXPENTRY cmnQueryDefaultFont(VOID) {
    return DefaultFont;
}

// Sets the standard font on every child of hwnd whose id lies in usIDMin..usIDMax.
VOID EXPENTRY cmnSetControlsFont(HWND hwnd, SHORT usIDMin, SHORT usIDMax) {
    HENUM henum = WinBeginEnumWindows(hwnd);
    if (henum == NULLHANDLE)
        return;
    HWND child;
    while ((child = WinGetNextWindow(henum)) != NULLHANDLE) {
        SHORT id = static_cast<SHORT>(WinQueryWindowUShort(child, QWS_ID));
        if (id >= usIDMin && id <= usIDMax)
            WinSetPresParam(child, PP_FONTNAMESIZE, sizeof DefaultFont,
                            const_cast<char *>(DefaultFont));
    }
    WinEndEnumWindows(henum);
}

VOID EXPENTRY winhFree(PVOID p) {
    std::free(p);
}

// The window's RGB presentation colour ulPP (its own, or also its parents' with fInherit);
// otherwise lDefault: an RGB value, or a SYSCLR_* index (negative) whose system colour is
// returned.
LONG EXPENTRY winhQueryPresColor(HWND hwnd, ULONG ulPP, BOOL fInherit, LONG lDefault) {
    LONG value = 0;
    ULONG found = 0;
    if (WinQueryPresParam(hwnd, ulPP, 0, &found, sizeof value, &value,
                          fInherit ? 0 : QPF_NOINHERIT) == sizeof value)
        return value & 0xFFFFFF;
    if (lDefault < 0)
        return WinQuerySysColor(HWND_DESKTOP, lDefault, 0);
    return lDefault;
}

// The window's own font presentation parameter as a heap text (release with winhFree), or
// null when it has none.
PSZ EXPENTRY winhQueryWindowFont(HWND hwnd) {
    char buffer[256];
    ULONG found = 0;
    ULONG cb = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof buffer - 1, buffer,
                                 QPF_NOINHERIT);
    if (cb == 0)
        return nullptr;
    buffer[cb < sizeof buffer ? cb : sizeof buffer - 1] = '\0';
    size_t length = std::strlen(buffer);
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, buffer, length + 1);
    return copy;
}

// Sets the font presentation parameter ("9.WarpSans"; null: the standard font); the window
// gets WM_PRESPARAMCHANGED.
BOOL EXPENTRY winhSetWindowFont(HWND hwnd, PCSZ pcszFont) {
    if (pcszFont == nullptr)
        pcszFont = DefaultFont;
    return WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(pcszFont) + 1),
                           const_cast<char *>(pcszFont));
}

// Centres the window in its parent.
BOOL EXPENTRY winhCenterWindow(HWND hwnd) {
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    RECTL rclParent;
    SWP swp;
    if (parent == NULLHANDLE || !WinQueryWindowRect(parent, &rclParent) ||
        !WinQueryWindowPos(hwnd, &swp))
        return FALSE;
    // A window of the desktop is centred on its owner's monitor (the whole display when there
    // is one monitor), by a request relative to the owner's top-level window.
    HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (parent == WinQueryDesktopWindow(NULLHANDLE, NULLHANDLE) && owner != NULLHANDLE) {
        const HWND top = TopLevelOf(owner);
        SWP ownerPos{};
        const BOOL known = WinQueryWindowPos(top, &ownerPos);
        DRVPLACE place{};
        place.hwndAnchor = top;
        place.rclAnchor = RECTL{0, 0, ownerPos.cx, ownerPos.cy};
        place.flPlace = DRV_PLACE_CENTER;
        if (!known) {
            // An owner that is gone: the primary monitor.
            DRVMONITOR primary{};
            DrvQueryMonitors(&primary, 1);
            place.hwndAnchor = HWND_DESKTOP;
            place.rclAnchor = primary.rcl;
        }
        return DrvPlaceWindow(hwnd, swp.cx, swp.cy, &place, NULLHANDLE, 0, nullptr);
    }
    LONG x = rclParent.xLeft + (rclParent.xRight - rclParent.xLeft - swp.cx) / 2;
    LONG y = rclParent.yBottom + (rclParent.yTop - rclParent.yBottom - swp.cy) / 2;
    return WinSetWindowPos(hwnd, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
}
