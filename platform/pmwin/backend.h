// backend.h: the display backend behind the window manager: the screen surface, the clock,
// the wait for input, the top-level windows, the pointer, the capture and the clipboard. The
// headless backend (memory surface, virtual clock) is the reference; the live kinds (X11,
// Wayland: live.cpp chooses) fill the same table.
#pragma once

#include <internal/gpisurface.h>
#include <os2.h>

#include <pmdriver.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pmwin {

// The link between the in-process clipboard (clipboard.cpp) and a live display's clipboard
// (X: the CLIPBOARD selection). Texts cross it as UTF-8 with LF line ends, as X and Wayland
// programs keep them; the clipboard converts from and to the process code page and CR LF. Both
// calls come on the thread that uses the clipboard.
enum class ClipboardAnswer {
    Own,     // keep the clipboard's own text (the process owns the selection, or nobody does)
    Text,    // another program's text, given at once: it replaces the clipboard's
    Waiting, // another program was asked; its text comes later (ClipboardTextArrived)
};
struct ClipboardBridge {
    void *ctx = nullptr;
    // The clipboard's text changed: WinCloseClipbrd after a WinSetClipbrdData(CF_TEXT) or a
    // WinEmptyClipbrd (then `utf8` is empty). The display takes ownership of its selection.
    void (*textCopied)(void *ctx, std::string_view utf8) = nullptr;
    // WinQueryClipbrdData(CF_TEXT) asks for the display's text. Never waits for another
    // program: a request already under way is answered Waiting again.
    ClipboardAnswer (*textWanted)(void *ctx, std::string *utf8) = nullptr;
};

// TopLevelText: the window's text (a live display's window title) changed.
enum TopLevelEvent {
    TopLevelCreated,
    TopLevelDestroyed,
    TopLevelConfigured,
    TopLevelRole,
    TopLevelText
};

struct Backend {
    const char *name;
    // Creates the screen of cx x cy pels; false when the display cannot be opened.
    bool (*open)(LONG cx, LONG cy, LONG bitCount, ULONG fill);
    void (*close)();
    gpi::Surface *(*screen)();
    // Resizes the screen (its pels are filled anew).
    bool (*resize)(LONG cx, LONG cy, LONG bitCount, ULONG fill);
    // Milliseconds since open.
    uint64_t (*now)();
    // Virtual clocks: moves the clock to ms (never backwards). Null for a real clock.
    void (*setNow)(uint64_t ms);
    // Real displays: handles the display's events (input, exposure, moves by a window
    // manager) and waits until one came or the clock reaches untilMs (kNoTimeout: no limit).
    // Returns false when the loops are to end: the display has gone, or DrvWakeUp was called.
    // Null in headless mode, where the driver's idle proc feeds the loops.
    bool (*wait)(uint64_t untilMs);
    // Shows changed pels of the screen (desktop coordinates). Null when nothing is shown.
    void (*flush)(RECTL area);
    // A top-level window (a child of the desktop) was created, destroyed, changed position,
    // size, visibility or z-order, or got a role. Null when the display keeps no windows of
    // its own. The backend reads the window's state through wm.h.
    void (*topLevel)(HWND hwnd, TopLevelEvent what);
    // The monitors the display reports (the primary first); 0 when it knows of none.
    ULONG (*monitors)(DRVMONITOR *out, ULONG max);
    // Moves (TF_MOVE) or sizes (the TF_* edges) a top-level window by the pointer while button
    // 1 is held, from the press at `from` (desktop coordinates), as the display's own window
    // manager does it; false when it cannot (none that offers it, or the button is up
    // already): the window manager here then follows the pointer itself. Null: never.
    bool (*track)(HWND hwnd, ULONG tf, POINTL from);
    // Where the pointer is now, in desktop coordinates, and whether button 1 is down; false
    // when the display cannot tell. Null: the positions of the mouse messages are taken.
    bool (*pointerAt)(POINTL *pt, bool *button1);
    // The scale the desktop asks for (its font resolution / 96), on the monitor of that name
    // where monitors have scales of their own (null or a name it does not know: the one its
    // windows are on, else the primary's); 0 when it names none. Null when the display has no
    // desktop of its own.
    double (*desktopScale)(const char *monitor);
    // Handles every event the display has sent until now (a round trip to its server), so
    // that all input made before the call is queued. Null: input comes only from the driver.
    void (*takeSentInput)();
    // The pointer's shape changed to the system pointer hptr (SPTR_*); not called for a
    // WinSetPointer that keeps the shape. Null: the display shows no pointer of its own.
    void (*pointerShape)(HPOINTER hptr);
    // The capture window changed (null: none), so that presses and moves outside the
    // program's own windows reach it too. Null: the display grabs nothing.
    void (*captureChanged)(HWND hwnd);
    // The display's clipboard. Null: the clipboard stays in the process.
    const ClipboardBridge *clipboard;
    // Shows a window's changed pels now, before the loop waits again (DrvFlushWindow). Null:
    // flush shows everything.
    void (*flushWindow)(HWND hwnd);
    // True once the connection to the display has broken (DrvQueryDisplayLost). Null: never.
    bool (*lost)();
};

constexpr uint64_t kNoTimeout = UINT64_MAX;

OS2_API const Backend &HeadlessBackend();
// The live display: LiveConnect opens the kind asked for (DRV_BACKEND_LIVE: as the environment
// says; false when it cannot be opened); LiveBackend is the table once connected, null before.
bool LiveConnect(ULONG kind);
const Backend *LiveBackend();
// The window manager drives `table` instead of the display DrvSelectBackend chose, until this is
// called with null: a stand-in display made by its caller (tests of what the window manager asks
// of a live display build one on the headless table). The table must outlive its use.
OS2_API void SetStandInDisplay(const Backend *table);

} // namespace pmwin
