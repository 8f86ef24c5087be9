// helpwindow.cpp: the bar's help window: one panel of a help library at a time, its title as
// the window text, its text wrapped to the window and scrolled by keys (up, down, Page Up, Page
// Down, Home, End) and the wheel (WM_VSCROLL), its links chosen with Tab / Shift+Tab and
// followed with Enter or a click; Backspace goes back to the panel before, Escape closes.
// There is one help window: asking for another panel refills and raises it.
#include "hostui.h"

#include "helpwrap.h"
#include "uitext.h"

#include <pmdriver.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

const char HelpClass[] = "KymoHelp";
const ULONG HelpWindowId = 4;
const LONG DefaultCx = 440, DefaultCy = 300, MinCx = 120, MinCy = 60;
const LONG Margin = 8, Gap = 8;
const LONG TextColor = 0x000000, BackColor = 0xFFFFFF, LinkColor = 0x0000C0;
const LONG HeaderBack = 0xC0C0C0;
const size_t MaxHistory = 64;

struct HelpState {
    HWND hwnd = NULLHANDLE;
    std::string library;
    HelpPanel panel;
    std::vector<HelpLine> lines;
    LONG wrappedFor = -1;  // the width the lines were wrapped to
    LONG top = 0;          // first line shown
    int link = -1;         // the chosen link; -1: none
    LONG lineHeight = 16;
    std::vector<unsigned long> history; // panels shown before, the last one most recently
    HWND focusBefore = NULLHANDLE;      // the keyboard's window when the help took it
} HS;

RECTL ClientRect() {
    RECTL r{0, 0, 0, 0};
    WinQueryWindowRect(HS.hwnd, &r);
    return r;
}

LONG HeaderHeight() { return HS.lineHeight + 8; }

// Lines that fit below the header.
LONG VisibleLines() {
    const RECTL r = ClientRect();
    return std::max<LONG>((r.yTop - r.yBottom - HeaderHeight() - 2 * Margin) / HS.lineHeight, 1);
}

void Log(const char *action) {
    SWP swp{};
    WinQueryWindowPos(HS.hwnd, &swp);
    TheHost().log.Write(Event("help-window")
                            .Str("action", action)
                            .Str("library", HS.library)
                            .Num("panel", HS.panel.number)
                            .Str("title", HS.panel.title)
                            .Num("top", HS.top)
                            .Num("lines", static_cast<int64_t>(HS.lines.size()))
                            .Num("visible", VisibleLines())
                            .Num("link", HS.link)
                            .Num("x", swp.x)
                            .Num("y", swp.y)
                            .Num("cx", swp.cx)
                            .Num("cy", swp.cy));
}

LONG MaxTop() { return std::max<LONG>(static_cast<LONG>(HS.lines.size()) - VisibleLines(), 0); }

void Rewrap() {
    const RECTL r = ClientRect();
    const LONG width = std::max<LONG>(r.xRight - r.xLeft - 2 * Margin, 1);
    HPS hps = WinGetPS(HS.hwnd);
    HS.lineHeight = std::max<LONG>(MeasureText(hps, "").cy, 8);
    HS.lines = WrapHelp(HS.panel, width, [hps](std::string_view s) {
        return static_cast<long>(MeasureText(hps, s).cx);
    });
    WinReleasePS(hps);
    HS.wrappedFor = width;
    HS.top = std::clamp<LONG>(HS.top, 0, MaxTop());
}

// The first line that shows a piece of link `link`; -1 when none does.
LONG LineOfLink(int link) {
    for (size_t i = 0; i < HS.lines.size(); ++i)
        for (const HelpPiece &p : HS.lines[i].pieces)
            if (p.link == link)
                return static_cast<LONG>(i);
    return -1;
}

void ScrollTo(LONG top, const char *action) {
    top = std::clamp<LONG>(top, 0, MaxTop());
    if (top != HS.top) {
        HS.top = top;
        WinInvalidateRect(HS.hwnd, nullptr, FALSE);
    }
    Log(action);
}

void ChooseLink(int step) {
    const int n = static_cast<int>(HS.panel.links.size());
    if (n == 0)
        return;
    HS.link = HS.link < 0 ? (step > 0 ? 0 : n - 1) : ((HS.link + step) % n + n) % n;
    // Scrolled so that the chosen link shows.
    const LONG line = LineOfLink(HS.link);
    LONG top = HS.top;
    if (line >= 0 && line < top)
        top = line;
    else if (line >= top + VisibleLines())
        top = line - VisibleLines() + 1;
    WinInvalidateRect(HS.hwnd, nullptr, FALSE);
    ScrollTo(top, "select");
}

