// raster.cpp: surfaces and the clipped pel primitives: pels, filled boxes, lines.
#include "gpi.h"

#include <algorithm>
#include <cstring>

namespace gpi {

bool SizeAcceptable(int64_t cx, int64_t cy) {
    return cx > 0 && cy > 0 && cx <= kMaxSide && cy <= kMaxSide && cx * cy <= kMaxPels;
}

// ---- Surfaces ---------------------------------------------------------------------------------

bool SurfaceSizeAcceptable(LONG cx, LONG cy) {
    return SizeAcceptable(cx, cy);
}

Surface *CreateSurface(LONG cx, LONG cy, ULONG fillColor) {
    if (!SizeAcceptable(cx, cy))
        return nullptr;
    auto *s = new Surface;
    s->cx = cx;
    s->cy = cy;
    s->pels.assign(size_t(cx) * size_t(cy), fillColor & 0xFFFFFF);
    return s;
}

void DestroySurface(Surface *surface) {
    delete surface;
}

bool ResizeSurface(Surface *surface, LONG cx, LONG cy, ULONG fillColor) {
    if (!surface || !SizeAcceptable(cx, cy))
        return false;
    // Keeps what overlaps, anchored at the lower-left corner (PM's origin).
    std::vector<uint32_t> pels(size_t(cx) * size_t(cy), fillColor & 0xFFFFFF);
    LONG w = std::min(cx, surface->cx), h = std::min(cy, surface->cy);
    for (LONG y = 0; y < h; ++y)
        std::copy_n(surface->pels.begin() + size_t(y) * size_t(surface->cx), size_t(w),
                    pels.begin() + size_t(y) * size_t(cx));
    surface->pels.swap(pels);
    surface->cx = cx;
    surface->cy = cy;
    return true;
}

LONG SurfaceWidth(const Surface *surface) {
    return surface ? surface->cx : 0;
}
LONG SurfaceHeight(const Surface *surface) {
    return surface ? surface->cy : 0;
}

ULONG SurfacePel(const Surface *surface, LONG x, LONG y) {
    if (!surface || x < 0 || y < 0 || x >= surface->cx || y >= surface->cy)
        return 0;
    return surface->pels[size_t(y) * size_t(surface->cx) + size_t(x)];
}

const uint32_t *SurfaceRow(const Surface *surface, LONG y) {
    if (!surface || y < 0 || y >= surface->cy)
        return nullptr;
    return surface->pels.data() + size_t(y) * size_t(surface->cx);
}

// ---- Targets ----------------------------------------------------------------------------------

Target MemoryTargetOf(const PresentationSpace &ps) {
    Target t;
    if (Bitmap *bm = LookupBitmap(ps.bitmap)) {
        t.surface = &bm->surface;
        t.clip = Rect{0, 0, bm->surface.cx, bm->surface.cy};
    }
    return t;
}

// ---- Primitives -------------------------------------------------------------------------------

static inline bool Inside(const Rect &r, int64_t x, int64_t y) {
    return x >= r.left && x < r.right && y >= r.bottom && y < r.top;
}

void PutPel(const Target &t, int64_t x, int64_t y, uint32_t rgb) {
    if (!t.surface)
        return;
    int64_t sx = x + t.ox, sy = y + t.oy;
    if (!Inside(t.clip, sx, sy))
        return;
    t.surface->pels[size_t(sy) * size_t(t.surface->cx) + size_t(sx)] = rgb;
}

namespace {

// Sets n pels to rgb sixteen at a time: spans of boxes, bars and frames are long runs of one
// colour. The last four pels are one store that may overlap the pels before them.
void FillPels(uint32_t *pels, size_t n, uint32_t rgb) {
    typedef uint32_t Four __attribute__((vector_size(16)));
    const Four four = {rgb, rgb, rgb, rgb};
    if (n < 4) {
        for (size_t i = 0; i < n; ++i)
            pels[i] = rgb;
        return;
    }
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        std::memcpy(pels + i, &four, sizeof four);
        std::memcpy(pels + i + 4, &four, sizeof four);
        std::memcpy(pels + i + 8, &four, sizeof four);
        std::memcpy(pels + i + 12, &four, sizeof four);
    }
    for (; i + 4 <= n; i += 4)
        std::memcpy(pels + i, &four, sizeof four);
    if (i < n)
        std::memcpy(pels + n - 4, &four, sizeof four);
}

// Sets n pels of one column to rgb, `stride` pels apart, four a step.
void FillColumn(uint32_t *pel, size_t n, size_t stride, uint32_t rgb) {
    size_t at = 0, i = 0;
    for (; i + 4 <= n; i += 4, at += 4 * stride) {
        pel[at] = rgb;
        pel[at + stride] = rgb;
        pel[at + 2 * stride] = rgb;
        pel[at + 3 * stride] = rgb;
    }
    for (; i < n; ++i, at += stride)
        pel[at] = rgb;
}

} // namespace

