// gpisurface.h: what the window manager (libpmwin) uses of the graphics library (libpmgpi):
// pel surfaces, presentation spaces on them for windows, and PNG output. Internal to the
// platform; the module and the host never include it.
#pragma once

#include "../os2/os2def.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace gpi {

// A rectangle of 32-bit pels 0x00RRGGBB, row 0 at the bottom (PM's orientation).
struct Surface;

// Whether a surface of cx x cy pels can be made (each side and the pel count are capped).
OS2_API bool SurfaceSizeAcceptable(LONG cx, LONG cy);
OS2_API Surface *CreateSurface(LONG cx, LONG cy, ULONG fillColor);
OS2_API void DestroySurface(Surface *surface);
OS2_API bool ResizeSurface(Surface *surface, LONG cx, LONG cy, ULONG fillColor);
OS2_API LONG SurfaceWidth(const Surface *surface);
OS2_API LONG SurfaceHeight(const Surface *surface);
// Pel at (x, y) of the surface, origin bottom-left; 0 outside.
OS2_API ULONG SurfacePel(const Surface *surface, LONG x, LONG y);
// The pels of row y (SurfaceWidth of them, left to right); null outside the surface.
OS2_API const uint32_t *SurfaceRow(const Surface *surface, LONG y);

// A presentation space drawing into `surface` with its origin at `origin` (surface
// coordinates) and every pel clipped to `clip` (surface coordinates, inclusive-exclusive).
// `fontNameSize` is a PP_FONTNAMESIZE text ("9.WarpSans") or null for the default font.
OS2_API HPS CreateWindowPS(Surface *surface, POINTL origin, RECTL clip, PCSZ fontNameSize);
// Moves an existing window PS (the window moved, or its visible part changed).
OS2_API bool SetWindowPSGeometry(HPS hps, POINTL origin, RECTL clip);
OS2_API bool SetPSFont(HPS hps, PCSZ fontNameSize);
OS2_API bool DestroyWindowPS(HPS hps);
// Ends the use of a window PS under `hps` (dead from then on: every call with it fails) and
// returns a new handle to the same storage, in the state CreateWindowPS gives for the same
// surface and font but with nothing to draw into (origin 0,0, empty clip) until
// SetWindowPSGeometry. 0 when hps is no window PS. What a window manager keeps to hand out
// again, instead of making a new space for every paint.
OS2_API HPS RenewWindowPS(HPS hps);
// SetWindowPSGeometry and SetPSFont in one; a font text that names no font gives the default
// font. False only when hps is no window PS.
OS2_API bool PlaceWindowPS(HPS hps, POINTL origin, RECTL clip, PCSZ fontNameSize);

// Writes `area` (surface coordinates) of the surface as a PNG file.
OS2_API bool WritePng(const Surface *surface, RECTL area, PCSZ path);
// The same PNG written to an open stream at its position (not closed); false when the area is
// empty or writing fails.
OS2_API bool WritePngStream(const Surface *surface, RECTL area, FILE *stream);

// ---- Bitmaps with bounded input ------------------------------------------------------------
// As GpiCreateBitmap(hps, header, CBM_INIT, bits, header), but `header` (the information header
// followed by its colour table) is read only within `headerBytes` and the pel data only within
// `bitsBytes`: a header, colour table or pel data that does not fit gives 0.
OS2_API HBITMAP CreateBitmapBounded(HPS hps, const void *header, size_t headerBytes,
                                    const void *bits, size_t bitsBytes);
// Creates a bitmap from the bytes of an OS/2 bitmap file (single "BM" or array "BA": the entry
// that suits the display best), read only within `bytes`; stretched to cx x cy unless both
// are 0. 0 when the data is not a bitmap file of a readable kind.
OS2_API HBITMAP CreateBitmapFromFileImage(HPS hps, const void *data, size_t bytes, LONG cx,
                                          LONG cy);
// The pels of a bitmap (for snapshots and tests); null for a bad handle.
OS2_API const Surface *BitmapSurface(HBITMAP hbm);

// ---- What WinDrawBitmap and WinDrawText do (pmwin's shells call these) -----------------------
// Copies the bitmap's `src` part (bitmap coordinates, inclusive-exclusive; null: the whole
// bitmap, cut at its edges) with its lower-left corner at `dst` (space coordinates).
OS2_API bool DrawBitmapAt(HPS hps, HBITMAP hbm, const RECTL *src, POINTL dst);
// Scales the bitmap's `src` part (null: whole) into `dst` (inclusive-exclusive), nearest pel.
OS2_API bool DrawBitmapStretched(HPS hps, HBITMAP hbm, const RECTL *src, RECTL dst);

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };
struct TextFormat {
    TextHAlign hAlign = TextHAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    bool eraseRect = false;   // fill the rectangle with the background colour first
    bool mnemonic = false;    // '~' is not drawn and underlines the character after it
    bool underscore = false;  // underline the whole line
    bool strikeout = false;   // strike the whole line through
    bool queryExtent = false; // draw nothing; shrink the rectangle to the text's box
    bool useAttrs = false;    // colours of the space instead of fg/bg
};
// One line of `count` bytes of text (the process code page; -1: up to the NUL) laid out in `rect`
// (inclusive-exclusive) in the space's font; drawing is clipped to `rect`. Stops at a carriage
// return or line feed. Returns the number of characters of `text` taken (0 on error).
OS2_API LONG DrawTextLine(HPS hps, LONG count, PCSZ text, RECTL *rect, LONG fg, LONG bg,
                          const TextFormat &format);

// The face a PP_FONTNAMESIZE text (null: the default font) resolved to, for tests and traces.
struct FontFace {
    std::string family; // as the font file names it: "DejaVu Sans", "Nimbus Sans"
    std::string style;  // "Book", "Bold"...
    std::string file;
    bool emboldened = false; // bold drawn by thickening a regular face
};
OS2_API bool DescribeFont(PCSZ fontNameSize, FontFace *face);

// Releases the rendered glyphs of every open font; they are rendered again when next drawn
// (benchmarks compare text drawn from kept glyphs with text rendered anew).
OS2_API void DropRenderedGlyphs();
// Draws DrawTextLine's text character by character with the scalar blend, decoding it at every
// call (on) or from the kept line layouts with the fast blend (off, the default); tests compare
// the two pel for pel.
OS2_API void UseReferenceTextDrawing(bool on);
// Draws vertical and horizontal lines pel by pel like any other line (on) or as the spans they
// are (off, the default); tests compare the two pel for pel.
OS2_API void UseSteppedLines(bool on);

// The advance (pels) of a Unicode character in a PP_FONTNAMESIZE font (null: the default
// font); 0 when no font can be opened.
OS2_API LONG CharAdvance(PCSZ fontNameSize, uint32_t code);

// The resolution point sizes are turned into pels at: 96 pels per inch, 192 on a display
// scaled 2 times. Fonts opened from then on have that size; a value outside
// kMinPelsPerInch..kMaxPelsPerInch is ignored. DevQueryCaps reports it as the font resolution.
constexpr double kReferencePelsPerInch = 96, kMinPelsPerInch = 24, kMaxPelsPerInch = 960;
OS2_API void SetFontResolution(double pelsPerInch);

// Display capabilities reported by DevQueryCaps for the display device.
OS2_API void SetDisplayCaps(LONG cx, LONG cy, LONG bitCount);

} // namespace gpi
