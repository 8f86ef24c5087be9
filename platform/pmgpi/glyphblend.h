// glyphblend.h: 8-bit coverage (a glyph, or a whole line of text) blended onto a target in one
// colour: the fast form (four pels at a time with SSE2 where the compiler has it) and the scalar
// reference it equals pel for pel.
#pragma once

#include "gpi.h"

#include <cstddef>
#include <cstdint>

namespace gpi {

// Coverage rows top first, `width` bytes each, 0..255.
struct CoverageView {
    const uint8_t *data = nullptr;
    int64_t width = 0, rows = 0;
};

// One row: n pels under n coverage bytes. Full coverage takes the colour (all 32 bits), none
// leaves the pel, the rest blend each channel as (f * a + d * (255 - a) + 127) / 255 and leave
// the top byte 0.
void BlendRow(uint32_t *dst, const uint8_t *cover, size_t n, uint32_t rgb);
void BlendRowReference(uint32_t *dst, const uint8_t *cover, size_t n, uint32_t rgb);

// The part of a coverage placed with its top left pel at (left, top) in space coordinates that
// lies within the target's clip: columns [c0, c1) and rows [r0, r1) of the coverage; row r of
// column c lands on surface pel (sx0 + c, syTop - r).
struct VisibleCoverage {
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    int64_t sx0 = 0, syTop = 0;
};
bool VisiblePart(const Target &t, CoverageView c, int64_t left, int64_t top, VisibleCoverage *v);

// Blends the coverage with its top left pel at (left, top) in space coordinates, rows going
// down, within the target's clip.
void BlendCoverage(const Target &t, CoverageView c, int64_t left, int64_t top, uint32_t rgb);
void BlendCoverageReference(const Target &t, CoverageView c, int64_t left, int64_t top,
                            uint32_t rgb);

} // namespace gpi