bool Load(unsigned long number, HelpPanel &out) {
    HelpLookup found = ReadHelpPanel(HS.library, number, out);
    if (found == HelpLookup::Found)
        return true;
    Complain("help panel " + std::to_string(number) + " of '" + HS.library + "' not found");
    return false;
}

void Show(HelpPanel panel, const char *action) {
    HS.panel = std::move(panel);
    HS.top = 0;
    HS.link = -1;
    WinSetWindowText(HS.hwnd, HS.panel.title.c_str());
    Rewrap();
    WinInvalidateRect(HS.hwnd, nullptr, FALSE);
    Log(action);
}

void FollowLink(int link) {
    if (link < 0 || link >= static_cast<int>(HS.panel.links.size()))
        return;
    HelpPanel next;
    if (!Load(HS.panel.links[static_cast<size_t>(link)].panel, next))
        return;
    if (HS.history.size() >= MaxHistory)
        HS.history.erase(HS.history.begin());
    HS.history.push_back(HS.panel.number);
    Show(std::move(next), "link");
}

void Back() {
    if (HS.history.empty())
        return;
    HelpPanel before;
    unsigned long number = HS.history.back();
    HS.history.pop_back();
    if (Load(number, before))
        Show(std::move(before), "back");
}

void Paint(HWND hwnd) {
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    if (hps == NULLHANDLE)
        return;
    gpihSwitchToRGB(hps);
    const RECTL all = ClientRect();
    WinFillRect(hps, &all, BackColor);
    RECTL header{all.xLeft, all.yTop - HeaderHeight(), all.xRight, all.yTop};
    WinFillRect(hps, &header, HeaderBack);
    RECTL title{header.xLeft + Margin, header.yBottom, header.xRight - Margin, header.yTop};
    WinDrawText(hps, -1, HS.panel.title.c_str(), &title, TextColor, HeaderBack,
                DT_LEFT | DT_VCENTER);
    RECTL frame{all.xLeft, all.yBottom, all.xRight - 1, all.yTop - 1};
    gpihDraw3DFrame(hps, &frame, 1, 0x808080, 0x808080);
    const LONG bodyTop = header.yBottom - Margin;
    const LONG visible = VisibleLines();
    for (LONG i = 0; i < visible && HS.top + i < static_cast<LONG>(HS.lines.size()); ++i) {
        const HelpLine &line = HS.lines[static_cast<size_t>(HS.top + i)];
        const LONG yTop = bodyTop - i * HS.lineHeight;
        for (const HelpPiece &p : line.pieces) {
            const LONG x = all.xLeft + Margin + static_cast<LONG>(p.x);
            RECTL r{x, yTop - HS.lineHeight, x + static_cast<LONG>(p.cx), yTop};
            LONG fg = TextColor, bg = BackColor;
            ULONG fl = DT_LEFT | DT_TOP;
            if (p.link >= 0) {
                fg = LinkColor;
                fl |= DT_UNDERSCORE;
                if (p.link == HS.link) {
                    fg = BackColor;
                    bg = LinkColor;
                    WinFillRect(hps, &r, bg);
                }
            }
            WinDrawText(hps, static_cast<LONG>(p.text.size()), p.text.c_str(), &r, fg, bg, fl);
        }
    }
    WinEndPaint(hps);
}

// The link under a point of the window; -1 when none is there.
int LinkAt(LONG x, LONG y) {
    const RECTL all = ClientRect();
    const LONG bodyTop = all.yTop - HeaderHeight() - Margin;
    if (y >= bodyTop || y < all.yBottom + Margin)
        return -1;
    const LONG line = HS.top + (bodyTop - 1 - y) / HS.lineHeight;
    if (line < 0 || line >= static_cast<LONG>(HS.lines.size()))
        return -1;
    for (const HelpPiece &p : HS.lines[static_cast<size_t>(line)].pieces)
        if (p.link >= 0 && x >= all.xLeft + Margin + p.x && x < all.xLeft + Margin + p.x + p.cx)
            return p.link;
    return -1;
}

