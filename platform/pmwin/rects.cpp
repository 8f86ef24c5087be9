// rects.cpp: rectangle helpers (inclusive-exclusive, as window rectangles are) and the
// WinSetRect family built on them.
#include "wm.h"

#include <algorithm>

namespace pmwin {

// An empty rectangle adds nothing, not even its position: {0,0,0,0} with {10,10,20,20} gives
// {10,10,20,20}, not {0,0,20,20}. If both are empty, b is returned.
RECTL Union(const RECTL &a, const RECTL &b) {
    if (RectEmpty(a))
        return b;
    if (RectEmpty(b))
        return a;
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom),
                 std::max(a.xRight, b.xRight), std::max(a.yTop, b.yTop)};
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

// The edges are stored as given, neither checked nor sorted.
OS2_API BOOL APIENTRY WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight,
                                 LONG yTop) {
    (void)hab;
    if (!prcl)
        return FALSE;
    *prcl = RECTL{xLeft, yBottom, xRight, yTop};
    return TRUE;
}

OS2_API BOOL APIENTRY WinSetRectEmpty(HAB hab, PRECTL prcl) {
    return WinSetRect(hab, prcl, 0, 0, 0, 0);
}

OS2_API BOOL APIENTRY WinIsRectEmpty(HAB hab, PCRECTL prcl) {
    (void)hab;
    // A null pointer counts as an empty rectangle.
    return !prcl || RectEmpty(*prcl);
}

OS2_API BOOL APIENTRY WinPtInRect(HAB hab, PCRECTL prcl, PPOINTL pptl) {
    (void)hab;
    if (!prcl || !pptl)
        return FALSE;
    // The left and bottom edges belong to the rectangle, the right and top ones do not:
    // {0,0,10,10} holds (0,0) and (9,9) but not (10,10).
    return pptl->x >= prcl->xLeft && pptl->x < prcl->xRight && pptl->y >= prcl->yBottom &&
           pptl->y < prcl->yTop;
}

OS2_API BOOL APIENTRY WinOffsetRect(HAB hab, PRECTL prcl, LONG cx, LONG cy) {
    (void)hab;
    if (!prcl)
        return FALSE;
    *prcl = Offset(*prcl, cx, cy);
    return TRUE;
}

OS2_API BOOL APIENTRY WinInflateRect(HAB hab, PRECTL prcl, LONG cx, LONG cy) {
    (void)hab;
    if (!prcl)
        return FALSE;
    // The sums are done in 64 bits and then saturated, so an edge near the limits of LONG does not
    // wrap. Negative amounts shrink: {10,10,20,20} by -3 gives {13,13,17,17}.
    prcl->xLeft = Saturate(int64_t(prcl->xLeft) - cx);
    prcl->xRight = Saturate(int64_t(prcl->xRight) + cx);
    prcl->yBottom = Saturate(int64_t(prcl->yBottom) - cy);
    prcl->yTop = Saturate(int64_t(prcl->yTop) + cy);
    return TRUE;
}

OS2_API BOOL APIENTRY WinIntersectRect(HAB hab, PRECTL prclDst, PCRECTL prclSrc1,
                                       PCRECTL prclSrc2) {
    (void)hab;
    if (!prclDst || !prclSrc1 || !prclSrc2)
        return FALSE;
    *prclDst = Intersect(*prclSrc1, *prclSrc2);
    // FALSE also means that the rectangles do not meet; the destination has been written by then.
    return !RectEmpty(*prclDst);
}

OS2_API BOOL APIENTRY WinUnionRect(HAB hab, PRECTL prclDst, PCRECTL prclSrc1, PCRECTL prclSrc2) {
    (void)hab;
    if (!prclDst || !prclSrc1 || !prclSrc2)
        return FALSE;
    *prclDst = Union(*prclSrc1, *prclSrc2);
    // Union returns a new rectangle, so the destination may be one of the sources.
    return !RectEmpty(*prclDst);
}

OS2_API BOOL APIENTRY WinCopyRect(HAB hab, PRECTL prclDst, PCRECTL prclSrc) {
    (void)hab;
    if (!prclDst || !prclSrc)
        return FALSE;
    *prclDst = *prclSrc;
    return TRUE;
}

OS2_API BOOL APIENTRY WinEqualRect(HAB hab, PCRECTL prcl1, PCRECTL prcl2) {
    (void)hab;
    if (!prcl1 || !prcl2)
        return FALSE;
    // Compares edges, not areas: two empty rectangles at different places are unequal.
    return prcl1->xLeft == prcl2->xLeft && prcl1->yBottom == prcl2->yBottom &&
           prcl1->xRight == prcl2->xRight && prcl1->yTop == prcl2->yTop;
}

} // extern "C"
