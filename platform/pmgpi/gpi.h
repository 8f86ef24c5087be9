// gpi.h: the graphics library's own records (surfaces, bitmaps, device contexts, presentation
// spaces), their handle tables and the internal helpers the source files share.
#pragma once

#include <os2.h>

#include "internal/gpisurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gpi {

struct Font;

// Pels 0x00RRGGBB, row 0 at the bottom; pels[y * cx + x].
struct Surface {
    LONG cx = 0;
    LONG cy = 0;
    std::vector<uint32_t> pels;
};

// Largest bitmap or surface accepted: each side at most kMaxSide pels and at most kMaxPels
// pels in all (256 MiB of 32-bit pels).
constexpr int64_t kMaxSide = 32768;
constexpr int64_t kMaxPels = int64_t(64) * 1024 * 1024;
bool SizeAcceptable(int64_t cx, int64_t cy);

// A rectangle in surface coordinates, inclusive-exclusive, 64-bit so that no sum overflows.
struct Rect {
    int64_t left = 0, bottom = 0, right = 0, top = 0;
    bool Empty() const { return left >= right || bottom >= top; }
};
// Inline: every primitive cuts its rectangle at the clip.
inline Rect Intersect(const Rect &a, const Rect &b) {
    Rect r{a.left > b.left ? a.left : b.left, a.bottom > b.bottom ? a.bottom : b.bottom,
           a.right < b.right ? a.right : b.right, a.top < b.top ? a.top : b.top};
    if (r.Empty())
        return Rect{};
    return r;
}

struct Bitmap {
    Surface surface;
    USHORT planes = 1;
    USHORT bitCount = 24;
    HPS selectedIn = 0;
};

enum class DcKind { Display, Memory };
struct DeviceContext {
    DcKind kind = DcKind::Memory;
    HPS associated = 0;
};

enum class PsKind { Window, Memory };
struct PresentationSpace {
    PsKind kind = PsKind::Memory;
    // Window spaces draw into an outside surface at `origin`, clipped to `clip`.
    Surface *windowSurface = nullptr;
    POINTL origin{0, 0};
    RECTL clip{0, 0, 0, 0};
    // Memory spaces: their context and the bitmap selected into them.
    HDC hdc = 0;
    HBITMAP bitmap = 0;
    // Attributes.
    bool rgbMode = false;
    std::vector<ULONG> colorTable; // index mode: index -> RGB; empty: the default table
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG mix = FM_DEFAULT;
    LONG backMix = BM_DEFAULT;
    POINTL position{0, 0};
    std::string fontSpec; // PP_FONTNAMESIZE form; empty: the default font
    Font *font = nullptr; // resolved lazily from fontSpec
    // Records come from a few kept blocks (space.cpp): a paint renews its space every time.
    static void *operator new(size_t size);
    static void operator delete(void *p);
};

// Handle tables (handles.h): 32-bit handles carrying a type tag, a reuse generation and a
// slot number.
HBITMAP AddBitmap(std::unique_ptr<Bitmap> bitmap);
HDC AddDc(std::unique_ptr<DeviceContext> dc);
HPS AddPs(std::unique_ptr<PresentationSpace> ps);
void RemoveBitmap(HBITMAP hbm);
void RemoveDc(HDC hdc);
void RemovePs(HPS hps);
// The one display context that every window space reports (GpiQueryDevice).
HDC DisplayDc();

} // namespace gpi

#include "handles.h"

namespace gpi {

// Where a space's pels go: a surface, the space's origin on it, and the clip (surface
// coordinates, already cut to the surface). `surface` is null when the space has nowhere to
// draw (a memory space without a bitmap).
struct Target {
    Surface *surface = nullptr;
    int64_t ox = 0, oy = 0;
    Rect clip;
    bool Drawable() const { return surface && !clip.Empty(); }
};
// Inline for window spaces: every drawing call asks for its target.
Target MemoryTargetOf(const PresentationSpace &ps);
inline Target TargetOf(const PresentationSpace &ps) {
    if (ps.kind != PsKind::Window)
        return MemoryTargetOf(ps);
    Target t;
    t.surface = ps.windowSurface;
    t.ox = ps.origin.x;
    t.oy = ps.origin.y;
    if (t.surface)
        t.clip = Intersect(Rect{ps.clip.xLeft, ps.clip.yBottom, ps.clip.xRight, ps.clip.yTop},
                           Rect{0, 0, t.surface->cx, t.surface->cy});
    return t;
}

// Pel primitives in space coordinates (int64, so that no coordinate overflows); all clipped.
void FillBox(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb);
void DrawLine(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb);
// Any line walked pel by pel; DrawLine takes this path for lines that are neither vertical nor
// horizontal, and its own spans for the others give the same pels.
void DrawLineStepped(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb);
void PutPel(const Target &t, int64_t x, int64_t y, uint32_t rgb);

// Colour: the RGB value a colour attribute stands for; false for a value the space's colour
// mode does not accept. `foreground` picks the meaning of CLR_DEFAULT (black or white).
// Inline for an RGB value in RGB mode, what the widgets' spaces use; the rest out of line.
bool ResolveColorOf(const PresentationSpace &ps, LONG color, bool foreground, uint32_t *rgb);
inline bool ResolveColor(const PresentationSpace &ps, LONG color, bool foreground, uint32_t *rgb) {
    if (color >= 0 && ps.rgbMode) {
        if (ULONG(color) > 0xFFFFFF)
            return false;
        *rgb = uint32_t(color);
        return true;
    }
    return ResolveColorOf(ps, color, foreground, rgb);
}
// The value GpiQueryPel reports for a pel (RGB, or the nearest index in index mode).
LONG ColorValueOfPel(const PresentationSpace &ps, uint32_t rgb);
void ResetColorTable(PresentationSpace &ps);

// Bitmaps from headers: `info` is the information header followed by its colour table;
// `infoBytes` bounds it and `bitsBytes` the pel data (SIZE_MAX: trusted, unbounded).
HBITMAP CreateBitmapFrom(const void *newHeader, size_t newBytes, ULONG options, const void *bits,
                         size_t bitsBytes, const void *info, size_t infoBytes);

// The display's capabilities.
struct DisplayCaps {
    LONG cx = 1024;
    LONG cy = 768;
    LONG bitCount = 24;
};
DisplayCaps CurrentDisplayCaps();

// Resolves the space's font (never null: a fallback face is always found if any font exists).
Font *FontOf(PresentationSpace &ps);

// Tracing to stderr when KYMO_TRACE names "pmgpi" (or "all").
bool TraceOn();
void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace gpi

namespace gpi {
// Scales `srcRect` of `src` (surface coordinates, inclusive-exclusive, inside src) onto
// `dstRect` (space coordinates of the target, inclusive-exclusive), nearest pel, clipped.
void StretchCopy(const Surface &src, const Rect &srcRect, const Target &t, const Rect &dstRect);
// Copies `srcRect` of `src` unscaled with its lower-left corner at (dx, dy), clipped.
void CopyPels(const Surface &src, const Rect &srcRect, const Target &t, int64_t dx, int64_t dy);
} // namespace gpi
