// blit.cpp: copying pels between bitmaps and spaces, unscaled or scaled to the nearest pel:
// GpiBitBlt, GpiWCBitBlt and what WinDrawBitmap does.
#include "gpi.h"

#include <algorithm>
#include <cstring>

namespace gpi {
namespace {

// The source surface, or a copy of it when it is also the target (overlapping copies).
const Surface &Source(const Surface &src, const Target &t, Surface &copy) {
    if (&src != t.surface)
        return src;
    copy = src;
    return copy;
}

} // namespace

void CopyPels(const Surface &srcIn, const Rect &srcRectIn, const Target &t, int64_t dx,
              int64_t dy) {
    if (!t.Drawable())
        return;
    // Cut the source at its surface, moving the target with it.
    Rect s = Intersect(srcRectIn, Rect{0, 0, srcIn.cx, srcIn.cy});
    if (s.Empty())
        return;
    dx += s.left - srcRectIn.left;
    dy += s.bottom - srcRectIn.bottom;
    // Then cut the target at the clip, moving the source with it.
    Rect d{dx + t.ox, dy + t.oy, dx + t.ox + (s.right - s.left), dy + t.oy + (s.top - s.bottom)};
    Rect v = Intersect(d, t.clip);
    if (v.Empty())
        return;
    const int64_t sx = s.left + (v.left - d.left), sy = s.bottom + (v.bottom - d.bottom);
    const size_t bytes = size_t(v.right - v.left) * sizeof(uint32_t);
    const size_t rows = size_t(v.top - v.bottom);
    const size_t fromStride = size_t(srcIn.cx), toStride = size_t(t.surface->cx);
    const uint32_t *from = srcIn.pels.data() + size_t(sy) * fromStride + size_t(sx);
    uint32_t *to = t.surface->pels.data() + size_t(v.bottom) * toStride + size_t(v.left);
    if (&srcIn != t.surface) {
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(to + y * toStride, from + y * fromStride, bytes);
        return;
    }
    // Within one surface (a scroll) the rows are moved in place, in the order that reads each
    // row before it is overwritten; memmove takes care of the overlap within a row.
    if (v.bottom > sy) {
        for (size_t y = rows; y-- > 0;)
            std::memmove(to + y * toStride, from + y * fromStride, bytes);
    } else {
        for (size_t y = 0; y < rows; ++y)
            std::memmove(to + y * toStride, from + y * fromStride, bytes);
    }
}

// Target pel i of the destination (0-based within dstRect) takes source pel
// floor((2i + 1) * sw / 2dw): the source pel under the target pel's centre.
void StretchCopy(const Surface &srcIn, const Rect &srcRect, const Target &t, const Rect &dstRect) {
    if (!t.Drawable() || srcRect.Empty() || dstRect.Empty())
        return;
    const Rect d{dstRect.left + t.ox, dstRect.bottom + t.oy, dstRect.right + t.ox,
                 dstRect.top + t.oy};
    const Rect v = Intersect(d, t.clip);
    if (v.Empty())
        return;
    Surface copy;
    const Surface &src = Source(srcIn, t, copy);
    const int64_t sw = srcRect.right - srcRect.left, sh = srcRect.top - srcRect.bottom;
    const int64_t dw = d.right - d.left, dh = d.top - d.bottom;
    // Source columns of the visible target columns; -1 where the source has no pel.
    std::vector<int64_t> columns(size_t(v.right - v.left));
    for (int64_t x = v.left; x < v.right; ++x) {
        const int64_t i = x - d.left;
        const int64_t sx = srcRect.left + int64_t((__int128(2 * i + 1) * sw) / (2 * __int128(dw)));
        columns[size_t(x - v.left)] = sx >= 0 && sx < src.cx ? sx : -1;
    }
    for (int64_t y = v.bottom; y < v.top; ++y) {
        const int64_t j = y - d.bottom;
        const int64_t sy =
            srcRect.bottom + int64_t((__int128(2 * j + 1) * sh) / (2 * __int128(dh)));
        if (sy < 0 || sy >= src.cy)
            continue;
        const uint32_t *from = src.pels.data() + size_t(sy) * size_t(src.cx);
        uint32_t *to = t.surface->pels.data() + size_t(y) * size_t(t.surface->cx);
        for (int64_t x = v.left; x < v.right; ++x) {
            const int64_t sx = columns[size_t(x - v.left)];
            if (sx >= 0)
                to[x] = from[sx];
        }
    }
}

bool DrawBitmapAt(HPS hps, HBITMAP hbm, const RECTL *src, POINTL dst) {
    PresentationSpace *ps = LookupPs(hps);
    Bitmap *bm = LookupBitmap(hbm);
    if (!ps || !bm)
        return false;
    Rect s{0, 0, bm->surface.cx, bm->surface.cy};
    if (src)
        s = Rect{src->xLeft, src->yBottom, src->xRight, src->yTop};
    if (!s.Empty())
        CopyPels(bm->surface, s, TargetOf(*ps), dst.x, dst.y);
    return true;
}

bool DrawBitmapStretched(HPS hps, HBITMAP hbm, const RECTL *src, RECTL dst) {
    PresentationSpace *ps = LookupPs(hps);
    Bitmap *bm = LookupBitmap(hbm);
    if (!ps || !bm)
        return false;
    Rect s{0, 0, bm->surface.cx, bm->surface.cy};
    if (src)
        s = Rect{src->xLeft, src->yBottom, src->xRight, src->yTop};
    StretchCopy(bm->surface, s, TargetOf(*ps), Rect{dst.xLeft, dst.yBottom, dst.xRight, dst.yTop});
    return true;
}

} // namespace gpi

