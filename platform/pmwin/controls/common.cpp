// common.cpp: the control classes as built-in classes, and what the controls share:
// painting helpers, presentation colours, font metrics, notifications and window text.
#include "common.h"

#include <tuple>

#include <internal/codepage.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace pmwin {

namespace {

// The predefined classes of the dialogs, registered by the window manager at every opening.
const bool kControlClassesAdded = [] {
    // Runs during static initialisation, so AddBuiltinClass must work before the globals of other
    // source files are sure to be constructed. kControlWords must cover the slot at kRecordWord:
    // Record returns null for a window with fewer words, and its procedure would then find no
    // record.
    AddBuiltinClass({"#1", ctl::FrameProc, CS_FRAME, ctl::kControlWords});
    AddBuiltinClass({"#3", ctl::ButtonProc, 0, ctl::kControlWords});
    AddBuiltinClass({"#5", ctl::StaticProc, 0, ctl::kControlWords});
    AddBuiltinClass({"#6", ctl::EntryProc, 0, ctl::kControlWords});
    AddBuiltinClass({"#10", ctl::MleProc, 0, ctl::kControlWords});
    return true;
}();

} // namespace

namespace ctl {

// Stores the pointer without taking ownership. The class procedure that allocated the record
// deletes it and stores null here first, as EntryProc does at WM_DESTROY.
void SetRecord(HWND hwnd, void *record) {
    WinSetWindowPtr(hwnd, kRecordWord, record);
}

// ---- Painting ---------------------------------------------------------------------------------

Paint::Paint(HWND hwnd) {
    // The rectangle is queried even when no PS was obtained, but a caller should test the object
    // before drawing. The RGB table matters because the drawing helpers pass colours as 0xRRGGBB
    // values, which would otherwise be taken as colour indices.
    hps_ = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    WinQueryWindowRect(hwnd, &rect_);
    if (hps_)
        GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr);
}

// Ends the paint when the object leaves its scope, so an early return in a paint routine needs no
// clean-up of its own.
Paint::~Paint() {
    if (hps_)
        WinEndPaint(hps_);
}

// Skips empty and inverted rectangles, so callers may pass the result of shrinking a very small
// window. The mask clears the top byte, leaving a plain RGB value.
void Fill(HPS hps, const RECTL &r, LONG rgb) {
    if (r.xRight > r.xLeft && r.yTop > r.yBottom)
        WinFillRect(hps, &r, rgb & 0xFFFFFF);
}

// Draws one ring per pass, each a pel further in, and stops once a ring has no area left. With a
// 10 by 10 rectangle at the origin and width 2, the rings span 0 to 10 and 1 to 9, right and top
// being exclusive.
void Edge(HPS hps, const RECTL &r, LONG topLeft, LONG bottomRight, LONG width) {
    for (LONG i = 0; i < width; ++i) {
        const LONG l = r.xLeft + i, b = r.yBottom + i, rt = r.xRight - i, t = r.yTop - i;
        if (rt <= l || t <= b)
            return;
        // The order decides the corners: the top and left strips are drawn last, so the
        // bottom-left and top-right pels end up in the topLeft colour.
        Fill(hps, RECTL{l, b, rt, b + 1}, bottomRight);
        Fill(hps, RECTL{rt - 1, b, rt, t}, bottomRight);
        Fill(hps, RECTL{l, t - 1, rt, t}, topLeft);
        Fill(hps, RECTL{l, b, l + 1, t}, topLeft);
    }
}

// The result is inverted when r is under four pels wide or high; Fill draws nothing for such a
// rectangle.
RECTL Raised(HPS hps, const RECTL &r) {
    Edge(hps, r, SysColor(SYSCLR_BUTTONLIGHT), SysColor(SYSCLR_BUTTONDARK), 2);
    return RECTL{r.xLeft + 2, r.yBottom + 2, r.xRight - 2, r.yTop - 2};
}

