// x11.h: the live display on X11 (XCB): the state its files share. Rootless: the PM desktop is
// as large as the X screen, and every top-level PM window is an X window of its own at the same
// place (PM's y runs up from the bottom, X's down from the top). All pels are drawn by pmgpi
// into one memory surface as in headless mode; the display uploads the changed rectangles.
#pragma once

#include "wm.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace pmwin::x11 {

struct TopWindow {
    xcb_window_t xid = XCB_WINDOW_NONE;
    ULONG role = DRV_ROLE_NORMAL;
    bool mapped = false;
    RECTL placed{}; // where the X window was last put (desktop coordinates)
    // Places asked of the server whose ConfigureNotify has not come back yet, oldest first: a
    // notice of one of them is our own request, late, not a window manager's decision.
    std::vector<RECTL> requested;
    std::string title;
};

struct Atoms {
    xcb_atom_t wmProtocols, wmDeleteWindow, wmName, netWmName, utf8String, wmClass, netWmWindowType,
        netWmWindowTypeDock, netWmWindowTypeDialog, netWmWindowTypeTooltip,
        netWmWindowTypePopupMenu, netWmState, netWmStateSticky, netWmStateAbove, netWmDesktop,
        netWmStrut, netWmStrutPartial, wmTransientFor, motifWmHints, netSupported, netWmMoveresize;
};

struct Connection {
    xcb_connection_t *conn = nullptr;
    xcb_screen_t *screen = nullptr;
    int fd = -1;
    Atoms atoms{};
    gpi::Surface *surface = nullptr;
    std::map<HWND, TopWindow> windows;
    uint64_t startMs = 0; // CLOCK_MONOTONIC at open
    uint32_t maxRequestBytes = 0;
    uint8_t randrEvent = 0; // first event code of RandR; 0 without it
    uint8_t xkbEvent = 0;   // first event code of XKB; 0 without it
    bool lost = false;
    // Keyboard (xkbcommon)
    xkb_context *xkbContext = nullptr;
    xkb_keymap *keymap = nullptr;
    xkb_state *keyState = nullptr;
    int32_t keyboardDevice = -1;
    uint16_t altMask = XCB_MOD_MASK_1;
    // Pointer shapes by SPTR_* value, made when first needed
    std::map<HPOINTER, xcb_cursor_t> cursors;
    HPOINTER pointer = SPTR_ARROW;
    bool grabbed = false;         // the pointer is grabbed for PM's capture window
    bool keyboardGrabbed = false; // and the keyboard with it, for a menu
    // The capture window's X window when capture came before it was mapped: the grab is taken
    // when it maps, in the same batch of requests, so no click falls between the two.
    xcb_window_t grabOnMap = XCB_NONE;
};

Connection &X();

// ---- x11_display.cpp ---------------------------------------------------------------------
uint64_t MonotonicMs();
// The X screen's monitors (RandR 1.5, else Xinerama), in desktop coordinates.
std::vector<DRVMONITOR> QueryMonitors();

// Handles one event as the wait does (for a call that waits for a reply event of its own).
void DispatchEvent(const xcb_generic_event_t *ev);

// ---- x11_clipboard.cpp -------------------------------------------------------------------
// The CLIPBOARD selection as the table's clipboard; FreeClipboard lets the selection go.
extern const ClipboardBridge clipboardBridge;
void FreeClipboard();
// SelectionRequest and SelectionClear of the CLIPBOARD selection; false for other events.
bool HandleSelection(const xcb_generic_event_t *ev);

// ---- x11_windows.cpp ---------------------------------------------------------------------
void TopLevel(HWND hwnd, TopLevelEvent what);
void Flush(RECTL area);
// Puts the pels of `area` (desktop coordinates) into every X window it touches.
void Upload(RECTL area);
// Expose: the window's rectangle (X coordinates within it) drawn again from the surface.
void Exposed(xcb_window_t xid, int x, int y, int cx, int cy);
// The window manager moved or resized the X window: PM is told (WM_MOVE / WM_SIZE follow).
void Configured(xcb_window_t xid, int x, int y, int cx, int cy);
// WM_DELETE_WINDOW: WM_CLOSE to the PM window.
void CloseRequested(xcb_window_t xid);
HWND WindowOf(xcb_window_t xid);
TopWindow *Top(HWND hwnd);
// The backend's drag of a top-level window by the pointer: handed to the window manager with
// _NET_WM_MOVERESIZE when it says that it supports it and button 1 is still down.
bool Track(HWND hwnd, ULONG tf, POINTL from);
// The pointer's place on the root, in desktop coordinates, and whether button 1 is down.
bool PointerAt(POINTL *pt, bool *button1);
// Every top-level window placed again (the screen changed size: PM's y flips anew).
void PlaceAll();
void ForgetWindows();

// ---- x11_input.cpp -----------------------------------------------------------------------
bool SetUpKeyboard();
void FreeKeyboard();
void KeymapChanged();
// Handles one input event (buttons, motion, keys); false when it is not one.
bool HandleInput(const xcb_generic_event_t *ev);
// The table's pointerShape: the cursor of every window follows PM's pointer.
void SetPointer(HPOINTER hptr);
// The table's captureChanged: the pointer is grabbed for the X window of `hwnd`'s top-level window
// (null: let go).
void SetCapture(HWND hwnd);
// The pointer grabbed for a mapped X window (owner events, the current pointer shape); for a
// menu the keyboard too, so that its keys come to it whichever window has the focus.
void GrabPointer(xcb_window_t xid);
void ApplyPointer(xcb_window_t xid);
void FreeCursors();

// Desktop y of an X row (and back): PM's origin is the bottom-left corner.
inline LONG FlipY(LONG xTop, LONG height) {
    return Driver().cy - xTop - height;
}

} // namespace pmwin::x11
