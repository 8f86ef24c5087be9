// static.cpp: the static class ("#5"): text laid out by the DT_* flags of its style (with
// a mnemonic, alignment and word breaks), on its background presentation colour; group boxes
// (an etched frame with the text in its top edge); filled and framed rectangles.
#include "common.h"

namespace pmwin::ctl {

namespace {

// One record per window, made in WM_CREATE and freed in WM_DESTROY. It keeps the text with its '~'
// marks; the style is not copied here but read from the window at each paint.
struct StaticRec {
    std::string text;
};

// The two masks do not overlap, so the kind of control and the DT_* text flags can be read from
// the same style word independently.
constexpr ULONG kPrimary = 0x003F;   // SS_TEXT .. SS_SYSICON
constexpr ULONG kTextFlags = 0x7F00; // DT_CENTER .. DT_WORDBREAK, as the style carries them

// Gives 0 for a handle without a window, so every flag test on the result reads as not set.
ULONG StyleOf(HWND hwnd) {
    Window *w = Win(hwnd);
    return w ? w->style : 0;
}

void PaintText(HWND hwnd, HPS hps, const RECTL &r, const StaticRec &s, ULONG style) {
    Fill(hps, r, Background(hwnd, SYSCLR_DIALOGBACKGROUND));
    const bool disabled = (style & WS_DISABLED) != 0;
    const LONG fg =
        disabled ? SysColor(SYSCLR_SHADOWTEXT) : Foreground(hwnd, SYSCLR_WINDOWSTATICTEXT);
    const ULONG dt = style & kTextFlags;
    // DT_WORDBREAK chooses the function and is then taken out of the flags; alignment and mnemonic
    // bits are passed on in both branches.
    if (dt & DT_WORDBREAK)
        WrappedText(hps, s.text, r, fg, dt & ~static_cast<ULONG>(DT_WORDBREAK), MetricsOf(hwnd));
    else
        Text(hps, s.text, r, fg, dt);
}

void PaintGroupBox(HWND hwnd, HPS hps, const RECTL &r, const StaticRec &s) {
    const Metrics &m = MetricsOf(hwnd);
    // y grows upwards, so this lowers the frame's top line by half the text height, rounded up, to
    // run through the middle of the label. With a height of 13 it lies 7 pels below yTop, while
    // the label takes the top 13.
    const LONG mid = r.yTop - (m.height + 1) / 2;
    // Etched: a light outline with a dark one a pel up and to the left over it.
    Edge(hps, RECTL{r.xLeft + 1, r.yBottom, r.xRight, mid}, SysColor(SYSCLR_BUTTONLIGHT),
         SysColor(SYSCLR_BUTTONLIGHT));
    Edge(hps, RECTL{r.xLeft, r.yBottom + 1, r.xRight - 1, mid + 1}, SysColor(SYSCLR_BUTTONDARK),
         SysColor(SYSCLR_BUTTONDARK));
    // Without a text the top edge stays unbroken, so no gap may be filled below.
    if (s.text.empty())
        return;
    std::string shown;
    // The '~' marks take no room on the screen and are dropped for measuring only: "~Size" is
    // measured as "Size". The drawing call still gets s.text, because DT_MNEMONIC needs the mark.
    for (char c : s.text)
        if (c != '~')
            shown += c;
    // The 4 extra pels leave 2 on either side of the text. As the label starts 6 pels in, the cap
    // keeps 4 pels of frame at the right: in a box 100 pels wide the label is at most 90, from 6
    // to 96.
    const LONG width = std::min(m.Width(shown) + 4, r.xRight - r.xLeft - 10);
    const RECTL label{r.xLeft + 6, r.yTop - m.height, r.xLeft + 6 + width, r.yTop};
    // Clears the stretch of frame behind the label, so it has to come after both outlines and
    // before the text.
    Fill(hps, label, Background(hwnd, SYSCLR_DIALOGBACKGROUND));
    Text(hps, s.text, RECTL{label.xLeft + 2, label.yBottom, label.xRight, label.yTop},
         Foreground(hwnd, SYSCLR_WINDOWSTATICTEXT), DT_LEFT | DT_TOP | DT_MNEMONIC);
}

void PaintStatic(HWND hwnd, const StaticRec &s) {
    Paint p(hwnd);
    if (!p)
        return;
    const ULONG style = StyleOf(hwnd);
    HPS hps = p.hps();
    const RECTL &r = p.rect();
    // The masked value is compared as a whole number, not bit by bit, so exactly one kind of
    // drawing is chosen.
    switch (style & kPrimary) {
    case SS_TEXT:
        PaintText(hwnd, hps, r, s, style);
        break;
    case SS_GROUPBOX:
        PaintGroupBox(hwnd, hps, r, s);
        break;
    case SS_FGNDRECT:
        Fill(hps, r, Foreground(hwnd, SYSCLR_WINDOWFRAME));
        break;
    case SS_BKGNDRECT:
        Fill(hps, r, Background(hwnd, SYSCLR_DIALOGBACKGROUND));
        break;
    // The halftone kinds use the system colour directly, so unlike the foreground and background
    // kinds they do not go through the window's own colours.
    case SS_HALFTONERECT:
        Fill(hps, r, SysColor(SYSCLR_BUTTONDARK));
        break;
    case SS_FGNDFRAME:
        Edge(hps, r, Foreground(hwnd, SYSCLR_WINDOWFRAME), Foreground(hwnd, SYSCLR_WINDOWFRAME));
        break;
    case SS_BKGNDFRAME:
        Edge(hps, r, Background(hwnd, SYSCLR_DIALOGBACKGROUND),
             Background(hwnd, SYSCLR_DIALOGBACKGROUND));
        break;
    case SS_HALFTONEFRAME:
        Edge(hps, r, SysColor(SYSCLR_BUTTONDARK), SysColor(SYSCLR_BUTTONDARK));
        break;
    default:
        // FIXME: icons and bitmaps (SS_ICON, SS_BITMAP, SS_SYSICON) are not drawn.
        break;
    }
}

} // namespace

MRESULT EXPENTRY StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Null until WM_CREATE has stored a record and again after WM_DESTROY, which is why the cases
    // that use the text test it first.
    StaticRec *s = Record<StaticRec>(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto *rec = new StaticRec;
        const CREATESTRUCT *cs = static_cast<const CREATESTRUCT *>(PVOIDFROMMP(mp2));
        if (cs && cs->pszText)
            rec->text = cs->pszText;
        SetRecord(hwnd, rec);
        // FALSE lets the creation of the window go on.
        return MRFROMLONG(FALSE);
    }
    case WM_DESTROY:
        // The record is detached before it is deleted, so a message that comes later finds null
        // and not a freed pointer.
        SetRecord(hwnd, nullptr);
        delete s;
        return 0;
    case WM_PAINT:
        if (s)
            PaintStatic(hwnd, *s);
        else
            WinDefWindowProc(hwnd, msg, mp1, mp2);
        return 0;
    case WM_SETWINDOWPARAMS:
        // The repaint is asked for only if TakeText reports success; otherwise the sender gets
        // FALSE and the window is left as it was.
        if (s && TakeText(mp1, s->text)) {
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    case WM_QUERYWINDOWPARAMS:
        return s ? GiveText(mp1, s->text) : MRFROMLONG(FALSE);
    case WM_MATCHMNEMONIC:
        // Without DT_MNEMONIC in the style no key matches, even if the text holds a '~'.
        return MRFROMLONG(s && (StyleOf(hwnd) & DT_MNEMONIC) && MatchesMnemonic(s->text, mp1));
    case WM_QUERYDLGCODE:
        return MRFROMLONG(DLGC_STATIC);
    // Both messages can change the colours PaintText picks (WS_DISABLED selects the shadow
    // colour), so the window is drawn anew.
    case WM_PRESPARAMCHANGED:
    case WM_ENABLE:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pmwin::ctl