// Unlike Raised, this edge is two rings of different colours, so it takes two calls of Edge with
// the second on a rectangle shrunk by one pel.
RECTL Sunken(HPS hps, const RECTL &r) {
    Edge(hps, r, SysColor(SYSCLR_BUTTONDARK), SysColor(SYSCLR_BUTTONLIGHT), 1);
    const RECTL inner{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
    Edge(hps, inner, SysColor(SYSCLR_WINDOWFRAME), SysColor(SYSCLR_BUTTONMIDDLE), 1);
    return RECTL{r.xLeft + 2, r.yBottom + 2, r.xRight - 2, r.yTop - 2};
}

void Pel(HPS hps, LONG x, LONG y, LONG rgb) {
    POINTL pt{x, y};
    GpiSetColor(hps, rgb & 0xFFFFFF);
    GpiSetPel(hps, &pt);
}

void FocusMark(HPS hps, const RECTL &r, LONG rgb) {
    // A side shorter than two pels would make opposite edges coincide, so no mark is drawn.
    if (r.xRight - r.xLeft < 2 || r.yTop - r.yBottom < 2)
        return;
    // xRight and yTop lie outside the rectangle, hence the - 1 for the last row and column. A
    // width of 5 starting at 0 puts dots at 0, 2 and 4.
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        Pel(hps, x, r.yBottom, rgb);
        Pel(hps, x, r.yTop - 1, rgb);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        Pel(hps, r.xLeft, y, rgb);
        Pel(hps, r.xRight - 1, y, rgb);
    }
}

// The length is passed explicitly because a string_view need not end in a zero byte, and r is a
// copy, so the call cannot alter the caller's rectangle. Without DT_ERASERECT the background
// colour argument of 0 has no effect, and without DT_WORDBREAK the text stays on one line.
LONG Text(HPS hps, std::string_view text, RECTL r, LONG rgb, ULONG dt) {
    if (text.empty())
        return 0;
    return WinDrawText(hps, static_cast<LONG>(text.size()), text.data(), &r, rgb & 0xFFFFFF, 0,
                       dt & ~static_cast<ULONG>(DT_ERASERECT | DT_WORDBREAK));
}

// Works in two passes: the lines are collected first, because centring or bottom alignment needs
// their number, and then drawn downwards. The lines are views into text, which must stay alive and
// unchanged until the drawing ends.
void WrappedText(HPS hps, std::string_view text, RECTL r, LONG rgb, ULONG dt, const Metrics &m) {
    const LONG width = r.xRight - r.xLeft;
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos <= text.size() && lines.size() < 1000) {
        size_t end = text.find('\n', pos);
        std::string_view para =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Breaks after the last blank that keeps the line within the width.
        while (!para.empty()) {
            // Measures as many characters as fit and remembers the last blank among them. With 10
            // pels per character and a width of 50, "aaa bbb" stops at fit 5 with lastBlank 3, so
            // the cut is 4 and the lines are "aaa " and "bbb".
            size_t fit = 0, lastBlank = std::string_view::npos;
            LONG x = 0;
            while (fit < para.size()) {
                size_t n = 1;
                const LONG a = m.CharWidth(para, fit, &n);
                // The first character is taken even when it is wider than the line. Otherwise cut
                // could be 0 and the enclosing loop would never end.
                if (x + a > width && fit > 0)
                    break;
                if (para[fit] == ' ')
                    lastBlank = fit;
                x += a;
                fit += n;
            }
            size_t cut = fit;
            // A paragraph that fits whole is not broken. A word longer than the line has no blank
            // to break at and is cut at fit; a blank at position 0 is ignored, as it would give a
            // line of its own.
            if (fit < para.size() && lastBlank != std::string_view::npos && lastBlank > 0)
                cut = lastBlank + 1;
            lines.push_back(para.substr(0, cut));
            para.remove_prefix(cut);
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    // y grows upwards, so top is the upper edge of the first line. In a rectangle from 0 to 100
    // with 40 pels of lines, DT_VCENTER gives 100 - 30 = 70 and DT_BOTTOM gives 40.
    const LONG total = m.height * static_cast<LONG>(lines.size());
    LONG top = r.yTop;
    if (dt & DT_VCENTER)
        top = r.yTop - (r.yTop - r.yBottom - total) / 2;
    else if (dt & DT_BOTTOM)
        top = r.yBottom + total;
    // The block is already placed, and each line gets a rectangle exactly one line high, so the
    // vertical flags must not act a second time.
    const ULONG lineFlags = dt & ~static_cast<ULONG>(DT_VCENTER | DT_BOTTOM);
    for (std::string_view line : lines) {
        // Stops at the first line that lies wholly below the rectangle; a line that is partly
        // inside is still drawn.
        if (top <= r.yBottom)
            break;
        Text(hps, line, RECTL{r.xLeft, top - m.height, r.xRight, top}, rgb, lineFlags);
        top -= m.height;
    }
}

// QPF_ID2COLORINDEX has an index attribute converted to RGB, so both attributes arrive in the same
// form. A result of any size other than a LONG counts as not found and leads to the system colour.
LONG PresColor(HWND hwnd, ULONG ppRgb, ULONG ppIndex, LONG sysDefault, bool inherit) {
    LONG value = 0;
    ULONG found = 0;
    ULONG fs = QPF_ID2COLORINDEX | (inherit ? 0 : QPF_NOINHERIT);
    if (WinQueryPresParam(hwnd, ppRgb, ppIndex, &found, sizeof value, &value, fs) == sizeof value)
        return value & 0xFFFFFF;
    return SysColor(sysDefault);
}

LONG Background(HWND hwnd, LONG sysDefault) {
    return PresColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, sysDefault);
}

