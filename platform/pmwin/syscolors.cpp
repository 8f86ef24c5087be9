// syscolors.cpp: system colours (button middle C0C0C0, window static text 000000 and dialog
// background C0C0C0 among the defaults), colour indexes as RGB, system values and WinAlarm.
#include "wm.h"

namespace pmwin {

namespace {

// SYSCLR_SHADOWHILITEBGND (-50) .. SYSCLR_HELPHILITE (-10), in that order.
constexpr std::array<LONG, SYSCLR_CSYSCOLORS> kDefaultSysColors = {
    0x808080, // -50 SHADOWHILITEBGND
    0xFFFFFF, // -49 SHADOWHILITEFGND
    0x808080, // -48 SHADOWTEXT
    0xFFFFCC, // -47 ENTRYFIELD
    0x808080, // -46 MENUDISABLEDTEXT
    0xFFFFFF, // -45 MENUHILITE
    0x808080, // -44 MENUHILITEBGND
    0xFFFFFF, // -43 PAGEBACKGROUND
    0xC0C0C0, // -42 FIELDBACKGROUND
    0xFFFFFF, // -41 BUTTONLIGHT
    0xC0C0C0, // -40 BUTTONMIDDLE
    0x808080, // -39 BUTTONDARK
    0x000000, // -38 BUTTONDEFAULT
    0x808080, // -37 TITLEBOTTOM
    0x808080, // -36 SHADOW
    0xFFFFFF, // -35 ICONTEXT
    0xC0C0C0, // -34 DIALOGBACKGROUND
    0xFFFFFF, // -33 HILITEFOREGROUND
    0x808080, // -32 HILITEBACKGROUND
    0xC0C0C0, // -31 INACTIVETITLETEXTBGND
    0x000080, // -30 ACTIVETITLETEXTBGND
    0x808080, // -29 INACTIVETITLETEXT
    0xFFFFFF, // -28 ACTIVETITLETEXT
    0x000000, // -27 OUTPUTTEXT
    0x000000, // -26 WINDOWSTATICTEXT
    0xC0C0C0, // -25 SCROLLBAR
    0x008080, // -24 BACKGROUND (the desktop)
    0x000080, // -23 ACTIVETITLE
    0xC0C0C0, // -22 INACTIVETITLE
    0xC0C0C0, // -21 MENU
    0xFFFFFF, // -20 WINDOW
    0x000000, // -19 WINDOWFRAME
    0x000000, // -18 MENUTEXT
    0x000000, // -17 WINDOWTEXT
    0xFFFFFF, // -16 TITLETEXT
    0xC0C0C0, // -15 ACTIVEBORDER
    0xC0C0C0, // -14 INACTIVEBORDER
    0xFFFFFF, // -13 APPWORKSPACE
    0xFFFFFF, // -12 HELPBACKGROUND
    0x000080, // -11 HELPTEXT
    0x008080, // -10 HELPHILITE
};

// CLR_BACKGROUND (0) .. CLR_PALEGRAY (15) of the default colour table.
constexpr std::array<LONG, 16> kDefaultIndexColors = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
};

// The indexes are negative, so SHADOWHILITEBGND (-50) is the low end and HELPHILITE (-10) the high
// end.
bool IsSysColor(LONG index) {
    return index >= SYSCLR_SHADOWHILITEBGND && index <= SYSCLR_HELPHILITE;
}

// Maps -50 to 0 and -10 to 40. Check IsSysColor first: a lower index would become a huge size_t.
size_t Slot(LONG index) {
    return static_cast<size_t>(index - SYSCLR_SHADOWHILITEBGND);
}

} // namespace

// Copies the whole default table over the current colours and tells no window; WinSetSysColors
// does the telling itself.
void ResetSysColors() {
    S().sysColors = kDefaultSysColors;
}

// An index outside the range gives 0, which is also black, and sets no error.
LONG SysColor(LONG index) {
    return IsSysColor(index) ? S().sysColors[Slot(index)] : 0;
}

