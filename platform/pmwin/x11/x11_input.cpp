// x11_input.cpp: the live display's input: X button and motion events become PM mouse messages
// at desktop coordinates (double-clicks are decided by DrvPostButton on the events' own time
// stamps), key events become WM_CHAR through xkbcommon in the current layout (rebuilt when it
// changes), and PM's pointer shapes become X cursors. PM's capture grabs the X pointer (and,
// for a menu, the keyboard).
#include "x11.h"

#include "cursornames.h"
#include "keymap.h"

// xcb/xkb.h names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xcb_cursor.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace pmwin::x11 {

namespace {

xcb_cursor_context_t *cursorContext = nullptr;

ULONG KeyFlags(uint16_t state) {
    ULONG fs = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        fs |= KC_SHIFT;
    if (state & XCB_MOD_MASK_CONTROL)
        fs |= KC_CTRL;
    if (state & X().altMask)
        fs |= KC_ALT;
    return fs;
}

// Desktop coordinates of a point of an X window.
bool ToDesktop(xcb_window_t xid, int16_t ex, int16_t ey, LONG &x, LONG &y) {
    TopWindow *t = Top(WindowOf(xid));
    if (!t)
        return false;
    x = t->placed.xLeft + ex;
    y = t->placed.yTop - 1 - ey;
    return true;
}

void Key(const xcb_key_press_event_t *e, bool down) {
    Connection &x = X();
    if (!x.keyState || !x.keymap)
        return;
    // The state the server gives with the event: modifiers and the layout group.
    xkb_state_update_mask(x.keyState, e->state & 0xFF, 0, 0, 0, 0, (e->state >> 13) & 3);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(x.keyState, e->detail);
    const uint32_t code = xkb_state_key_get_utf32(x.keyState, e->detail);
    const ULONG fs = KeyFlags(e->state);
    const KeyStroke k = TranslateKey(sym, code, fs);
    // The controls act on presses; releases are not passed on.
    if (down && k.Posted())
        DrvPostChar(k.ch, k.vk, fs);
}

xcb_cursor_t CursorFor(HPOINTER sptr) {
    Connection &x = X();
    if (auto it = x.cursors.find(sptr); it != x.cursors.end())
        return it->second;
    const char *name = CursorNamesOf(sptr).x11;
    if (!cursorContext && xcb_cursor_context_new(x.conn, x.screen, &cursorContext) < 0)
        cursorContext = nullptr;
    const xcb_cursor_t c = cursorContext ? xcb_cursor_load_cursor(cursorContext, name) : XCB_NONE;
    x.cursors[sptr] = c;
    return c;
}

} // namespace