LONG Foreground(HWND hwnd, LONG sysDefault) {
    return PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, sysDefault);
}

// ---- Fonts ------------------------------------------------------------------------------------

LONG Metrics::CharWidth(std::string_view text, size_t at, size_t *bytes) const {
    // The length goes into *bytes before any of the returns, because callers step through the text
    // by it.
    const gpi::CharAt c = gpi::DecodeChar(text, at, codePage);
    *bytes = c.bytes;
    if (c.bytes == 1)
        return advance[static_cast<unsigned char>(text[at])];
    // Without a screen there is nothing to measure a longer character with, so it gets the fixed
    // cell that MetricsOf put into the table.
    if (!measured)
        return advance['M'];
    // Longer characters are measured on first use and remembered. The map is mutable, so even
    // calls on a const Metrics write to it; concurrent use would need a lock.
    auto it = wide.find(c.code);
    if (it == wide.end())
        it = wide.emplace(c.code, gpi::CharAdvance(font.c_str(), c.code)).first;
    return it->second;
}

LONG Metrics::Width(std::string_view text) const {
    LONG w = 0;
    for (size_t at = 0, n = 0; at < text.size(); at += n)
        w += CharWidth(text, at, &n);
    return w;
}

// The result is a reference into the cache. Map entries do not move when others are added, so it
// stays valid, except for the unmeasured result, which shares one object that the next failing
// call overwrites.
const Metrics &MetricsOf(HWND hwnd) {
    // By font, code page and scale: a scale set later measures the font anew.
    static std::map<std::tuple<std::string, ULONG, double>, Metrics> cache;
    std::string font = WindowFont(Win(hwnd));
    const ULONG cp = gpi::ProcessCodePage();
    // A byte that is not part of a character is drawn through the 850 table under UTF-8.
    const ULONG single = cp == gpi::kCodePageUtf8 ? 850 : cp;
    auto it = cache.find({font, cp, Scale()});
    if (it != cache.end())
        return it->second;
    Metrics m;
    m.font = font;
    m.codePage = cp;
    HPS hps = WinGetPS(hwnd);
    bool ok = hps != NULLHANDLE;
    // Measures the 256 byte values one at a time. One failure ends the loop, and the partly filled
    // table is then replaced as a whole by the fixed cell.
    for (int c = 0; ok && c < 256; ++c) {
        CHAR ch = static_cast<CHAR>(c);
        POINTL box[TXTBOX_COUNT];
        ok = GpiQueryTextBox(hps, 1, &ch, TXTBOX_COUNT, box) != FALSE;
        if (!ok)
            break;
        m.advance[static_cast<size_t>(c)] =
            c < 0x80 ? box[TXTBOX_CONCAT].x
                     : gpi::CharAdvance(font.c_str(),
                                        gpi::SingleByteUnicode(static_cast<uint8_t>(c), single));
        // The letter M supplies the vertical measures. The box is relative to the base line, so
        // its bottom is negative below it: a y of -4 gives a descender of 4.
        if (c == 'M') {
            m.ascender = box[TXTBOX_TOPLEFT].y;
            m.descender = -box[TXTBOX_BOTTOMLEFT].y;
        }
    }
    if (hps)
        WinReleasePS(hps);
    if (!ok) {
        // No screen to measure on: a fixed cell, so that layouts stay sane.
        m.advance.fill(Scaled(8));
        m.ascender = Scaled(12);
        m.descender = Scaled(4);
    }
    // At least 1, because WrappedText moves down by the height for each line and must make
    // progress.
    m.height = std::max<LONG>(m.ascender + m.descender, 1);
    LONG sum = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        sum += m.advance[static_cast<unsigned char>(c)] +
               m.advance[static_cast<unsigned char>(c - 'a' + 'A')];
    // Adding 26, half of the 52 letters, rounds to the nearest pel: a sum of 400 gives 426 / 52 =
    // 8, where plain division would give 7.
    m.avgWidth = std::max<LONG>((sum + 26) / 52, 1);
    // Only fonts that could be measured are kept: a later call may have a screen.
    if (!ok) {
        static Metrics fallback;
        fallback = m;
        return fallback;
    }
    // Set before the copy goes into the cache, since CharWidth measures longer characters only
    // when this flag is true.
    m.measured = true;
    return cache.emplace(std::make_tuple(font, cp, Scale()), m).first->second;
}

