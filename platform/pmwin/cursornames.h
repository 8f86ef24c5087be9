// cursornames.h: the cursor theme's names of PM's system pointers, for every live display (X11
// through xcb-cursor, Wayland through libwayland-cursor): the one table of SPTR_* to names.
#pragma once

#include <os2.h>

namespace pmwin {

// The names a cursor theme may give one shape: the X core cursor font's (every theme has
// those) and the CSS name newer themes add. A shape without a pointer of its own is the arrow.
struct CursorNames {
    const char *x11;
    const char *css;
};

OS2_API CursorNames CursorNamesOf(HPOINTER sptr);

} // namespace pmwin
