// msgbox.cpp: WinMessageBox: a box window (id = the box's id) and a modal loop. Headless, the
// driver's proc answers each box as it opens: an MBID_* value at once, DRV_MBANSWER_HELP (a
// help request for the box's id, then the default button), or DRV_MBANSWER_HOLD: the box stays
// open and its loop dispatches the thread's messages (other windows keep getting theirs, timers
// included) and calls the idle proc until DrvAnswerMsgBox answers it. Its Help button and F1
// send the help request and leave the box open.
//
// The owner is not disabled while the box is open, so its input still arrives (the widget
// answers a double-click during its own error box with a box of its own).
#include "controls/common.h"
#include "wm.h"

#include <algorithm>
#include <cstring>

namespace pmwin {

struct MsgBox {
    DRVMSGBOXINFO info{};
    std::string title;
    std::string text;
    bool answered = false;
    ULONG answer = 0;
    size_t focus = 0; // the button with the focus, left to right (Help last)
};

namespace {

const char kBoxClass[] = "PMWinMessageBox";

std::vector<ULONG> Buttons(ULONG style) {
    switch (style & 0x000F) {
    case MB_OKCANCEL:
        return {MBID_OK, MBID_CANCEL};
    case MB_RETRYCANCEL:
        return {MBID_RETRY, MBID_CANCEL};
    case MB_ABORTRETRYIGNORE:
        return {MBID_ABORT, MBID_RETRY, MBID_IGNORE};
    case MB_YESNO:
        return {MBID_YES, MBID_NO};
    case MB_YESNOCANCEL:
        return {MBID_YES, MBID_NO, MBID_CANCEL};
    case MB_CANCEL:
        return {MBID_CANCEL};
    case MB_ENTER:
        return {MBID_ENTER};
    case MB_ENTERCANCEL:
        return {MBID_ENTER, MBID_CANCEL};
    default:
        return {MBID_OK};
    }
}

ULONG DefaultButton(ULONG style) {
    std::vector<ULONG> b = Buttons(style);
    size_t i = (style >> 8) & 0x3; // MB_DEFBUTTON1..3
    return b[std::min(i, b.size() - 1)];
}

ULONG ButtonLabelWidth(ULONG id) {
    return static_cast<ULONG>(Scaled(id == MBID_IGNORE || id == MBID_CANCEL ? 60 : 50));
}

const char *ButtonLabel(ULONG id) {
    switch (id) {
    case MBID_CANCEL:
        return "Cancel";
    case MBID_ABORT:
        return "Abort";
    case MBID_RETRY:
        return "Retry";
    case MBID_IGNORE:
        return "Ignore";
    case MBID_YES:
        return "Yes";
    case MBID_NO:
        return "No";
    case MBID_HELP:
        return "Help";
    case MBID_ENTER:
        return "Enter";
    default:
        return "OK";
    }
}

// The help request of a box with a Help button: the help hooks get the box's id as topic.
void RequestHelp(MsgBox *box) {
    if (!(box->info.flStyle & MB_HELP))
        return;
    RECTL r{0, 0, 0, 0};
    if (Window *w = Win(box->info.hwndBox))
        r = DesktopRect(w);
    CallHelpHooks(WinQueryAnchorBlock(box->info.hwndBox), HLPM_WINDOW,
                  static_cast<USHORT>(box->info.idWindow), 0, &r);
}

// Ends the box with `answer`: the driver's Help first sends the help request, then takes the
// default.
void Resolve(MsgBox *box, ULONG answer) {
    if (box->answered)
        return;
    if (answer == DRV_MBANSWER_HELP) {
        RequestHelp(box);
        answer = DefaultButton(box->info.flStyle);
    }
    box->answered = true;
    box->answer = answer;
}

// ---- Layout ---------------------------------------------------------------------------------
// The box: a 1-pel frame, a 20-pel title bar, the icon (32 x 32) at the left of the text, the
// text wrapped to the box's width, the buttons in a row along the bottom; every size but the
// frame's line grows with the display's scale, as the text's font does.
LONG TitleHeight() {
    return Scaled(20);
}
LONG Margin() {
    return Scaled(10);
}
LONG IconSize() {
    return Scaled(32);
}
LONG ButtonArea() {
    return Scaled(36);
} // from the inner bottom edge to the text's bottom
LONG TextGap() {
    return Scaled(8);
} // between the title bar and the text

enum class Icon { None, Question, Warning, Information, Error };

Icon IconOf(ULONG style) {
    switch (style & 0x00F0) {
    case MB_ICONQUESTION:
        return Icon::Question;
    case MB_ICONEXCLAMATION:
        return Icon::Warning;
    case MB_ICONASTERISK:
        return Icon::Information;
    case MB_ICONHAND:
        return Icon::Error;
    default:
        return Icon::None;
    }
}

RECTL InnerRect(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    return RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
}

RECTL TitleRect(const RECTL &inner) {
    return RECTL{inner.xLeft, inner.yTop - TitleHeight(), inner.xRight, inner.yTop};
}

RECTL IconRect(const RECTL &inner) {
    const LONG top = inner.yTop - TitleHeight() - TextGap();
    return RECTL{inner.xLeft + Margin(), top - IconSize(), inner.xLeft + Margin() + IconSize(),
                 top};
}

// Where the text goes: right of the icon (if any), above the buttons.
RECTL TextRect(const RECTL &inner, Icon icon) {
    const LONG left = inner.xLeft + Margin() + (icon == Icon::None ? 0 : IconSize() + Margin());
    return RECTL{left, inner.yBottom + ButtonArea(), inner.xRight - Margin(),
                 inner.yTop - TitleHeight() - TextGap()};
}

// The height of one line of text in the PS's font.
LONG LineHeight(HPS hps) {
    RECTL r{0, 0, 1000, 1000};
    WinDrawText(hps, 2, "Ag", &r, 0, 0, DT_QUERYEXTENT);
    return std::max<LONG>(r.yTop - r.yBottom, 1);
}

// The width of the widest line of `text` drawn without breaks.
LONG NaturalWidth(HPS hps, const std::string &text) {
    LONG widest = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        RECTL r{0, 0, 100000, 1000};
        if (end > at)
            WinDrawText(hps, LONG(end - at), text.c_str() + at, &r, 0, 0, DT_QUERYEXTENT);
        widest = std::max(widest, end > at ? r.xRight - r.xLeft : 0);
        if (end >= text.size())
            break;
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return widest;
}

// Draws (or with DT_QUERYEXTENT only counts) the text wrapped into r, one WinDrawText line at a
// time from the top; returns the number of lines. Stops at the bottom of r.
LONG WrapText(HPS hps, const std::string &text, const RECTL &r, LONG lineHeight, LONG color,
              ULONG flags) {
    const char *p = text.c_str();
    LONG left = static_cast<LONG>(text.size()), lines = 0;
    LONG top = r.yTop;
    while (left > 0 && top - lineHeight >= r.yBottom) {
        RECTL line{r.xLeft, top - lineHeight, r.xRight, top};
        const LONG used = WinDrawText(hps, left, p, &line, color, 0, flags | DT_WORDBREAK);
        if (used <= 0)
            break;
        p += used;
        left -= used;
        top -= lineHeight;
        ++lines;
    }
    return lines;
}

// ---- Buttons ---------------------------------------------------------------------------------

std::vector<ULONG> ButtonIds(const MsgBox *box) {
    std::vector<ULONG> ids = Buttons(box->info.flStyle);
    if (box->info.flStyle & MB_HELP)
        ids.push_back(MBID_HELP);
    return ids;
}

// Width of the button row, the margins at both sides included.
LONG ButtonRowWidth(const std::vector<ULONG> &ids) {
    LONG w = Scaled(11) * 2 - Scaled(8);
    for (ULONG id : ids)
        w += static_cast<LONG>(ButtonLabelWidth(id)) + Scaled(8);
    return w;
}

// The box's buttons, left to right, in window coordinates.
std::vector<std::pair<ULONG, RECTL>> ButtonRects(HWND hwnd, const MsgBox *box) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    std::vector<std::pair<ULONG, RECTL>> rects;
    LONG x = r.xLeft + Scaled(11);
    for (ULONG id : ButtonIds(box)) {
        RECTL b{x, r.yBottom + Scaled(7), x + static_cast<LONG>(ButtonLabelWidth(id)),
                r.yBottom + Scaled(29)};
        rects.emplace_back(id, b);
        x = b.xRight + Scaled(8);
    }
    return rects;
}

size_t IndexOfButton(const MsgBox *box, ULONG id) {
    const std::vector<ULONG> ids = ButtonIds(box);
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? 0 : static_cast<size_t>(it - ids.begin());
}

// ---- Painting --------------------------------------------------------------------------------

void Span(HPS hps, LONG x0, LONG x1, LONG y) {
    POINTL a{x0, y}, b{x1, y};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

void Block(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1) {
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_FILL, &b, 0, 0);
}

// A filled disc in the square r, row by row.
void Disc(HPS hps, const RECTL &r, LONG color) {
    GpiSetColor(hps, color);
    const LONG d = r.xRight - r.xLeft; // diameter
    for (LONG row = 0; row < d; ++row) {
        // Distance of the row's middle from the centre, in half pels.
        const LONG dy = 2 * row + 1 - d;
        LONG half = 0;
        while ((2 * half + 2) * (2 * half + 2) + dy * dy <= d * d)
            ++half;
        Span(hps, r.xLeft + d / 2 - half - 1, r.xLeft + (d + 1) / 2 + half, r.yBottom + row);
    }
}

// A block of the icon's drawing: the corners are offsets in pels of the 32 x 32 icon (from
// the icon's centre column, top or bottom), grown with the display's scale; the far corner is
// inclusive, so a block one pel wide at scale 1 is as many pels wide as the scale.
void IconBlock(HPS hps, LONG x0, LONG dx0, LONG y0, LONG dy0, LONG x1, LONG dx1, LONG y1,
               LONG dy1) {
    Block(hps, x0 + Scaled(dx0), y0 + Scaled(dy0), x1 + Scaled(dx1 + 1) - 1,
          y1 + Scaled(dy1 + 1) - 1);
}

// The box's icon in r (32 x 32 at scale 1), drawn with lines and boxes: a blue disc with "i"
// or "?", a yellow triangle with "!", a red disc with a white cross.
void PaintIcon(HPS hps, Icon icon, const RECTL &r) {
    const LONG cx = (r.xLeft + r.xRight) / 2;
    const LONG top = r.yTop, bottom = r.yBottom;
    switch (icon) {
    case Icon::Information:
        Disc(hps, r, 0x1050C0);
        GpiSetColor(hps, 0xFFFFFF);
        IconBlock(hps, cx, -2, top, -10, cx, 1, top, -7);   // the dot
        IconBlock(hps, cx, -2, bottom, 6, cx, 1, top, -13); // the stem
        IconBlock(hps, cx, -4, bottom, 6, cx, 3, bottom, 7);
        break;
    case Icon::Question: {
        Disc(hps, r, 0x1050C0);
        GpiSetColor(hps, 0xFFFFFF);
        IconBlock(hps, cx, -6, top, -12, cx, -4, top, -8); // the hook's left side
        IconBlock(hps, cx, -4, top, -8, cx, 3, top, -6);   // its top
        IconBlock(hps, cx, 3, top, -15, cx, 5, top, -8);   // its right side
        IconBlock(hps, cx, -1, top, -17, cx, 3, top, -15);
        IconBlock(hps, cx, -1, top, -22, cx, 1, top, -17);   // the stem
        IconBlock(hps, cx, -1, bottom, 5, cx, 1, bottom, 7); // the dot
        break;
    }
    case Icon::Warning: {
        // Rows from the base up, each narrower; a black edge around the yellow.
        const LONG h = r.yTop - r.yBottom - 2;
        for (LONG row = 0; row < h; ++row) {
            const LONG half = (h - row) / 2 + 1;
            GpiSetColor(hps, 0x000000);
            Span(hps, cx - half, cx + half - 1, r.yBottom + 1 + row);
            if (row > 0 && row < h - 2 && half > 1) {
                GpiSetColor(hps, 0xFFD800);
                Span(hps, cx - half + 1, cx + half - 2, r.yBottom + 1 + row);
            }
        }
        GpiSetColor(hps, 0x000000);
        IconBlock(hps, cx, -2, bottom, 4, cx, 1, bottom, 6);  // the dot
        IconBlock(hps, cx, -2, bottom, 9, cx, 1, bottom, 21); // the bar
        break;
    }
    case Icon::Error: {
        Disc(hps, r, 0xD01010);
        GpiSetColor(hps, 0xFFFFFF);
        // Two diagonals, three pels thick at scale 1.
        const LONG side = r.xRight - r.xLeft, half = Scaled(1);
        for (LONG i = Scaled(9); i < Scaled(23); ++i) {
            Span(hps, r.xLeft + i - half, r.xLeft + i + half, r.yBottom + i);
            Span(hps, r.xLeft + side - 1 - i - half, r.xLeft + side - 1 - i + half, r.yBottom + i);
        }
        break;
    }
    case Icon::None:
        break;
    }
}

void PaintButton(HPS hps, ULONG id, const RECTL &b, bool focused) {
    WinFillRect(hps, const_cast<RECTL *>(&b), SysColor(SYSCLR_BUTTONDARK));
    RECTL face{b.xLeft, b.yBottom + 1, b.xRight - 1, b.yTop};
    WinFillRect(hps, &face, SysColor(SYSCLR_BUTTONLIGHT));
    RECTL mid{face.xLeft + 1, face.yBottom, face.xRight, face.yTop - 1};
    WinFillRect(hps, &mid, SysColor(SYSCLR_BUTTONMIDDLE));
    WinDrawText(hps, -1, ButtonLabel(id), &mid, SysColor(SYSCLR_WINDOWTEXT), 0,
                DT_CENTER | DT_VCENTER);
    if (focused) {
        // The button with the focus: a frame around it and the dotted mark inside.
        ctl::Edge(hps, RECTL{b.xLeft - 1, b.yBottom - 1, b.xRight + 1, b.yTop + 1},
                  SysColor(SYSCLR_WINDOWFRAME), SysColor(SYSCLR_WINDOWFRAME));
        ctl::FocusMark(hps, RECTL{mid.xLeft + 2, mid.yBottom + 2, mid.xRight - 2, mid.yTop - 2},
                       SysColor(SYSCLR_WINDOWTEXT));
    }
}

void PaintBox(HWND hwnd, MsgBox *box) {
    RECTL area;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &area);
    if (!hps)
        return;
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, SysColor(SYSCLR_WINDOWFRAME));
    RECTL inner = InnerRect(hwnd);
    WinFillRect(hps, &inner, SysColor(SYSCLR_DIALOGBACKGROUND));
    RECTL title = TitleRect(inner);
    WinFillRect(hps, &title, SysColor(SYSCLR_ACTIVETITLE));
    if (box) {
        RECTL t = title;
        WinDrawText(hps, static_cast<LONG>(box->title.size()), box->title.c_str(), &t,
                    SysColor(SYSCLR_ACTIVETITLETEXT), 0, DT_CENTER | DT_VCENTER);
        const Icon icon = IconOf(box->info.flStyle);
        PaintIcon(hps, icon, IconRect(inner));
        WrapText(hps, box->text, TextRect(inner, icon), LineHeight(hps),
                 SysColor(SYSCLR_WINDOWTEXT), DT_LEFT | DT_TOP);
        size_t i = 0;
        for (const auto &[id, b] : ButtonRects(hwnd, box))
            PaintButton(hps, id, b, i++ == box->focus);
    }
    WinEndPaint(hps);
}

