// msgbox.cpp: WinMessageBox: a box window (id = the box's id) and a modal loop. Headless, the
// driver's proc answers each box as it opens: an MBID_* value at once, DRV_MBANSWER_HELP (a
// help request for the box's id, then the default button), or DRV_MBANSWER_HOLD: the box stays
// open and its loop dispatches the thread's messages (other windows keep getting theirs, timers
// included) and calls the idle proc until DrvAnswerMsgBox answers it. Its Help button and F1
// send the help request and leave the box open.
//
// The owner is not disabled while the box is open, so its input still arrives (the widget
// answers a double-click during its own error box with a box of its own).
#include "wm.h"

#include <algorithm>
#include <cstring>

#pragma weak WinDrawText // drawtext.cpp may not be linked in yet

namespace pmwin {

struct MsgBox {
    DRVMSGBOXINFO info{};
    std::string title;
    std::string text;
    bool answered = false;
    ULONG answer = 0;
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
    return id == MBID_IGNORE || id == MBID_CANCEL ? 60 : 50;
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

void DrawText(HPS hps, const std::string &text, RECTL r, LONG color, ULONG flags) {
    if (!WinDrawText)
        return;
    const char *p = text.c_str();
    LONG left = static_cast<LONG>(text.size());
    while (left > 0 && r.yTop - r.yBottom >= 12) {
        RECTL line = r;
        LONG used = WinDrawText(hps, left, p, &line, color, 0, flags | DT_WORDBREAK);
        if (used <= 0)
            break;
        p += used;
        left -= used;
        while (left > 0 && (*p == '\r' || *p == '\n' || *p == ' ')) {
            ++p;
            --left;
        }
        r.yTop -= 16;
    }
}

// The box's buttons, left to right, in window coordinates.
std::vector<std::pair<ULONG, RECTL>> ButtonRects(HWND hwnd, const MsgBox *box) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    std::vector<ULONG> ids = Buttons(box->info.flStyle);
    if (box->info.flStyle & MB_HELP)
        ids.push_back(MBID_HELP);
    std::vector<std::pair<ULONG, RECTL>> rects;
    LONG x = r.xLeft + 11;
    for (ULONG id : ids) {
        RECTL b{x, r.yBottom + 7, x + static_cast<LONG>(ButtonLabelWidth(id)), r.yBottom + 29};
        rects.emplace_back(id, b);
        x = b.xRight + 8;
    }
    return rects;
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
    RECTL inner{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
    WinFillRect(hps, &inner, SysColor(SYSCLR_DIALOGBACKGROUND));
    RECTL title{inner.xLeft, inner.yTop - 20, inner.xRight, inner.yTop};
    WinFillRect(hps, &title, SysColor(SYSCLR_ACTIVETITLE));
    if (box) {
        DrawText(hps, box->title, title, SysColor(SYSCLR_ACTIVETITLETEXT), DT_CENTER | DT_VCENTER);
        RECTL body{inner.xLeft + 10, inner.yBottom + 36, inner.xRight - 10, title.yBottom - 8};
        DrawText(hps, box->text, body, SysColor(SYSCLR_WINDOWTEXT), DT_LEFT | DT_TOP);
        for (const auto &[id, b] : ButtonRects(hwnd, box)) {
            WinFillRect(hps, &b, SysColor(SYSCLR_BUTTONDARK));
            RECTL face{b.xLeft, b.yBottom + 1, b.xRight - 1, b.yTop};
            WinFillRect(hps, &face, SysColor(SYSCLR_BUTTONLIGHT));
            RECTL mid{face.xLeft + 1, face.yBottom, face.xRight, face.yTop - 1};
            WinFillRect(hps, &mid, SysColor(SYSCLR_BUTTONMIDDLE));
            DrawText(hps, ButtonLabel(id), mid, SysColor(SYSCLR_WINDOWTEXT),
                     DT_CENTER | DT_VCENTER);
        }
    }
    WinEndPaint(hps);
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
    case WM_BUTTON1UP: {
        // A click on a button answers the box with it; Help shows the help and leaves the
        // box open, as PM's boxes do, so that its message can still be read.
        const POINTL pt{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
        if (box && !box->answered)
            for (const auto &[id, b] : ButtonRects(hwnd, box))
                if (pt.x >= b.xLeft && pt.x < b.xRight && pt.y >= b.yBottom && pt.y < b.yTop) {
                    if (id == MBID_HELP)
                        RequestHelp(box);
                    else
                        Resolve(box, id);
                }
        return MRFROMLONG(TRUE);
    }
    case WM_CLOSE:
        // Closed from a title bar: as Escape.
        return WinSendMsg(hwnd, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0),
                          MPFROM2SHORT(0, VK_ESC));
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        if (!box || (fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
            return MRFROMLONG(TRUE);
        switch (SHORT2FROMMP(mp2)) {
        case VK_ENTER:
        case VK_NEWLINE:
            Resolve(box, DefaultButton(box->info.flStyle));
            break;
        case VK_ESC: {
            std::vector<ULONG> b = Buttons(box->info.flStyle);
            if (std::find(b.begin(), b.end(), static_cast<ULONG>(MBID_CANCEL)) != b.end())
                Resolve(box, MBID_CANCEL);
            else if (b.size() == 1)
                Resolve(box, b[0]);
            break;
        }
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
    const LONG cx = std::clamp<LONG>(static_cast<LONG>(box.text.size()) * 7 + 40, 240, 480);
    const LONG cy = 120 + 16 * std::min<LONG>(static_cast<LONG>(box.text.size()) / 60, 10);
    // Centred on the owner's monitor (on the desktop), else on the parent.
    RECTL area{0, 0, parent->cx, parent->cy};
    if (parent->hwnd == S().desktop)
        area = MonitorOf(owner);
    const LONG x = std::max<LONG>(area.xLeft + (area.xRight - area.xLeft - cx) / 2, area.xLeft);
    const LONG y = std::max<LONG>(area.yBottom + (area.yTop - area.yBottom - cy) / 2, area.yBottom);
    HWND hwndBox =
        WinCreateWindow(parent->hwnd, kBoxClass, box.title.c_str(), 0, x, y, cx, cy,
                        owner ? owner->hwnd : NULLHANDLE, HWND_TOP, idWindow, nullptr, nullptr);
    if (!hwndBox)
        return MBID_ERROR;
    WinSetWindowPtr(hwndBox, 0, &box);
    box.info.hwndBox = hwndBox;
    box.info.hwndOwner = owner ? owner->hwnd : NULLHANDLE;
    box.info.idWindow = idWindow;
    box.info.flStyle = flStyle;
    box.info.pszTitle = box.title.c_str();
    box.info.pszText = box.text.c_str();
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
