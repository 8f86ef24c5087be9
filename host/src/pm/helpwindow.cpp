// helpwindow.cpp: the bar's help window: one panel of a help library at a time, its title as
// the window text and in its header (a drag there moves the window), its text wrapped to the
// window and scrolled by keys (up, down, Page Up, Page Down, Home, End), the wheel (WM_VSCROLL)
// and its vertical scroll bar (arrows: a line, the track: a page, the thumb dragged; a held
// button repeats), sized by the grip below the bar, its links chosen with Tab / Shift+Tab and
// followed with Enter or a click; Backspace goes back to the panel before, Escape closes. There is
// one help window: asking for another panel refills and raises it.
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
// Sizes in pels at scale 1, grown with the bar's scale as the text's font is.
LONG DefaultCx() {
    return ScaledPels(440);
}
LONG DefaultCy() {
    return ScaledPels(300);
}
LONG MinCx() {
    return ScaledPels(120);
}
LONG MinCy() {
    return ScaledPels(60);
}
LONG Margin() {
    return ScaledPels(8);
}
LONG Gap() {
    return ScaledPels(8);
}
const LONG TextColor = 0x000000, BackColor = 0xFFFFFF, LinkColor = 0x0000C0;
const LONG HeaderBack = 0xC0C0C0;
const size_t MaxHistory = 64;
const ULONG RepeatTimer = 1;
const ULONG RepeatDelayMs = 400, RepeatEveryMs = 60; // a held scroll-bar button

// What a press on the scroll bar does.
enum class BarPart { None, LineUp, LineDown, PageUp, PageDown, Thumb };

struct HelpState {
    HWND hwnd = NULLHANDLE;
    std::string library;
    HelpPanel panel;
    std::vector<HelpLine> lines;
    LONG wrappedFor = -1; // the width the lines were wrapped to
    LONG top = 0;         // first line shown
    int link = -1;        // the chosen link; -1: none
    LONG lineHeight = 16;
    std::vector<unsigned long> history; // panels shown before, the last one most recently
    HWND focusBefore = NULLHANDLE;      // the keyboard's window when the help took it
    BarPart held = BarPart::None;       // the scroll-bar part button 1 holds down
    LONG thumbGrab = 0;                 // the thumb: pointer's distance below its top edge
} HS;

RECTL ClientRect() {
    RECTL r{0, 0, 0, 0};
    WinQueryWindowRect(HS.hwnd, &r);
    return r;
}

LONG HeaderHeight() {
    return HS.lineHeight + ScaledPels(8);
}

LONG BarWidth() {
    return WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
}

// Lines that fit below the header.
LONG VisibleLines() {
    const RECTL r = ClientRect();
    return std::max<LONG>((r.yTop - r.yBottom - HeaderHeight() - 2 * Margin()) / HS.lineHeight, 1);
}

LONG MaxTop();

// The scroll bar: right of the text, below the header, inside the window's 1-pel frame; below
// it, in the corner, the size grip.
struct ScrollBar {
    RECTL all{}, up{}, down{}, track{}, thumb{}; // thumb empty: everything fits
    RECTL grip{};
};

ScrollBar Bar() {
    const RECTL r = ClientRect();
    ScrollBar b;
    const LONG gripTop = std::min<LONG>(r.yBottom + 1 + BarWidth(), r.yTop - HeaderHeight());
    b.grip = RECTL{r.xRight - 1 - BarWidth(), r.yBottom + 1, r.xRight - 1, gripTop};
    b.all = RECTL{b.grip.xLeft, gripTop, b.grip.xRight, r.yTop - HeaderHeight()};
    const LONG arrow = std::min<LONG>(WinQuerySysValue(HWND_DESKTOP, SV_CYVSCROLLARROW),
                                      std::max<LONG>((b.all.yTop - b.all.yBottom) / 2, 0));
    b.up = RECTL{b.all.xLeft, b.all.yTop - arrow, b.all.xRight, b.all.yTop};
    b.down = RECTL{b.all.xLeft, b.all.yBottom, b.all.xRight, b.all.yBottom + arrow};
    b.track = RECTL{b.all.xLeft, b.down.yTop, b.all.xRight, b.up.yBottom};
    const LONG lines = static_cast<LONG>(HS.lines.size()), visible = VisibleLines();
    const LONG trackCy = b.track.yTop - b.track.yBottom;
    if (lines > visible && trackCy > 0) {
        const LONG cy =
            std::clamp<LONG>(trackCy * visible / lines, std::min<LONG>(8, trackCy), trackCy);
        const LONG offset = MaxTop() > 0 ? (trackCy - cy) * HS.top / MaxTop() : 0;
        b.thumb =
            RECTL{b.track.xLeft, b.track.yTop - offset - cy, b.track.xRight, b.track.yTop - offset};
    }
    return b;
}

