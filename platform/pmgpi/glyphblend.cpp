// glyphblend.cpp: coverage blended onto a target a row at a time within the clip; the rows four
// pels at a time in 16-bit lanes (SSE2), the scalar form as the fallback and the reference.
#include "glyphblend.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gpi {
namespace {

// One colour channel per 16-bit lane: each lane holds f * a + d * (255 - a) + 127 (at most
// 65152), divided by 255 exactly as (v + 1 + (v >> 8)) >> 8 does for v below 65535.
constexpr uint64_t kLaneMask = 0x000000FF00FF00FFull;

uint64_t SpreadChannels(uint32_t rgb) {
    return (uint64_t(rgb & 0xFF0000) << 16) | (uint64_t(rgb & 0xFF00) << 8) | (rgb & 0xFF);
}

uint32_t JoinChannels(uint64_t lanes) {
    return uint32_t(((lanes >> 16) & 0xFF0000) | ((lanes >> 8) & 0xFF00) | (lanes & 0xFF));
}

using RowBlender = void (*)(uint32_t *, const uint8_t *, size_t, uint32_t);

} // namespace

bool VisiblePart(const Target &t, CoverageView c, int64_t left, int64_t top, VisibleCoverage *v) {
    if (!t.surface || !c.data || c.width <= 0 || c.rows <= 0)
        return false;
    v->sx0 = left + t.ox;
    v->c0 = std::max<int64_t>(0, t.clip.left - v->sx0);
    v->c1 = std::min<int64_t>(c.width, t.clip.right - v->sx0);
    // Row r lies at surface y (top + oy - r), which the clip bounds.
    v->syTop = top + t.oy;
    v->r0 = std::max<int64_t>(0, v->syTop - (t.clip.top - 1));
    v->r1 = std::min<int64_t>(c.rows, v->syTop - t.clip.bottom + 1);
    return v->c0 < v->c1 && v->r0 < v->r1;
}

namespace {

template <RowBlender Row>
void BlendWithin(const Target &t, CoverageView c, int64_t left, int64_t top, uint32_t rgb) {
    VisibleCoverage v;
    if (!VisiblePart(t, c, left, top, &v))
        return;
    const size_t cx = size_t(t.surface->cx);
    for (int64_t r = v.r0; r < v.r1; ++r)
        Row(t.surface->pels.data() + size_t(v.syTop - r) * cx + size_t(v.sx0 + v.c0),
            c.data + size_t(r) * size_t(c.width) + size_t(v.c0), size_t(v.c1 - v.c0), rgb);
}

} // namespace

void BlendRowReference(uint32_t *dst, const uint8_t *cover, size_t n, uint32_t rgb) {
    const uint64_t fore = SpreadChannels(rgb);
    for (size_t i = 0; i < n; ++i) {
        const unsigned a = cover[i];
        if (a == 0)
            continue;
        if (a == 255) {
            dst[i] = rgb;
            continue;
        }
        const uint64_t v = fore * a + SpreadChannels(dst[i]) * (255 - a) + 0x0000007F007F007Full;
        dst[i] =
            JoinChannels(((v + 0x0000000100010001ull + ((v >> 8) & kLaneMask)) >> 8) & kLaneMask);
    }
}

#ifdef __SSE2__
void BlendRow(uint32_t *dst, const uint8_t *cover, size_t n, uint32_t rgb) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i fore = _mm_set1_epi32(int(rgb));
    const __m128i fore16 = _mm_unpacklo_epi8(fore, zero); // two pels, a channel a lane
    const __m128i c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127);
    const __m128i by255 = _mm_set1_epi16(short(0x8081)), ones = _mm_set1_epi32(-1);
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF), tops = _mm_set1_epi32(~0x00FFFFFF);
    // With a colour of top byte 0, the blend gives pels of top byte 0 their top byte too.
    const bool plainColour = (rgb >> 24) == 0;
    // f * a + d * (255 - a) + 127 per lane (at most 65152), divided by 255: (v * 0x8081) >> 23
    // is v / 255 rounded down for every v below 66052, as the reference's division is.
    auto blend = [&](__m128i a16, __m128i d16) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(fore16, a16),
                                  _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)));
        v = _mm_add_epi16(v, c127);
        return _mm_srli_epi16(_mm_mulhi_epu16(v, by255), 7);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t four;
        std::memcpy(&four, cover + i, sizeof four);
        if (four == 0)
            continue;
        __m128i *at = reinterpret_cast<__m128i *>(dst + i);
        if (four == 0xFFFFFFFFu) {
            _mm_storeu_si128(at, fore);
            continue;
        }
        // Each pel's coverage in all four of its bytes.
        __m128i a = _mm_cvtsi32_si128(int(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i mixed =
            _mm_packus_epi16(blend(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(d, zero)),
                             blend(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(d, zero)));
        if (plainColour &&
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, tops), zero)) == 0xFFFF) {
            _mm_storeu_si128(at, mixed);
            continue;
        }
        // Pels of no coverage keep their top byte, full coverage takes the colour's, the rest 0.
        const __m128i none = _mm_cmpeq_epi32(a, zero), full = _mm_cmpeq_epi32(a, ones);
        const __m128i partial = _mm_andnot_si128(_mm_or_si128(none, full), channels);
        __m128i out = _mm_and_si128(mixed, partial);
        out = _mm_or_si128(out, _mm_and_si128(d, none));
        out = _mm_or_si128(out, _mm_and_si128(fore, full));
        _mm_storeu_si128(at, out);
    }
    BlendRowReference(dst + i, cover + i, n - i, rgb);
}
#else
void BlendRow(uint32_t *dst, const uint8_t *cover, size_t n, uint32_t rgb) {
    BlendRowReference(dst, cover, n, rgb);
}
#endif

void BlendCoverage(const Target &t, CoverageView c, int64_t left, int64_t top, uint32_t rgb) {
    BlendWithin<BlendRow>(t, c, left, top, rgb);
}

// Pel by pel, each row's place tested against the clip on its own.
void BlendCoverageReference(const Target &t, CoverageView c, int64_t left, int64_t top,
                            uint32_t rgb) {
    if (!t.surface || !c.data || c.width <= 0 || c.rows <= 0)
        return;
    const int64_t sx0 = left + t.ox;
    const int64_t c0 = std::max<int64_t>(0, t.clip.left - sx0);
    const int64_t c1 = std::min<int64_t>(c.width, t.clip.right - sx0);
    if (c0 >= c1)
        return;
    const size_t cx = size_t(t.surface->cx);
    for (int64_t r = 0; r < c.rows; ++r) {
        const int64_t sy = top - r + t.oy;
        if (sy < t.clip.bottom || sy >= t.clip.top)
            continue;
        BlendRowReference(t.surface->pels.data() + size_t(sy) * cx + size_t(sx0 + c0),
                          c.data + size_t(r) * size_t(c.width) + size_t(c0), size_t(c1 - c0), rgb);
    }
}

} // namespace gpi
