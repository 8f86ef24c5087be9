// wl_keyboard.cpp: the Wayland display's keyboard: every keymap the compositor sends is
// compiled with xkbcommon (a virtual keyboard brings its own, with key codes of its own), keys
// become WM_CHAR through the shared key table (keymap.cpp) from the keysym and its character in
// the current state, never rebuilt from Shift; keys already held when the focus comes are
// state, not presses; repeat is the client's job, timed from repeat_info by the display's wait.
#include "wayland.h"

#include "keymap.h"
#include "protocols.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace pmwin::wl {

namespace {

uint64_t Clock() {
    return MonotonicMs() - W().startMs;
}

void StopRepeat() {
    W().repeatKey = 0;
    W().repeatDue = 0;
}

void FreeKeymap() {
    Connection &w = W();
    if (w.keyState)
        xkb_state_unref(w.keyState);
    if (w.keymap)
        xkb_keymap_unref(w.keymap);
    w.keyState = nullptr;
    w.keymap = nullptr;
}

// The KC_* flags of the modifiers in effect (held, latched or locked).
ULONG Flags(xkb_state *state) {
    ULONG fs = 0;
    if (xkb_state_mod_name_is_active(state, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
        fs |= KC_SHIFT;
    if (xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
        fs |= KC_CTRL;
    if (xkb_state_mod_name_is_active(state, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0)
        fs |= KC_ALT;
    return fs;
}

// Posts what the key gives in the current state; false when it gives nothing.
bool PostKey(uint32_t code, ULONG extra) {
    Connection &w = W();
    if (!w.keyState)
        return false;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(w.keyState, code);
    const uint32_t utf32 = xkb_state_key_get_utf32(w.keyState, code);
    const ULONG fs = Flags(w.keyState);
    const KeyStroke k = TranslateKey(sym, utf32, fs);
    if (!k.Posted())
        return false;
    DrvPostChar(k.ch, k.vk, fs | extra);
    return true;
}

void Keymap(void *, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size) {
    Connection &w = W();
    StopRepeat();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        return;
    if (!w.xkbContext)
        w.xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The text ends with a NUL that the size counts.
    xkb_keymap *map =
        w.xkbContext
            ? xkb_keymap_new_from_buffer(w.xkbContext, static_cast<const char *>(text), size - 1,
                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
            : nullptr;
    munmap(text, size);
    xkb_state *state = map ? xkb_state_new(map) : nullptr;
    if (!state) {
        if (map)
            xkb_keymap_unref(map);
        PMWIN_TRACE("wayland: a keymap that does not compile (kept the last one)");
        return;
    }
    FreeKeymap();
    w.keymap = map;
    w.keyState = state;
    PMWIN_TRACE("wayland: keymap compiled (%u bytes)", size);
}

void Enter(void *, wl_keyboard *, uint32_t, wl_surface *surface, wl_array *) {
    // The keys held now were pressed elsewhere: they are state (the modifiers event that
    // follows says which count), not presses of ours.
    W().keyboardOn = surface;
    StopRepeat();
    PMWIN_TRACE("wayland: keyboard focus on %p", static_cast<void *>(surface));
}

void Leave(void *, wl_keyboard *, uint32_t, wl_surface *surface) {
    Connection &w = W();
    if (w.keyboardOn == surface)
        w.keyboardOn = nullptr;
    StopRepeat();
}

void Key(void *, wl_keyboard *, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    Connection &w = W();
    const uint32_t code = key + 8; // evdev codes; xkb's are 8 higher
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
        if (w.repeatKey == code)
            StopRepeat();
        return;
    }
    w.keySerial = w.inputSerial = serial;
    PMWIN_TRACE("wayland: key %u pressed", code);
    // The controls act on presses; releases are not passed on.
    const bool posted = PostKey(code, 0);
    if (posted && w.keymap && w.repeatRate > 0 && xkb_keymap_key_repeats(w.keymap, code)) {
        w.repeatKey = code;
        w.repeatDue = Clock() + static_cast<uint64_t>(w.repeatDelay);
    } else if (w.repeatKey != 0) {
        StopRepeat(); // another key (a modifier, say) ends the repeat, as on X
    }
}

void Modifiers(void *, wl_keyboard *, uint32_t, uint32_t depressed, uint32_t latched,
               uint32_t locked, uint32_t group) {
    Connection &w = W();
    if (!w.keyState)
        return;
    xkb_state_update_mask(w.keyState, depressed, latched, locked, 0, 0, group);
    w.modifiers = Flags(w.keyState);
}

void RepeatInfo(void *, wl_keyboard *, int32_t rate, int32_t delay) {
    Connection &w = W();
    w.repeatRate = rate > 0 ? std::min(rate, 1000) : 0;
    w.repeatDelay = delay > 0 ? delay : 0;
    if (w.repeatRate == 0)
        StopRepeat();
}

const wl_keyboard_listener keyboardListener{Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};

} // namespace

void GetKeyboard() {
    Connection &w = W();
    if (w.keyboard || !w.seat)
        return;
    w.keyboard = wl_seat_get_keyboard(w.seat);
    wl_keyboard_add_listener(w.keyboard, &keyboardListener, nullptr);
}

void ReleaseKeyboard() {
    Connection &w = W();
    StopRepeat();
    w.keyboardOn = nullptr;
    if (w.keyboard) {
        if (wl_keyboard_get_version(w.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(w.keyboard);
        else
            wl_keyboard_destroy(w.keyboard);
        w.keyboard = nullptr;
    }
    FreeKeymap();
    if (w.xkbContext)
        xkb_context_unref(w.xkbContext);
    w.xkbContext = nullptr;
    w.modifiers = 0;
}

uint64_t RepeatDue() {
    const Connection &w = W();
    return w.repeatKey != 0 ? w.repeatDue : kNoTimeout;
}

void RepeatKey(uint64_t now) {
    Connection &w = W();
    if (w.repeatKey == 0 || now < w.repeatDue)
        return;
    if (!w.keyboardOn || !PostKey(w.repeatKey, KC_PREVDOWN)) {
        StopRepeat();
        return;
    }
    const uint64_t step = 1000 / static_cast<uint64_t>(w.repeatRate);
    // Late by more than one step (a long script run): the next repeat counts from now.
    w.repeatDue = now >= w.repeatDue + step ? now + step : w.repeatDue + step;
}

} // namespace pmwin::wl