using namespace gpi;

namespace {

// The copy from `src` (null for the raster operations without a source) into `t`; target
// rectangle inclusive-exclusive in space coordinates, source points in source coordinates.
LONG Blit(const Target &t, const Target *src, LONG lCount, const Rect &dst, PPOINTL aptl,
          LONG lRop) {
    if (dst.Empty())
        return GPI_OK;
    switch (lRop) {
    case ROP_ZERO:
    case ROP_ONE:
        FillBox(t, dst.left, dst.bottom, dst.right - 1, dst.top - 1,
                lRop == ROP_ZERO ? 0x000000 : 0xFFFFFF);
        return GPI_OK;
    case ROP_SRCCOPY:
        break;
    default:
        return GPI_ERROR;
    }
    if (!src || !src->surface || (lCount != 3 && lCount != 4))
        return GPI_ERROR;
    // Source in source-surface coordinates; only the source's visible part is read.
    const int64_t sx0 = int64_t(aptl[2].x) + src->ox, sy0 = int64_t(aptl[2].y) + src->oy;
    Rect s{sx0, sy0, sx0 + (dst.right - dst.left), sy0 + (dst.top - dst.bottom)};
    if (lCount == 4)
        s = Rect{sx0, sy0, int64_t(aptl[3].x) + src->ox, int64_t(aptl[3].y) + src->oy};
    if (s.Empty())
        return GPI_OK;
    // Pels of the source surface outside the source's clip are not read: copy through a
    // surface that holds only the visible part.
    const Surface *from = src->surface;
    Surface visible;
    if (src->clip.left > 0 || src->clip.bottom > 0 || src->clip.right < from->cx ||
        src->clip.top < from->cy) {
        visible.cx = from->cx;
        visible.cy = from->cy;
        visible.pels.assign(from->pels.size(), 0);
        Target vt{&visible, 0, 0, src->clip};
        CopyPels(*from, src->clip, vt, src->clip.left, src->clip.bottom);
        from = &visible;
    }
    if (lCount == 4 &&
        (s.right - s.left != dst.right - dst.left || s.top - s.bottom != dst.top - dst.bottom))
        StretchCopy(*from, s, t, dst);
    else
        CopyPels(*from, s, t, dst.left, dst.bottom);
    return GPI_OK;
}

} // namespace

extern "C" {

OS2_API LONG APIENTRY GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints,
                                LONG lRop, ULONG) {
    PresentationSpace *ps = LookupPs(hpsTarget);
    if (!ps || !aptlPoints || lCount < 2 || lCount > 4)
        return GPI_ERROR;
    PresentationSpace *srcPs = hpsSource ? LookupPs(hpsSource) : nullptr;
    if (hpsSource && !srcPs)
        return GPI_ERROR;
    Target src;
    if (srcPs)
        src = TargetOf(*srcPs);
    const Rect dst{aptlPoints[0].x, aptlPoints[0].y, aptlPoints[1].x, aptlPoints[1].y};
    return Blit(TargetOf(*ps), srcPs ? &src : nullptr, lCount, dst, aptlPoints, lRop);
}

OS2_API LONG APIENTRY GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, PPOINTL aptlPoints,
                                  LONG lRop, ULONG) {
    PresentationSpace *ps = LookupPs(hpsTarget);
    Bitmap *bm = LookupBitmap(hbmSource);
    if (!ps || !aptlPoints || lCount < 2 || lCount > 4 || (hbmSource && !bm))
        return GPI_ERROR;
    Target src;
    if (bm)
        src = Target{&bm->surface, 0, 0, Rect{0, 0, bm->surface.cx, bm->surface.cy}};
    const Rect dst{aptlPoints[0].x, aptlPoints[0].y, int64_t(aptlPoints[1].x) + 1,
                   int64_t(aptlPoints[1].y) + 1};
    return Blit(TargetOf(*ps), bm ? &src : nullptr, lCount, dst, aptlPoints, lRop);
}

} // extern "C"
