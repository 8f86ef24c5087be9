// keymap.h: what a key gives PM, for every live display: a keysym (and the character xkbcommon
// makes of it in the current layout) becomes WM_CHAR's virtual key and character. The displays
// (X11, Wayland) only find the keysym, its character and the shift state; this is the one table.
#pragma once

#include <os2.h>

#include <cstdint>

namespace pmwin {

struct KeyStroke {
    USHORT ch = 0; // the character (process code page, or Unicode under UTF-8); 0: none
    USHORT vk = 0; // PM's virtual key; 0: none
    bool Posted() const { return ch != 0 || vk != 0; }
};

// PM's virtual key for a keysym; 0 when it has none. Shift turns Tab into Backtab.
OS2_API USHORT VirtualKeyOf(uint32_t keysym, bool shift);
// The WM_CHAR of a key press: `utf32` is the character xkbcommon gives for the key in the
// current state (0: none), `fs` the KC_SHIFT / KC_CTRL / KC_ALT flags held.
OS2_API KeyStroke TranslateKey(uint32_t keysym, uint32_t utf32, ULONG fs);

} // namespace pmwin