MRESULT Key(MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
        return MRFROMLONG(TRUE);
    const LONG page = std::max<LONG>(VisibleLines() - 1, 1);
    switch (SHORT2FROMMP(mp2)) {
    case VK_UP: ScrollTo(HS.top - 1, "scroll"); break;
    case VK_DOWN: ScrollTo(HS.top + 1, "scroll"); break;
    case VK_PAGEUP: ScrollTo(HS.top - page, "scroll"); break;
    case VK_PAGEDOWN: ScrollTo(HS.top + page, "scroll"); break;
    case VK_HOME: ScrollTo(0, "scroll"); break;
    case VK_END: ScrollTo(MaxTop(), "scroll"); break;
    case VK_TAB: ChooseLink((fs & KC_SHIFT) ? -1 : 1); break;
    case VK_BACKTAB: ChooseLink(-1); break;
    case VK_ENTER:
    case VK_NEWLINE: FollowLink(HS.link); break;
    case VK_BACKSPACE: Back(); break;
    case VK_ESC: CloseHelpWindow(); break;
    default: break;
    }
    return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY HelpWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_SIZE:
        if (HS.hwnd == hwnd) {
            Rewrap();
            WinInvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_CHAR:
        return Key(mp1, mp2);
    case WM_VSCROLL: {
        const LONG page = std::max<LONG>(VisibleLines() - 1, 1);
        switch (SHORT2FROMMP(mp2)) {
        case SB_LINEUP: ScrollTo(HS.top - 1, "scroll"); break;
        case SB_LINEDOWN: ScrollTo(HS.top + 1, "scroll"); break;
        case SB_PAGEUP: ScrollTo(HS.top - page, "scroll"); break;
        case SB_PAGEDOWN: ScrollTo(HS.top + page, "scroll"); break;
        default: break;
        }
        return 0;
    }
    case WM_BUTTON1DOWN: {
        WinSetFocus(HWND_DESKTOP, hwnd);
        const int link = LinkAt(static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                static_cast<SHORT>(SHORT2FROMMP(mp1)));
        if (link >= 0) {
            HS.link = link;
            FollowLink(link);
        }
        return MRFROMLONG(TRUE);
    }
    case WM_CLOSE:
        CloseHelpWindow();
        return 0;
    case WM_SETWINDOWPARAMS: {
        // The window text is the panel's title (a live display shows it as the window's name).
        const WNDPARAMS *wp = static_cast<const WNDPARAMS *>(PVOIDFROMMP(mp1));
        return MRFROMLONG(wp != nullptr && (wp->fsStatus & WPM_TEXT));
    }
    case WM_QUERYWINDOWPARAMS: {
        WNDPARAMS *wp = static_cast<WNDPARAMS *>(PVOIDFROMMP(mp1));
        if (wp == nullptr)
            return MRFROMLONG(FALSE);
        const std::string &t = HS.panel.title;
        if (wp->fsStatus & WPM_CCHTEXT)
            wp->cchText = static_cast<ULONG>(t.size());
        if ((wp->fsStatus & WPM_TEXT) && wp->pszText != nullptr && wp->cchText > 0) {
            const size_t n = std::min<size_t>(t.size(), wp->cchText - 1);
            std::memcpy(wp->pszText, t.data(), n);
            wp->pszText[n] = '\0';
            wp->cchText = static_cast<ULONG>(n);
        }
        return MRFROMLONG(TRUE);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The top-level window (a child of the desktop) that holds hwnd.
HWND TopLevelOf(HWND hwnd) {
    const HWND desktop = WinQueryDesktopWindow(TheHost().hab, NULLHANDLE);
    while (hwnd != NULLHANDLE && hwnd != desktop) {
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        if (parent == NULLHANDLE || parent == desktop)
            return hwnd;
        hwnd = parent;
    }
    return NULLHANDLE;
}

RECTL MonitorOfBar() {
    SWP bar{};
    WinQueryWindowPos(TheHost().hwndBar, &bar);
    DRVMONITOR mons[16];
    ULONG n = std::min<ULONG>(DrvQueryMonitors(mons, 16), 16);
    const LONG cx = bar.x + bar.cx / 2, cy = bar.y + bar.cy / 2;
    for (ULONG i = 0; i < n; ++i) {
        const RECTL &m = mons[i].rcl;
        if (cx >= m.xLeft && cx < m.xRight && cy >= m.yBottom && cy < m.yTop)
            return m;
    }
    if (n > 0)
        return mons[0].rcl;
    SWP desk{};
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    return RECTL{0, 0, desk.cx, desk.cy};
}

// Where a new help window goes: on the bar's monitor, clear of the bar; beside the dialog or
// message box that asked for it, when there is one, so that it stays usable.
void Place(HWND dialog) {
    Host &h = TheHost();
    const RECTL mon = MonitorOfBar();
    SWP bar{};
    WinQueryWindowPos(h.hwndBar, &bar);
    // The part of the monitor above or below the bar, whichever is larger.
    RECTL area = mon;
    if (bar.y - mon.yBottom > mon.yTop - (bar.y + bar.cy))
        area.yTop = std::max(mon.yBottom, std::min<LONG>(mon.yTop, bar.y));
    else
        area.yBottom = std::min(mon.yTop, std::max<LONG>(mon.yBottom, bar.y + bar.cy));
    const LONG areaCx = area.xRight - area.xLeft, areaCy = area.yTop - area.yBottom;
    const LONG cx = std::clamp<LONG>(DefaultCx, std::min(MinCx, areaCx), areaCx);
    const LONG cy = std::clamp<LONG>(DefaultCy, std::min(MinCy, areaCy), areaCy);
    LONG x = area.xLeft + (areaCx - cx) / 2, y = area.yBottom + (areaCy - cy) / 2;
    HWND behind = HWND_TOP;
    if (dialog != NULLHANDLE) {
        SWP d{};
        WinQueryWindowPos(dialog, &d);
        if (d.x + d.cx + Gap + cx <= area.xRight)
            x = d.x + d.cx + Gap;
        else if (d.x - Gap - cx >= area.xLeft)
            x = d.x - Gap - cx;
        behind = dialog; // never over the window the user is working in
    }
    WinSetWindowPos(HS.hwnd, behind, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
}

} // namespace

bool ShowHelpWindow(const std::string &library, unsigned long number) {
    Host &h = TheHost();
    HelpPanel panel;
    if (ReadHelpPanel(library, number, panel) != HelpLookup::Found)
        return false;
    // Asked for from a dialog or message box: the help window goes beside it. A dialog of the
    // bar (a widget's settings) keeps the keyboard; from a widget's message box (which stays
    // open) the keyboard goes to the help window, and back to the box when it closes.
    HWND focusTop = TopLevelOf(WinQueryFocus(HWND_DESKTOP));
    HWND dialog = focusTop != NULLHANDLE && focusTop != h.hwndBar && !IsHostUiWindow(focusTop)
                      ? focusTop
                      : NULLHANDLE;
    const bool takeFocus = dialog == NULLHANDLE || WinQueryWindow(dialog, QW_OWNER) != h.hwndBar;
    const bool opened = HS.hwnd == NULLHANDLE;
    if (opened) {
        WinRegisterClass(h.hab, HelpClass, HelpWndProc, CS_SIZEREDRAW, 0);
        HS.hwnd = WinCreateWindow(HWND_DESKTOP, HelpClass, panel.title.c_str(), 0, 0, 0, 0, 0,
                                  h.hwndBar, HWND_TOP, HelpWindowId, nullptr, nullptr);
        if (HS.hwnd == NULLHANDLE)
            return false;
        DrvSetWindowRole(HS.hwnd, DRV_ROLE_DIALOG);
        Place(dialog);
    } else if (dialog == NULLHANDLE) {
        WinSetWindowPos(HS.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    }
    HS.library = library;
    HS.history.clear();
    Show(std::move(panel), opened ? "open" : "raise");
    WinShowWindow(HS.hwnd, TRUE);
    if (takeFocus) {
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        if (TopLevelOf(focus) != HS.hwnd)
            HS.focusBefore = focus;
        WinSetFocus(HWND_DESKTOP, HS.hwnd);
    }
    return true;
}

void CloseHelpWindow() {
    if (HS.hwnd == NULLHANDLE)
        return;
    Log("close");
    HWND hwnd = HS.hwnd;
    const HWND focusBefore = HS.focusBefore;
    const bool hadFocus = TopLevelOf(WinQueryFocus(HWND_DESKTOP)) == hwnd;
    HS = HelpState{};
    WinDestroyWindow(hwnd);
    if (hadFocus && focusBefore != NULLHANDLE && WinIsWindow(NULLHANDLE, focusBefore))
        WinSetFocus(HWND_DESKTOP, focusBefore);
}

HWND HelpWindow() { return HS.hwnd; }

} // namespace host
