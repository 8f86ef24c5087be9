// button.cpp: the button class ("#3"): push buttons (WM_COMMAND, WM_HELP or
// WM_SYSCOMMAND posted to the owner), check boxes and radio buttons (automatic ones change
// their state and their group's), three-state boxes; BN_CLICKED reaches the owner as
// WM_CONTROL. Clicks come from the mouse (press and release inside), the space bar, Enter on
// a push button, and BM_CLICK.
#include "common.h"

#include <algorithm>
#include <cmath>

namespace pmwin::ctl {

namespace {

// Runs a button control as a window procedure over one ButtonRec per window, made at WM_CREATE and
// freed at WM_DESTROY. Mouse, keyboard and BM_CLICK input meet in Click, which changes the check
// state according to the kind of button and then tells the owner. Changes of state only invalidate
// the window; the drawing happens later, in WM_PAINT, from the record and the window's style. The
// kind is read from the style when needed rather than kept in the record. Radio buttons also reach
// into the records of the others in their group.
struct ButtonRec {
    std::string text;
    USHORT check = 0;      // 0 unchecked, 1 checked, 2 indeterminate
    bool hilite = false;   // drawn pressed
    bool tracking = false; // the mouse pressed it and has not released it yet
    bool focused = false;
};

// A handle with no window behind it gives 0, so callers can test style bits without a check of
// their own.
ULONG StyleOf(HWND hwnd) {
    Window *w = Win(hwnd);
    return w ? w->style : 0;
}

ULONG Kind(HWND hwnd) {
    return StyleOf(hwnd) & BS_PRIMARYSTYLES;
}

bool IsRadio(ULONG kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsPush(ULONG kind) {
    return kind == BS_PUSHBUTTON;
}

// The class is tested first because a group can hold other controls, whose low style bits mean
// something else.
bool IsRadioWindow(HWND hwnd) {
    return ClassNumber(hwnd) == 3 && IsRadio(Kind(hwnd));
}

void Redraw(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// b must be hwnd's own record. `pointer` tells the owner whether the mouse made the click; the
// space bar, Enter and BM_CLICK pass false. A disabled button ignores all of them.
void Click(HWND hwnd, ButtonRec &b, bool pointer) {
    Window *w = Win(hwnd);
    if (!w || (w->style & WS_DISABLED))
        return;
    const USHORT id = w->id;
    const HWND owner = w->owner;
    const ULONG style = w->style;
    switch (style & BS_PRIMARYSTYLES) {
    case BS_PUSHBUTTON: {
        // BS_HELP wins when BS_SYSCOMMAND is set as well. A push button posts this one message and
        // returns, so it sends no BN_CLICKED.
        ULONG msg = (style & BS_HELP)         ? WM_HELP
                    : (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND
                                              : WM_COMMAND;
        if (owner)
            WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, pointer));
        return;
    }
    case BS_AUTOCHECKBOX:
        // An indeterminate box (2) goes to 0 here, not to 1.
        b.check = b.check ? 0 : 1;
        Redraw(hwnd);
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 is 0.
        b.check = static_cast<USHORT>((b.check + 1) % 3);
        Redraw(hwnd);
        break;
    case BS_AUTORADIOBUTTON:
        // Clears the rest of the group before this one is set. Plain radio buttons are cleared
        // too, since IsRadioWindow accepts both kinds.
        for (HWND other : GroupOf(hwnd)) {
            if (other == hwnd || !IsRadioWindow(other))
                continue;
            if (ButtonRec *o = Record<ButtonRec>(other); o && o->check) {
                o->check = 0;
                Redraw(other);
            }
        }
        if (b.check != 1) {
            b.check = 1;
            Redraw(hwnd);
        }
        break;
    // The kinds that are not automatic keep their state; the owner learns of the click below and
    // can answer with BM_SETCHECK.
    default:
        break;
    }
    // Keep this last: an owner that destroys the button in its answer frees b as well. It is
    // reached even when the state did not change, as for a radio button already checked.
    Notify(hwnd, BN_CLICKED, MPFROMHWND(hwnd));
}

// The index counts radio buttons only: in a group of a check box, a radio button and a checked
// radio button the answer is 1. With none checked it is -1.
MRESULT QueryCheckIndex(HWND hwnd) {
    LONG index = 0;
    for (HWND h : GroupOf(hwnd)) {
        if (!IsRadioWindow(h))
            continue;
        if (ButtonRec *o = Record<ButtonRec>(h); o && o->check)
            return MRFROMLONG(index);
        ++index;
    }
    return MRFROMLONG(-1);
}

// ---- Painting ---------------------------------------------------------------------------------

ULONG TextFlags() {
    return DT_VCENTER | DT_MNEMONIC;
}

// The mnemonic marks are not drawn, so they must not be measured: "~Save" is as wide as "Save".
LONG TextWidth(HWND hwnd, const std::string &text) {
    std::string shown;
    for (char c : text)
        if (c != '~')
            shown += c;
    return MetricsOf(hwnd).Width(shown);
}

// The disabled colour goes before a foreground colour set for the window.
LONG TextColor(HWND hwnd) {
    if (StyleOf(hwnd) & WS_DISABLED)
        return SysColor(SYSCLR_SHADOWTEXT);
    return Foreground(hwnd, SYSCLR_WINDOWTEXT);
}

// Whether the push button is drawn as the default one: in a dialog the button that has the
// default emphasis, elsewhere a BS_DEFAULT or focused one.
bool DrawnAsDefault(HWND hwnd, const ButtonRec &b) {
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    const FrameRec *f = FrameOf(parent);
    if (f && f->isDialog)
        return DefaultEmphasis(parent) == hwnd;
    return (StyleOf(hwnd) & BS_DEFAULT) || b.focused;
}

// The dialog's default button shows or loses its emphasis when a push button gets or loses
// the focus.
void RedrawDialogDefault(HWND hwnd) {
    // hwnd itself is left out because the callers redraw it themselves.
    if (const HWND d = DialogDefaultButton(WinQueryWindow(hwnd, QW_PARENT)); d && d != hwnd)
        Redraw(d);
}

// Works from the outside in: each border drawn takes a pel off r on every side, and the next one
// and the text use what is left.
void PaintPush(HWND hwnd, HPS hps, RECTL r, const ButtonRec &b) {
    const bool thick = DrawnAsDefault(hwnd, b);
    const LONG face = Background(hwnd, SYSCLR_BUTTONMIDDLE);
    Fill(hps, r, face);
    if (!(StyleOf(hwnd) & BS_NOBORDER)) {
        Edge(hps, r, SysColor(SYSCLR_WINDOWFRAME), SysColor(SYSCLR_WINDOWFRAME));
        r = RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
        if (thick) {
            Edge(hps, r, SysColor(SYSCLR_WINDOWFRAME), SysColor(SYSCLR_WINDOWFRAME));
            r = RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
        }
        if (b.hilite) {
            Edge(hps, r, SysColor(SYSCLR_BUTTONDARK), SysColor(SYSCLR_BUTTONDARK));
            r = RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
        } else {
            r = Raised(hps, r);
        }
    }
    RECTL text = r;
    // The origin is at the lower left, so a smaller y is lower: the text of a pressed button moves
    // one pel right and one down.
    if (b.hilite)
        text = RECTL{r.xLeft + 1, r.yBottom - 1, r.xRight + 1, r.yTop - 1};
    Text(hps, b.text, text, TextColor(hwnd), TextFlags() | DT_CENTER);
    if (b.focused) {
        const Metrics &m = MetricsOf(hwnd);
        const LONG w = TextWidth(hwnd, b.text);
        const LONG cx = (text.xLeft + text.xRight) / 2, cy = (text.yBottom + text.yTop) / 2;
        // The halves are rounded apart so that an odd size is not cut short: a text 5 wide runs
        // from cx - 4 to cx + 5, its 5 pels and 2 more on each side.
        RECTL mark{cx - w / 2 - 2, cy - m.height / 2 - 1, cx + (w + 1) / 2 + 2,
                   cy + (m.height + 1) / 2 + 1};
        mark = Intersect(mark, r);
        FocusMark(hps, mark, SysColor(SYSCLR_WINDOWTEXT));
    }
}

// The tick of a checked box, two pels thick, from the left middle down and up to the right.
void Tick(HPS hps, const RECTL &in, LONG rgb) {
    const LONG w = in.xRight - in.xLeft, h = in.yTop - in.yBottom;
    if (w < 5 || h < 5)
        return;
    const LONG x0 = in.xLeft + 1, y0 = in.yBottom + h / 2;
    const LONG x1 = in.xLeft + w / 3 + 1, y1 = in.yBottom + 1;
    // Two below the top, as each column is two pels high. In a 10 by 10 area at (0, 0) the strokes
    // run from (1, 5) to (4, 1) and on to (8, 8), whose column ends at 10.
    const LONG x2 = in.xRight - 2, y2 = in.yTop - 2;
    for (LONG x = x0; x <= x1; ++x) {
        const LONG y = y0 - (x - x0) * (y0 - y1) / std::max<LONG>(x1 - x0, 1);
        Fill(hps, RECTL{x, y, x + 1, y + 2}, rgb);
    }
    for (LONG x = x1; x <= x2; ++x) {
        const LONG y = y1 + (x - x1) * (y2 - y1) / std::max<LONG>(x2 - x1, 1);
        Fill(hps, RECTL{x, y, x + 1, y + 2}, rgb);
    }
}

// A disc of diameter d with its lower-left corner at (x, y), row by row.
void Disc(HPS hps, LONG x, LONG y, LONG d, LONG rgb) {
    const double r = d / 2.0;
    for (LONG row = 0; row < d; ++row) {
        // Measured at the middle of the row. With d = 4 the first row has dy = -1.5 and half about
        // 1.32, so it fills columns 1 to 2; the second fills 0 to 3, and the upper two mirror
        // them.
        const double dy = row + 0.5 - r;
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        const LONG from = static_cast<LONG>(std::lround(r - half));
        const LONG to = static_cast<LONG>(std::lround(r + half));
        if (to > from)
            Fill(hps, RECTL{x + from, y + row, x + to, y + row + 1}, rgb);
    }
}

void PaintMarked(HWND hwnd, HPS hps, const RECTL &r, const ButtonRec &b, ULONG kind) {
    Fill(hps, r, Background(hwnd, SYSCLR_DIALOGBACKGROUND));
    const Metrics &m = MetricsOf(hwnd);
    const LONG cy = r.yTop - r.yBottom;
    // Follows the font and the window's height, but the scaled bounds win over both.
    const LONG size = std::clamp<LONG>(std::min<LONG>(m.height - 2, cy - 2), Scaled(8), Scaled(14));
    const LONG x = r.xLeft + 1;
    const LONG y = r.yBottom + (cy - size) / 2;
    if (IsRadio(kind)) {
        // The ring is what remains of the dark disc once one two pels smaller is laid over it.
        Disc(hps, x, y, size, SysColor(SYSCLR_BUTTONDARK));
        Disc(hps, x + 1, y + 1, size - 2, SysColor(SYSCLR_WINDOW));
        if (b.check) {
            // For a size of 14 the dot is 6 wide and starts 4 in, which leaves 4 on the far side
            // too.
            const LONG dot = std::max<LONG>(size / 2 - 1, 2);
            Disc(hps, x + (size - dot) / 2, y + (size - dot) / 2, dot, SysColor(SYSCLR_WINDOWTEXT));
        }
    } else {
        RECTL box{x, y, x + size, y + size};
        Fill(hps, box, SysColor(SYSCLR_WINDOW));
        RECTL in = Sunken(hps, box);
        if (b.check == 1)
            Tick(hps, in, SysColor(SYSCLR_WINDOWTEXT));
        else if (b.check == 2)
            Fill(hps, RECTL{in.xLeft + 1, in.yBottom + 1, in.xRight - 1, in.yTop - 1},
                 SysColor(SYSCLR_BUTTONDARK));
    }
    const RECTL text{x + size + Scaled(4), r.yBottom, r.xRight, r.yTop};
    Text(hps, b.text, text, TextColor(hwnd), TextFlags() | DT_LEFT);
    if (b.focused) {
        const LONG mid = (r.yBottom + r.yTop) / 2;
        RECTL mark{text.xLeft - 2, mid - m.height / 2 - 1, text.xLeft + TextWidth(hwnd, b.text) + 2,
                   mid + (m.height + 1) / 2 + 1};
        FocusMark(hps, Intersect(mark, r), SysColor(SYSCLR_WINDOWTEXT));
    }
}

void PaintButton(HWND hwnd, const ButtonRec &b) {
    Paint p(hwnd);
    if (!p)
        return;
    const ULONG kind = Kind(hwnd);
    // A BS_USERBUTTON gets its background only, with no text or focus mark; the kinds left over
    // are drawn as a box or a ring with text.
    if (IsPush(kind))
        PaintPush(hwnd, p.hps(), p.rect(), b);
    else if (kind == BS_USERBUTTON)
        Fill(p.hps(), p.rect(), Background(hwnd, SYSCLR_BUTTONMIDDLE));
    else
        PaintMarked(hwnd, p.hps(), p.rect(), b, kind);
}

// ---- Input ------------------------------------------------------------------------------------

bool Inside(HWND hwnd, MPARAM mp1) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // The coordinates are signed: under capture the pointer can be left of or below the window,
    // and 0xFFFF must read as -1. The right and top edges are outside.
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

MRESULT ButtonDown(HWND hwnd, ButtonRec &b) {
    if (StyleOf(hwnd) & WS_DISABLED)
        return MRFROMLONG(TRUE);
    if (!(StyleOf(hwnd) & BS_NOPOINTERFOCUS))
        WinSetFocus(HWND_DESKTOP, hwnd);
    // The focus change runs other windows' code, which may destroy this button and with it b; look
    // again before touching the record.
    if (!Win(hwnd))
        return MRFROMLONG(TRUE);
    b.tracking = true;
    b.hilite = true;
    // With the capture the release comes here even when the pointer has left the button.
    WinSetCapture(HWND_DESKTOP, hwnd);
    Redraw(hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT ButtonUp(HWND hwnd, ButtonRec &b, MPARAM mp1) {
    // A release whose press was not taken here is no click.
    if (!b.tracking)
        return MRFROMLONG(TRUE);
    // The pressed state is cleared before Click, after which b may be gone.
    b.tracking = false;
    b.hilite = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    Redraw(hwnd);
    if (Inside(hwnd, mp1))
        Click(hwnd, b, true);
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, ButtonRec &b, MPARAM mp1, MPARAM mp2) {
    if (!b.tracking)
        return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    const bool in = Inside(hwnd, mp1);
    // The highlight follows the pointer in and out while the button is held, and only a crossing
    // of the edge costs a redraw.
    if (in != b.hilite) {
        b.hilite = in;
        Redraw(hwnd);
    }
    return MRFROMLONG(TRUE);
}

MRESULT Char(HWND hwnd, ButtonRec &b, MPARAM mp1, MPARAM mp2) {
    Key k = KeyOf(mp1, mp2);
    if (!k.up() && !k.alt() && !k.ctrl()) {
        const bool space = (k.virt() && k.vk == VK_SPACE) || (!k.virt() && k.chr() && k.ch == ' ');
        const bool enter = k.virt() && (k.vk == VK_ENTER || k.vk == VK_NEWLINE);
        // Enter on a check box or radio button is not taken and goes on to the default procedure.
        if (space || (enter && IsPush(Kind(hwnd)))) {
            Click(hwnd, b, false);
            return MRFROMLONG(TRUE);
        }
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// BS_DEFAULT is read from the style, so the answer follows BM_SETDEFAULT.
MRESULT DlgCode(HWND hwnd) {
    const ULONG kind = Kind(hwnd);
    if (IsPush(kind))
        return MRFROMLONG(DLGC_BUTTON | DLGC_PUSHBUTTON |
                          ((StyleOf(hwnd) & BS_DEFAULT) ? DLGC_DEFAULT : 0));
    if (IsRadio(kind))
        return MRFROMLONG(DLGC_BUTTON | DLGC_RADIOBUTTON);
    return MRFROMLONG(DLGC_BUTTON | DLGC_CHECKBOX);
}

MRESULT Create(HWND hwnd, MPARAM mp2) {
    auto *b = new ButtonRec;
    const CREATESTRUCT *cs = static_cast<const CREATESTRUCT *>(PVOIDFROMMP(mp2));
    if (cs && cs->pszText)
        b->text = cs->pszText;
    SetRecord(hwnd, b);
    // FALSE lets the creation go on; TRUE would stop it.
    return MRFROMLONG(FALSE);
}

} // namespace

MRESULT EXPENTRY ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ButtonRec *b = Record<ButtonRec>(hwnd);
    if (msg == WM_CREATE)
        return Create(hwnd, mp2);
    // There is no record before WM_CREATE or after WM_DESTROY, and the cases below use b
    // unchecked.
    if (!b)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        // Detached before it is freed, so that a later message finds no record rather than a freed
        // one.
        SetRecord(hwnd, nullptr);
        delete b;
        return 0;
    case WM_PAINT:
        PaintButton(hwnd, *b);
        return 0;
    case WM_SETWINDOWPARAMS:
        if (TakeText(mp1, b->text)) {
            Redraw(hwnd);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    case WM_QUERYWINDOWPARAMS:
        return GiveText(mp1, b->text);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd, *b);
    case WM_BUTTON1UP:
        return ButtonUp(hwnd, *b, mp1);
    case WM_MOUSEMOVE:
        return MouseMove(hwnd, *b, mp1, mp2);
    case WM_CHAR:
        return Char(hwnd, *b, mp1, mp2);
    case WM_SETFOCUS:
        b->focused = SHORT1FROMMP(mp2) != 0;
        Redraw(hwnd);
        if (IsPush(Kind(hwnd)))
            RedrawDialogDefault(hwnd);
        return 0;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
        Redraw(hwnd);
        return 0;
    case WM_MATCHMNEMONIC:
        return MRFROMLONG(MatchesMnemonic(b->text, mp1));
    case WM_QUERYDLGCODE:
        return DlgCode(hwnd);
    case BM_CLICK:
        Click(hwnd, *b, false);
        return 0;
    case BM_QUERYCHECK:
        return MRFROMLONG(b->check);
    case BM_SETCHECK: {
        const USHORT old = b->check;
        // Larger values count as 2. Neither the group nor the owner is told, unlike a click on an
        // automatic button.
        b->check = static_cast<USHORT>(std::min<ULONG>(SHORT1FROMMP(mp1), 2));
        if (b->check != old)
            Redraw(hwnd);
        return MRFROMLONG(old);
    }
    case BM_QUERYCHECKINDEX:
        return QueryCheckIndex(hwnd);
    case BM_QUERYHILITE:
        return MRFROMLONG(b->hilite);
    case BM_SETHILITE: {
        const bool old = b->hilite;
        // Changes only the look: tracking stays as it is, so no click comes of it.
        b->hilite = SHORT1FROMMP(mp1) != 0;
        Redraw(hwnd);
        return MRFROMLONG(old);
    }
    case BM_SETDEFAULT:
        // Called on both sides of the style change because the dialog's default button may differ
        // before and after, and both need drawing again.
        RedrawDialogDefault(hwnd); // the one that was the default
        if (Window *w = Win(hwnd)) {
            if (SHORT1FROMMP(mp1))
                w->style |= BS_DEFAULT;
            else
                w->style &= ~static_cast<ULONG>(BS_DEFAULT);
        }
        Redraw(hwnd);
        RedrawDialogDefault(hwnd); // the one that is the default now
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pmwin::ctl
