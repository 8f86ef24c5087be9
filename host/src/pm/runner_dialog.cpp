// runner_dialog.cpp: the scenario commands between settings and end, acting on the open
// settings dialog through window calls and the platform's input.
#include "runner.h"

#include <cstring>
#include <vector>

namespace host {

namespace {

// Carries out a scenario's commands on the innermost open settings dialog. A command first finds
// its target through OpenDialog or DialogControl, which report the failure themselves, so the
// command only has to return false on NULLHANDLE. DialogControl takes the control's id from
// num[0], and further arguments follow it in num or text. Keys and clicks are then posted as
// driver input and follow the focus or the pointer, while text, cursor and colour are set on the
// control directly. ExecFocused and ExecShow change nothing in the dialog themselves but write
// what they find to the log.
struct KeyCode {
    const char *name;
    USHORT vkey;
    USHORT ch;
};

// A ch of 0 marks a key without a character: "esc" is posted as a virtual key alone, "enter" as
// VK_NEWLINE together with '\r'.
const KeyCode Keys[] = {
    {"esc", VK_ESC, 0},           {"enter", VK_NEWLINE, '\r'},    {"newline", VK_NEWLINE, '\r'},
    {"tab", VK_TAB, '\t'},        {"backspace", VK_BACKSPACE, 8}, {"delete", VK_DELETE, 0},
    {"left", VK_LEFT, 0},         {"right", VK_RIGHT, 0},         {"up", VK_UP, 0},
    {"down", VK_DOWN, 0},         {"home", VK_HOME, 0},           {"end", VK_END, 0},
    {"space", VK_SPACE, ' '},     {"backtab", VK_BACKTAB, 0},     {"pageup", VK_PAGEUP, 0},
    {"pagedown", VK_PAGEDOWN, 0},
};

void PostKey(USHORT vkey, USHORT ch) {
    DrvPostChar(ch, vkey, KC_VIRTUALKEY | (ch ? KC_CHAR : 0));
}

// The length of the UTF-8 sequence at text[at] and its value (up to U+FFFF, what a posted
// character holds); 0 when no such sequence starts there.
size_t Utf8At(const std::string &text, size_t at, USHORT *value) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. ASCII, stray
    // continuation bytes and leads from F0 up (values above U+FFFF) give 0, and PostText then
    // posts the byte as it is.
    const size_t n = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : 0;
    if (n == 0 || text.size() - at < n)
        return 0;
    // The lead byte gives the top bits and each further byte six more: for E2 82 AC, v goes 0x2,
    // 0x82, 0x20AC.
    unsigned v = b0 & (n == 2 ? 0x1F : 0x0F);
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (b & 0x3F);
    }
    // Refuses three-byte forms of values that fit in two bytes, and surrogates, which are not
    // characters.
    if ((n == 3 && v < 0x800) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *value = static_cast<USHORT>(v);
    return n;
}

// Keystrokes for a text: under code page 1208 one for each UTF-8 character (its Unicode
// value), otherwise one for each byte.
void PostText(const std::string &text) {
    // The first entry is the current code page; if the query fails, the text goes out byte by
    // byte.
    ULONG cp[1] = {0}, got = 0;
    const bool utf8 = DosQueryCp(sizeof cp, cp, &got) == NO_ERROR && cp[0] == 1208;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        USHORT value = 0;
        if (c == '\n') {
            PostKey(VK_NEWLINE, '\r');
        } else if (c == '\t') {
            PostKey(VK_TAB, '\t');
        } else if (const size_t n = utf8 ? Utf8At(text, at, &value) : 0) {
            DrvPostChar(value, 0, KC_CHAR);
            // The loop's own ++at takes the last byte of the sequence: after a three-byte
            // character this adds 2 and the loop adds 1.
            at += n - 1;
        } else {
            // Without the cast through unsigned char, a byte from 0x80 up could be sign-extended
            // into a different character value.
            DrvPostChar(static_cast<unsigned char>(c), 0, KC_CHAR);
        }
    }
}

// A window counts as its own descendant; NULLHANDLE gives false.
bool IsDescendant(HWND hwnd, HWND ancestor) {
    for (; hwnd != NULLHANDLE && hwnd != HWND_DESKTOP; hwnd = WinQueryWindow(hwnd, QW_PARENT))
        if (hwnd == ancestor)
            return true;
    return false;
}

// Tells ExecShow whether BM_QUERYCHECK makes sense for the control. "#3" is the class name of
// WC_BUTTON, and the primary style is one number rather than a set of flags, so it is masked out
// and compared whole.
bool IsCheckable(HWND hwnd) {
    char cls[16] = "";
    WinQueryClassName(hwnd, sizeof cls, cls);
    if (std::strcmp(cls, "#3") != 0)
        return false;
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE) & BS_PRIMARYSTYLES;
    return style == BS_CHECKBOX || style == BS_AUTOCHECKBOX || style == BS_RADIOBUTTON ||
           style == BS_AUTORADIOBUTTON || style == BS_3STATE || style == BS_AUTO3STATE;
}

