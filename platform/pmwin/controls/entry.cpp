// entry.cpp: the entry-field class ("#6"): one line of text with a text limit (32 unless
// ENTRYFDATA or EM_SETTEXTLIMIT say otherwise), a cursor and a selection, left, centred or
// right alignment, scrolling to the cursor, a sunken border with ES_MARGIN; EN_CHANGE,
// EN_SETFOCUS, EN_KILLFOCUS and EN_OVERFLOW reach the owner as WM_CONTROL.
#include "common.h"

#include <internal/codepage.h>

#include <algorithm>
#include <cstring>

namespace pmwin::ctl {

namespace {

constexpr LONG kDefaultLimit = 32;

// One record per field, allocated by Create and deleted at WM_DESTROY. The limit, like the cursor
// and anchor, counts bytes and not characters, so under UTF-8 fewer characters may fit. `changed`
// stays set until EM_QUERYCHANGED reads it.
struct EntryRec : EditText {
    LONG limit = kDefaultLimit;
    LONG scroll = 0; // pels of text scrolled out to the left
    bool focused = false;
    bool changed = false;
    bool readOnly = false;
};

// Looked up at each use, so a style changed after creation takes effect at once.
ULONG StyleOf(HWND hwnd) {
    Window *w = Win(hwnd);
    return w ? w->style : 0;
}

void Redraw(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The part of the window the text lies in.
RECTL TextArea(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // With ES_MARGIN the side inset of 4 leaves two pels between the text and the 2-pel edge that
    // Sunken draws.
    const LONG inset = (StyleOf(hwnd) & ES_MARGIN) ? 4 : 1;
    return RECTL{r.xLeft + inset, r.yBottom + 1, r.xRight - inset, r.yTop - 1};
}

// The advance of the character at `at` as the field shows it (an unreadable field shows
// every character as '*'); *bytes is its length in the text.
LONG ShownWidth(HWND hwnd, const Metrics &m, const EntryRec &e, size_t at, size_t *bytes) {
    // CharWidth is called for unreadable fields too, because it supplies *bytes: one star stands
    // for one character, however many bytes that has.
    const LONG adv = m.CharWidth(e.text, at, bytes);
    return (StyleOf(hwnd) & ES_UNREADABLE) ? m.advance['*'] : adv;
}

// The width of the text's first `bytes` bytes as shown.
LONG ShownWidthOf(HWND hwnd, const Metrics &m, const EntryRec &e, size_t bytes) {
    LONG w = 0;
    for (size_t at = 0, n = 0; at < bytes && at < e.text.size(); at += n)
        w += ShownWidth(hwnd, m, e, at, &n);
    return w;
}

// x of the text's first character relative to the text area's left edge.
LONG TextOrigin(HWND hwnd, const EntryRec &e) {
    const Metrics &m = MetricsOf(hwnd);
    const RECTL a = TextArea(hwnd);
    const LONG room = a.xRight - a.xLeft;
    const LONG width = ShownWidthOf(hwnd, m, e, e.text.size());
    // The comparison is strict so that one pel remains for the cursor behind the last character.
    // In a room of 100, a width of 99 is still aligned, while 100 is scrolled.
    if (width < room) {
        const ULONG style = StyleOf(hwnd);
        // For a room of 100 and a width of 40 the right-aligned origin is 59, so the cursor at the
        // end falls on 99, the last visible pel. Centring gives 30.
        if (style & ES_RIGHT)
            return room - width - 1;
        if (style & ES_CENTER)
            return (room - width) / 2;
        return 0;
    }
    return -e.scroll;
}

// Has to run after anything that moves the cursor or changes the text, font or width, since
// painting and hit testing take e.scroll as it is.
void KeepCursorVisible(HWND hwnd, EntryRec &e) {
    const Metrics &m = MetricsOf(hwnd);
    const RECTL a = TextArea(hwnd);
    const LONG room = std::max<LONG>(a.xRight - a.xLeft, 1);
    const LONG width = ShownWidthOf(hwnd, m, e, e.text.size());
    const LONG at = ShownWidthOf(hwnd, m, e, static_cast<size_t>(e.cursor));
    // Scrolls just far enough to put the cursor on the last pel: with a room of 100 and the cursor
    // at 150, scroll becomes 51 and the cursor shows at 99.
    if (at - e.scroll > room - 1)
        e.scroll = at - room + 1;
    if (at < e.scroll)
        e.scroll = at;
    // The upper bound stops the text from leaving a gap on the right after a deletion: at width
    // 120 and room 100, scroll is at most 21. For a text that fits, it becomes 0.
    e.scroll = std::clamp<LONG>(e.scroll, 0, std::max<LONG>(width - room + 1, 0));
}

// The notification comes last because the owner handles it inside the call and may query or alter
// the field. The flag, the scroll position and the redraw request are complete by then, and the
// record is not touched afterwards.
void Changed(HWND hwnd, EntryRec &e) {
    e.changed = true;
    KeepCursorVisible(hwnd, e);
    Redraw(hwnd);
    Notify(hwnd, EN_CHANGE, MPFROMHWND(hwnd));
}

// Clamps to the text but does not look for character boundaries, so callers must pass a position
// that is one. With extend, the anchor stays and the selection grows or shrinks with the cursor.
void SetCursor(HWND hwnd, EntryRec &e, LONG pos, bool extend) {
    e.cursor = std::clamp<LONG>(pos, 0, static_cast<LONG>(e.text.size()));
    if (!extend)
        e.anchor = e.cursor;
    KeepCursorVisible(hwnd, e);
    Redraw(hwnd);
}

// Puts `what` in place of the selection. What does not fit the text limit is left out (in
// whole characters) and reported with EN_OVERFLOW and an alarm; false when nothing changed.
bool Insert(HWND hwnd, EntryRec &e, std::string_view what) {
    const LONG from = std::min(e.anchor, e.cursor), to = std::max(e.anchor, e.cursor);
    // The selected bytes count as free, since they are about to be replaced: limit 32, 30 bytes of
    // text and 5 selected leave 32 - 25 = 7. The result can be negative when the limit was lowered
    // below the text's length, hence the floor of 0.
    const LONG room = std::max<LONG>(e.limit - (static_cast<LONG>(e.text.size()) - (to - from)), 0);
    std::string_view fits = what;
    if (static_cast<LONG>(what.size()) > room) {
        fits = what.substr(
            0, gpi::WholeChars(what, static_cast<size_t>(room), gpi::ProcessCodePage()));
        Notify(hwnd, EN_OVERFLOW, MPFROMHWND(hwnd));
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        // Leaves the selection in place when not even one character fits, so a refused insertion
        // does not delete text.
        if (fits.empty())
            return false;
    }
    // Afterwards the cursor stands at the start of the former selection, which is where the new
    // text belongs.
    EraseSelection(e);
    e.text.insert(static_cast<size_t>(e.cursor), fits);
    e.cursor += static_cast<LONG>(fits.size());
    e.anchor = e.cursor;
    Changed(hwnd, e);
    return true;
}

// Copy, cut and paste through the clipboard (EM_COPY, EM_CUT, EM_PASTE and their keys). A
// pasted text ends at its first line break; an unreadable field copies nothing.
void Clipboard(HWND hwnd, EntryRec &e, ClipboardKey op) {
    const HAB hab = WinQueryAnchorBlock(hwnd);
    if (op == ClipboardKey::Paste) {
        std::string text;
        if (e.readOnly || !ClipboardText(hab, &text, hwnd, EM_PASTE))
            return;
        // "one\r\ntwo" inserts "one". Without a line break the search gives npos, and substr then
        // takes the whole text.
        Insert(hwnd, e, std::string_view(text).substr(0, text.find_first_of("\r\n")));
        return;
    }
    const std::string_view selected = SelectedText(e);
    // With nothing selected the clipboard keeps its content. The style test covers cutting as
    // well, so an unreadable field loses no text to a cut.
    if (selected.empty() || (StyleOf(hwnd) & ES_UNREADABLE))
        return;
    // Must come before EraseSelection, because `selected` is a view into the field's own text. In
    // a read-only field a cut ends here and acts as a copy.
    SetClipboardText(hab, selected);
    if (op == ClipboardKey::Cut && !e.readOnly && EraseSelection(e))
        Changed(hwnd, e);
}

// The character position nearest to x (window coordinates).
LONG PositionAt(HWND hwnd, const EntryRec &e, LONG x) {
    const Metrics &m = MetricsOf(hwnd);
    const RECTL a = TextArea(hwnd);
    // Starts from the same origin and adds the same widths as PaintEntry; the two must agree, or a
    // click would land beside the character it was aimed at.
    LONG pen = a.xLeft + TextOrigin(hwnd, e);
    for (size_t at = 0, n = 0; at < e.text.size(); at += n) {
        const LONG adv = ShownWidth(hwnd, m, e, at, &n);
        // The middle of a character divides the choice: for one drawn from 20 with an advance of
        // 8, x = 23 gives the position before it and x = 24 the one after it.
        if (x < pen + adv / 2)
            return static_cast<LONG>(at);
        pen += adv;
    }
    return static_cast<LONG>(e.text.size());
}

MRESULT Char(HWND hwnd, EntryRec &e, MPARAM mp1, MPARAM mp2) {
    Key k = KeyOf(mp1, mp2);
    if (k.up() || k.alt())
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    // Tested before the virtual keys, otherwise Shift+Delete would reach VK_DELETE and remove the
    // text without copying it.
    if (const ClipboardKey op = ClipboardKeyOf(k); op != ClipboardKey::None) {
        Clipboard(hwnd, e, op);
        return MRFROMLONG(TRUE);
    }
    if (k.virt()) {
        // Moving keys pass the Shift state as `extend`, so with Shift held they keep the anchor
        // and select.
        const LONG len = static_cast<LONG>(e.text.size());
        switch (k.vk) {
        case VK_LEFT:
            SetCursor(hwnd, e, PrevPos(e, e.cursor), k.shift());
            return MRFROMLONG(TRUE);
        case VK_RIGHT:
            SetCursor(hwnd, e, NextPos(e, e.cursor), k.shift());
            return MRFROMLONG(TRUE);
        case VK_HOME:
            SetCursor(hwnd, e, 0, k.shift());
            return MRFROMLONG(TRUE);
        case VK_END:
            SetCursor(hwnd, e, len, k.shift());
            return MRFROMLONG(TRUE);
        case VK_BACKSPACE:
            // The key counts as handled even if nothing was removed, so it does not travel on to
            // the default procedure; EN_CHANGE is sent only for a real change.
            if (!e.readOnly && EraseBefore(e))
                Changed(hwnd, e);
            return MRFROMLONG(TRUE);
        case VK_DELETE:
            if (!e.readOnly && EraseAfter(e))
                Changed(hwnd, e);
            return MRFROMLONG(TRUE);
        case VK_SPACE:
            break; // the character below
        default:
            // Virtual keys the field has no use for go to the default procedure.
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        }
    }
    // Values below 32 are control codes and never enter the text. In a read-only field the
    // character is still reported as handled, though nothing is inserted.
    if (k.chr() && !k.ctrl() && k.ch >= 32) {
        const std::string typed = TypedChar(k.ch);
        if (typed.empty())
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        if (!e.readOnly)
            Insert(hwnd, e, typed);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

void PaintEntry(HWND hwnd, const EntryRec &e) {
    Paint p(hwnd);
    if (!p)
        return;
    HPS hps = p.hps();
    const ULONG style = StyleOf(hwnd);
    Fill(hps, p.rect(), Background(hwnd, SYSCLR_ENTRYFIELD));
    const Metrics &m = MetricsOf(hwnd);
    const RECTL a = TextArea(hwnd);
    // Centres the line in the area, with y growing upwards. For an area from 1 to 21, a height of
    // 16 and a descender of 4, the base line is 1 + 2 + 4 = 7.
    const LONG baseline = a.yBottom + (a.yTop - a.yBottom - m.height) / 2 + m.descender;
    const LONG fg =
        (style & WS_DISABLED) ? SysColor(SYSCLR_SHADOWTEXT) : Foreground(hwnd, SYSCLR_WINDOWTEXT);
    const bool unreadable = (style & ES_UNREADABLE) != 0;
    const LONG selFrom = std::min(e.anchor, e.cursor), selTo = std::max(e.anchor, e.cursor);
    LONG pen = a.xLeft + TextOrigin(hwnd, e);
    LONG cursorX = pen;
    // Draws character by character, so that positions on the screen match the sums of advances
    // used for scrolling and hit testing.
    for (size_t at = 0, n = 0; at < e.text.size(); at += n) {
        const LONG adv = ShownWidth(hwnd, m, e, at, &n);
        const LONG i = static_cast<LONG>(at);
        if (i == e.cursor)
            cursorX = pen;
        // A character that is only partly inside the area is left out, which keeps text off the
        // border without clipping. The pen moves on regardless, so later characters keep their
        // places.
        if (pen >= a.xLeft && pen + adv <= a.xRight) {
            // The selection is kept while the field lacks the focus but is not highlighted then.
            const bool selected = e.focused && i >= selFrom && i < selTo;
            if (selected)
                Fill(hps, RECTL{pen, baseline - m.descender, pen + adv, baseline + m.ascender},
                     SysColor(SYSCLR_HILITEBACKGROUND));
            POINTL at0{pen, baseline};
            CHAR star = '*';
            GpiSetColor(hps, selected ? SysColor(SYSCLR_HILITEFOREGROUND) : fg);
            GpiCharStringAt(hps, &at0, unreadable ? 1 : static_cast<LONG>(n),
                            unreadable ? &star : const_cast<PCH>(e.text.data() + at));
        }
        pen += adv;
    }
    // The loop visits the starts of characters and so cannot meet a cursor behind the last one.
    if (e.cursor >= static_cast<LONG>(e.text.size()))
        cursorX = pen;
    if (e.focused && cursorX >= a.xLeft && cursorX < a.xRight)
        Fill(hps, RECTL{cursorX, baseline - m.descender, cursorX + 1, baseline + m.ascender}, fg);
    // Comes after the background fill, which covers the whole window and would erase the edge.
    if (style & ES_MARGIN)
        Sunken(hps, p.rect());
}

MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto *e = new EntryRec;
    const BYTE *cd = static_cast<const BYTE *>(PVOIDFROMMP(mp1));
    if (cd) {
        ENTRYFDATA data{};
        // Reads just the size field first, as the block may be shorter than ENTRYFDATA; the rest
        // is copied only when cb says it is there. Using memcpy avoids any demand on the alignment
        // of the control data.
        std::memcpy(&data.cb, cd, sizeof data.cb);
        if (data.cb >= sizeof data) {
            std::memcpy(&data, cd, sizeof data);
            e->limit = data.cchEditLimit;
        }
    }
    const CREATESTRUCT *cs = static_cast<const CREATESTRUCT *>(PVOIDFROMMP(mp2));
    if (cs && cs->pszText) {
        // strnlen looks at no more than limit + 1 bytes of the caller's text. WholeChars then
        // shortens the copy to the limit without splitting a character.
        e->text.assign(cs->pszText, strnlen(cs->pszText, static_cast<size_t>(e->limit) + 1));
        e->text.resize(
            gpi::WholeChars(e->text, static_cast<size_t>(e->limit), gpi::ProcessCodePage()));
    }
    e->readOnly = cs && (cs->flStyle & ES_READONLY);
    e->anchor = e->cursor = static_cast<LONG>(e->text.size());
    // The record is attached once it is complete. The initial text sets no changed flag and sends
    // no EN_CHANGE, unlike a later SetParams.
    SetRecord(hwnd, e);
    return MRFROMLONG(FALSE);
}

MRESULT SetParams(HWND hwnd, EntryRec &e, MPARAM mp1) {
    std::string text;
    if (!TakeText(mp1, text))
        return MRFROMLONG(FALSE);
    // A text that is too long is shortened silently here; EN_OVERFLOW belongs to Insert.
    if (static_cast<LONG>(text.size()) > e.limit)
        text.resize(gpi::WholeChars(text, static_cast<size_t>(e.limit), gpi::ProcessCodePage()));
    e.text = text;
    e.anchor = e.cursor = static_cast<LONG>(e.text.size());
    // Discards the old scroll position, after which Changed scrolls again as far as the cursor at
    // the end requires. Setting the text this way also marks the field as changed and sends
    // EN_CHANGE.
    e.scroll = 0;
    Changed(hwnd, e);
    return MRFROMLONG(TRUE);
}

} // namespace

MRESULT EXPENTRY EntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    EntryRec *e = Record<EntryRec>(hwnd);
    if (msg == WM_CREATE)
        return Create(hwnd, mp1, mp2);
    // There is no record before WM_CREATE or after WM_DESTROY, so such messages take the default
    // handling.
    if (!e)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY:
        // The pointer is cleared before the record is freed, so a later message finds null and not
        // a dangling pointer.
        SetRecord(hwnd, nullptr);
        delete e;
        return 0;
    case WM_PAINT:
        PaintEntry(hwnd, *e);
        return 0;
    case WM_SETWINDOWPARAMS:
        return SetParams(hwnd, *e, mp1);
    case WM_QUERYWINDOWPARAMS:
        return GiveText(mp1, e->text);
    case WM_CHAR:
        return Char(hwnd, *e, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        if (StyleOf(hwnd) & WS_DISABLED)
            return MRFROMLONG(TRUE);
        WinSetFocus(HWND_DESKTOP, hwnd);
        // Changing the focus sends messages, and a handler may destroy this window and its record.
        // The pointer is therefore compared with the current record before it is used again. The
        // cast to SHORT keeps an x left of the window negative.
        if (Record<EntryRec>(hwnd) == e)
            SetCursor(hwnd, *e, PositionAt(hwnd, *e, static_cast<SHORT>(SHORT1FROMMP(mp1))), false);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        return MRFROMLONG(TRUE);
    case WM_SETFOCUS: {
        const bool getting = SHORT1FROMMP(mp2) != 0;
        // Set before the owner is told, so anything it does in response meets the new state.
        e->focused = getting;
        Redraw(hwnd);
        Notify(hwnd, getting ? EN_SETFOCUS : EN_KILLFOCUS, MPFROMHWND(hwnd));
        return 0;
    }
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
        // A new font changes every width, so the scroll position has to be worked out again before
        // painting.
        KeepCursorVisible(hwnd, *e);
        Redraw(hwnd);
        return 0;
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_ENTRYFIELD);
    case EM_SETTEXTLIMIT:
        // Text already longer than the new limit is kept; the limit applies to later insertions
        // and texts.
        e->limit = SHORT1FROMMP(mp1);
        return MRFROMLONG(TRUE);
    case EM_QUERYSEL:
        return MRFROM2SHORT(std::min(e->anchor, e->cursor), std::max(e->anchor, e->cursor));
    case EM_SETSEL: {
        // The values are unsigned 16-bit offsets. CharBoundary brings one past the end back to it,
        // so 0 and 0xFFFF select the whole of a shorter text.
        e->anchor = CharBoundary(*e, SHORT1FROMMP(mp1));
        e->cursor = CharBoundary(*e, SHORT2FROMMP(mp1));
        KeepCursorVisible(hwnd, *e);
        Redraw(hwnd);
        return MRFROMLONG(TRUE);
    }
    case EM_QUERYCHANGED: {
        // Reading the flag also clears it, so each query tells whether the text changed since the
        // previous one.
        const bool was = e->changed;
        e->changed = false;
        return MRFROMLONG(was);
    }
    case EM_QUERYREADONLY:
        return MRFROMLONG(e->readOnly);
    case EM_SETREADONLY: {
        // Returns the former setting, which lets the caller restore it.
        const bool was = e->readOnly;
        e->readOnly = SHORT1FROMMP(mp1) != 0;
        return MRFROMLONG(was);
    }
    case EM_COPY:
        Clipboard(hwnd, *e, ClipboardKey::Copy);
        return MRFROMLONG(TRUE);
    case EM_CUT:
        Clipboard(hwnd, *e, ClipboardKey::Cut);
        return MRFROMLONG(TRUE);
    case EM_PASTE:
        Clipboard(hwnd, *e, ClipboardKey::Paste);
        return MRFROMLONG(TRUE);
    case EM_CLEAR:
        // Removes the selection without copying it to the clipboard; without a selection no
        // EN_CHANGE is sent.
        if (!e->readOnly && EraseSelection(*e))
            Changed(hwnd, *e);
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pmwin::ctl
