// gpisurface.h: what the window manager (libpmwin) uses of the graphics library (libpmgpi):
// pel surfaces, presentation spaces on them for windows, and PNG output. Internal to the
// platform; the module and the host never include it.
#pragma once

#include "../os2/os2def.h"

#include <cstdint>

namespace gpi {

// A rectangle of 32-bit pels 0x00RRGGBB, row 0 at the bottom (PM's orientation).
struct Surface;

OS2_API Surface *CreateSurface(LONG cx, LONG cy, ULONG fillColor);
OS2_API void DestroySurface(Surface *surface);
OS2_API bool ResizeSurface(Surface *surface, LONG cx, LONG cy, ULONG fillColor);
OS2_API LONG SurfaceWidth(const Surface *surface);
OS2_API LONG SurfaceHeight(const Surface *surface);
// Pel at (x, y) of the surface, origin bottom-left; 0 outside.
OS2_API ULONG SurfacePel(const Surface *surface, LONG x, LONG y);

// A presentation space drawing into `surface` with its origin at `origin` (surface
// coordinates) and every pel clipped to `clip` (surface coordinates, inclusive-exclusive).
// `fontNameSize` is a PP_FONTNAMESIZE text ("9.WarpSans") or null for the default font.
OS2_API HPS CreateWindowPS(Surface *surface, POINTL origin, RECTL clip, PCSZ fontNameSize);
// Moves an existing window PS (the window moved, or its visible part changed).
OS2_API bool SetWindowPSGeometry(HPS hps, POINTL origin, RECTL clip);
OS2_API bool SetPSFont(HPS hps, PCSZ fontNameSize);
OS2_API bool DestroyWindowPS(HPS hps);

// Writes `area` (surface coordinates) of the surface as a PNG file.
OS2_API bool WritePng(const Surface *surface, RECTL area, PCSZ path);

// Display capabilities reported by DevQueryCaps for the display device.
OS2_API void SetDisplayCaps(LONG cx, LONG cy, LONG bitCount);

} // namespace gpi