// The dialog's control with the id: a direct child of the dialog (as WinWindowFromID finds it).
HWND FindControl(HWND dlg, ULONG id) {
    HENUM henum = WinBeginEnumWindows(dlg);
    HWND hwnd, found = NULLHANDLE;
    // Stops at the first match, so of several children with the same id the first one enumerated
    // wins. The enumeration is ended on either outcome, because its handle has to be released.
    while (found == NULLHANDLE && (hwnd = WinGetNextWindow(henum)) != NULLHANDLE)
        if (WinQueryWindowUShort(hwnd, QWS_ID) == id)
            found = hwnd;
    WinEndEnumWindows(henum);
    return found;
}

} // namespace

// Posts one key with its modifiers to whatever has the focus. A one-character name stands for that
// character itself; longer names are looked up in Keys, and an unknown one posts nothing and
// returns false.
bool PostKeyByName(const std::string &name, uint32_t mods) {
    // KC_SHIFT, KC_CTRL and KC_ALT have the values the scenario gives (8, 16, 32).
    const ULONG fs = mods & (KC_SHIFT | KC_CTRL | KC_ALT);
    if (name.size() == 1) {
        DrvPostChar(static_cast<unsigned char>(name[0]), 0, fs | KC_CHAR);
        return true;
    }
    for (const KeyCode &k : Keys)
        if (name == k.name) {
            // Shift+Tab is PM's back tab, as a keyboard gives it.
            if (k.vkey == VK_TAB && (fs & KC_SHIFT))
                DrvPostChar(0, VK_BACKTAB, fs | KC_VIRTUALKEY);
            else
                DrvPostChar(k.ch, k.vkey, fs | KC_VIRTUALKEY | (k.ch ? KC_CHAR : 0));
            return true;
        }
    return false;
}

// Fails in two distinct cases: no settings block is in progress, or one is but its dialog is not
// open.
HWND Runner::OpenDialog(const Command &c) {
    Context *ctx = InnermostSettings();
    if (ctx == nullptr) {
        Fail(c, "no settings dialog is open");
        return NULLHANDLE;
    }
    HWND dlg = DialogOf(*ctx);
    if (dlg == NULLHANDLE)
        Fail(c, "the settings dialog of line " + std::to_string(ctx->line) + " is not open");
    return dlg;
}

HWND Runner::DialogControl(const Command &c) {
    HWND dlg = OpenDialog(c);
    if (dlg == NULLHANDLE)
        return NULLHANDLE;
    // Window ids are 16 bits wide, so the number is cut to match what QWS_ID returns: -1 is looked
    // for as 65535. The failure message shows the number as given.
    HWND ctl = FindControl(dlg, static_cast<ULONG>(c.num[0]) & 0xFFFF);
    if (ctl == NULLHANDLE)
        Fail(c, "the dialog has no control " + std::to_string(c.num[0]));
    return ctl;
}

bool Runner::ExecWait(const Command &c) {
    if (OpenDialog(c) == NULLHANDLE)
        return false;
    AdvanceClock(static_cast<unsigned long>(c.num[0]));
    return true;
}

// Logs the dialog's control that holds the focus (0: none of them), as its id and class.
bool Runner::ExecFocused(const Command &c) {
    HWND dlg = OpenDialog(c);
    if (dlg == NULLHANDLE)
        return false;
    // Input posted earlier may still move the focus, so it is handled before the focus is read.
    DrvProcessPending();
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // Climbs from the focus window to the dialog's direct child, so focus in the entry field
    // inside a combo box is logged as the combo box. Focus outside the dialog, or on the dialog
    // itself, runs out of parents and is logged as 0.
    while (focus != NULLHANDLE && WinQueryWindow(focus, QW_PARENT) != dlg && focus != HWND_DESKTOP)
        focus = WinQueryWindow(focus, QW_PARENT);
    char cls[16] = "";
    if (focus != NULLHANDLE && focus != HWND_DESKTOP)
        WinQueryClassName(focus, sizeof cls, cls);
    else
        focus = NULLHANDLE;
    TheHost().log.Write(Event("focus")
                            .Num("id", focus ? WinQueryWindowUShort(focus, QWS_ID) : 0)
                            .Str("class", cls));
    return true;
}

bool Runner::ExecClose(const Command &c) {
    HWND dlg = OpenDialog(c);
    if (dlg == NULLHANDLE)
        return false;
    // Posted as the system menu's Close would be, so the dialog handles it only after this command
    // has returned.
    WinPostMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
    return true;
}

