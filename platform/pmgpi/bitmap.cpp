// bitmap.cpp: bitmap objects: creation, selection into memory spaces, queries, deletion.
#include "gpi.h"

#include <cstdint>
#include <cstring>

namespace gpi {

HBITMAP CreateBitmapBounded(HPS hps, const void *header, size_t headerBytes, const void *bits,
                            size_t bitsBytes) {
    if (!LookupPs(hps) || !header || !bits)
        return 0;
    return CreateBitmapFrom(header, headerBytes, CBM_INIT, bits, bitsBytes, header, headerBytes);
}

const Surface *BitmapSurface(HBITMAP hbm) {
    Bitmap *bm = LookupBitmap(hbm);
    return bm ? &bm->surface : nullptr;
}

} // namespace gpi

using namespace gpi;

extern "C" {

// The pel data's length is not among the arguments: the rows that the information table's
// header implies are read from pbInitData as they are (the caller vouches for them). Callers
// holding data of a known length use gpi::CreateBitmapBounded instead.
OS2_API HBITMAP APIENTRY GpiCreateBitmap(HPS hps, PBITMAPINFOHEADER2 pbmpNew, ULONG flOptions,
                                         PBYTE pbInitData, PBITMAPINFO2 pbmiInfoTable) {
    if (!LookupPs(hps) || !pbmpNew)
        return 0;
    return CreateBitmapFrom(pbmpNew, SIZE_MAX, flOptions, pbInitData, SIZE_MAX, pbmiInfoTable,
                            SIZE_MAX);
}

OS2_API BOOL APIENTRY GpiDeleteBitmap(HBITMAP hbm) {
    Bitmap *bm = LookupBitmap(hbm);
    // A bitmap still selected into a space is not deleted.
    if (!bm || LookupPs(bm->selectedIn))
        return FALSE;
    RemoveBitmap(hbm);
    Trace("GpiDeleteBitmap %08x", unsigned(hbm));
    return TRUE;
}

OS2_API HBITMAP APIENTRY GpiSetBitmap(HPS hps, HBITMAP hbm) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || ps->kind != PsKind::Memory || !LookupDc(ps->hdc))
        return HBM_ERROR;
    HBITMAP previous = LookupBitmap(ps->bitmap) ? ps->bitmap : 0;
    if (hbm == 0) {
        if (Bitmap *old = LookupBitmap(previous))
            old->selectedIn = 0;
        ps->bitmap = 0;
        return previous;
    }
    Bitmap *bm = LookupBitmap(hbm);
    if (!bm)
        return HBM_ERROR;
    if (hbm == previous)
        return previous;
    if (LookupPs(bm->selectedIn))
        return HBM_ERROR; // selected into another space
    if (Bitmap *old = LookupBitmap(previous))
        old->selectedIn = 0;
    bm->selectedIn = hps;
    ps->bitmap = hbm;
    Trace("GpiSetBitmap %08x %08x (was %08x)", unsigned(hps), unsigned(hbm), unsigned(previous));
    return previous;
}

OS2_API BOOL APIENTRY GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER pbmpData) {
    Bitmap *bm = LookupBitmap(hbm);
    if (!bm || !pbmpData || bm->surface.cx > 0xFFFF || bm->surface.cy > 0xFFFF)
        return FALSE;
    pbmpData->cbFix = sizeof(BITMAPINFOHEADER);
    pbmpData->cx = USHORT(bm->surface.cx);
    pbmpData->cy = USHORT(bm->surface.cy);
    pbmpData->cPlanes = bm->planes;
    pbmpData->cBitCount = bm->bitCount;
    return TRUE;
}

OS2_API BOOL APIENTRY GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
    Bitmap *bm = LookupBitmap(hbm);
    if (!bm || !pbmpData)
        return FALSE;
    const ULONG cbFix = pbmpData->cbFix;
    if (cbFix == sizeof(BITMAPINFOHEADER))
        return GpiQueryBitmapParameters(hbm, reinterpret_cast<PBITMAPINFOHEADER>(pbmpData));
    if (cbFix < 16 || cbFix > sizeof(BITMAPINFOHEADER2))
        return FALSE;
    BITMAPINFOHEADER2 h;
    std::memset(&h, 0, sizeof h);
    h.cbFix = cbFix;
    h.cx = ULONG(bm->surface.cx);
    h.cy = ULONG(bm->surface.cy);
    h.cPlanes = bm->planes;
    h.cBitCount = bm->bitCount;
    h.cbImage = ULONG((uint64_t(h.cx) * h.cBitCount + 31) / 32 * 4 * h.cy);
    std::memcpy(pbmpData, &h, cbFix);
    return TRUE;
}

} // extern "C"
