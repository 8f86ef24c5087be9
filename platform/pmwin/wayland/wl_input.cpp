// wl_input.cpp: the Wayland display's input: the seat's pointer becomes PM mouse messages at
// desktop coordinates (surface-local logical places times the surface's pels a unit) through
// the same calls as X11's events (DrvPostButton decides
// double-clicks on the events' own times, DrvPostMouse moves). PM's capture needs nothing here:
// while a button is held the compositor sends every motion to the surface pressed (an implicit
// grab); the keyboard is wl_keyboard.cpp's. A pointer or keyboard is released and got anew when
// its own capability of the seat changes (an old one stays dead when a device comes back). PM's
// pointer shape is shown as the cursor theme's image on a cursor surface of our own, set with
// each enter's serial (the compositor ignores a cursor set with another).
#include "wayland.h"

#include "cursornames.h"
#include "pointer.h"
#include "protocols.h"

#include <wayland-cursor.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <linux/input-event-codes.h>

namespace pmwin::wl {

namespace {

// Desktop coordinates of a surface-local point.
bool ToDesktop(wl_surface *surface, double sx, double sy, LONG &x, LONG &y) {
    TopSurface *t = TopOf(surface);
    if (!t)
        return false;
    // Surface-local places are logical: times the pels of a logical unit.
    x = t->shown.xLeft + static_cast<LONG>(std::floor(sx * t->unitX));
    y = t->shown.yTop - 1 - static_cast<LONG>(std::floor(sy * t->unitY));
    return true;
}

// ---- the cursor ------------------------------------------------------------------------------

// The bar's scale as a whole number of pels a logical unit (a fractional scale rounds up: the
// compositor shrinks the image to size).
int32_t CursorScale() {
    return std::max(1, static_cast<int32_t>(std::ceil(PelScale() - 1e-6)));
}

// The size the cursor theme asks for (XCURSOR_SIZE, else 24), in logical units.
int32_t CursorSize() {
    const char *v = std::getenv("XCURSOR_SIZE");
    const long n = v && *v ? std::strtol(v, nullptr, 10) : 0;
    return n > 0 && n <= 256 ? static_cast<int32_t>(n) : 24;
}

// The theme at `size` pels; null when it cannot load (said once a size).
wl_cursor_theme *ThemeAt(int32_t size) {
    Connection &w = W();
    if (w.cursorTheme && w.cursorThemeSize == size)
        return w.cursorTheme;
    if (w.cursorFailedSize == size || !w.shm)
        return nullptr;
    if (w.cursorTheme)
        wl_cursor_theme_destroy(w.cursorTheme);
    const char *name = std::getenv("XCURSOR_THEME");
    w.cursorTheme = wl_cursor_theme_load(name && *name ? name : nullptr, size, w.shm);
    w.cursorThemeSize = w.cursorTheme ? size : 0;
    if (!w.cursorTheme) {
        w.cursorFailedSize = size;
        PMWIN_TRACE("wayland: the cursor theme %s at size %d cannot load: no cursor is set",
                    name && *name ? name : "(default)", size);
    }
    return w.cursorTheme;
}

// The theme's cursor for a system pointer: its X name, its CSS name, else the arrow's.
wl_cursor *CursorOf(wl_cursor_theme *theme, HPOINTER sptr) {
    for (HPOINTER p : {sptr, static_cast<HPOINTER>(SPTR_ARROW)}) {
        const CursorNames names = CursorNamesOf(p);
        for (const char *name : {names.x11, names.css})
            if (wl_cursor *c = wl_cursor_theme_get_cursor(theme, name))
                return c;
    }
    return nullptr;
}

// Shows PM's pointer shape while the pointer is over one of our surfaces, with the last
// enter's serial. The first image of an animated cursor stands for all of it.
void ShowCursor() {
    Connection &w = W();
    if (!w.pointer || !w.pointerOn || !w.compositor || w.lost)
        return;
    const int32_t scale = CursorScale();
    wl_cursor_theme *theme = ThemeAt(CursorSize() * scale);
    wl_cursor *cursor = theme ? CursorOf(theme, CurrentPointer()) : nullptr;
    if (!cursor || cursor->image_count == 0) {
        if (theme && !w.cursorMissingSaid) {
            w.cursorMissingSaid = true;
            PMWIN_TRACE("wayland: the cursor theme has no pointer %lu: no cursor is set",
                        static_cast<unsigned long>(CurrentPointer()));
        }
        return;
    }
    wl_cursor_image *image = cursor->images[0];
    // A buffer's size must be a multiple of its scale: an image of another size is shown as
    // it is.
    const int32_t bufferScale =
        image->width % uint32_t(scale) == 0 && image->height % uint32_t(scale) == 0 ? scale : 1;
    wl_buffer *buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    if (!w.cursorSurface)
        w.cursorSurface = wl_compositor_create_surface(w.compositor);
    if (!w.cursorSurface)
        return;
    wl_pointer_set_cursor(w.pointer, w.enterSerial, w.cursorSurface,
                          static_cast<int32_t>(image->hotspot_x) / bufferScale,
                          static_cast<int32_t>(image->hotspot_y) / bufferScale);
    wl_surface_set_buffer_scale(w.cursorSurface, bufferScale);
    wl_surface_attach(w.cursorSurface, buffer, 0, 0);
    wl_surface_damage(w.cursorSurface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(w.cursorSurface);
}

void FreeCursor() {
    Connection &w = W();
    if (w.cursorSurface)
        wl_surface_destroy(w.cursorSurface);
    w.cursorSurface = nullptr;
    if (w.cursorTheme)
        wl_cursor_theme_destroy(w.cursorTheme);
    w.cursorTheme = nullptr;
    w.cursorThemeSize = w.cursorFailedSize = 0;
    w.cursorMissingSaid = false;
}

// ---- the pointer's events -----------------------------------------------------------------------

void Enter(void *, wl_pointer *, uint32_t serial, wl_surface *surface, wl_fixed_t sx,
           wl_fixed_t sy) {
    Connection &w = W();
    w.pointerOn = surface;
    w.enterSerial = serial;
    ShowCursor();
    w.pointerX = wl_fixed_to_double(sx);
    w.pointerY = wl_fixed_to_double(sy);
    LONG x = 0, y = 0;
    if (ToDesktop(surface, w.pointerX, w.pointerY, x, y))
        DrvPostMouse(WM_MOUSEMOVE, x, y, w.modifiers);
}

void Leave(void *, wl_pointer *, uint32_t, wl_surface *surface) {
    Connection &w = W();
    if (w.pointerOn != surface || !surface)
        return; // twice, or for a surface already gone
    // The pointer went to another program's window, which sends no moves here: PM learns a
    // place just outside the surface, so that hovering ends (the tooltip hides).
    if (TopSurface *t = TopOf(surface)) {
        LONG x = 0, y = 0;
        ToDesktop(surface, w.pointerX, w.pointerY, x, y);
        const LONG below = y - t->placed.yBottom, above = t->placed.yTop - 1 - y;
        y = below < above ? t->placed.yBottom - 1 : t->placed.yTop;
        DrvPostMouse(WM_MOUSEMOVE, x, y, w.modifiers);
    }
    w.pointerOn = nullptr;
}

void Motion(void *, wl_pointer *, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    Connection &w = W();
    w.pointerX = wl_fixed_to_double(sx);
    w.pointerY = wl_fixed_to_double(sy);
    LONG x = 0, y = 0;
    if (ToDesktop(w.pointerOn, w.pointerX, w.pointerY, x, y))
        DrvPostMouse(WM_MOUSEMOVE, x, y, w.modifiers);
}

void Button(void *, wl_pointer *, uint32_t serial, uint32_t time, uint32_t button, uint32_t state) {
    Connection &w = W();
    const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (down)
        w.pressSerial = w.inputSerial = serial;
    LONG x = 0, y = 0;
    if (!ToDesktop(w.pointerOn, w.pointerX, w.pointerY, x, y))
        return;
    // Linux's buttons; PM's: 1 left, 2 right, 3 middle.
    ULONG pm = 0;
    switch (button) {
    case BTN_LEFT:
        pm = 1;
        break;
    case BTN_RIGHT:
        pm = 2;
        break;
    case BTN_MIDDLE:
        pm = 3;
        break;
    default:
        return;
    }
    DrvPostButton(pm, down ? TRUE : FALSE, x, y, w.modifiers, time);
}

void Axis(void *, wl_pointer *, uint32_t time, uint32_t axis, wl_fixed_t value) {
    Connection &w = W();
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0)
        return;
    LONG x = 0, y = 0;
    if (ToDesktop(w.pointerOn, w.pointerX, w.pointerY, x, y))
        DrvPostButton(value < 0 ? DRV_WHEEL_UP : DRV_WHEEL_DOWN, TRUE, x, y, w.modifiers, time);
}

void Frame(void *, wl_pointer *) {}
void AxisSource(void *, wl_pointer *, uint32_t) {}
void AxisStop(void *, wl_pointer *, uint32_t, uint32_t) {}
void AxisDiscrete(void *, wl_pointer *, uint32_t, int32_t) {}
void AxisValue120(void *, wl_pointer *, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener{Enter, Leave,      Motion,   Button,       Axis,
                                          Frame, AxisSource, AxisStop, AxisDiscrete, AxisValue120};

void ReleasePointer() {
    Connection &w = W();
    if (!w.pointer)
        return;
    if (wl_pointer_get_version(w.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(w.pointer);
    else
        wl_pointer_destroy(w.pointer);
    w.pointer = nullptr;
    w.pointerOn = nullptr;
}

} // namespace

void SeatCapabilities(uint32_t caps) {
    Connection &w = W();
    const uint32_t changed = w.seatCaps ^ caps;
    w.seatCaps = caps;
    // A capability that went away or came back: its old object goes (it stays dead even when
    // the device returns) and a new one is got. One that stayed keeps its object: a new
    // pointer got while the compositor already sends a click would lose the click's press to
    // the old one, and a keyboard coming or going (a virtual one, say) changes nothing of the
    // pointer.
    if (changed & WL_SEAT_CAPABILITY_POINTER || !(caps & WL_SEAT_CAPABILITY_POINTER))
        ReleasePointer();
    if (changed & WL_SEAT_CAPABILITY_KEYBOARD || !(caps & WL_SEAT_CAPABILITY_KEYBOARD))
        ReleaseKeyboard();
    if (caps & WL_SEAT_CAPABILITY_KEYBOARD)
        GetKeyboard(); // nothing when it has one
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !w.pointer) {
        w.pointer = wl_seat_get_pointer(w.seat);
        wl_pointer_add_listener(w.pointer, &pointerListener, nullptr);
    }
    PMWIN_TRACE("wayland: seat capabilities 0x%x (changed 0x%x)", caps, changed);
}

void FreeInput() {
    ReleasePointer();
    ReleaseKeyboard();
    FreeCursor();
}

void PointerShape(HPOINTER) {
    ShowCursor();
}

} // namespace pmwin::wl