bool Runner::ExecText(const Command &c) {
    HWND ctl = DialogControl(c);
    if (ctl == NULLHANDLE)
        return false;
    // Replaces the whole text without any keystrokes; ExecType is the command that goes through
    // the keyboard.
    WinSetWindowText(ctl, c.text.c_str());
    return true;
}

bool Runner::ExecType(const Command &c) {
    HWND ctl = DialogControl(c);
    if (ctl == NULLHANDLE)
        return false;
    // Posted characters go to the focus window, so the focus must move before PostText.
    WinSetFocus(HWND_DESKTOP, ctl);
    PostText(c.text);
    return true;
}

bool Runner::ExecFocus(const Command &c) {
    HWND ctl = DialogControl(c);
    if (ctl == NULLHANDLE)
        return false;
    WinSetFocus(HWND_DESKTOP, ctl);
    return true;
}

// Button 1 down and up in the middle of the control, which must be the window there.
bool Runner::ExecClick(const Command &c) {
    HWND ctl = DialogControl(c);
    if (ctl == NULLHANDLE)
        return false;
    RECTL rcl;
    WinQueryWindowRect(ctl, &rcl);
    // The middle is in the control's own coordinates until it is mapped: a control of 100 by 20
    // gives (50, 10).
    POINTL pt{(rcl.xLeft + rcl.xRight) / 2, (rcl.yBottom + rcl.yTop) / 2};
    WinMapWindowPoints(ctl, HWND_DESKTOP, &pt, 1);
    HWND target = DrvPostMouse(WM_BUTTON1DOWN, pt.x, pt.y, 0);
    // The press may land on a child of the control, such as the entry field of a combo box, and
    // that counts as a hit.
    if (!IsDescendant(target, ctl))
        return Fail(c, "control " + std::to_string(c.num[0]) +
                           " is not under the pointer (hidden or covered)");
    DrvPostMouse(WM_BUTTON1UP, pt.x, pt.y, 0);
    return true;
}

// The cursor of a multi-line entry field to line num[1], column num[2] (both from 1).
bool Runner::ExecCursor(const Command &c) {
    HWND ctl = DialogControl(c);
    if (ctl == NULLHANDLE)
        return false;
    // The field counts lines from 0, the scenario from 1.
    IPT start = static_cast<IPT>(
        LONGFROMMR(WinSendMsg(ctl, MLM_CHARFROMLINE, MPFROMLONG(c.num[1] - 1), MPVOID)));
    LONG lines = static_cast<LONG>(LONGFROMMR(WinSendMsg(ctl, MLM_QUERYLINECOUNT, MPVOID, MPVOID)));
    if (start < 0 || c.num[1] > lines)
        return Fail(c, "control " + std::to_string(c.num[0]) + " has no line " +
                           std::to_string(c.num[1]));
    // An insertion point counts from the start of the text: on a line that starts at 12, column 3
    // is 14. Giving it as both ends of the selection places the cursor and selects nothing.
    IPT ipt = start + static_cast<IPT>(c.num[2] - 1);
    WinSendMsg(ctl, MLM_SETSEL, MPFROMLONG(ipt), MPFROMLONG(ipt));
    return true;
}

bool Runner::ExecColor(const Command &c) {
    HWND ctl = DialogControl(c);
    if (ctl == NULLHANDLE)
        return false;
    LONG rgb = static_cast<LONG>(c.num[1]);
    // The parameter is passed by address and size, and overrides the background colour for this
    // control.
    WinSetPresParam(ctl, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
    return true;
}

bool Runner::ExecShow(const Command &c) {
    HWND ctl = DialogControl(c);
    if (ctl == NULLHANDLE)
        return false;
    LONG length = WinQueryWindowTextLength(ctl);
    // One more than the length for the terminating zero; with no text the buffer still holds an
    // empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    WinQueryWindowText(ctl, static_cast<LONG>(text.size()), text.data());
    // Controls that cannot be checked are logged as 0, the same as an unchecked button.
    LONG checked =
        IsCheckable(ctl)
            ? static_cast<LONG>(LONGFROMMR(WinSendMsg(ctl, BM_QUERYCHECK, MPVOID, MPVOID)))
            : 0;
    SWP swp{}; // in the dialog's window coordinates, as its snapshot shows them
    WinQueryWindowPos(ctl, &swp);
    TheHost().log.Write(Event("control")
                            .Num("id", c.num[0])
                            .Str("text", std::string_view(text.data()))
                            .Num("checked", checked)
                            .Bool("visible", WinIsWindowVisible(ctl) != FALSE)
                            .Num("x", swp.x)
                            .Num("y", swp.y)
                            .Num("cx", swp.cx)
                            .Num("cy", swp.cy));
    return true;
}

} // namespace host
