// pointer.h: the pointer shape for the display backend: a live display registers a hook and
// maps each system pointer (SPTR_*) to a cursor of its own.
#pragma once

#include <os2.h>

namespace pmwin {

using PointerHook = void (*)(HPOINTER hptr);
// Called on every change of shape (not for a WinSetPointer that keeps it); null: none.
void SetPointerHook(PointerHook hook);
HPOINTER CurrentPointer();

} // namespace pmwin
