// defproc.cpp: WinDefDlgProc, the default processing of a dialog: a command dismisses the
// dialog with its id, Escape and the frame's close become DID_CANCEL commands, Tab and
// Shift-Tab move the focus along the WS_TABSTOP items, the arrow keys within a WS_GROUP group
// (an automatic radio button reached so is selected), Enter presses the default push button
// (the BS_DEFAULT one; in a template that names none, the DID_OK push button), a mnemonic
// focuses its control; everything else goes to the frame. A push button that has the focus
// takes the default emphasis while it has it, as in PM. WinEnumDlgItem walks the
// dialog's items in template order.
#include "controls/common.h"

namespace pmwin {

namespace {

bool Usable(const Window *w) {
    return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

bool TabItem(HWND hwnd) {
    Window *w = Win(hwnd);
    return Usable(w) && (w->style & WS_TABSTOP);
}

ULONG DlgCode(HWND hwnd) {
    return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, MPVOID, MPVOID));
}

// The item after (step 1) or before (step -1) `from` in `items`, wrapping, that `ok` accepts;
// from may be absent (start at the beginning or the end).
HWND Step(const std::vector<HWND> &items, HWND from, int step, bool (*ok)(HWND)) {
    const long n = static_cast<long>(items.size());
    if (n == 0)
        return NULLHANDLE;
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (items[static_cast<size_t>(i)] == from)
            at = i;
    long i = at < 0 ? (step > 0 ? -1 : n) : at;
    for (long k = 0; k < n; ++k) {
        i = (i + step + n) % n;
        if (ok(items[static_cast<size_t>(i)]))
            return items[static_cast<size_t>(i)];
    }
    return NULLHANDLE;
}

bool UsableHwnd(HWND hwnd) {
    return Usable(Win(hwnd));
}

bool GroupTarget(HWND hwnd) {
    return UsableHwnd(hwnd) && !(DlgCode(hwnd) & DLGC_STATIC);
}

void Focus(HWND hwnd, bool byArrow) {
    if (!hwnd)
        return;
    SetFocus(hwnd);
    const ULONG code = DlgCode(hwnd);
    if (code & DLGC_ENTRYFIELD)
        WinSendMsg(hwnd, EM_SETSEL, MPFROM2SHORT(0, 0x7FFF), MPVOID);
    Window *w = Win(hwnd);
    if (byArrow && w && (code & DLGC_RADIOBUTTON) &&
        (w->style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON && !(w->style & BS_NOCURSORSELECT))
        WinSendMsg(hwnd, BM_CLICK, MPFROMSHORT(TRUE), MPVOID);
}

// The control whose mnemonic is ch: a static hands the focus to the next tab item after it, a
// button is focused and pressed.
bool Mnemonic(HWND dlg, USHORT ch) {
    Window *d = Win(dlg);
    if (!d || ch == 0)
        return false;
    std::vector<HWND> items = d->children.TopFirst();
    for (HWND h : items) {
        if (!UsableHwnd(h) || !WinSendMsg(h, WM_MATCHMNEMONIC, MPFROMSHORT(ch), MPVOID))
            continue;
        const ULONG code = DlgCode(h);
        if (code & DLGC_STATIC) {
            Focus(Step(items, h, 1, [](HWND x) { return TabItem(x); }), false);
        } else {
            SetFocus(h);
            if (code & DLGC_BUTTON)
                WinSendMsg(h, BM_CLICK, MPFROMSHORT(TRUE), MPVOID);
        }
        return true;
    }
    return false;
}

MRESULT DialogChar(HWND dlg, MPARAM mp1, MPARAM mp2) {
    const ctl::Key k = ctl::KeyOf(mp1, mp2);
    if (k.up())
        return MRFROMLONG(FALSE);
    Window *d = Win(dlg);
    if (!d)
        return MRFROMLONG(FALSE);
    const HWND current = ctl::ControlOf(dlg, WinQueryFocus(HWND_DESKTOP));
    if (k.virt()) {
        switch (k.vk) {
        case VK_ESC:
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return MRFROMLONG(TRUE);
        case VK_TAB:
        case VK_BACKTAB: {
            const bool back = k.vk == VK_BACKTAB || k.shift();
            Focus(Step(d->children.TopFirst(), current, back ? -1 : 1,
                       [](HWND x) { return TabItem(x); }),
                  false);
            return MRFROMLONG(TRUE);
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (!current)
                return MRFROMLONG(FALSE);
            const int step = (k.vk == VK_LEFT || k.vk == VK_UP) ? -1 : 1;
            HWND to = Step(ctl::GroupOf(current), current, step, GroupTarget);
            if (to && to != current)
                Focus(to, true);
            return MRFROMLONG(TRUE);
        }
        case VK_ENTER:
        case VK_NEWLINE:
            if (HWND b = ctl::DialogDefaultButton(dlg)) {
                WinSendMsg(b, BM_CLICK, MPFROMSHORT(TRUE), MPVOID);
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
        default:
            break;
        }
    }
    if (k.chr() && !k.ctrl()) {
        // A plain character names a mnemonic only where it is not text for the control.
        const bool textControl = current && (DlgCode(current) & (DLGC_ENTRYFIELD | DLGC_MLE));
        if ((k.alt() || !textControl) && Mnemonic(dlg, k.ch))
            return MRFROMLONG(TRUE);
    }
    return MRFROMLONG(FALSE);
}

} // namespace

namespace ctl {

HWND DialogDefaultButton(HWND dlg) {
    Window *d = Win(dlg);
    FrameRec *f = FrameOf(dlg);
    if (!d || !f || !f->isDialog)
        return NULLHANDLE;
    HWND ok = NULLHANDLE;
    for (HWND h : d->children) {
        Window *w = Win(h);
        if (!Usable(w))
            continue;
        const ULONG code = DlgCode(h);
        if (code & DLGC_DEFAULT)
            return h;
        if (!ok && (code & DLGC_PUSHBUTTON) && w->id == DID_OK)
            ok = h;
    }
    return ok;
}

HWND DefaultEmphasis(HWND dlg) {
    const HWND focus = ControlOf(dlg, WinQueryFocus(HWND_DESKTOP));
    if (focus && UsableHwnd(focus) && (DlgCode(focus) & DLGC_PUSHBUTTON))
        return focus;
    return DialogDefaultButton(dlg);
}

} // namespace ctl

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        return MRFROMLONG(FALSE); // the dialog manager places the focus
    case WM_COMMAND:
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return 0;
    case WM_CLOSE:
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return 0;
    case WM_CHAR:
        return DialogChar(hwndDlg, mp1, mp2);
    case WM_CONTROL:
        return 0;
    default:
        return ctl::FrameProc(hwndDlg, msg, mp1, mp2);
    }
}

