// cursornames.cpp: PM's system pointers as cursor theme names (cursornames.h).
#include "cursornames.h"

namespace pmwin {

// Both names are string literals, so the caller may keep the pointers and frees nothing. SPTR_SIZE
// and SPTR_MOVE share one shape, and since unlisted values take the default, neither field is ever
// null.
CursorNames CursorNamesOf(HPOINTER sptr) {
    switch (sptr) {
    case SPTR_TEXT:
        return {"xterm", "text"};
    case SPTR_WAIT:
        return {"watch", "wait"};
    case SPTR_SIZE:
    case SPTR_MOVE:
        return {"fleur", "move"};
    case SPTR_SIZENWSE:
        return {"bottom_right_corner", "nwse-resize"};
    case SPTR_SIZENESW:
        return {"bottom_left_corner", "nesw-resize"};
    case SPTR_SIZEWE:
        return {"sb_h_double_arrow", "ew-resize"};
    case SPTR_SIZENS:
        return {"sb_v_double_arrow", "ns-resize"};
    default:
        return {"left_ptr", "default"};
    }
}

} // namespace pmwin