// ---- Messages ---------------------------------------------------------------------------------

MRESULT Notify(HWND hwnd, USHORT code, MPARAM mp2) {
    // WinSendMsg returns after the owner has handled the message, so the owner's code runs inside
    // this call and may send messages back to the control. Callers should have their state
    // complete before notifying.
    Window *w = Win(hwnd);
    if (!w || !w->owner)
        return 0;
    return WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), mp2);
}

// False means that the message carries no text and leaves `text` untouched; a null pointer with
// WPM_TEXT set means an empty text and returns true. Reading stops at cchText bytes or at a zero
// byte, whichever comes first.
bool TakeText(MPARAM mp1, std::string &text) {
    const WNDPARAMS *wp = static_cast<const WNDPARAMS *>(PVOIDFROMMP(mp1));
    if (!wp || !(wp->fsStatus & WPM_TEXT))
        return false;
    if (!wp->pszText)
        text.clear();
    else
        text.assign(wp->pszText, strnlen(wp->pszText, wp->cchText));
    return true;
}

MRESULT GiveText(MPARAM mp1, std::string_view text) {
    WNDPARAMS *wp = static_cast<WNDPARAMS *>(PVOIDFROMMP(mp1));
    if (!wp)
        return MRFROMLONG(FALSE);
    // cchText is the buffer size on entry and the number of bytes copied on return, without the
    // zero byte. For "Hello" and a cchText of 4, "Hel" is stored and 3 returned. When both the
    // text and its length are requested, this branch wins.
    if (wp->fsStatus & WPM_TEXT) {
        size_t n = 0;
        if (wp->pszText && wp->cchText > 0) {
            // A buffer too small for the text takes whole characters only.
            n = gpi::WholeChars(text, wp->cchText - 1, gpi::ProcessCodePage());
            std::memcpy(wp->pszText, text.data(), n);
            wp->pszText[n] = '\0';
        }
        wp->cchText = static_cast<ULONG>(n);
    } else if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = static_cast<ULONG>(text.size());
    }
    // These controls hand out no control data or presentation parameters here, so a caller asking
    // for the sizes gets 0.
    if (wp->fsStatus & WPM_CBCTLDATA)
        wp->cbCtlData = 0;
    if (wp->fsStatus & WPM_CBPRESPARAMS)
        wp->cbPresParams = 0;
    return MRFROMLONG(TRUE);
}

