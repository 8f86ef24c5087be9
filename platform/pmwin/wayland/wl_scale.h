// wl_scale.h: the size arithmetic of a scaled Wayland display, as pure functions. The PM
// desktop is in pels: the compositor's logical layout times the bar's scale (pels per logical
// unit). Each surface shows its PM window's pels in a buffer of the same pels; what the
// compositor is told (the layer surface's size, margins and exclusive zone, a positioner's
// rectangle, a toplevel's size, a viewport's destination) is logical.
#pragma once

#include <cstdint>

namespace pmwin::wl {

// The pels a logical length covers at the scale (a place or a size in the layout).
int32_t PelsOf(int32_t logical, double scale);
// The logical length of a place (rounded; may be 0 or negative) or of a size (at least 1 for a
// length of at least 1 pel).
int32_t LogicalPlace(int32_t pels, double scale);
int32_t LogicalSize(int32_t pels, double scale);
// A scale wp_fractional_scale_v1 gives (the numerator over 120) as a factor; 0 for none.
double FractionalFactor(uint32_t numerator120);
// The buffer of a surface whose logical size is `logical` at a fractional scale (numerator
// over 120): round(logical * scale / 120), half away from zero, as the protocol asks.
int32_t FractionalBuffer(int32_t logical, uint32_t numerator120);

// The scale an output's mode and logical size (xdg-output) give, in steps of 1/120 as
// fractional scales go: the mode's pels over the logical units, across and down (either way
// round, for an output turned by 90 or 270 degrees); 0 when they do not agree or are unknown.
double ModeScale(int32_t modeCx, int32_t modeCy, int32_t logicalCx, int32_t logicalCy);

// How a surface of cx x cy pels drawn at `scale` is shown: with an integer buffer scale when
// the scale is a whole number that divides both sides; else through a viewport whose
// destination is the logical size (buffer scale 1) where the compositor has wp_viewporter (or
// always when it offers fractional scales, whose protocol asks for buffer scale 1 with a
// viewport); else at the nearest whole buffer scale that divides both sides, 1 at least
// (the compositor then shows it a little too large or small).
struct SurfaceScale {
    int32_t bufferScale = 1;
    bool viewport = false;
    int32_t logicalCx = 0, logicalCy = 0; // the surface's size as the compositor sees it
};
SurfaceScale ChooseSurfaceScale(int32_t cx, int32_t cy, double scale, bool viewporter,
                                bool fractional);

} // namespace pmwin::wl
