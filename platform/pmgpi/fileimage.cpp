// fileimage.cpp: bitmaps from the bytes of OS/2 bitmap files (single "BM" and arrays "BA"),
// and GpiLoadBitmap, which reads them from a module's RT_BITMAP resources.
#include "gpi.h"

#include <set>

namespace gpi {
namespace {

constexpr uint32_t kTypeBM = 0x4D42; // "BM"
constexpr uint32_t kTypeBA = 0x4142; // "BA"

// Longest array chain walked; a chain that comes back to a header already seen ends there.
constexpr size_t kMaxArrayEntries = 4096;

struct Bytes {
    const uint8_t *p;
    size_t n;
    bool U16(size_t off, uint32_t *v) const {
        if (off > n || n - off < 2)
            return false;
        *v = uint32_t(p[off]) | uint32_t(p[off + 1]) << 8;
        return true;
    }
    bool U32(size_t off, uint32_t *v) const {
        if (off > n || n - off < 4)
            return false;
        *v = uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 |
             uint32_t(p[off + 3]) << 24;
        return true;
    }
};

// A "BM" file header at `off`: the information header follows at off + 14, the pel data at
// the offset stored at off + 10 (counted from the start of the file).
HBITMAP CreateFromFileHeader(HPS hps, const Bytes &b, size_t off) {
    uint32_t offBits = 0;
    if (!b.U32(off + 10, &offBits) || off + 14 > b.n || offBits > b.n)
        return 0;
    return CreateBitmapBounded(hps, b.p + off + 14, b.n - off - 14, b.p + offBits, b.n - offBits);
}

// The array entry that suits the display: the last display-specific entry that the display
// reaches within its colour bits, else the first display-specific one it reaches, else the
// last any-display entry within the colour bits, else the first any-display entry, else the
// first usable entry. Returns the entry's offset, or SIZE_MAX when none is usable.
size_t ChooseArrayEntry(const Bytes &b) {
    const DisplayCaps caps = CurrentDisplayCaps();
    size_t firstUsable = SIZE_MAX, firstAny = SIZE_MAX, lastAnyFit = SIZE_MAX;
    size_t firstSpecific = SIZE_MAX, lastSpecificFit = SIZE_MAX;
    std::set<size_t> seen;
    size_t off = 0;
    for (size_t count = 0; count < kMaxArrayEntries && seen.insert(off).second; ++count) {
        uint32_t next = 0, cxDisplay = 0, cyDisplay = 0, type = 0, cbFix = 0, cx = 0, bits = 0;
        if (!b.U32(off + 6, &next) || !b.U16(off + 10, &cxDisplay) ||
            !b.U16(off + 12, &cyDisplay) || !b.U16(off + 14, &type) || !b.U32(off + 28, &cbFix))
            break;
        bool usable = type == kTypeBM && (cbFix == 12 || cbFix == 64);
        if (usable) {
            usable = cbFix == 12 ? b.U16(off + 32, &cx) && b.U16(off + 38, &bits)
                                 : b.U32(off + 32, &cx) && b.U16(off + 42, &bits);
            usable = usable && cx != 0;
        }
        if (usable) {
            const bool withinBits = LONG(bits) <= caps.bitCount;
            if (firstUsable == SIZE_MAX)
                firstUsable = off;
            if (cxDisplay == 0 && cyDisplay == 0) {
                if (firstAny == SIZE_MAX)
                    firstAny = off;
                if (withinBits)
                    lastAnyFit = off;
            } else if (caps.cx >= LONG(cxDisplay) && caps.cy >= LONG(cyDisplay)) {
                if (firstSpecific == SIZE_MAX)
                    firstSpecific = off;
                if (withinBits)
                    lastSpecificFit = off;
            }
        }
        if (next == 0)
            break;
        off = next;
    }
    for (size_t choice : {lastSpecificFit, firstSpecific, lastAnyFit, firstAny, firstUsable})
        if (choice != SIZE_MAX)
            return choice;
    return SIZE_MAX;
}

// A copy of hbm scaled to cx x cy (nearest pel); hbm is deleted.
HBITMAP Stretched(HPS hps, HBITMAP hbm, LONG cx, LONG cy) {
    Bitmap *src = LookupBitmap(hbm);
    if (!src || !SizeAcceptable(cx, cy)) {
        GpiDeleteBitmap(hbm);
        return 0;
    }
    auto bm = std::make_unique<Bitmap>();
    bm->planes = src->planes;
    bm->bitCount = src->bitCount;
    bm->surface.cx = cx;
    bm->surface.cy = cy;
    bm->surface.pels.assign(size_t(cx) * size_t(cy), 0);
    Target t{&bm->surface, 0, 0, Rect{0, 0, cx, cy}};
    StretchCopy(src->surface, Rect{0, 0, src->surface.cx, src->surface.cy}, t, Rect{0, 0, cx, cy});
    GpiDeleteBitmap(hbm);
    (void)hps;
    return AddBitmap(std::move(bm));
}

} // namespace

HBITMAP CreateBitmapFromFileImage(HPS hps, const void *data, size_t bytes, LONG cx, LONG cy) {
    if (!LookupPs(hps) || !data || cx < 0 || cy < 0)
        return 0;
    const Bytes b{static_cast<const uint8_t *>(data), bytes};
    uint32_t type = 0;
    if (!b.U16(0, &type))
        return 0;
    HBITMAP hbm = 0;
    if (type == kTypeBM) {
        hbm = CreateFromFileHeader(hps, b, 0);
    } else if (type == kTypeBA) {
        size_t entry = ChooseArrayEntry(b);
        if (entry != SIZE_MAX)
            hbm = CreateFromFileHeader(hps, b, entry + 14);
    }
    if (!hbm)
        return 0;
    const Surface *s = BitmapSurface(hbm);
    if ((cx != 0 || cy != 0) && (cx != s->cx || cy != s->cy))
        hbm = Stretched(hps, hbm, cx ? cx : s->cx, cy ? cy : s->cy);
    return hbm;
}

} // namespace gpi

using namespace gpi;

extern "C" {

OS2_API HBITMAP APIENTRY GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth,
                                       LONG lHeight) {
    if (!LookupPs(hps))
        return 0;
    ULONG size = 0;
    PVOID data = nullptr;
    APIRET rc = DosQueryResourceSize(hmod, RT_BITMAP, idBitmap, &size);
    if (rc == NO_ERROR)
        rc = DosGetResource(hmod, RT_BITMAP, idBitmap, &data);
    if (rc != NO_ERROR) {
        Trace("GpiLoadBitmap %08x id %u: resource error %u", unsigned(hmod), unsigned(idBitmap),
              unsigned(rc));
        return 0;
    }
    HBITMAP hbm = CreateBitmapFromFileImage(hps, data, size, lWidth, lHeight);
    DosFreeResource(data);
    Trace("GpiLoadBitmap %08x id %u -> %08x", unsigned(hmod), unsigned(idBitmap), unsigned(hbm));
    return hbm;
}

} // extern "C"
