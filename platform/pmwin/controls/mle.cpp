// mle.cpp: the multi-line editor class ("#10"): text with line breaks, insertion points
// (IPTs: a line break counts as one character), lines as shown (with MLS_WORDWRAP a long line
// is broken after its last blank that fits), cursor and selection, a text limit, editing
// keys, mouse placement, scrolling with working scroll bars, and the MLN_* notifications.
//
// The window text is given in PM's default import/export format: every line break as CR LF.
// Texts that come in may end their lines with CR LF, LF or CR. The text limit counts the
// characters of that exported form, so that a full editor's text fits a buffer of the limit
// plus its NUL. MLM_EXPORT copies a range of the text into the buffer that
// MLM_SETIMPORTEXPORT names, in whole characters, with the line ends that MLM_FORMAT chose.
#include "common.h"

#include <internal/codepage.h>

#include <algorithm>
#include <cstring>

namespace pmwin::ctl {

namespace {

// Keeps an editable text with its selection, breaks it into display lines, and paints and scrolls
// it. Messages reach MleProc, which passes those specific to the editor on to MleMessage. Edits
// change text, anchor and cursor and then call TextChanged, which drops the cached line starts,
// scrolls to the cursor, repaints and notifies. Layout rebuilds the starts on demand, and
// LineStart, LineEnd, XOf and IptAt read them without checking, so a layout must have been made
// first. Line breaks are single inside and are converted where text enters or leaves.
struct MleRec : EditText { // line breaks in text are '\n'
    LONG limit = -1;       // characters of the exported text; -1: none
    bool wrap = false, readOnly = false, changed = false, focused = false;
    LONG firstLine = 0;       // first line shown
    LONG xScroll = 0;         // pels scrolled out to the left
    LONG goalX = -1;          // x the cursor keeps while moving up and down; -1: none yet
    LONG tabStop = 0;         // pels between tab stops; 0: eight blanks
    std::vector<LONG> starts; // first IPT of each line
    bool layoutValid = false;
    LONG layoutWidth = -1;
    char *exchange = nullptr; // MLM_SETIMPORTEXPORT's buffer and its size
    ULONG exchangeSize = 0;
    ULONG format = MLFIE_CFTEXT;
};

ULONG StyleOf(HWND hwnd) {
    Window *w = Win(hwnd);
    return w ? w->style : 0;
}

void Redraw(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

LONG TextLength(const MleRec &e) {
    return static_cast<LONG>(e.text.size());
}

// Each '\n' is counted twice because Export writes it as two characters: "a\nb" has 3 characters
// here and 4 exported. The count is a sum over characters, so Insert can subtract a selection's
// length from the total.
LONG ExportLength(std::string_view text) {
    return static_cast<LONG>(text.size() +
                             static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

std::string Export(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// CR LF becomes one '\n', and a lone CR does too; a lone LF is copied as it is. So "a\r\nb\rc"
// becomes "a\nb\nc". The result is no longer than the input.
std::string Import(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---- Geometry ---------------------------------------------------------------------------------

LONG BarSize() {
    return WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
}

// Inside the border.
RECTL Inner(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    if (StyleOf(hwnd) & MLS_BORDER)
        r = RECTL{r.xLeft + 2, r.yBottom + 2, r.xRight - 2, r.yTop - 2};
    return r;
}

// Without MLS_VSCROLL the rectangle is empty, which callers test before drawing or hit testing.
// With both bars, each stops short of the corner where they would meet; PaintMle fills that
// square.
RECTL VBar(HWND hwnd) {
    const RECTL in = Inner(hwnd);
    const ULONG style = StyleOf(hwnd);
    if (!(style & MLS_VSCROLL))
        return RECTL{0, 0, 0, 0};
    return RECTL{in.xRight - BarSize(), in.yBottom + ((style & MLS_HSCROLL) ? BarSize() : 0),
                 in.xRight, in.yTop};
}

RECTL HBar(HWND hwnd) {
    const RECTL in = Inner(hwnd);
    const ULONG style = StyleOf(hwnd);
    if (!(style & MLS_HSCROLL))
        return RECTL{0, 0, 0, 0};
    return RECTL{in.xLeft, in.yBottom, in.xRight - ((style & MLS_VSCROLL) ? BarSize() : 0),
                 in.yBottom + BarSize()};
}

// The text keeps a margin of 2 pels at the sides and 1 above and below. The max calls stop a very
// small window from giving a negative width or height.
RECTL TextArea(HWND hwnd) {
    RECTL in = Inner(hwnd);
    const ULONG style = StyleOf(hwnd);
    if (style & MLS_VSCROLL)
        in.xRight -= BarSize();
    if (style & MLS_HSCROLL)
        in.yBottom += BarSize();
    return RECTL{in.xLeft + 2, in.yBottom + 1, std::max(in.xLeft + 2, in.xRight - 2),
                 std::max(in.yBottom + 1, in.yTop - 1)};
}

// The result is at least 1 because Advance divides by it.
LONG TabStop(HWND hwnd, const MleRec &e) {
    if (e.tabStop > 0)
        return e.tabStop;
    return std::max<LONG>(8 * MetricsOf(hwnd).advance[' '], 1);
}

// The advance of the character at IPT i with the pen at x; *bytes is its length.
LONG Advance(const Metrics &m, const MleRec &e, LONG i, LONG x, LONG tab, size_t *bytes) {
    // A tab's width depends on where the pen stands, so text has to be measured from the start of
    // its line. With stops every 64 pels, a tab at x 70 advances 58 to reach 128, and one at x 64
    // advances a full 64.
    if (e.text[static_cast<size_t>(i)] == '\t') {
        *bytes = 1;
        return (x / tab + 1) * tab - x;
    }
    return m.CharWidth(e.text, static_cast<size_t>(i), bytes);
}

// Fills starts with the first IPT of each shown line; there is at least one entry, 0, even for an
// empty text. The result is cached. Anything other than the width that affects it (text, font, tab
// stops, wrap mode) has to clear layoutValid.
void Layout(HWND hwnd, MleRec &e) {
    const RECTL a = TextArea(hwnd);
    const LONG width = a.xRight - a.xLeft;
    // Without wrapping, lines end at line breaks alone, so a new width leaves the starts valid.
    if (e.layoutValid && (!e.wrap || width == e.layoutWidth))
        return;
    e.layoutValid = true;
    e.layoutWidth = width;
    e.starts.assign(1, 0);
    const Metrics &m = MetricsOf(hwnd);
    const LONG tab = TabStop(hwnd, e);
    const LONG n = TextLength(e);
    // lastBreak is the IPT just after the latest blank or tab of the current line, or -1 when
    // there is none yet.
    LONG lineStart = 0, x = 0, lastBreak = -1;
    for (LONG i = 0; i < n;) {
        const char c = e.text[static_cast<size_t>(i)];
        if (c == '\n') {
            e.starts.push_back(i + 1);
            lineStart = i + 1;
            x = 0;
            lastBreak = -1;
            ++i;
            continue;
        }
        size_t bytes = 1;
        const LONG adv = Advance(m, e, i, x, tab, &bytes);
        // The test i > lineStart lets a line take at least one character even when the area is
        // narrower than that, so the loop moves on. With 10 pels a character and width 50, "ab
        // cdef" overflows at 'e' (IPT 5); lastBreak is 3, so the next line starts at 'c'.
        if (e.wrap && x + adv > width && i > lineStart) {
            // Break after the last blank of the line, or before this character.
            LONG next = lastBreak > lineStart ? lastBreak : i;
            e.starts.push_back(next);
            lineStart = next;
            x = 0;
            lastBreak = -1;
            // The characters carried over to the new line are measured again from x 0, since tabs
            // among them may change width. In the example "cd" gives x 20 before 'e' is added.
            for (LONG j = next; j < i;) {
                size_t nb = 1;
                x += Advance(m, e, j, x, tab, &nb);
                j += static_cast<LONG>(nb);
            }
        }
        // Measured again rather than reusing adv, because a break above may have moved the pen.
        x += Advance(m, e, i, x, tab, &bytes);
        i += static_cast<LONG>(bytes);
        if (c == ' ' || c == '\t')
            lastBreak = i;
    }
}

LONG LineCount(HWND hwnd, MleRec &e) {
    Layout(hwnd, e);
    return static_cast<LONG>(e.starts.size());
}

LONG LineOf(HWND hwnd, MleRec &e, LONG ipt) {
    Layout(hwnd, e);
    auto it = std::upper_bound(e.starts.begin(), e.starts.end(), ipt);
    return static_cast<LONG>(it - e.starts.begin()) - 1;
}

LONG LineStart(const MleRec &e, LONG line) {
    return e.starts[static_cast<size_t>(line)];
}

// The end of the line's characters (before its line break, if it has one).
LONG LineEnd(const MleRec &e, LONG line) {
    const LONG next = line + 1 < static_cast<LONG>(e.starts.size())
                          ? e.starts[static_cast<size_t>(line + 1)]
                          : TextLength(e);
    if (next > LineStart(e, line) && e.text[static_cast<size_t>(next - 1)] == '\n')
        return next - 1;
    return next;
}

// Pels from the start of the line to ipt, before horizontal scrolling is taken off. The line is
// walked from its beginning because tab widths depend on the pen position.
LONG XOf(HWND hwnd, const MleRec &e, LONG line, LONG ipt) {
    const Metrics &m = MetricsOf(hwnd);
    const LONG tab = TabStop(hwnd, e);
    LONG x = 0;
    for (LONG i = LineStart(e, line); i < ipt && i < TextLength(e);) {
        size_t bytes = 1;
        x += Advance(m, e, i, x, tab, &bytes);
        i += static_cast<LONG>(bytes);
    }
    return x;
}

// The inverse of XOf: picks the gap between characters nearest to x. For a character 10 pels wide
// at pen 0, x 4 gives the position before it and x 5 the one after. An x beyond the text gives the
// end of the line, ahead of its line break.
LONG IptAt(HWND hwnd, const MleRec &e, LONG line, LONG x) {
    const Metrics &m = MetricsOf(hwnd);
    const LONG tab = TabStop(hwnd, e);
    LONG pen = 0;
    const LONG end = LineEnd(e, line);
    for (LONG i = LineStart(e, line); i < end;) {
        size_t bytes = 1;
        const LONG adv = Advance(m, e, i, pen, tab, &bytes);
        if (x < pen + adv / 2)
            return i;
        pen += adv;
        i += static_cast<LONG>(bytes);
    }
    return end;
}

LONG VisibleLines(HWND hwnd) {
    const RECTL a = TextArea(hwnd);
    // Counts whole lines, but at least 1, so that paging moves even in a very low window.
    return std::max<LONG>((a.yTop - a.yBottom) / MetricsOf(hwnd).height, 1);
}

// Measures each line from its start, so the cost grows with the whole text. ClampScroll calls it
// when wrapping is off.
LONG WidestLine(HWND hwnd, MleRec &e) {
    Layout(hwnd, e);
    LONG widest = 0;
    for (LONG line = 0; line < static_cast<LONG>(e.starts.size()); ++line)
        widest = std::max(widest, XOf(hwnd, e, line, LineEnd(e, line)));
    return widest;
}

// Brings both scroll positions back into range after an edit, a resize or a scroll step. With 20
// lines and 8 visible, firstLine is at most 12; when everything fits it is 0.
void ClampScroll(HWND hwnd, MleRec &e) {
    const LONG lines = LineCount(hwnd, e);
    e.firstLine = std::clamp<LONG>(e.firstLine, 0, std::max<LONG>(lines - VisibleLines(hwnd), 0));
    const RECTL a = TextArea(hwnd);
    if (e.wrap)
        e.xScroll = 0;
    else
        e.xScroll = std::clamp<LONG>(
            e.xScroll, 0, std::max<LONG>(WidestLine(hwnd, e) - (a.xRight - a.xLeft) + 2, 0));
}

void KeepCursorVisible(HWND hwnd, MleRec &e) {
    const LONG line = LineOf(hwnd, e, e.cursor);
    const LONG shown = VisibleLines(hwnd);
    if (line < e.firstLine)
        e.firstLine = line;
    if (line >= e.firstLine + shown)
        e.firstLine = line - shown + 1;
    // When the cursor leaves the area sideways, the view jumps by an extra quarter of its width so
    // that typing does not scroll at each character. With room 200, x 350 and no scrolling yet,
    // xScroll becomes 200 and the cursor shows at 150.
    if (!e.wrap) {
        const RECTL a = TextArea(hwnd);
        const LONG room = a.xRight - a.xLeft;
        const LONG x = XOf(hwnd, e, line, e.cursor);
        if (x - e.xScroll > room - 2)
            e.xScroll = x - room + room / 4;
        if (x < e.xScroll)
            e.xScroll = std::max<LONG>(x - room / 4, 0);
    }
    // Also needed when the cursor was already visible, since deleted text may have left the scroll
    // positions out of range.
    ClampScroll(hwnd, e);
}

// ---- Editing ----------------------------------------------------------------------------------

void TextChanged(HWND hwnd, MleRec &e) {
    e.changed = true;
    e.layoutValid = false;
    e.goalX = -1;
    KeepCursorVisible(hwnd, e);
    Redraw(hwnd);
    Notify(hwnd, MLN_CHANGE, MPFROMHWND(hwnd));
}

// With extend the anchor stays where it is and the selection grows or shrinks; otherwise the
// selection collapses to the cursor. keepGoal is for vertical moves, which must keep their x from
// line to line.
void MoveCursor(HWND hwnd, MleRec &e, LONG ipt, bool extend, bool keepGoal = false) {
    e.cursor = std::clamp<LONG>(ipt, 0, TextLength(e));
    if (!extend)
        e.anchor = e.cursor;
    if (!keepGoal)
        e.goalX = -1;
    KeepCursorVisible(hwnd, e);
    Redraw(hwnd);
}

// Inserts at the cursor in place of the selection; false (and MLN_OVERFLOW) when the text
// would pass the limit.
bool Insert(HWND hwnd, MleRec &e, std::string_view what) {
    // Does not look at readOnly; the callers check it. what must already use '\n' for line breaks.
    const LONG from = std::min(e.anchor, e.cursor), to = std::max(e.anchor, e.cursor);
    const std::string_view sel(e.text.data() + from, static_cast<size_t>(to - from));
    // The limit is tested before anything is changed, so a refused insertion keeps the selection.
    // With an exported length of 9, a selected line break (2) and 3 new letters, the result is 10,
    // which a limit of 10 still admits.
    if (e.limit >= 0 && ExportLength(e.text) - ExportLength(sel) + ExportLength(what) > e.limit) {
        Notify(hwnd, MLN_OVERFLOW, MPFROMHWND(hwnd));
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return false;
    }
    EraseSelection(e);
    e.text.insert(static_cast<size_t>(e.cursor), what);
    e.cursor += static_cast<LONG>(what.size());
    // The cursor ends up behind the new text with nothing selected.
    e.anchor = e.cursor;
    TextChanged(hwnd, e);
    return true;
}

// Copy, cut and paste through the clipboard (MLM_COPY, MLM_CUT, MLM_PASTE and their keys); the
// clipboard holds the text with CR LF line breaks. Returns the length of the selection copied
// or cut (exported form), 0 for a paste.
LONG Clipboard(HWND hwnd, MleRec &e, ClipboardKey op) {
    const HAB hab = WinQueryAnchorBlock(hwnd);
    if (op == ClipboardKey::Paste) {
        std::string text;
        if (!e.readOnly && ClipboardText(hab, &text, hwnd, MLM_PASTE))
            Insert(hwnd, e, Import(text));
        return 0;
    }
    const std::string exported = Export(SelectedText(e));
    // The clipboard is filled before the selection is erased, so a cut that cannot store its text
    // loses nothing.
    if (exported.empty() || !SetClipboardText(hab, exported))
        return 0;
    // In a read-only editor a cut acts as a copy: the text stays and the length is still returned.
    if (op == ClipboardKey::Cut && !e.readOnly && EraseSelection(e))
        TextChanged(hwnd, e);
    return static_cast<LONG>(exported.size());
}

void VerticalMove(HWND hwnd, MleRec &e, LONG lines, bool extend) {
    const LONG line = LineOf(hwnd, e, e.cursor);
    if (e.goalX < 0)
        e.goalX = XOf(hwnd, e, line, e.cursor);
    const LONG target = std::clamp<LONG>(line + lines, 0, LineCount(hwnd, e) - 1);
    MoveCursor(hwnd, e, IptAt(hwnd, e, target, e.goalX), extend, true);
}

MRESULT Char(HWND hwnd, MleRec &e, MPARAM mp1, MPARAM mp2) {
    const Key k = KeyOf(mp1, mp2);
    if (k.up() || k.alt())
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    // Clipboard keys are tested first, before the switch and the character branch can take the
    // same key for something else.
    if (const ClipboardKey op = ClipboardKeyOf(k); op != ClipboardKey::None) {
        Clipboard(hwnd, e, op);
        return MRFROMLONG(TRUE);
    }
    if (k.virt()) {
        const LONG line = LineOf(hwnd, e, e.cursor);
        switch (k.vk) {
        case VK_LEFT:
            MoveCursor(hwnd, e, PrevPos(e, e.cursor), k.shift());
            return MRFROMLONG(TRUE);
        case VK_RIGHT:
            MoveCursor(hwnd, e, NextPos(e, e.cursor), k.shift());
            return MRFROMLONG(TRUE);
        case VK_UP:
            VerticalMove(hwnd, e, -1, k.shift());
            return MRFROMLONG(TRUE);
        case VK_DOWN:
            VerticalMove(hwnd, e, 1, k.shift());
            return MRFROMLONG(TRUE);
        case VK_PAGEUP:
            VerticalMove(hwnd, e, -VisibleLines(hwnd), k.shift());
            return MRFROMLONG(TRUE);
        case VK_PAGEDOWN:
            VerticalMove(hwnd, e, VisibleLines(hwnd), k.shift());
            return MRFROMLONG(TRUE);
        case VK_HOME:
            MoveCursor(hwnd, e, k.ctrl() ? 0 : LineStart(e, line), k.shift());
            return MRFROMLONG(TRUE);
        case VK_END:
            MoveCursor(hwnd, e, k.ctrl() ? TextLength(e) : LineEnd(e, line), k.shift());
            return MRFROMLONG(TRUE);
        // In a read-only editor the editing keys are still reported as handled, but change
        // nothing.
        case VK_BACKSPACE:
            if (!e.readOnly && EraseBefore(e))
                TextChanged(hwnd, e);
            return MRFROMLONG(TRUE);
        case VK_DELETE:
            if (!e.readOnly && EraseAfter(e))
                TextChanged(hwnd, e);
            return MRFROMLONG(TRUE);
        case VK_NEWLINE:
        case VK_ENTER:
            if (!e.readOnly)
                Insert(hwnd, e, "\n");
            return MRFROMLONG(TRUE);
        case VK_TAB:
            // These tabs are not text: they go to the default procedure instead of being inserted.
            if ((StyleOf(hwnd) & MLS_IGNORETAB) || k.ctrl() || k.shift())
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
            if (!e.readOnly)
                Insert(hwnd, e, "\t");
            return MRFROMLONG(TRUE);
        case VK_SPACE:
            break; // the character below
        default:
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    // Reached by keys without a virtual code and by the space bar. Control characters other than a
    // tab are kept out of the text.
    if (k.chr() && !k.ctrl() && (k.ch >= 32 || k.ch == '\t')) {
        const std::string typed = TypedChar(k.ch);
        if (typed.empty())
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        if (!e.readOnly)
            Insert(hwnd, e, typed);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// ---- Mouse ------------------------------------------------------------------------------------

bool Inside(const RECTL &r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

// pos, from and to are coordinates along the bar. A click on an arrow moves by one line or one
// average character; a click between the arrows moves by a page, its direction given by the half
// that was hit. The new position may be out of range until ClampScroll corrects it.
void ScrollBarClick(HWND hwnd, MleRec &e, bool vertical, LONG pos, LONG from, LONG to) {
    const LONG arrow = BarSize();
    if (vertical) {
        // Positions grow upwards; the up arrow is at the top.
        LONG step = pos >= to - arrow ? -1 : pos < from + arrow ? 1 : 0;
        if (step == 0)
            step = pos >= (from + to) / 2 ? -VisibleLines(hwnd) : VisibleLines(hwnd);
        e.firstLine += step;
    } else {
        const RECTL a = TextArea(hwnd);
        const LONG room = a.xRight - a.xLeft;
        LONG step = pos < from + arrow  ? -MetricsOf(hwnd).avgWidth
                    : pos >= to - arrow ? MetricsOf(hwnd).avgWidth
                                        : (pos < (from + to) / 2 ? -room : room);
        e.xScroll += step;
    }
    ClampScroll(hwnd, e);
    Redraw(hwnd);
}

MRESULT ButtonDown(HWND hwnd, MleRec &e, MPARAM mp1, MPARAM mp2) {
    if (StyleOf(hwnd) & WS_DISABLED)
        return MRFROMLONG(TRUE);
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    const RECTL v = VBar(hwnd), h = HBar(hwnd);
    // The bars are tested before the focus is set, so scrolling with them moves neither the focus
    // nor the cursor.
    if (!RectEmpty(v) && Inside(v, x, y)) {
        ScrollBarClick(hwnd, e, true, y, v.yBottom, v.yTop);
        return MRFROMLONG(TRUE);
    }
    if (!RectEmpty(h) && Inside(h, x, y)) {
        ScrollBarClick(hwnd, e, false, x, h.xLeft, h.xRight);
        return MRFROMLONG(TRUE);
    }
    WinSetFocus(HWND_DESKTOP, hwnd);
    // Setting the focus sends messages, and a handler may destroy this window, which frees e. The
    // record is therefore compared by address before e is used again.
    if (Record<MleRec>(hwnd) != &e)
        return MRFROMLONG(TRUE);
    const RECTL a = TextArea(hwnd);
    const LONG lh = MetricsOf(hwnd).height;
    // Lines are counted down from the top of the text area. With yTop 100 and a line height of 16,
    // y 84 is the first line shown and y 83 the second. LineCount also makes sure that the starts
    // IptAt reads are up to date.
    const LONG line =
        std::clamp<LONG>(e.firstLine + (a.yTop - 1 - y) / lh, 0, LineCount(hwnd, e) - 1);
    const bool extend = (SHORT2FROMMP(mp2) & KC_SHIFT) != 0;
    MoveCursor(hwnd, e, IptAt(hwnd, e, line, x - a.xLeft + e.xScroll), extend);
    return MRFROMLONG(TRUE);
}

// ---- Painting ---------------------------------------------------------------------------------

// A solid triangle in r pointing up, down, left or right.
void Arrow(HPS hps, const RECTL &r, char dir, LONG rgb) {
    const LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    const LONG n = std::max<LONG>(std::min(w, h) / 3, 2);
    const LONG cx = r.xLeft + w / 2, cy = r.yBottom + h / 2;
    // The triangle is built from n strips, each two pels shorter than the one before and the last
    // a single pel long. With n 4 the lengths are 7, 5, 3 and 1.
    for (LONG i = 0; i < n; ++i) {
        const LONG half = n - 1 - i;
        switch (dir) {
        case 'u':
            Fill(hps, RECTL{cx - half - 1, cy - n / 2 + i, cx + half, cy - n / 2 + i + 1}, rgb);
            break;
        case 'd':
            Fill(hps, RECTL{cx - half - 1, cy + n / 2 - i, cx + half, cy + n / 2 - i + 1}, rgb);
            break;
        case 'l':
            Fill(hps, RECTL{cx - n / 2 + i, cy - half, cx - n / 2 + i + 1, cy + half + 1}, rgb);
            break;
        default:
            Fill(hps, RECTL{cx + n / 2 - i, cy - half, cx + n / 2 - i + 1, cy + half + 1}, rgb);
            break;
        }
    }
}

void Button(HPS hps, const RECTL &r, char dir) {
    Fill(hps, r, SysColor(SYSCLR_BUTTONMIDDLE));
    Arrow(hps, Raised(hps, r), dir, SysColor(SYSCLR_WINDOWTEXT));
}

// A scroll bar in r: arrow buttons at its ends and a thumb for the part shown.
void PaintBar(HPS hps, const RECTL &r, bool vertical, LONG first, LONG shown, LONG total) {
    const LONG a = BarSize();
    Fill(hps, r, 0xDFDFDF);
    const LONG length = vertical ? r.yTop - r.yBottom : r.xRight - r.xLeft;
    // When the two arrow buttons do not fit, the bar stays a plain strip.
    if (length < 2 * a) {
        return;
    }
    RECTL lo, hi;
    if (vertical) {
        hi = RECTL{r.xLeft, r.yTop - a, r.xRight, r.yTop};
        lo = RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + a};
        Button(hps, hi, 'u');
        Button(hps, lo, 'd');
    } else {
        lo = RECTL{r.xLeft, r.yBottom, r.xLeft + a, r.yTop};
        hi = RECTL{r.xRight - a, r.yBottom, r.xRight, r.yTop};
        Button(hps, lo, 'l');
        Button(hps, hi, 'r');
    }
    const LONG track = length - 2 * a;
    // No thumb is drawn when everything is visible or the track is shorter than the smallest
    // thumb.
    if (total <= 0 || shown >= total || track < 6)
        return;
    // With track 100, 10 of 40 lines shown and first 15, the thumb is 25 long and stands 37 from
    // the start of the track. At first 30 it touches the far end.
    const LONG size = std::max<LONG>(track * shown / total, 6);
    const LONG pos = (track - size) * first / std::max<LONG>(total - shown, 1);
    RECTL thumb = vertical ? RECTL{r.xLeft, r.yTop - a - pos - size, r.xRight, r.yTop - a - pos}
                           : RECTL{r.xLeft + a + pos, r.yBottom, r.xLeft + a + pos + size, r.yTop};
    Fill(hps, thumb, SysColor(SYSCLR_BUTTONMIDDLE));
    Raised(hps, thumb);
}

void PaintMle(HWND hwnd, MleRec &e) {
    Layout(hwnd, e);
    // The scroll positions are put in range before drawing, since the loop below starts at
    // firstLine.
    ClampScroll(hwnd, e);
    Paint p(hwnd);
    if (!p)
        return;
    HPS hps = p.hps();
    const ULONG style = StyleOf(hwnd);
    Fill(hps, p.rect(), Background(hwnd, SYSCLR_ENTRYFIELD));
    const Metrics &m = MetricsOf(hwnd);
    const RECTL a = TextArea(hwnd);
    const LONG tab = TabStop(hwnd, e);
    const LONG fg =
        (style & WS_DISABLED) ? SysColor(SYSCLR_SHADOWTEXT) : Foreground(hwnd, SYSCLR_WINDOWTEXT);
    const LONG selFrom = std::min(e.anchor, e.cursor), selTo = std::max(e.anchor, e.cursor);
    const LONG lines = static_cast<LONG>(e.starts.size());
    const LONG cursorLine = LineOf(hwnd, e, e.cursor);
    for (LONG line = e.firstLine; line < lines; ++line) {
        const LONG top = a.yTop - (line - e.firstLine) * m.height;
        // A line that does not fit in full is left out, so no text runs into the border or the
        // horizontal bar.
        if (top - m.height < a.yBottom)
            break;
        const LONG baseline = top - m.ascender;
        LONG x = 0;
        const LONG end = LineEnd(e, line);
        for (LONG i = LineStart(e, line); i < end;) {
            const char c = e.text[static_cast<size_t>(i)];
            size_t bytes = 1;
            const LONG adv = Advance(m, e, i, x, tab, &bytes);
            const LONG px = a.xLeft + x - e.xScroll;
            // Characters are drawn when they lie wholly inside the text area; one cut by either
            // side is skipped. x still advances for those, which keeps the tabs after them in
            // place.
            if (px >= a.xLeft && px + adv <= a.xRight) {
                const bool selected = i >= selFrom && i < selTo;
                if (selected)
                    Fill(hps, RECTL{px, top - m.height, px + adv, top},
                         SysColor(SYSCLR_HILITEBACKGROUND));
                // A selected tab shows its highlight but has no glyph to draw.
                if (c != '\t') {
                    POINTL at{px, baseline};
                    GpiSetColor(hps, selected ? SysColor(SYSCLR_HILITEFOREGROUND) : fg);
                    GpiCharStringAt(hps, &at, static_cast<LONG>(bytes),
                                    const_cast<PCH>(e.text.data() + i));
                }
            }
            x += adv;
            i += static_cast<LONG>(bytes);
        }
        if (e.focused && line == cursorLine) {
            // The cursor is a bar one pel wide, hidden while it is scrolled out of the area.
            const LONG cx = a.xLeft + XOf(hwnd, e, line, e.cursor) - e.xScroll;
            if (cx >= a.xLeft && cx < a.xRight)
                Fill(hps, RECTL{cx, top - m.height, cx + 1, top}, fg);
        }
    }
    const RECTL v = VBar(hwnd), h = HBar(hwnd);
    if (!RectEmpty(v))
        PaintBar(hps, v, true, e.firstLine, VisibleLines(hwnd), lines);
    if (!RectEmpty(h))
        PaintBar(hps, h, false, e.xScroll, a.xRight - a.xLeft, WidestLine(hwnd, e));
    if (!RectEmpty(v) && !RectEmpty(h))
        Fill(hps, RECTL{v.xLeft, h.yBottom, v.xRight, h.yTop}, SysColor(SYSCLR_BUTTONMIDDLE));
    if (style & MLS_BORDER)
        Sunken(hps, p.rect());
}

// ---- Messages ---------------------------------------------------------------------------------

void SetText(HWND hwnd, MleRec &e, std::string_view text) {
    e.text = Import(text);
    // The old positions may lie beyond the new text, so they are reset before TextChanged uses the
    // cursor. Setting the text counts as a change and sends MLN_CHANGE.
    e.anchor = e.cursor = 0;
    e.firstLine = 0;
    e.xScroll = 0;
    TextChanged(hwnd, e);
}

MRESULT QuerySel(const MleRec &e, ULONG mode) {
    const LONG lo = std::min(e.anchor, e.cursor), hi = std::max(e.anchor, e.cursor);
    switch (mode) {
    case MLFQS_MINMAXSEL:
        return MRFROM2SHORT(lo, hi);
    case MLFQS_MINSEL:
        return MRFROMLONG(lo);
    case MLFQS_MAXSEL:
        return MRFROMLONG(hi);
    case MLFQS_ANCHORSEL:
        return MRFROMLONG(e.anchor);
    case MLFQS_CURSORSEL:
        return MRFROMLONG(e.cursor);
    default:
        return MRFROMLONG(-1);
    }
}

// MLM_EXPORT: up to *count IPTs of text from *from into the exchange buffer, in whole
// characters and with line ends of the format; *from and *count move on by what was taken.
// The result is the number of bytes written (the buffer gets no NUL).
LONG ExportText(const MleRec &e, IPT *from, ULONG *count) {
    // Bad arguments or a missing buffer give 0 and leave *from and *count untouched.
    if (!from || !count || !e.exchange || *from < 0 || *from > TextLength(e))
        return 0;
    const std::string_view text(e.text);
    const size_t end = static_cast<size_t>(*from) +
                       std::min<size_t>(*count, text.size() - static_cast<size_t>(*from));
    const ULONG cp = gpi::ProcessCodePage();
    size_t at = static_cast<size_t>(*from), written = 0;
    while (at < end) {
        const size_t next = std::min(gpi::NextChar(text, at, cp), end);
        const bool crlf = text[at] == '\n' && e.format != MLFIE_NOTRANS;
        const size_t bytes = crlf ? 2 : next - at;
        // A line break is written as a pair or not at all. For "a\nb" with a buffer of 3 and a
        // count of 3, 'a' and CR LF are written; the result is 3, *from becomes 2 and *count 1,
        // ready for a further call.
        if (written + bytes > e.exchangeSize)
            break;
        if (crlf)
            std::memcpy(e.exchange + written, "\r\n", 2);
        else
            std::memcpy(e.exchange + written, text.data() + at, bytes);
        written += bytes;
        at = next;
    }
    *count -= static_cast<ULONG>(at - static_cast<size_t>(*from));
    *from = static_cast<IPT>(at);
    return static_cast<LONG>(written);
}

// An IPT argument: -1 names the cursor; anything outside the text is refused (-1).
LONG IptArg(const MleRec &e, MPARAM mp) {
    const LONG ipt = LONGFROMMP(mp);
    if (ipt == -1)
        return e.cursor;
    return ipt < 0 || ipt > TextLength(e) ? -1 : ipt;
}

MRESULT Create(HWND hwnd, MPARAM mp2) {
    auto *e = new MleRec;
    const CREATESTRUCT *cs = static_cast<const CREATESTRUCT *>(PVOIDFROMMP(mp2));
    if (cs) {
        e->wrap = (cs->flStyle & MLS_WORDWRAP) != 0;
        e->readOnly = (cs->flStyle & MLS_READONLY) != 0;
        // The text is stored directly instead of through SetText, so an initial text sends no
        // notification and leaves changed false. The first use of the lines builds the layout.
        if (cs->pszText)
            e->text = Import(cs->pszText);
    }
    SetRecord(hwnd, e);
    return MRFROMLONG(FALSE);
}

// MLM_QUERYFORMATTEXTLENGTH: the exported length of `count` (mp2) characters from the
// insertion point mp1 (all to the end when past it or negative); 0 for no such point.
LONG FormatTextLength(const MleRec &e, MPARAM mp1, MPARAM mp2) {
    const LONG from = IptArg(e, mp1);
    if (from < 0)
        return 0;
    LONG count = LONGFROMMP(mp2);
    // Comparing with the characters left, rather than adding count to from, avoids an overflow for
    // very large counts.
    if (count < 0 || count > TextLength(e) - from)
        count = TextLength(e) - from;
    return ExportLength(
        std::string_view(e.text).substr(static_cast<size_t>(from), static_cast<size_t>(count)));
}

// MLM_DELETE: removes up to `count` (mp2) characters from the insertion point mp1, moving the
// anchor and the cursor behind them back; the number removed.
LONG DeleteText(HWND hwnd, MleRec &e, MPARAM mp1, MPARAM mp2) {
    const LONG from = IptArg(e, mp1);
    if (from < 0 || e.readOnly)
        return 0;
    const LONG count = std::clamp<LONG>(LONGFROMMP(mp2), 0, TextLength(e) - from);
    if (count == 0)
        return 0;
    e.text.erase(static_cast<size_t>(from), static_cast<size_t>(count));
    // Removing 4 characters at 3 moves a position of 10 to 6 and one of 5 to 3; positions up to 3
    // stay.
    auto fix = [&](LONG &ipt) {
        if (ipt > from)
            ipt = std::max(from, ipt - count);
    };
    fix(e.anchor);
    fix(e.cursor);
    TextChanged(hwnd, e);
    return count;
}

MRESULT MleMessage(HWND hwnd, MleRec &e, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case MLM_SETTEXTLIMIT:
        // A lower limit does not shorten the present text; it is applied at the next insertion. A
        // negative value means no limit.
        e.limit = LONGFROMMP(mp1);
        return 0;
    case MLM_QUERYTEXTLIMIT:
        return MRFROMLONG(e.limit);
    case MLM_QUERYLINECOUNT:
        return MRFROMLONG(LineCount(hwnd, e));
    case MLM_CHARFROMLINE: {
        LONG line = LONGFROMMP(mp1);
        if (line == -1)
            line = LineOf(hwnd, e, e.cursor);
        // LineCount brings the layout up to date before LineStart reads it.
        if (line < 0 || line >= LineCount(hwnd, e))
            return MRFROMLONG(-1);
        return MRFROMLONG(LineStart(e, line));
    }
    case MLM_LINEFROMCHAR: {
        const LONG ipt = IptArg(e, mp1);
        return MRFROMLONG(ipt < 0 ? -1 : LineOf(hwnd, e, ipt));
    }
    case MLM_QUERYLINELENGTH: {
        const LONG ipt = IptArg(e, mp1);
        if (ipt < 0)
            return MRFROMLONG(0);
        const LONG line = LineOf(hwnd, e, ipt);
        // The length leaves out the line break.
        return MRFROMLONG(LineEnd(e, line) - LineStart(e, line));
    }
    case MLM_QUERYTEXTLENGTH:
        return MRFROMLONG(TextLength(e));
    case MLM_QUERYFORMATTEXTLENGTH:
        return MRFROMLONG(FormatTextLength(e, mp1, mp2));
    case MLM_SETIMPORTEXPORT:
        // The pointer alone is kept, so the caller's buffer must stay valid for later exports. A
        // null pointer sets the size to 0 and makes ExportText return 0.
        e.exchange = static_cast<char *>(PVOIDFROMMP(mp1));
        e.exchangeSize = e.exchange ? LONGFROMMP(mp2) : 0;
        return MRFROMLONG(TRUE);
    case MLM_FORMAT: {
        const ULONG format = LONGFROMMP(mp1);
        if (format != MLFIE_CFTEXT && format != MLFIE_NOTRANS && format != MLFIE_WINFMT)
            return MRFROMLONG(FALSE);
        e.format = format;
        return MRFROMLONG(TRUE);
    }
    case MLM_EXPORT:
        return MRFROMLONG(ExportText(e, static_cast<IPT *>(PVOIDFROMMP(mp1)),
                                     static_cast<ULONG *>(PVOIDFROMMP(mp2))));
    case MLM_QUERYSEL:
        return QuerySel(e, LONGFROMMP(mp1));
    case MLM_SETSEL: {
        e.anchor = CharBoundary(e, LONGFROMMP(mp1));
        // extend is true here so that MoveCursor keeps the anchor just set.
        MoveCursor(hwnd, e, CharBoundary(e, LONGFROMMP(mp2)), true);
        return MRFROMLONG(TRUE);
    }
    case MLM_INSERT: {
        const char *text = static_cast<const char *>(PVOIDFROMMP(mp1));
        if (!text || e.readOnly)
            return MRFROMLONG(0);
        const std::string in = Import(text);
        // The result counts a line break once: "a\r\nb" gives 3. A refused insertion gives 0.
        return MRFROMLONG(Insert(hwnd, e, in) ? static_cast<LONG>(in.size()) : 0);
    }
    case MLM_DELETE:
        return MRFROMLONG(DeleteText(hwnd, e, mp1, mp2));
    case MLM_COPY:
        return MRFROMLONG(Clipboard(hwnd, e, ClipboardKey::Copy));
    case MLM_CUT:
        return MRFROMLONG(Clipboard(hwnd, e, ClipboardKey::Cut));
    case MLM_PASTE:
        return MRFROMLONG(Clipboard(hwnd, e, ClipboardKey::Paste));
    case MLM_CLEAR:
        if (!e.readOnly && EraseSelection(e))
            TextChanged(hwnd, e);
        return 0;
    case MLM_SETREADONLY: {
        const bool was = e.readOnly;
        e.readOnly = SHORT1FROMMP(mp1) != 0;
        return MRFROMLONG(was);
    }
    case MLM_QUERYREADONLY:
        return MRFROMLONG(e.readOnly);
    case MLM_SETWRAP:
        e.wrap = SHORT1FROMMP(mp1) != 0;
        // Layout cannot detect a changed wrap mode by itself, so the cache is dropped here.
        e.layoutValid = false;
        KeepCursorVisible(hwnd, e);
        Redraw(hwnd);
        return MRFROMLONG(TRUE);
    case MLM_QUERYWRAP:
        return MRFROMLONG(e.wrap);
    case MLM_QUERYCHANGED:
        return MRFROMLONG(e.changed);
    case MLM_SETCHANGED: {
        const bool was = e.changed;
        e.changed = SHORT1FROMMP(mp1) != 0;
        return MRFROMLONG(was);
    }
    case MLM_QUERYFIRSTCHAR:
        Layout(hwnd, e);
        // firstLine may exceed the line count after a new layout, hence the min.
        return MRFROMLONG(LineStart(e, std::min<LONG>(e.firstLine, LineCount(hwnd, e) - 1)));
    case MLM_SETFIRSTCHAR: {
        const LONG ipt = IptArg(e, mp1);
        if (ipt < 0)
            return MRFROMLONG(FALSE);
        // The whole line holding the point goes to the top, unless ClampScroll has to move it down
        // because too few lines follow.
        e.firstLine = LineOf(hwnd, e, ipt);
        ClampScroll(hwnd, e);
        Redraw(hwnd);
        return MRFROMLONG(TRUE);
    }
    case MLM_SETTABSTOP: {
        // Zero or less brings back the default of eight blanks. Tab widths decide where lines
        // wrap, so the layout goes too.
        e.tabStop = std::max<LONG>(LONGFROMMP(mp1), 0);
        e.layoutValid = false;
        Redraw(hwnd);
        return MRFROMLONG(TRUE);
    }
    case MLM_QUERYTABSTOP:
        // Answers with the distance in use, so the default is reported in pels and not as 0.
        return MRFROMLONG(TabStop(hwnd, e));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

MRESULT EXPENTRY MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MleRec *e = Record<MleRec>(hwnd);
    // Handled ahead of the null check because the record does not exist yet. Without a record,
    // other messages get the default treatment.
    if (msg == WM_CREATE)
        return Create(hwnd, mp2);
    if (!e)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        // The window lets go of the record before it is freed, so messages that still arrive take
        // the null path above.
        SetRecord(hwnd, nullptr);
        delete e;
        return 0;
    case WM_PAINT:
        PaintMle(hwnd, *e);
        return 0;
    case WM_SETWINDOWPARAMS: {
        std::string text;
        if (!TakeText(mp1, text))
            return MRFROMLONG(FALSE);
        SetText(hwnd, *e, text);
        return MRFROMLONG(TRUE);
    }
    case WM_QUERYWINDOWPARAMS:
        // The text leaves with CR LF line breaks, the form that the text limit counts.
        return GiveText(mp1, Export(e->text));
    case WM_CHAR:
        return Char(hwnd, *e, mp1, mp2);
    case WM_BUTTON1DOWN:
    // The second press of a fast pair arrives as a double click; treating it as a press keeps
    // quick clicks on the scroll arrows from being lost.
    case WM_BUTTON1DBLCLK:
        return ButtonDown(hwnd, *e, mp1, mp2);
    case WM_BUTTON1UP:
        return MRFROMLONG(TRUE);
    case WM_SETFOCUS: {
        const bool getting = SHORT1FROMMP(mp2) != 0;
        // The flag is set before the repaint is requested, because PaintMle draws the cursor by
        // it.
        e->focused = getting;
        Redraw(hwnd);
        Notify(hwnd, getting ? MLN_SETFOCUS : MLN_KILLFOCUS, MPFROMHWND(hwnd));
        return 0;
    }
    case WM_PRESPARAMCHANGED:
    case WM_WINDOWPOSCHANGED:
        // A new font changes character widths, which the width test in Layout would not notice. A
        // new size can also hide the cursor, so the view is moved to show it again.
        e->layoutValid = false;
        KeepCursorVisible(hwnd, *e);
        Redraw(hwnd);
        return msg == WM_WINDOWPOSCHANGED ? WinDefWindowProc(hwnd, msg, mp1, mp2) : 0;
    case WM_ENABLE:
        // Disabled text has another colour, so the window is drawn again.
        Redraw(hwnd);
        return 0;
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_MLE);
    default:
        return MleMessage(hwnd, *e, msg, mp1, mp2);
    }
}

} // namespace pmwin::ctl