bool RectEmpty(const RECTL &r) {
    return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}

bool Inside(const RECTL &r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

BarPart PartAt(LONG x, LONG y) {
    const ScrollBar b = Bar();
    if (!Inside(b.all, x, y) || RectEmpty(b.thumb))
        return BarPart::None;
    if (Inside(b.up, x, y))
        return BarPart::LineUp;
    if (Inside(b.down, x, y))
        return BarPart::LineDown;
    if (Inside(b.thumb, x, y))
        return BarPart::Thumb;
    if (Inside(b.track, x, y))
        return y >= b.thumb.yTop ? BarPart::PageUp : BarPart::PageDown;
    return BarPart::None;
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

LONG MaxTop() {
    return std::max<LONG>(static_cast<LONG>(HS.lines.size()) - VisibleLines(), 0);
}

void Rewrap() {
    const RECTL r = ClientRect();
    const LONG width = std::max<LONG>(r.xRight - r.xLeft - 2 * Margin() - BarWidth(), 1);
    HPS hps = WinGetPS(HS.hwnd);
    HS.lineHeight = std::max<LONG>(MeasureText(hps, "").cy, ScaledPels(8));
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

// A button of the scroll bar: raised (sunken while held), with a triangle pointing up or down,
// grey when there is nothing to scroll.
void PaintArrow(HPS hps, const RECTL &r, bool up, bool held, bool enabled) {
    WinFillRect(hps, &r, WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0));
    RECTL edge{r.xLeft, r.yBottom, r.xRight - 1, r.yTop - 1};
    const LONG light = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0);
    const LONG dark = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
    gpihDraw3DFrame(hps, &edge, 1, held ? dark : light, held ? light : dark);
    const LONG half = std::max<LONG>((r.xRight - r.xLeft) / 4, 1);
    const LONG cx = (r.xLeft + r.xRight) / 2, cy = (r.yBottom + r.yTop) / 2 + (held ? -1 : 0);
    const LONG color = enabled ? 0x000000 : dark;
    for (LONG i = 0; i < half; ++i) {
        // Row i from the point: 2i+1 pels wide.
        const LONG y = up ? cy + half / 2 - i : cy - half / 2 + i;
        RECTL row{cx - i + (held ? 1 : 0), y, cx + i + 1 + (held ? 1 : 0), y + 1};
        WinFillRect(hps, &row, color);
    }
}

// Three ridges across the corner, light above dark, as a grip for the hand.
void PaintGrip(HPS hps, const RECTL &g) {
    WinFillRect(hps, &g, WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0));
    const LONG light = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0);
    const LONG dark = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0);
    const LONG size = std::min(g.xRight - g.xLeft, g.yTop - g.yBottom);
    for (LONG ridge = 0; ridge < 3; ++ridge) {
        const LONG from = 3 + ridge * 4; // distance of the ridge from the corner
        for (LONG i = 0; i <= from && i < size; ++i) {
            // A pel of the diagonal x + y = from (from the bottom-right corner), its light
            // neighbour one pel further out.
            const LONG x = g.xRight - 2 - (from - i), y = g.yBottom + 1 + i;
            RECTL d{x, y, x + 1, y + 1};
            RECTL l{x - 1, y, x, y + 1};
            if (x - 1 >= g.xLeft && y < g.yTop) {
                WinFillRect(hps, &l, light);
                WinFillRect(hps, &d, dark);
            }
        }
    }
}

