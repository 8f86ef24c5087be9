// pointer.h: the pointer shape for the display backend: a live display learns of each change
// (Backend::pointerShape) and maps each system pointer (SPTR_*) to a cursor of its own.
#pragma once

#include <os2.h>

namespace pmwin {

HPOINTER CurrentPointer();

} // namespace pmwin
