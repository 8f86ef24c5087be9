// frame.cpp: the frame class ("#1") as dialogs use it: a border, a title bar with the
// window text (a drag on it moves the window: WM_TRACKFRAME), the system-menu mark and a close
// button that sends SC_CLOSE; the area inside is filled with the dialog background. The frame also
// carries the dialog state that WinLoadDlg, WinProcessDlg and WinDismissDlg keep.
#include "common.h"

#include <cstring>

namespace pmwin::ctl {

namespace {

// Paints a window's border, title bar and close button and turns mouse presses on them into move
// and close requests. FrameProc fetches the record that Create attached and hands it to the
// painting and button handlers. These compute the title bar rectangles afresh through LayoutOf, so
// drawing and hit testing agree after a resize. A close takes two messages: the press sets
// closeDown and captures the mouse, and the release clears both and posts the command if the
// pointer is still over the button.
struct Layout {
    RECTL title{};   // empty without FCF_TITLEBAR
    RECTL sysMenu{}; // empty without FCF_SYSMENU
    RECTL close{};   // empty without FCF_CLOSEBUTTON
};

// Rectangles are in window coordinates with y growing upwards, so the title bar hangs from yTop.
// The two boxes are squares of the bar's height cut from its ends. With a 200 by 100 window,
// border 1 and height 20, the bar is x 1 to 199, y 79 to 99; the system menu takes 1 to 21, the
// close button 179 to 199, and title keeps 21 to 179.
Layout LayoutOf(HWND hwnd, const FrameRec &f) {
    Layout l;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    Window *w = Win(hwnd);
    const LONG b = w ? FrameBorder(w->style) : 0;
    const LONG th = TitleBarHeight(f.fcf);
    if (th == 0)
        return l;
    l.title = RECTL{b, r.yTop - b - th, r.xRight - b, r.yTop - b};
    if (f.fcf & FCF_SYSMENU) {
        l.sysMenu = RECTL{l.title.xLeft, l.title.yBottom, l.title.xLeft + th, l.title.yTop};
        l.title.xLeft = l.sysMenu.xRight;
    }
    if (f.fcf & FCF_CLOSEBUTTON) {
        l.close = RECTL{l.title.xRight - th, l.title.yBottom, l.title.xRight, l.title.yTop};
        l.title.xRight = l.close.xLeft;
    }
    return l;
}

// The right and top edges are exclusive, so a point on the edge shared by title and close button
// belongs to one of them, and an empty rectangle contains no point.
bool Inside(const RECTL &r, LONG x, LONG y) {
    return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
}

// The close button's cross, drawn pel by pel two pels thick.
void Cross(HPS hps, const RECTL &r, LONG rgb) {
    const LONG size = std::min(r.xRight - r.xLeft, r.yTop - r.yBottom);
    const LONG inset = size / 4;
    // A face of 16 pels gives inset 4 and n 8. Both strokes advance one column per step, one
    // rising from the bottom and one falling from the top.
    const LONG n = size - 2 * inset;
    for (LONG i = 0; i < n; ++i) {
        const LONG x = r.xLeft + inset + i;
        const LONG y1 = r.yBottom + inset + i, y2 = r.yTop - 1 - inset - i;
        Fill(hps, RECTL{x, y1, x + 2, y1 + 1}, rgb);
        Fill(hps, RECTL{x, y2, x + 2, y2 + 1}, rgb);
    }
}

void PaintFrame(HWND hwnd, FrameRec *f) {
    Paint p(hwnd);
    if (!p)
        return;
    HPS hps = p.hps();
    const RECTL &all = p.rect();
    Fill(hps, all, Background(hwnd, SYSCLR_DIALOGBACKGROUND));
    Window *w = Win(hwnd);
    const LONG b = w ? FrameBorder(w->style) : 0;
    if (b > 0) {
        Edge(hps, all, SysColor(SYSCLR_WINDOWFRAME), SysColor(SYSCLR_WINDOWFRAME), 1);
        // The outermost pel has the frame colour; the remaining b - 1 pels are shaded light and
        // dark.
        if (b > 1) {
            RECTL inner{all.xLeft + 1, all.yBottom + 1, all.xRight - 1, all.yTop - 1};
            Edge(hps, inner, SysColor(SYSCLR_BUTTONLIGHT), SysColor(SYSCLR_BUTTONDARK), b - 1);
        }
    }
    if (!f)
        return;
    Layout l = LayoutOf(hwnd, *f);
    if (RectEmpty(l.title))
        return;
    // The bar colour also goes behind the two boxes, while the text below stays centred in the
    // narrower title rectangle between them.
    RECTL bar = l.title;
    if (!RectEmpty(l.sysMenu))
        bar.xLeft = l.sysMenu.xLeft;
    if (!RectEmpty(l.close))
        bar.xRight = l.close.xRight;
    Fill(hps, bar, SysColor(SYSCLR_ACTIVETITLE));
    RECTL text = l.title;
    text.xLeft += 4;
    text.xRight -= 4;
    Text(hps, f->title, text, SysColor(SYSCLR_ACTIVETITLETEXT), DT_CENTER | DT_VCENTER);
    if (!RectEmpty(l.sysMenu)) {
        RECTL box{l.sysMenu.xLeft + 2, l.sysMenu.yBottom + 2, l.sysMenu.xRight - 2,
                  l.sysMenu.yTop - 2};
        Fill(hps, box, SysColor(SYSCLR_BUTTONMIDDLE));
        RECTL face = Raised(hps, box);
        const LONG mid = (face.yBottom + face.yTop) / 2;
        Fill(hps, RECTL{face.xLeft + 2, mid - 1, face.xRight - 2, mid + 1},
             SysColor(SYSCLR_WINDOWTEXT));
    }
    if (!RectEmpty(l.close)) {
        RECTL box{l.close.xLeft + 2, l.close.yBottom + 2, l.close.xRight - 2, l.close.yTop - 2};
        Fill(hps, box, SysColor(SYSCLR_BUTTONMIDDLE));
        RECTL face = f->closeDown ? Sunken(hps, box) : Raised(hps, box);
        Cross(hps, face, SysColor(SYSCLR_WINDOWTEXT));
    }
}

MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto *f = new FrameRec;
    const CREATESTRUCT *cs = static_cast<const CREATESTRUCT *>(PVOIDFROMMP(mp2));
    if (cs && cs->pszText)
        f->title = cs->pszText;
    // FRAMECDATA: cb (USHORT) then the creation flags, packed.
    const BYTE *cd = static_cast<const BYTE *>(PVOIDFROMMP(mp1));
    if (cd) {
        // The block is packed, so the flags start at offset 2 and may be unaligned; hence the
        // copies through memcpy. A cb below 6 (2 bytes of cb, 4 of flags) leaves fcf at its
        // initial value.
        USHORT cb;
        std::memcpy(&cb, cd, sizeof cb);
        if (cb >= 6)
            std::memcpy(&f->fcf, cd + 2, sizeof f->fcf);
    }
    SetRecord(hwnd, f);
    return MRFROMLONG(FALSE);
}

MRESULT ButtonDown(HWND hwnd, FrameRec *f, MPARAM mp1) {
    const LONG x = SHORT1FROMMP(mp1), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    Layout l = LayoutOf(hwnd, *f);
    if (!RectEmpty(l.close) && Inside(l.close, x, y)) {
        f->closeDown = true;
        // The capture brings the release to this window even when the pointer has left it by then.
        WinSetCapture(HWND_DESKTOP, hwnd);
        WinInvalidateRect(hwnd, &l.close, FALSE);
    } else if (!RectEmpty(l.title) && Inside(l.title, x, y)) {
        // A drag of the title bar moves the window.
        WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), MPVOID);
    }
    return MRFROMLONG(TRUE);
}