void PaintBar(HPS hps) {
    const ScrollBar b = Bar();
    if (!RectEmpty(b.grip))
        PaintGrip(hps, b.grip);
    if (RectEmpty(b.all))
        return;
    const bool enabled = !RectEmpty(b.thumb);
    WinFillRect(hps, &b.track, WinQuerySysColor(HWND_DESKTOP, SYSCLR_SCROLLBAR, 0));
    PaintArrow(hps, b.up, true, HS.held == BarPart::LineUp, enabled);
    PaintArrow(hps, b.down, false, HS.held == BarPart::LineDown, enabled);
    if (enabled) {
        WinFillRect(hps, &b.thumb, WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0));
        RECTL edge{b.thumb.xLeft, b.thumb.yBottom, b.thumb.xRight - 1, b.thumb.yTop - 1};
        gpihDraw3DFrame(hps, &edge, 1, WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0),
                        WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0));
    }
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
    RECTL title{header.xLeft + Margin(), header.yBottom, header.xRight - Margin(), header.yTop};
    WinDrawText(hps, -1, HS.panel.title.c_str(), &title, TextColor, HeaderBack,
                DT_LEFT | DT_VCENTER);
    RECTL frame{all.xLeft, all.yBottom, all.xRight - 1, all.yTop - 1};
    gpihDraw3DFrame(hps, &frame, 1, 0x808080, 0x808080);
    const LONG bodyTop = header.yBottom - Margin();
    const LONG visible = VisibleLines();
    for (LONG i = 0; i < visible && HS.top + i < static_cast<LONG>(HS.lines.size()); ++i) {
        const HelpLine &line = HS.lines[static_cast<size_t>(HS.top + i)];
        const LONG yTop = bodyTop - i * HS.lineHeight;
        for (const HelpPiece &p : line.pieces) {
            const LONG x = all.xLeft + Margin() + static_cast<LONG>(p.x);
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
    PaintBar(hps);
    WinEndPaint(hps);
}

// The link under a point of the window; -1 when none is there.
int LinkAt(LONG x, LONG y) {
    const RECTL all = ClientRect();
    const LONG bodyTop = all.yTop - HeaderHeight() - Margin();
    if (y >= bodyTop || y < all.yBottom + Margin())
        return -1;
    const LONG line = HS.top + (bodyTop - 1 - y) / HS.lineHeight;
    if (line < 0 || line >= static_cast<LONG>(HS.lines.size()))
        return -1;
    for (const HelpPiece &p : HS.lines[static_cast<size_t>(line)].pieces)
        if (p.link >= 0 && x >= all.xLeft + Margin() + p.x && x < all.xLeft + Margin() + p.x + p.cx)
            return p.link;
    return -1;
}

MRESULT Key(MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
        return MRFROMLONG(TRUE);
    const LONG page = std::max<LONG>(VisibleLines() - 1, 1);
    switch (SHORT2FROMMP(mp2)) {
    case VK_UP:
        ScrollTo(HS.top - 1, "scroll");
        break;
    case VK_DOWN:
        ScrollTo(HS.top + 1, "scroll");
        break;
    case VK_PAGEUP:
        ScrollTo(HS.top - page, "scroll");
        break;
    case VK_PAGEDOWN:
        ScrollTo(HS.top + page, "scroll");
        break;
    case VK_HOME:
        ScrollTo(0, "scroll");
        break;
    case VK_END:
        ScrollTo(MaxTop(), "scroll");
        break;
    case VK_TAB:
        ChooseLink((fs & KC_SHIFT) ? -1 : 1);
        break;
    case VK_BACKTAB:
        ChooseLink(-1);
        break;
    case VK_ENTER:
    case VK_NEWLINE:
        FollowLink(HS.link);
        break;
    case VK_BACKSPACE:
        Back();
        break;
    case VK_ESC:
        CloseHelpWindow();
        break;
    default:
        break;
    }
    return MRFROMLONG(TRUE);
}

// What a scroll-bar part does once (a press, and each repeat while it is held).
void Step(BarPart part) {
    const LONG page = std::max<LONG>(VisibleLines() - 1, 1);
    switch (part) {
    case BarPart::LineUp:
        ScrollTo(HS.top - 1, "scroll");
        break;
    case BarPart::LineDown:
        ScrollTo(HS.top + 1, "scroll");
        break;
    case BarPart::PageUp:
        ScrollTo(HS.top - page, "scroll");
        break;
    case BarPart::PageDown:
        ScrollTo(HS.top + page, "scroll");
        break;
    default:
        break;
    }
}

// The thumb follows the pointer: its top edge goes where the pointer is, less the grab.
void DragThumb(LONG y) {
    const ScrollBar b = Bar();
    const LONG room = (b.track.yTop - b.track.yBottom) - (b.thumb.yTop - b.thumb.yBottom);
    if (room <= 0)
        return;
    const LONG offset = std::clamp<LONG>(b.track.yTop - (y + HS.thumbGrab), 0, room);
    // Rounded to the nearest line; logged only when it changes (moves come often).
    const LONG top = (offset * MaxTop() + room / 2) / room;
    if (top != HS.top)
        ScrollTo(top, "scroll");
}

void BarPressed(HWND hwnd, BarPart part, LONG y) {
    HS.held = part;
    WinSetCapture(HWND_DESKTOP, hwnd);
    if (part == BarPart::Thumb) {
        HS.thumbGrab = Bar().thumb.yTop - y;
    } else {
        Step(part);
        WinStartTimer(TheHost().hab, hwnd, RepeatTimer, RepeatDelayMs);
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void BarReleased(HWND hwnd) {
    if (HS.held == BarPart::None)
        return;
    HS.held = BarPart::None;
    WinStopTimer(TheHost().hab, hwnd, RepeatTimer);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The held part repeats while the pointer stays on it (the track: until the thumb reaches the
// pointer).
void Repeat(HWND hwnd) {
    WinStartTimer(TheHost().hab, hwnd, RepeatTimer, RepeatEveryMs);
    POINTL pt{};
    WinQueryPointerPos(HWND_DESKTOP, &pt);
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &pt, 1);
    if (PartAt(pt.x, pt.y) == HS.held)
        Step(HS.held);
}

MRESULT ButtonDown(HWND hwnd, MPARAM mp1) {
    WinSetFocus(HWND_DESKTOP, hwnd);
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    const RECTL all = ClientRect();
    if (y >= all.yTop - HeaderHeight()) {
        // The header is the window's title bar: a drag there moves it.
        WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), MPVOID);
        return MRFROMLONG(TRUE);
    }
    if (Inside(Bar().grip, x, y)) {
        // The size grip: the right and bottom edges follow the pointer.
        WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_RIGHT | TF_BOTTOM), MPVOID);
        return MRFROMLONG(TRUE);
    }
    if (const BarPart part = PartAt(x, y); part != BarPart::None) {
        BarPressed(hwnd, part, y);
        return MRFROMLONG(TRUE);
    }
    const int link = LinkAt(x, y);
    if (link >= 0) {
        HS.link = link;
        FollowLink(link);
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
        case SB_LINEUP:
            ScrollTo(HS.top - 1, "scroll");
            break;
        case SB_LINEDOWN:
            ScrollTo(HS.top + 1, "scroll");
            break;
        case SB_PAGEUP:
            ScrollTo(HS.top - page, "scroll");
            break;
        case SB_PAGEDOWN:
            ScrollTo(HS.top + page, "scroll");
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_BUTTON1DOWN:
        return ButtonDown(hwnd, mp1);
    case WM_BUTTON1UP:
        BarReleased(hwnd);
        return MRFROMLONG(TRUE);
    case WM_MOUSEMOVE:
        if (HS.held == BarPart::Thumb)
            DragThumb(static_cast<SHORT>(SHORT2FROMMP(mp1)));
        if (Inside(Bar().grip, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                   static_cast<SHORT>(SHORT2FROMMP(mp1)))) {
            WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZENWSE, FALSE));
            return MRFROMLONG(TRUE);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == RepeatTimer && HS.held != BarPart::None)
            Repeat(hwnd);
        return 0;
    case WM_QUERYTRACKINFO: {
        // The window may be sized (a window manager offers it), down to its least size.
        auto *ti = static_cast<PTRACKINFO>(PVOIDFROMMP(mp2));
        if (ti == nullptr)
            return MRFROMLONG(FALSE);
        ti->ptlMinTrackSize = POINTL{MinCx(), MinCy()};
        ti->ptlMaxTrackSize = POINTL{WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                                     WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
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

// Where a new help window goes: on the bar's monitor, clear of the bar; beside the dialog or
// message box that asked for it, when there is one, so that it stays usable.
void Place(HWND dialog) {
    Host &h = TheHost();
    SWP bar{};
    WinQueryWindowPos(h.hwndBar, &bar);
    // Centred in the part of the monitor above or below the bar, whichever is larger, and cut
    // to it; beside the dialog, when there is one, and behind it: never over the window the
    // user is working in.
    DRVPLACE place{};
    place.hwndAnchor = h.hwndBar;
    place.rclAnchor = RECTL{0, 0, bar.cx, bar.cy};
    place.flPlace = DRV_PLACE_CENTER_AWAY | DRV_PLACE_FIT;
    place.lGap = Gap();
    place.sizlMin = SIZEL{MinCx(), MinCy()};
    place.hwndBeside = dialog;
    DrvPlaceWindow(HS.hwnd, DefaultCx(), DefaultCy(), &place,
                   dialog != NULLHANDLE ? dialog : HWND_TOP, SWP_ZORDER, nullptr);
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

HWND HelpWindow() {
    return HS.hwnd;
}

} // namespace host