OS2_API HWND APIENTRY WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
    Window *d = Win(hwndDlg);
    if (!d) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    const std::vector<HWND> items = d->children.TopFirst();
    const HWND item = hwnd ? ctl::ControlOf(hwndDlg, hwnd) : NULLHANDLE;
    auto tab = [](HWND x) { return TabItem(x); };
    switch (code) {
    case EDI_FIRSTTABITEM:
        return Step(items, NULLHANDLE, 1, tab);
    case EDI_LASTTABITEM:
        return Step(items, NULLHANDLE, -1, tab);
    case EDI_NEXTTABITEM:
        return Step(items, item, 1, tab);
    case EDI_PREVTABITEM:
        return Step(items, item, -1, tab);
    default:
        break;
    }
    if (!item) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    const std::vector<HWND> group = ctl::GroupOf(item);
    switch (code) {
    case EDI_FIRSTGROUPITEM:
        return Step(group, NULLHANDLE, 1, UsableHwnd);
    case EDI_LASTGROUPITEM:
        return Step(group, NULLHANDLE, -1, UsableHwnd);
    case EDI_NEXTGROUPITEM:
        return Step(group, item, 1, UsableHwnd);
    case EDI_PREVGROUPITEM:
        return Step(group, item, -1, UsableHwnd);
    default:
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return NULLHANDLE;
    }
}

} // extern "C"
