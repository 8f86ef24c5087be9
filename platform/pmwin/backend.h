// backend.h: the display backend behind the window manager: the screen surface, the clock and
// the wait for input. The headless backend (memory surface, virtual clock) is the reference; a
// live backend fills the same table.
#pragma once

#include <internal/gpisurface.h>
#include <os2.h>

#include <cstdint>

namespace pmwin {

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
    // Real displays: waits for input or until the clock reaches untilMs; false when the
    // display has gone. Null in headless mode, where the driver's idle proc feeds the loops.
    // FIXME: the message loops call the idle proc only; they use this once a live backend
    // exists.
    bool (*wait)(uint64_t untilMs);
    // Shows changed pels of the screen (desktop coordinates). Null when nothing is shown.
    void (*flush)(RECTL area);
};

const Backend &HeadlessBackend();

} // namespace pmwin