bool SetUpKeyboard() {
    Connection &x = X();
    if (x.xkbContext)
        return true;
    uint8_t firstEvent = 0;
    if (!xkb_x11_setup_xkb_extension(
            x.conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
        return false;
    x.xkbEvent = firstEvent;
    x.xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    x.keyboardDevice = xkb_x11_get_core_keyboard_device_id(x.conn);
    // Told when the keyboard or its layout changes.
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    xcb_xkb_select_events(x.conn, static_cast<xcb_xkb_device_spec_t>(x.keyboardDevice), events, 0,
                          events, 0xFF, 0xFF, nullptr);
    KeymapChanged();
    return x.keymap != nullptr;
}

void KeymapChanged() {
    Connection &x = X();
    if (!x.xkbContext || x.keyboardDevice < 0)
        return;
    xkb_keymap *map = xkb_x11_keymap_new_from_device(x.xkbContext, x.conn, x.keyboardDevice,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!map)
        return;
    xkb_state *state = xkb_x11_state_new_from_device(map, x.conn, x.keyboardDevice);
    if (!state) {
        xkb_keymap_unref(map);
        return;
    }
    if (x.keyState)
        xkb_state_unref(x.keyState);
    if (x.keymap)
        xkb_keymap_unref(x.keymap);
    x.keymap = map;
    x.keyState = state;
    // Alt is the real modifier that the keymap names so (Mod1 on usual keymaps).
    const xkb_mod_index_t alt = xkb_keymap_mod_get_index(map, XKB_MOD_NAME_ALT);
    x.altMask = alt < 8 ? static_cast<uint16_t>(1u << alt) : uint16_t(XCB_MOD_MASK_1);
    PMWIN_TRACE("x11: keymap read (Alt mask 0x%x)", x.altMask);
}

void FreeKeyboard() {
    Connection &x = X();
    if (x.keyState)
        xkb_state_unref(x.keyState);
    if (x.keymap)
        xkb_keymap_unref(x.keymap);
    if (x.xkbContext)
        xkb_context_unref(x.xkbContext);
    x.keyState = nullptr;
    x.keymap = nullptr;
    x.xkbContext = nullptr;
}

bool HandleInput(const xcb_generic_event_t *ev) {
    switch (ev->response_type & 0x7F) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto *e = reinterpret_cast<const xcb_button_press_event_t *>(ev);
        const bool down = (ev->response_type & 0x7F) == XCB_BUTTON_PRESS;
        LONG x = 0, y = 0;
        if (!ToDesktop(e->event, e->event_x, e->event_y, x, y))
            return true;
        // X's buttons: 1 left, 2 middle, 3 right, 4 and 5 the wheel; PM's: 1 left, 2 right,
        // 3 middle.
        ULONG button = 0;
        switch (e->detail) {
        case 1:
            button = 1;
            break;
        case 2:
            button = 3;
            break;
        case 3:
            button = 2;
            break;
        case 4:
            button = DRV_WHEEL_UP;
            break;
        case 5:
            button = DRV_WHEEL_DOWN;
            break;
        default:
            return true;
        }
        // The control under a click takes the focus itself when it handles the press (as in
        // PM), in the order of the queue: keys typed before the click still go to the window
        // that had the focus.
        DrvPostButton(button, down ? TRUE : FALSE, x, y, KeyFlags(e->state), e->time);
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_motion_notify_event_t *>(ev);
        LONG x = 0, y = 0;
        if (ToDesktop(e->event, e->event_x, e->event_y, x, y))
            DrvPostMouse(WM_MOUSEMOVE, x, y, KeyFlags(e->state));
        return true;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        Key(reinterpret_cast<const xcb_key_press_event_t *>(ev),
            (ev->response_type & 0x7F) == XCB_KEY_PRESS);
        return true;
    case XCB_ENTER_NOTIFY:
        return true;
    case XCB_LEAVE_NOTIFY: {
        // The pointer left for a window of another program (or the root), which sends no
        // moves here: PM learns where it went, so that hovering ends (the tooltip hides).
        const auto *e = reinterpret_cast<const xcb_leave_notify_event_t *>(ev);
        if (e->mode == XCB_NOTIFY_MODE_NORMAL && e->detail != XCB_NOTIFY_DETAIL_INFERIOR)
            DrvPostMouse(WM_MOUSEMOVE, e->root_x, Driver().cy - 1 - e->root_y, KeyFlags(e->state));
        return true;
    }
    default:
        return false;
    }
}

const uint16_t GrabMask =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

void SetPointer(HPOINTER sptr) {
    Connection &x = X();
    x.pointer = sptr;
    if (!x.conn || x.lost)
        return;
    for (auto &[hwnd, t] : x.windows)
        ApplyPointer(t.xid);
    if (x.grabbed)
        xcb_change_active_pointer_grab(x.conn, CursorFor(sptr), XCB_CURRENT_TIME, GrabMask);
}

void SetCapture(HWND hwnd) {
    Connection &x = X();
    if (!x.conn || x.lost)
        return;
    Window *w = Win(hwnd);
    while (w && Parent(w) && !Parent(w)->isRoot)
        w = Parent(w);
    TopWindow *t = w ? Top(w->hwnd) : nullptr;
    x.grabOnMap = XCB_NONE;
    if (!t || !t->mapped) {
        if (x.grabbed)
            xcb_ungrab_pointer(x.conn, XCB_CURRENT_TIME);
        if (x.keyboardGrabbed)
            xcb_ungrab_keyboard(x.conn, XCB_CURRENT_TIME);
        x.grabbed = false;
        x.keyboardGrabbed = false;
        // X grabs only for a viewable window: one not yet mapped is grabbed when it maps.
        if (t)
            x.grabOnMap = t->xid;
        return;
    }
    GrabPointer(t->xid);
}

void GrabPointer(xcb_window_t xid) {
    Connection &x = X();
    // Owner events: over the program's own windows events go to them as before; elsewhere
    // they come to the capturing window. A refused grab (another client holds one) leaves
    // the mouse as it was.
    xcb_discard_reply(x.conn, xcb_grab_pointer(x.conn, 1, xid, GrabMask, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC, XCB_NONE, CursorFor(x.pointer),
                                               XCB_CURRENT_TIME)
                                  .sequence);
    x.grabbed = true;
    // A menu takes the keyboard with the pointer (PM's menus do): another program may hold
    // the X focus, and its keys would go there. Owner events again: keys for a window of
    // ours that has the focus still go to it. Capture for anything else (a button held
    // down, an edge dragged) leaves the keyboard alone.
    const TopWindow *t = Top(WindowOf(xid));
    const bool menu = t && t->role == DRV_ROLE_MENU;
    if (menu && !x.keyboardGrabbed) {
        xcb_discard_reply(x.conn, xcb_grab_keyboard(x.conn, 1, xid, XCB_CURRENT_TIME,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                                      .sequence);
        x.keyboardGrabbed = true;
    } else if (!menu && x.keyboardGrabbed) {
        xcb_ungrab_keyboard(x.conn, XCB_CURRENT_TIME);
        x.keyboardGrabbed = false;
    }
}

void ApplyPointer(xcb_window_t xid) {
    Connection &x = X();
    const xcb_cursor_t c = CursorFor(x.pointer);
    xcb_change_window_attributes(x.conn, xid, XCB_CW_CURSOR, &c);
}

void FreeCursors() {
    Connection &x = X();
    if (x.conn && !x.lost)
        for (auto &[sptr, c] : x.cursors)
            if (c != XCB_NONE)
                xcb_free_cursor(x.conn, c);
    x.cursors.clear();
    if (cursorContext)
        xcb_cursor_context_free(cursorContext);
    cursorContext = nullptr;
}

} // namespace pmwin::x11