void FillBox(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb) {
    if (!t.Drawable())
        return;
    // Corners inclusive, in any order.
    Rect box{std::min(x0, x1) + t.ox, std::min(y0, y1) + t.oy, std::max(x0, x1) + t.ox + 1,
             std::max(y0, y1) + t.oy + 1};
    Rect r = Intersect(box, t.clip);
    if (r.Empty())
        return;
    for (int64_t y = r.bottom; y < r.top; ++y) {
        uint32_t *row = t.surface->pels.data() + size_t(y) * size_t(t.surface->cx);
        FillPels(row + r.left, size_t(r.right - r.left), rgb);
    }
}

namespace {

using i128 = __int128;

i128 FloorDiv(i128 a, i128 b) { // b > 0
    i128 q = a / b;
    if ((a % b) != 0 && a < 0)
        --q;
    return q;
}
i128 CeilDiv(i128 a, i128 b) {
    return -FloorDiv(-a, b);
}

int64_t CeilDiv64(int64_t a, int64_t b) { // b > 0
    int64_t q = a / b;
    if ((a % b) != 0 && a > 0)
        ++q;
    return q;
}

// Below this, the clip bounds of a line are found without 128-bit arithmetic.
constexpr int64_t kSmall = int64_t(1) << 28;

} // namespace

namespace {
bool steppedLines = false; // every line walked pel by pel, as the reference for the spans
} // namespace

void UseSteppedLines(bool on) {
    steppedLines = on;
}

// A vertical or horizontal line (bars, frames): the span between its end points, both
// included, cut at the clip and set in one go. The same pels as the stepped line below.
void DrawLine(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t rgb) {
    if ((x0 != x1 && y0 != y1) || steppedLines) {
        DrawLineStepped(t, x0, y0, x1, y1, rgb);
        return;
    }
    if (!t.surface)
        return;
    const size_t cx = size_t(t.surface->cx);
    uint32_t *pels = t.surface->pels.data();
    if (y0 == y1) {
        const int64_t y = y0 + t.oy;
        const int64_t left = std::max(std::min(x0, x1) + t.ox, t.clip.left);
        const int64_t right = std::min(std::max(x0, x1) + t.ox + 1, t.clip.right);
        if (y >= t.clip.bottom && y < t.clip.top && left < right)
            FillPels(pels + size_t(y) * cx + size_t(left), size_t(right - left), rgb);
        return;
    }
    const int64_t x = x0 + t.ox;
    const int64_t bottom = std::max(std::min(y0, y1) + t.oy, t.clip.bottom);
    const int64_t top = std::min(std::max(y0, y1) + t.oy + 1, t.clip.top);
    if (x >= t.clip.left && x < t.clip.right && bottom < top)
        FillColumn(pels + size_t(bottom) * cx + size_t(x), size_t(top - bottom), cx, rgb);
}