// Sizes the box to its text and centres it in `area`: as wide as the text's longest line (at
// least the button row and 240 pels, at most half the area), as high as the wrapped lines.
void SizeBox(HWND hwndBox, MsgBox *box, const RECTL &area) {
    HPS hps = WinGetPS(hwndBox);
    if (!hps)
        return;
    const Icon icon = IconOf(box->info.flStyle);
    const LONG areaCx = area.xRight - area.xLeft, areaCy = area.yTop - area.yBottom;
    const LONG besideText = 2 + 2 * Margin() + (icon == Icon::None ? 0 : IconSize() + Margin());
    const LONG least = std::max<LONG>(Scaled(240), ButtonRowWidth(ButtonIds(box)));
    const LONG most = std::max(least, areaCx / 2);
    const LONG cx = std::clamp(NaturalWidth(hps, box->text) + besideText, least, most);
    const LONG lineHeight = LineHeight(hps);
    RECTL text{0, 0, cx - besideText, 1 << 30};
    const LONG lines = WrapText(hps, box->text, text, lineHeight, 0, DT_QUERYEXTENT);
    WinReleasePS(hps);
    const LONG textCy = std::max(lines * lineHeight, icon == Icon::None ? 0 : IconSize());
    const LONG cy = std::min(2 + TitleHeight() + TextGap() + textCy + ButtonArea() + Scaled(4),
                             std::max<LONG>(areaCy, Scaled(100)));
    const LONG x = std::max<LONG>(area.xLeft + (areaCx - cx) / 2, area.xLeft);
    const LONG y = std::max<LONG>(area.yBottom + (areaCy - cy) / 2, area.yBottom);
    WinSetWindowPos(hwndBox, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}

// Moves the focus `step` buttons on, round the row.
void MoveFocus(HWND hwnd, MsgBox *box, int step) {
    const size_t n = ButtonIds(box).size();
    if (n == 0)
        return;
    box->focus = (box->focus + (step > 0 ? 1 : n - 1)) % n;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Presses a button: Help asks for help and leaves the box open, any other answers it.
void Press(MsgBox *box, ULONG id) {
    if (id == MBID_HELP)
        RequestHelp(box);
    else
        Resolve(box, id);
}

// What Escape answers: Cancel where the box has it, else its only button, else No; a box of
// Abort, Retry and Ignore has no such answer and stays open.
ULONG EscapeAnswer(ULONG style) {
    const std::vector<ULONG> b = Buttons(style);
    auto has = [&](ULONG id) { return std::find(b.begin(), b.end(), id) != b.end(); };
    if (has(MBID_CANCEL))
        return MBID_CANCEL;
    if (b.size() == 1)
        return b[0];
    if (has(MBID_NO))
        return MBID_NO;
    return 0;
}

MRESULT EXPENTRY BoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MsgBox *box = static_cast<MsgBox *>(WinQueryWindowPtr(hwnd, 0));
    switch (msg) {
    case WM_PAINT:
        PaintBox(hwnd, box);
        return 0;
    case WM_QUERYWINDOWPARAMS: {
        // The title, for a live display's title bar.
        auto *wp = static_cast<PWNDPARAMS>(PVOIDFROMMP(mp1));
        if (!box || !wp)
            return MRFROMLONG(FALSE);
        if (wp->fsStatus & WPM_CCHTEXT)
            wp->cchText = static_cast<ULONG>(box->title.size());
        if ((wp->fsStatus & WPM_TEXT) && wp->pszText && wp->cchText > 0) {
            const size_t n = std::min<size_t>(box->title.size(), wp->cchText - 1);
            box->title.copy(wp->pszText, n);
            wp->pszText[n] = '\0';
        }
        return MRFROMLONG(TRUE);
    }
    case WM_BUTTON1DOWN: {
        // A press on the title bar moves the box (the window manager draws none of its own).
        const POINTL pt{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
        const RECTL title = TitleRect(InnerRect(hwnd));
        if (pt.x >= title.xLeft && pt.x < title.xRight && pt.y >= title.yBottom &&
            pt.y < title.yTop) {
            WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), MPVOID);
            return MRFROMLONG(TRUE);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1UP: {
        // A click on a button answers the box with it; Help shows the help and leaves the
        // box open, as PM's boxes do, so that its message can still be read.
        const POINTL pt{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
        if (box && !box->answered)
            for (const auto &[id, b] : ButtonRects(hwnd, box))
                if (pt.x >= b.xLeft && pt.x < b.xRight && pt.y >= b.yBottom && pt.y < b.yTop)
                    Press(box, id);
        return MRFROMLONG(TRUE);
    }
    case WM_CLOSE:
        // Closed from a title bar: as Escape.
        return WinSendMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        if (!box || (fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
            return MRFROMLONG(TRUE);
        switch (SHORT2FROMMP(mp2)) {
        case VK_ENTER:
        case VK_NEWLINE:
        case VK_SPACE: {
            // The button with the focus, which is the default button until the focus moves.
            const std::vector<ULONG> ids = ButtonIds(box);
            if (box->focus < ids.size())
                Press(box, ids[box->focus]);
            break;
        }
        case VK_ESC:
            if (const ULONG answer = EscapeAnswer(box->info.flStyle))
                Resolve(box, answer);
            break;
        case VK_TAB:
        case VK_RIGHT:
        case VK_DOWN:
            MoveFocus(hwnd, box, 1);
            break;
        case VK_BACKTAB:
        case VK_LEFT:
        case VK_UP:
            MoveFocus(hwnd, box, -1);
            break;
        case VK_F1:
            RequestHelp(box);
            break;
        default:
            break;
        }
        return MRFROMLONG(TRUE);
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

bool AnswerInnermostBox(ULONG answer) {
    auto &boxes = S().boxes;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if (!(*it)->answered) {
            Resolve(*it, answer);
            return true;
        }
    return false;
}

void ResetBoxes() {
    for (MsgBox *b : S().boxes)
        Resolve(b, DefaultButton(b->info.flStyle));
    S().boxes.clear();
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API ULONG APIENTRY WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                                     ULONG idWindow, ULONG flStyle) {
    Queue *q = CurrentQueue();
    Window *parent = Win(hwndParent ? hwndParent : HWND_DESKTOP);
    if (!q || !parent)
        return MBID_ERROR;
    Window *owner = hwndOwner ? Win(hwndOwner) : nullptr;
    if (!FindClass(kBoxClass))
        WinRegisterClass(q->hab, kBoxClass, BoxProc, CS_SAVEBITS, 4);

    MsgBox box;
    box.title = pszCaption ? pszCaption : "Error"; // PM's title for a box without one
    box.text = pszText ? pszText : "";
    // Centred on the owner's monitor (on the desktop), else on the parent.
    RECTL area{0, 0, parent->cx, parent->cy};
    if (parent->hwnd == S().desktop)
        area = MonitorOf(owner);
    HWND hwndBox = WinCreateWindow(parent->hwnd, kBoxClass, box.title.c_str(), 0, area.xLeft,
                                   area.yBottom, 240, 100, owner ? owner->hwnd : NULLHANDLE,
                                   HWND_TOP, idWindow, nullptr, nullptr);
    if (!hwndBox)
        return MBID_ERROR;
    WinSetWindowPtr(hwndBox, 0, &box);
    box.info.hwndBox = hwndBox;
    box.info.hwndOwner = owner ? owner->hwnd : NULLHANDLE;
    box.info.idWindow = idWindow;
    box.info.flStyle = flStyle;
    box.info.pszTitle = box.title.c_str();
    box.info.pszText = box.text.c_str();
    box.focus = IndexOfButton(&box, DefaultButton(flStyle));
    SizeBox(hwndBox, &box, area);
    DrvSetWindowRole(hwndBox, DRV_ROLE_DIALOG);
    WinShowWindow(hwndBox, TRUE);
    const HWND previousFocus = WinQueryFocus(HWND_DESKTOP);
    SetFocus(hwndBox);
    S().boxes.push_back(&box);
    PMWIN_TRACE("message box %08lx id %lu style 0x%04lx: \"%s\"",
                static_cast<unsigned long>(hwndBox), static_cast<unsigned long>(idWindow),
                static_cast<unsigned long>(flStyle), box.text.c_str());

    DriverConfig &cfg = Driver();
    ULONG answer = cfg.boxProc ? cfg.boxProc(cfg.boxCtx, &box.info) : MBID_OK;
    if (!box.answered) {
        if (answer == DRV_MBANSWER_HOLD) {
            RunModalLoop([&] { return box.answered; });
            // The driver ran out (or WM_QUIT came): the box ends as by its default button.
            Resolve(&box, DefaultButton(flStyle));
        } else {
            Resolve(&box, answer);
        }
    }
    auto &boxes = S().boxes;
    boxes.erase(std::remove(boxes.begin(), boxes.end(), &box), boxes.end());
    if (Win(hwndBox)) {
        WinSetWindowPtr(hwndBox, 0, nullptr);
        WinDestroyWindow(hwndBox);
    }
    if (Win(previousFocus) && !WinQueryFocus(HWND_DESKTOP))
        SetFocus(previousFocus);
    if (cfg.boxDoneProc)
        cfg.boxDoneProc(cfg.boxDoneCtx, &box.info, box.answer);
    return box.answer;
}

OS2_API VOID DrvSetMsgBoxProc(DRVMSGBOXPROC *pfn, PVOID pCtx) {
    Driver().boxProc = pfn;
    Driver().boxCtx = pCtx;
}

OS2_API BOOL DrvAnswerMsgBox(ULONG ulAnswer) {
    return AnswerInnermostBox(ulAnswer);
}

OS2_API VOID DrvSetMsgBoxDoneProc(DRVMSGBOXDONEPROC *pfn, PVOID pCtx) {
    Driver().boxDoneProc = pfn;
    Driver().boxDoneCtx = pCtx;
}

} // extern "C"
