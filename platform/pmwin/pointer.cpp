// pointer.cpp: the mouse pointer's shape: WinQuerySysPointer, WinSetPointer, WinQueryPointer.
// The shape is kept here; a live display learns of every change through its table
// (pointerShape) and shows the matching cursor.
#include "pointer.h"

#include "wm.h"

namespace pmwin {
namespace {

HPOINTER Current = SPTR_ARROW;

} // namespace

HPOINTER CurrentPointer() {
    return Current;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

// System pointers need no loading: their handle is their number, and fCopy changes nothing.
OS2_API HPOINTER APIENTRY WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy) {
    (void)hwndDesktop;
    (void)fCopy;
    if (iptr < SPTR_ARROW || iptr > SPTR_CPTR) {
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return NULLHANDLE;
    }
    return static_cast<HPOINTER>(iptr);
}

// A handle that is no system pointer is refused (there are no pointers of one's own here).
OS2_API BOOL APIENTRY WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew) {
    (void)hwndDesktop;
    if (hptrNew < static_cast<HPOINTER>(SPTR_ARROW) || hptrNew > static_cast<HPOINTER>(SPTR_CPTR))
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    if (hptrNew == Current)
        return TRUE;
    Current = hptrNew;
    PMWIN_TRACE("pointer shape %lu", static_cast<unsigned long>(hptrNew));
    if (const auto shown = Display().pointerShape)
        shown(hptrNew);
    return TRUE;
}

OS2_API HPOINTER APIENTRY WinQueryPointer(HWND hwndDesktop) {
    (void)hwndDesktop;
    return Current;
}

} // extern "C"