// The first '~' decides: "~Save" and "S~ave" give 's' and 'a'. A '~' at the very end marks
// nothing.
char MnemonicOf(std::string_view text) {
    size_t at = text.find('~');
    if (at == std::string_view::npos || at + 1 >= text.size())
        return 0;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
}

// The range test keeps the argument of tolower within what it accepts. The cast of m matters where
// char is signed: a byte from 0x80 up would be negative and never equal tolower's result.
bool MatchesMnemonic(std::string_view text, MPARAM mp1) {
    char m = MnemonicOf(text);
    USHORT ch = SHORT1FROMMP(mp1);
    return m != 0 && ch < 256 &&
           std::tolower(static_cast<int>(ch)) == static_cast<unsigned char>(m);
}

Key KeyOf(MPARAM mp1, MPARAM mp2) {
    Key k;
    k.fs = SHORT1FROMMP(mp1);
    k.ch = SHORT1FROMMP(mp2);
    k.vk = SHORT2FROMMP(mp2);
    return k;
}

// For siblings A, B, C, D where A and C have WS_GROUP, B yields A and B, and D yields C and D. A
// window without a parent yields an empty list.
std::vector<HWND> GroupOf(HWND hwnd) {
    std::vector<HWND> group;
    Window *w = Win(hwnd);
    Window *p = w ? Parent(w) : nullptr;
    if (!p)
        return group;
    const auto &kids = p->children;
    auto at = std::find(kids.begin(), kids.end(), w->hwnd);
    if (at == kids.end())
        return group;
    // Walks back to the nearest WS_GROUP sibling, starting with the window itself. If none has the
    // style, the group begins at the first child.
    auto first = at;
    while (first != kids.begin()) {
        Window *x = Win(*first);
        if (x && (x->style & WS_GROUP))
            break;
        --first;
    }
    for (auto it = first; it != kids.end(); ++it) {
        Window *x = Win(*it);
        if (!x)
            continue;
        // The first member is exempt from the test because it normally carries WS_GROUP itself and
        // would end the group at once.
        if (it != first && (x->style & WS_GROUP))
            break;
        group.push_back(*it);
    }
    return group;
}

