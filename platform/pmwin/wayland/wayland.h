// wayland.h: the live display on Wayland: the state its files share. The PM desktop is the
// compositor's outputs together (their logical places from xdg-output); every top-level PM
// window is a wl_surface of its own with a role: the bar a layer surface docked at its edge,
// tooltips and menus xdg_popups placed relative to their parent, dialogs and other windows
// xdg_toplevels. All pels are drawn by pmgpi into one memory surface as in headless mode; each
// window's surface shows its rectangle of it, in wl_shm buffers. The desktop is in pels: the
// layout's logical units times the bar's scale (DrvSetScale), so that a bar drawn at scale 2
// has a buffer of twice its logical size (wl_scale.h holds the arithmetic).
#pragma once

#include "wm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_cursor_theme;
struct wl_data_device;
struct wl_data_device_manager;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct pollfd;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xdg_popup;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;

namespace pmwin::wl {

struct Output {
    uint32_t name = 0; // the registry's
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    std::string connector; // "HEADLESS-1", "HDMI-A-1"
    // Logical place and size in the compositor's layout (y downward); from xdg-output, else
    // the mode.
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    int32_t modeCx = 0, modeCy = 0;
    bool logical = false;
    int32_t scale = 1;      // wl_output.scale (v2), 1 before it comes
    int32_t shownScale = 0; // the scale at the last done (0 before the first)
};

// One wl_shm buffer of a surface (XRGB8888), in a memory file of its own.
struct Buffer {
    wl_buffer *buffer = nullptr;
    uint32_t *pels = nullptr;
    size_t bytes = 0;
    int32_t cx = 0, cy = 0;
    uint32_t format = 0;
    bool busy = false; // attached and not released yet
};

enum class Role { None, Layer, Popup, Toplevel };

struct TopSurface {
    HWND hwnd = NULLHANDLE;
    ULONG pmRole = DRV_ROLE_NORMAL;
    Role role = Role::None;
    wl_surface *surface = nullptr;
    zwlr_layer_surface_v1 *layer = nullptr;
    xdg_surface *xdg = nullptr;
    xdg_popup *popup = nullptr;
    xdg_toplevel *toplevel = nullptr;
    HWND parent = NULLHANDLE;     // a popup's: the window whose surface it is placed against
    wl_callback *frame = nullptr; // the frame callback asked for with the last commit
    bool configured = false;      // the first configure came (no buffer before it)
    RECTL placed{};               // the PM window's rectangle when its surface was made
    // The surface's rectangle (desktop coordinates): `placed`, except for the bar, whose
    // surface spans its monitor's width (a layer surface reserves its edge only so, and keeps
    // no horizontal margins on every compositor); pels outside `placed` are transparent then.
    RECTL shown{};
    bool clear = false;
    RECTL damage{};             // changed pels not shown yet (desktop coordinates)
    bool barMenu = false;       // a menu popup whose parent is the bar's layer surface
    uint32_t interactivity = 0; // the layer surface's keyboard interactivity asked for
    std::vector<std::unique_ptr<Buffer>> buffers;
    // Scale: the outputs the surface is on (wl_surface.enter / leave), the scale the compositor
    // prefers for it (wp_fractional_scale_v1, numerator over 120; 0 before it comes), and how
    // the last buffer was shown (its buffer scale, its viewport's destination).
    std::vector<wl_output *> on;
    wp_viewport *viewport = nullptr;
    wp_fractional_scale_v1 *fractional = nullptr;
    uint32_t preferred120 = 0;
    bool framed = false;            // a buffer was committed (a later preferred scale redraws it)
    int32_t bufferScale = 1;        // as set on the surface
    int32_t viewCx = 0, viewCy = 0; // the viewport's destination as set; 0: none
    // How `shown` is shown (wl_scale.h's choice for its size) and the pels of one logical unit
    // across and down (the pointer's surface-local places times these).
    int32_t wantScale = 1;
    bool wantViewport = false;
    int32_t logicalCx = 0, logicalCy = 0;
    double unitX = 1, unitY = 1;
};

struct Connection {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *wmBase = nullptr;
    zwlr_layer_shell_v1 *layerShell = nullptr;
    uint32_t layerShellVersion = 0;
    zxdg_output_manager_v1 *outputManager = nullptr;
    wp_viewporter *viewporter = nullptr;
    wp_fractional_scale_manager_v1 *fractionalManager = nullptr;
    wl_seat *seat = nullptr;
    uint32_t seatCaps = 0;
    wl_data_device_manager *dataDeviceManager = nullptr;
    wl_data_device *dataDevice = nullptr;
    wl_pointer *pointer = nullptr;
    wl_keyboard *keyboard = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::map<HWND, std::unique_ptr<TopSurface>> windows;
    gpi::Surface *surface = nullptr;
    int32_t originX = 0, originY = 0; // the layout's top-left corner: desktop x 0, top row
    uint64_t startMs = 0;
    bool lost = false;
    bool xrgb = false; // wl_shm offers XRGB8888 (every compositor must)
    // Pointer
    wl_surface *pointerOn = nullptr;   // the surface the pointer is over
    double pointerX = 0, pointerY = 0; // surface-local
    uint32_t pressSerial = 0;          // of the last button press (a menu's grab)
    uint32_t enterSerial = 0;
    uint32_t inputSerial = 0; // of the last press of a button or key (the clipboard)
    // The cursor: PM's pointer shape (SPTR_*) from the theme of XCURSOR_THEME at XCURSOR_SIZE
    // times the bar's scale, shown on a surface of its own while the pointer is over ours.
    wl_cursor_theme *cursorTheme = nullptr;
    int32_t cursorThemeSize = 0;    // the size it was loaded at (pels)
    int32_t cursorFailedSize = 0;   // a size whose theme did not load (said once)
    bool cursorMissingSaid = false; // a shape the theme lacks was said
    wl_surface *cursorSurface = nullptr;
    ULONG modifiers = 0; // KC_SHIFT, KC_CTRL, KC_ALT from the keyboard
    // Keyboard (xkbcommon, from the keymap the compositor sends with every keyboard)
    xkb_context *xkbContext = nullptr;
    xkb_keymap *keymap = nullptr;
    xkb_state *keyState = nullptr;
    wl_surface *keyboardOn = nullptr; // the surface that has the keyboard focus
    uint32_t keySerial = 0;           // of the last key press
    // Client-side repeat (repeat_info): keys a second, the delay before the first in ms.
    int32_t repeatRate = 0, repeatDelay = 0;
    uint32_t repeatKey = 0; // the key code (xkb) repeating; 0: none
    uint64_t repeatDue = 0; // when its next repeat is due (the display's clock)
};

Connection &W();

// ---- wl_display.cpp --------------------------------------------------------------------------
uint64_t MonotonicMs();
// Marks the connection as gone (once), with the reason in the trace.
void ConnectionLost(const char *why);
// The layout changed (an output came, went or moved): the desktop follows.
void LayoutChanged();
// Pels per logical unit: the bar's scale (DrvSetScale); the desktop's pels are the layout's
// logical units times it.
double PelScale();
// The scale an output asks for: its mode's pels over its logical size where xdg-output gives
// one (a fractional scale shows there, which wl_output.scale rounds up), else wl_output.scale;
// 1 for an output unknown.
double OutputScale(const wl_output *output);
// Layer shells before v4 have no on-demand keyboard: the bar's layer surface asks for the
// keyboard (exclusive) while a menu of it is open and gives it back (none) when the last one
// goes. Called when a bar menu is made (before its grab) and when one is unmapped.
void MenuKeyboard();

// ---- wl_windows.cpp --------------------------------------------------------------------------
void TopLevel(HWND hwnd, TopLevelEvent what);
void Flush(RECTL area);
TopSurface *TopOf(wl_surface *surface);
TopSurface *Top(HWND hwnd);
// Shows what changed of every surface now, frames or not, and waits until the compositor has
// it (DrvFlushWindow).
void PresentNow(HWND hwnd);
void ForgetWindows();
// The scale the desktop asks for: the output's of that connector name (the monitor the bar is
// to go on), else the bar surface's (the fractional scale the compositor prefers for it, else
// the largest of its outputs'), before the bar shows the primary output's.
double SurfaceDesktopScale(const char *monitor);
// The layout changed: a bar whose monitor has another width now is made anew.
void LayersFollowLayout();
// An output's scale changed (or it went): surfaces on it are shown anew.
void OutputScaleChanged(const wl_output *output);

// ---- wl_input.cpp ----------------------------------------------------------------------------
// The seat's capabilities changed: pointer and keyboard are released and got anew.
void SeatCapabilities(uint32_t caps);
void FreeInput();
// The table's pointerShape: the cursor shown over our surfaces becomes the system pointer's.
void PointerShape(HPOINTER hptr);

// ---- wl_keyboard.cpp -------------------------------------------------------------------------
// The seat's keyboard got (with its listener) and released; the keymap and repeat go with it.
void GetKeyboard();
void ReleaseKeyboard();
// The next key repeat's time (the display's clock, kNoTimeout when no key repeats); RepeatKey
// posts the repeat that is due and times the next.
uint64_t RepeatDue();
void RepeatKey(uint64_t now);

// ---- wl_clipboard.cpp ------------------------------------------------------------------------
// The table's clipboard: the selection through the seat's data device (none while there is no
// device: the clipboard keeps its own text then).
extern const ClipboardBridge clipboardBridge;
// The seat's data device got (once the seat and the manager are both bound); ClipboardFree
// gives it up.
void ClipboardSetUp();
void ClipboardFree();
// The pipes of a paste being read and a copy being written, for the wait's poll; the earliest
// time a paste is given up (kNoTimeout when none is read). ClipboardPolled takes what poll said
// of those descriptors (in the same order) and gives up a paste past its time; true when a
// paste ended (ClipboardTextArrived was called).
void ClipboardFds(std::vector<pollfd> &fds);
uint64_t ClipboardDue();
bool ClipboardPolled(const pollfd *fds, size_t count, uint64_t now);

} // namespace pmwin::wl