// Bresenham's line from (x0, y0) to (x1, y1), both end points drawn. The pels are those of
// the line walked along its major axis in increasing order, each minor coordinate rounded to
// the nearest pel (halves away from the start of that walk), so the same pels come out
// whichever end is given first. Only the part inside the clip is walked: the steps whose
// major and minor coordinates fall inside are found by division, so huge coordinates cost
// no more than short lines.
void DrawLineStepped(const Target &t, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                     uint32_t rgb) {
    if (!t.Drawable())
        return;
    x0 += t.ox, x1 += t.ox, y0 += t.oy, y1 += t.oy;
    const bool xMajor = (x1 > x0 ? x1 - x0 : x0 - x1) >= (y1 > y0 ? y1 - y0 : y0 - y1);
    // m: major coordinate, k: minor coordinate.
    int64_t m0 = xMajor ? x0 : y0, m1 = xMajor ? x1 : y1;
    int64_t k0 = xMajor ? y0 : x0, k1 = xMajor ? y1 : x1;
    if (m0 > m1) {
        std::swap(m0, m1);
        std::swap(k0, k1);
    }
    const int64_t n = m1 - m0;                     // major steps
    const int64_t a = k1 > k0 ? k1 - k0 : k0 - k1; // minor distance
    const int64_t s = k1 >= k0 ? 1 : -1;
    const int64_t mMin = xMajor ? t.clip.left : t.clip.bottom;
    const int64_t mMax = (xMajor ? t.clip.right : t.clip.top) - 1;
    const int64_t kMin = xMajor ? t.clip.bottom : t.clip.left;
    const int64_t kMax = (xMajor ? t.clip.top : t.clip.right) - 1;

    // Steps i in [0, n]; major m0 + i; minor k0 + s * f(i), f(i) = floor((2ia + n) / 2n).
    i128 lo = std::max<i128>(0, i128(mMin) - m0);
    i128 hi = std::min<i128>(n, i128(mMax) - m0);
    // Bounds on f(i) that keep the minor coordinate inside.
    i128 fLo = s > 0 ? i128(kMin) - k0 : i128(k0) - kMax;
    i128 fHi = s > 0 ? i128(kMax) - k0 : i128(k0) - kMin;
    if (n == 0) {
        if (fLo > 0 || fHi < 0)
            return;
    } else if (a == 0) {
        if (fLo > 0 || fHi < 0)
            return;
    } else if (i128(n) < kSmall && i128(a) < kSmall && fLo > -kSmall && fLo < kSmall &&
               fHi > -kSmall && fHi < kSmall) {
        // The same bounds in 64-bit arithmetic: every product stays far below 2^63.
        lo = std::max(lo, i128(CeilDiv64(2 * n * int64_t(fLo) - n, 2 * a)));
        hi = std::min(hi, i128(CeilDiv64(2 * n * (int64_t(fHi) + 1) - n, 2 * a) - 1));
    } else {
        // f(i) >= L  <=>  i >= ceil((2nL - n) / 2a);  f(i) <= U  <=>  i <= ceil((2n(U+1) - n) / 2a)
        // - 1
        lo = std::max(lo, CeilDiv(2 * i128(n) * fLo - n, 2 * i128(a)));
        hi = std::min(hi, CeilDiv(2 * i128(n) * (fHi + 1) - n, 2 * i128(a)) - 1);
    }
    if (lo > hi)
        return;

    int64_t i = int64_t(lo);
    const int64_t last = int64_t(hi);
    const int64_t twoN = 2 * (n == 0 ? 1 : n), twoA = 2 * a;
    int64_t f, r;
    if (i < kSmall && a < kSmall && n < kSmall) {
        const int64_t num = 2 * i * a + (n == 0 ? 1 : n);
        f = num / twoN;
        r = num % twoN;
    } else {
        const i128 num = 2 * i128(i) * a + (n == 0 ? 1 : n);
        f = int64_t(num / twoN);
        r = int64_t(num % twoN);
    }
    const int64_t cx = t.surface->cx;
    uint32_t *pels = t.surface->pels.data();
    for (;; ++i) {
        int64_t m = m0 + i, k = k0 + s * f;
        int64_t x = xMajor ? m : k, y = xMajor ? k : m;
        if (Inside(t.clip, x, y))
            pels[size_t(y) * size_t(cx) + size_t(x)] = rgb;
        if (i == last)
            break;
        r += twoA;
        if (r >= twoN) {
            r -= twoN;
            ++f;
        }
    }
}

} // namespace gpi