int ClassNumber(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w || !w->cls || w->cls->name.size() < 2 || w->cls->name[0] != '#')
        return 0;
    int n = 0;
    for (size_t i = 1; i < w->cls->name.size(); ++i) {
        char c = w->cls->name[i];
        // Testing n before the multiplication bounds the result at 1000 * 10 + 9, so a long class
        // name cannot overflow the int. Any character that is not a digit makes the whole name
        // count as no number.
        if (c < '0' || c > '9' || n > 1000)
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// ---- Editing -------------------------------------------------------------------------------

bool EraseSelection(EditText &e) {
    // The cursor may lie on either side of the anchor, depending on the direction of the
    // selection, so the range is sorted first. Both are byte offsets.
    const LONG from = std::min(e.anchor, e.cursor), to = std::max(e.anchor, e.cursor);
    if (from == to)
        return false;
    e.text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    // Both points move to the start of the removed range, which also keeps them inside the
    // shortened text.
    e.anchor = e.cursor = from;
    return true;
}

bool EraseBefore(EditText &e) {
    if (EraseSelection(e))
        return true;
    if (e.cursor == 0)
        return false;
    // Steps back by a whole character, so a multi-byte sequence is removed in one piece.
    const LONG from = PrevPos(e, e.cursor);
    e.text.erase(static_cast<size_t>(from), static_cast<size_t>(e.cursor - from));
    e.anchor = e.cursor = from;
    return true;
}

// The cursor stays where it is. Past the selection test the anchor equals the cursor, so neither
// needs an update.
bool EraseAfter(EditText &e) {
    if (EraseSelection(e))
        return true;
    if (e.cursor >= static_cast<LONG>(e.text.size()))
        return false;
    const LONG to = NextPos(e, e.cursor);
    e.text.erase(static_cast<size_t>(e.cursor), static_cast<size_t>(to - e.cursor));
    return true;
}

LONG NextPos(const EditText &e, LONG pos) {
    if (pos < 0)
        return 0;
    return static_cast<LONG>(
        gpi::NextChar(e.text, static_cast<size_t>(pos), gpi::ProcessCodePage()));
}

LONG PrevPos(const EditText &e, LONG pos) {
    if (pos <= 0)
        return 0;
    return static_cast<LONG>(
        gpi::PrevChar(e.text, static_cast<size_t>(pos), gpi::ProcessCodePage()));
}

LONG CharBoundary(const EditText &e, LONG pos) {
    const LONG len = static_cast<LONG>(e.text.size());
    pos = std::clamp<LONG>(pos, 0, len);
    const ULONG cp = gpi::ProcessCodePage();
    // In the single-byte code pages every offset is a character boundary.
    if (cp != gpi::kCodePageUtf8)
        return pos;
    // A sequence that starts up to three bytes before pos and reaches past it holds pos.
    for (LONG back = 1; back <= 3 && back <= pos; ++back) {
        // With a three-byte character at 4 to 6, pos 6 finds it at back 2, as 3 > 2, and returns
        // 4. At pos 7 the test 3 > 3 fails, because the character ends there, and 7 is kept.
        const size_t start = static_cast<size_t>(pos - back);
        if (gpi::DecodeChar(e.text, start, cp).bytes > static_cast<size_t>(back))
            return static_cast<LONG>(start);
    }
    return pos;
}

// Under a single-byte code page a value of 256 or more gives an empty string, which the caller has
// to treat as a key that types nothing.
std::string TypedChar(USHORT ch) {
    std::string bytes;
    if (gpi::ProcessCodePage() == gpi::kCodePageUtf8)
        gpi::AppendUtf8(bytes, ch);
    else if (ch < 256)
        bytes += static_cast<char>(ch);
    return bytes;
}

// The view points into e.text and is invalid after the next edit, so it must be used or copied
// before the selection is erased.
std::string_view SelectedText(const EditText &e) {
    const LONG from = std::min(e.anchor, e.cursor), to = std::max(e.anchor, e.cursor);
    return std::string_view(e.text).substr(static_cast<size_t>(from),
                                           static_cast<size_t>(to - from));
}

ClipboardKey ClipboardKeyOf(const Key &k) {
    if (k.up() || k.alt())
        return ClipboardKey::None;
    // The inequality demands exactly one of Ctrl and Shift; Insert with both or neither is no
    // clipboard key.
    if (k.virt() && k.vk == VK_INSERT && k.ctrl() != k.shift())
        return k.ctrl() ? ClipboardKey::Copy : ClipboardKey::Paste;
    if (k.virt() && k.vk == VK_DELETE && k.shift() && !k.ctrl())
        return ClipboardKey::Cut;
    // An event flagged as a virtual key without KC_CHAR is left out, since its ch field is not to
    // be read as a character.
    if (k.ctrl() && !k.shift() && (k.chr() || !k.virt())) {
        // The character of Ctrl+letter is the letter or its control code.
        switch (k.ch) {
        case 'c':
        case 'C':
        case 0x03:
            return ClipboardKey::Copy;
        case 'x':
        case 'X':
        case 0x18:
            return ClipboardKey::Cut;
        case 'v':
        case 'V':
        case 0x16:
            return ClipboardKey::Paste;
        default:
            break;
        }
    }
    return ClipboardKey::None;
}

} // namespace ctl
} // namespace pmwin