MRESULT ButtonUp(HWND hwnd, FrameRec *f, MPARAM mp1) {
    if (!f->closeDown)
        return MRFROMLONG(TRUE);
    // With the mouse captured, the release may lie left of or below the window, so the coordinates
    // must be read as signed.
    const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    const LONG y = static_cast<SHORT>(SHORT2FROMMP(mp1));
    f->closeDown = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    Layout l = LayoutOf(hwnd, *f);
    WinInvalidateRect(hwnd, &l.close, FALSE);
    // A release outside the button cancels the close. The command is posted, not sent, so it is
    // handled after this function has finished with f.
    if (Inside(l.close, x, y))
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
    return MRFROMLONG(TRUE);
}

} // namespace

// The class is checked first because the record of another class must not be read as a FrameRec;
// such windows give null.
FrameRec *FrameOf(HWND hwnd) {
    return ClassNumber(hwnd) == 1 ? Record<FrameRec>(hwnd) : nullptr;
}

// The first matching style wins, so a window with both FS_DLGBORDER and FS_BORDER gets the dialog
// width. LayoutOf and PaintFrame both use this value, which keeps the title bar inside the drawn
// border.
LONG FrameBorder(ULONG style) {
    if (style & FS_DLGBORDER)
        return WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    if (style & FS_SIZEBORDER)
        return WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    if (style & FS_BORDER)
        return WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    return 0;
}

LONG TitleBarHeight(ULONG fcf) {
    return (fcf & FCF_TITLEBAR) ? WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) : 0;
}

MRESULT EXPENTRY FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    FrameRec *f = Record<FrameRec>(hwnd);
    switch (msg) {
    case WM_CREATE:
        return Create(hwnd, mp1, mp2);
    case WM_DESTROY:
        // The record is detached before it is freed, so a later message finds null instead of a
        // dangling pointer.
        SetRecord(hwnd, nullptr);
        delete f;
        return 0;
    case WM_PAINT:
        PaintFrame(hwnd, f);
        return 0;
    case WM_SETWINDOWPARAMS:
        if (f && TakeText(mp1, f->title)) {
            Layout l = LayoutOf(hwnd, *f);
            WinInvalidateRect(hwnd, &l.title, FALSE);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    case WM_QUERYWINDOWPARAMS:
        return f ? GiveText(mp1, f->title) : MRFROMLONG(FALSE);
    case WM_BUTTON1DOWN:
        return f ? ButtonDown(hwnd, f, mp1) : MRFROMLONG(TRUE);
    case WM_BUTTON1UP:
        return f ? ButtonUp(hwnd, f, mp1) : MRFROMLONG(TRUE);
    case WM_PRESPARAMCHANGED:
        WinInvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_QUERYDLGCODE:
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace pmwin::ctl
