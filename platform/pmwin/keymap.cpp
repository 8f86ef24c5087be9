// keymap.cpp: the keysym -> PM virtual key and character table that both live displays use.
#include "keymap.h"

#include <internal/codepage.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <string>

namespace pmwin {

namespace {

// A character as the controls take it: the Unicode value under UTF-8, else the byte of the
// process code page (none for a character it lacks).
USHORT TypedCharacter(uint32_t code) {
    const ULONG cp = gpi::ProcessCodePage();
    if (cp == gpi::kCodePageUtf8)
        return code <= 0xFFFF ? static_cast<USHORT>(code) : 0;
    std::string utf8;
    gpi::AppendUtf8(utf8, code);
    const std::string bytes = gpi::FromUtf8(utf8, cp);
    if (bytes.size() != 1 || (bytes[0] == '?' && code != '?'))
        return 0;
    return static_cast<unsigned char>(bytes[0]);
}

} // namespace

USHORT VirtualKeyOf(uint32_t sym, bool shift) {
    switch (sym) {
    case XKB_KEY_Tab:
        return shift ? VK_BACKTAB : VK_TAB;
    case XKB_KEY_ISO_Left_Tab:
        return VK_BACKTAB;
    case XKB_KEY_Return:
        return VK_NEWLINE;
    case XKB_KEY_KP_Enter:
        return VK_ENTER;
    case XKB_KEY_Escape:
        return VK_ESC;
    case XKB_KEY_BackSpace:
        return VK_BACKSPACE;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return VK_DELETE;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert:
        return VK_INSERT;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        return VK_HOME;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        return VK_END;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        return VK_LEFT;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        return VK_RIGHT;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        return VK_UP;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        return VK_DOWN;
    case XKB_KEY_Page_Up:
    case XKB_KEY_KP_Page_Up:
        return VK_PAGEUP;
    case XKB_KEY_Page_Down:
    case XKB_KEY_KP_Page_Down:
        return VK_PAGEDOWN;
    case XKB_KEY_space:
        return VK_SPACE;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return VK_SHIFT;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return VK_CTRL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return VK_ALT;
    default:
        break;
    }
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12)
        return static_cast<USHORT>(VK_F1 + (sym - XKB_KEY_F1));
    return 0;
}

KeyStroke TranslateKey(uint32_t sym, uint32_t utf32, ULONG fs) {
    KeyStroke k;
    k.vk = VirtualKeyOf(sym, (fs & KC_SHIFT) != 0);
    k.ch = (utf32 >= 0x20 && utf32 != 0x7F) ? TypedCharacter(utf32) : 0;
    if (k.ch != 0)
        return k;
    // A control key gives its letter, as PM does; the editing keys their control characters.
    if ((fs & KC_CTRL) && sym >= XKB_KEY_a && sym <= XKB_KEY_z)
        k.ch = static_cast<USHORT>(sym);
    else if (k.vk == VK_NEWLINE || k.vk == VK_ENTER)
        k.ch = '\r';
    else if (k.vk == VK_ESC)
        k.ch = 0x1B;
    else if (k.vk == VK_BACKSPACE)
        k.ch = 0x08;
    else if (k.vk == VK_TAB)
        k.ch = '\t';
    return k;
}

} // namespace pmwin
