// process.cpp: WinProcessDlg, the dialog's nested modal loop (shows the dialog, gives it
// the focus, dispatches the thread's messages until WinDismissDlg), and WinDismissDlg.
//
// The loop calls the driver's idle proc when the queue is empty; when the proc has nothing
// more to give, or WM_QUIT arrives (it is posted again for the loop outside), the dialog ends
// as dismissed with DID_CANCEL. The owner is not disabled meanwhile: the thread's other
// windows keep getting their messages, input included.
#include "controls/common.h"

namespace pmwin {

namespace ctl {

HWND ControlOf(HWND dlg, HWND hwnd) {
    Window *d = Win(dlg);
    for (Window *w = Win(hwnd); w && d; w = Parent(w))
        if (Parent(w) == d)
            return w->hwnd;
    return NULLHANDLE;
}

void GiveInitialFocus(HWND dlg) {
    FrameRec *f = FrameOf(dlg);
    if (!f || !f->focusPending)
        return;
    f->focusPending = false;
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus && (focus == dlg || ControlOf(dlg, focus)))
        return; // already inside the dialog
    HWND target = f->focusItem && WinIsWindow(NULLHANDLE, f->focusItem) ? f->focusItem : NULLHANDLE;
    if (!target)
        target = WinEnumDlgItem(dlg, NULLHANDLE, EDI_FIRSTTABITEM);
    SetFocus(target ? target : dlg);
}

} // namespace ctl

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API ULONG APIENTRY WinProcessDlg(HWND hwndDlg) {
    ctl::FrameRec *f = ctl::FrameOf(hwndDlg);
    if (!f || !f->isDialog) {
        Fail(PMERR_INVALID_HWND);
        return DID_ERROR;
    }
    if (!f->dismissed) {
        const HWND before = WinQueryFocus(HWND_DESKTOP);
        if (DrvQueryWindowRole(hwndDlg) == DRV_ROLE_NORMAL)
            DrvSetWindowRole(hwndDlg, DRV_ROLE_DIALOG); // a no-op for a dialog inside a window
        WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
        ctl::GiveInitialFocus(hwndDlg);
        if ((f = ctl::FrameOf(hwndDlg)) == nullptr)
            return DID_ERROR;
        ++f->loops;
        PMWIN_TRACE("dialog %08lx: modal loop", static_cast<unsigned long>(hwndDlg));
        LoopEnd end = RunModalLoop([hwndDlg] {
            ctl::FrameRec *x = ctl::FrameOf(hwndDlg);
            return !x || x->dismissed;
        });
        f = ctl::FrameOf(hwndDlg);
        if (!f)
            return DID_ERROR; // destroyed inside its own loop
        --f->loops;
        if (!f->dismissed) {
            PMWIN_TRACE("dialog %08lx: loop ended (%s) as cancelled",
                        static_cast<unsigned long>(hwndDlg),
                        end == LoopEnd::Quit ? "quit" : "idle");
            WinDismissDlg(hwndDlg, DID_CANCEL);
        }
        if (before && WinIsWindow(NULLHANDLE, before) && !ctl::ControlOf(hwndDlg, before) &&
            before != hwndDlg && !WinQueryFocus(HWND_DESKTOP))
            SetFocus(before);
    }
    const ULONG result = f->result;
    f->dismissed = false; // a later WinProcessDlg runs the dialog again
    PMWIN_TRACE("dialog %08lx: result %lu", static_cast<unsigned long>(hwndDlg),
                static_cast<unsigned long>(result));
    return result;
}

OS2_API BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    ctl::FrameRec *f = ctl::FrameOf(hwndDlg);
    if (!f || !f->isDialog)
        return Fail(PMERR_INVALID_HWND);
    f->dismissed = true;
    f->result = usResult;
    // The focus leaves the hidden dialog for its owner.
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (focus == hwndDlg || ctl::ControlOf(hwndDlg, focus)) {
        Window *w = Win(hwndDlg);
        Window *owner = w && w->owner ? Win(w->owner) : nullptr;
        SetFocus(owner && !owner->isRoot ? owner->hwnd : NULLHANDLE);
    }
    WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

} // extern "C"