// Three separate ranges are tried: system colours (-50 to -10) from the current table, the special
// values -5 to -1, and 0 to 15 from the fixed table. So 4 gives 0x00FF00, while -26 follows
// WinSetSysColors. Other indexes give 0.
LONG IndexToRGB(LONG index) {
    if (IsSysColor(index))
        return SysColor(index);
    switch (index) {
    case -1: // CLR_BLACK
    case -3: // CLR_DEFAULT (as a foreground)
    case -5: // CLR_FALSE
        return 0x000000;
    case -2: // CLR_WHITE
    case -4: // CLR_TRUE
        return 0xFFFFFF;
    default:
        break;
    }
    if (index >= 0 && index < static_cast<LONG>(kDefaultIndexColors.size()))
        return kDefaultIndexColors[static_cast<size_t>(index)];
    return 0;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API LONG APIENTRY WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved) {
    (void)hwndDesktop;
    (void)lReserved;
    // Since 0 is also a valid colour, the error is what tells a bad index from black.
    if (!IsSysColor(clr)) {
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    // Before initialization the constant defaults answer, so the query does not need the shared
    // state.
    if (!Initialized())
        return kDefaultSysColors[Slot(clr)];
    return SysColor(clr);
}

OS2_API BOOL APIENTRY WinSetSysColors(HWND hwndDesktop, ULONG flOptions, ULONG flFormat,
                                      LONG clrFirst, ULONG cclr, PLONG pclr) {
    (void)hwndDesktop;
    if (!Initialized())
        return FALSE;
    // The reset comes first, so colours passed in the same call are laid over the defaults.
    if (flOptions & LCOL_RESET)
        ResetSysColors();
    if (cclr && !pclr)
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    if (flFormat == LCOLF_CONSECRGB) {
        // Entry i goes to index clrFirst + i: a first index of -20 with three colours sets -20,
        // -19 and -18.
        for (ULONG i = 0; i < cclr; ++i) {
            LONG index = clrFirst + static_cast<LONG>(i);
            if (!IsSysColor(index))
                return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
            // The mask keeps the 24 RGB bits and drops the top byte.
            S().sysColors[Slot(index)] = pclr[i] & 0xFFFFFF;
        }
    } else if (flFormat == LCOLF_INDRGB) {
        // The array alternates index and colour, and cclr counts its LONGs, not the pairs. A count
        // of 5 sets two pairs and leaves the last element unread.
        for (ULONG i = 0; i + 1 < cclr; i += 2) {
            if (!IsSysColor(pclr[i]))
                return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
            S().sysColors[Slot(pclr[i])] = pclr[i + 1] & 0xFFFFFF;
        }
    } else if (cclr) {
        // An unknown format matters only when colours are given, so a call that just resets may
        // pass no colours and any format.
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    }
    // Every window hears of it and the screen is painted anew.
    Window *desktop = Win(HWND_DESKTOP);
    // Handles are gathered before anything is sent, because a handler may create or destroy
    // windows during the walk. Those gone by their turn are skipped through Win(h). The desktop
    // gets no message but is invalidated with the rest.
    std::vector<HWND> all;
    ForSubtree(desktop, [&](Window *w) {
        if (w != desktop)
            all.push_back(w->hwnd);
    });
    for (HWND h : all)
        if (Window *w = Win(h))
            Send(w, WM_SYSCOLORCHANGE, MPFROMLONG(flOptions), MPVOID);
    Invalidate(desktop, nullptr, true);
    return TRUE;
}

OS2_API LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue) {
    (void)hwndDesktop;
    const DriverConfig &d = Driver();
    switch (iSysValue) {
    case SV_SWAPBUTTON:
        return 0;
    case SV_DBLCLKTIME:
        return 500;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK:
        return Scaled(4);
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
        return Scaled(4);
    case SV_ALARM:
        return 1;
    case SV_CURSORRATE:
        return 500;
    case SV_FIRSTSCROLLRATE:
        return 200;
    case SV_SCROLLRATE:
        return 50;
    case SV_WARNINGFREQ:
        return 1000;
    case SV_NOTEFREQ:
        return 2000;
    case SV_ERRORFREQ:
        return 300;
    case SV_WARNINGDURATION:
    case SV_NOTEDURATION:
    case SV_ERRORDURATION:
        return 100;
    case SV_CXSCREEN:
        return d.cx;
    case SV_CYSCREEN:
        return d.cy;
    // Sizes of the window manager's own parts grow with the display's scale.
    case SV_CXVSCROLL:
    case SV_CYHSCROLL:
    case SV_CYVSCROLLARROW:
    case SV_CXHSCROLLARROW:
        return Scaled(16);
    case SV_CXBORDER:
    case SV_CYBORDER:
        return Scaled(1);
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
        return Scaled(3);
    case SV_CYTITLEBAR:
        return Scaled(20);
    case SV_CYVSLIDER:
    case SV_CXHSLIDER:
        return Scaled(16);
    case SV_CXMINMAXBUTTON:
    case SV_CYMINMAXBUTTON:
        return Scaled(20);
    case SV_CYMENU:
        return Scaled(20);
    case SV_CXFULLSCREEN:
        return d.cx;
    case SV_CYFULLSCREEN:
        return d.cy - Scaled(20);
    case SV_CXICON:
    case SV_CYICON:
    case SV_CXPOINTER:
    case SV_CYPOINTER:
        return Scaled(32);
    default:
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
}

OS2_API BOOL APIENTRY WinAlarm(HWND hwndDesktop, ULONG rgfType) {
    // The type is unsigned, so this one test bounds it on both sides and keeps the sums below
    // within the three ids of each group.
    if (rgfType > WA_ERROR)
        return FALSE;
    // WA_WARNING, WA_NOTE, WA_ERROR follow the order of the SV_*FREQ and SV_*DURATION values.
    LONG freq = WinQuerySysValue(hwndDesktop, SV_WARNINGFREQ + static_cast<LONG>(rgfType));
    LONG ms = WinQuerySysValue(hwndDesktop, SV_WARNINGDURATION + static_cast<LONG>(rgfType));
    // DosBeep returns 0 on success, hence the comparison to get a BOOL.
    return DosBeep(static_cast<ULONG>(freq), static_cast<ULONG>(ms)) == 0;
}

} // extern "C"
