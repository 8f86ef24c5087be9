// bitmapdecode.cpp: reading OS/2 bitmap information headers, colour tables and pel rows into
// 32-bit bitmaps, within the bounds the caller can vouch for.
#include "gpi.h"

#include <algorithm>
#include <cstring>

namespace gpi {
namespace {

// Reads little-endian numbers at offsets of a block of known length; every read reports
// whether it fitted, none reads past the end.
class Cursor {
  public:
    Cursor(const void *data, size_t size) : p_(static_cast<const uint8_t *>(data)), n_(size) {}
    // Subtracting only once the offset is known to fit keeps the sum offset + count from wrapping.
    // With 12 bytes, offset 10 and count 2 fit, offset 11 and count 2 do not. A size of SIZE_MAX,
    // as GpiCreateBitmap passes, in effect lifts the limit.
    bool Has(size_t offset, size_t count) const { return offset <= n_ && count <= n_ - offset; }
    // On failure *v is left as it was, so a preset default survives.
    bool U16(size_t offset, uint32_t *v) const {
        if (!Has(offset, 2))
            return false;
        *v = uint32_t(p_[offset]) | uint32_t(p_[offset + 1]) << 8;
        return true;
    }
    bool U32(size_t offset, uint32_t *v) const {
        if (!Has(offset, 4))
            return false;
        *v = uint32_t(p_[offset]) | uint32_t(p_[offset + 1]) << 8 | uint32_t(p_[offset + 2]) << 16 |
             uint32_t(p_[offset + 3]) << 24;
        return true;
    }
    // Does no check of its own: the range must have passed Has before the pointer is read through.
    const uint8_t *At(size_t offset) const { return p_ + offset; }

  private:
    const uint8_t *p_;
    size_t n_;
};

enum class HeaderError { None, Malformed, Unsupported, Truncated, TooLarge };

const char *ErrorName(HeaderError e) {
    switch (e) {
    case HeaderError::None:
        return "none";
    case HeaderError::Malformed:
        return "malformed";
    case HeaderError::Unsupported:
        return "unsupported";
    case HeaderError::Truncated:
        return "truncated";
    case HeaderError::TooLarge:
        return "too large";
    }
    return "?";
}

// Both header layouts end up in this one form, so the decoding code needs only entrySize to tell
// them apart.
struct Header {
    uint32_t cbFix = 0;
    int64_t cx = 0, cy = 0;
    uint32_t planes = 0, bitCount = 0;
    uint32_t compression = 0, colorsUsed = 0, recording = 0, encoding = 0;
    size_t entrySize = 0; // colour table entry: 3 (12-byte header) or 4
    size_t colors = 0;    // colour table entries the pel values may index
};

// The header at `c`; `forData` asks for a format that pel data may come in (1, 4, 8, 24
// bits), otherwise 16 and 32 bits are accepted too (bitmaps created without data).
HeaderError ParseHeader(const Cursor &c, bool forData, Header *h) {
    if (!c.U32(0, &h->cbFix))
        return HeaderError::Truncated;
    uint32_t v = 0;
    if (h->cbFix == 12) {
        if (!c.Has(0, 12))
            return HeaderError::Truncated;
        // The results of these reads can be ignored because Has(0, 12) already covers every offset
        // used here.
        c.U16(4, &v), h->cx = v;
        c.U16(6, &v), h->cy = v;
        c.U16(8, &h->planes);
        c.U16(10, &h->bitCount);
        h->entrySize = 3;
    } else if (h->cbFix >= 16 && h->cbFix <= 64) {
        if (!c.Has(0, h->cbFix))
            return HeaderError::Truncated;
        // The sizes are read unsigned into 64 bits, so a value with its top bit set becomes a
        // large width or height, not a negative one.
        c.U32(4, &v), h->cx = v;
        c.U32(8, &v), h->cy = v;
        c.U16(12, &h->planes);
        c.U16(14, &h->bitCount);
        // Fields wholly inside cbFix are read; the others count as 0.
        auto field32 = [&](size_t offset, uint32_t *out) {
            // A 16-byte header ends after the bit count and leaves all four optional fields at 0;
            // one of 36 bytes also supplies colorsUsed, which occupies bytes 32 to 35.
            if (offset + 4 <= h->cbFix)
                c.U32(offset, out);
        };
        auto field16 = [&](size_t offset, uint32_t *out) {
            if (offset + 2 <= h->cbFix)
                c.U16(offset, out);
        };
        field32(16, &h->compression);
        field32(32, &h->colorsUsed);
        field16(44, &h->recording);
        field32(56, &h->encoding);
        h->entrySize = 4;
    } else {
        return HeaderError::Malformed;
    }
    if (h->planes != 1 || h->cx == 0 || h->cy == 0)
        return HeaderError::Malformed;
    const uint32_t b = h->bitCount;
    const bool dataDepth = b == 1 || b == 4 || b == 8 || b == 24;
    // A depth of 2, or 16 when pel data is to be read, counts as unsupported; 0 or anything above
    // 32 is malformed.
    if (!(dataDepth || (!forData && (b == 16 || b == 32))))
        return b == 0 || b > 32 ? HeaderError::Malformed : HeaderError::Unsupported;
    if (h->compression != BCA_UNCOMP || h->recording != BRA_BOTTOMUP || h->encoding != BCE_RGB)
        return HeaderError::Unsupported;
    if (!SizeAcceptable(h->cx, h->cy))
        return HeaderError::TooLarge;
    if (b <= 8) {
        // A 4-bit format has up to 16 entries: colorsUsed 0 means all 16, 10 means a table of 10,
        // and 17 is refused. The limit also keeps DecodeRows inside its 256-entry palette. For
        // deeper formats colors stays 0, so no table is expected.
        const size_t full = size_t(1) << b;
        if (h->colorsUsed > full)
            return HeaderError::Malformed;
        h->colors = h->colorsUsed ? h->colorsUsed : full;
    }
    return HeaderError::None;
}

// Rows are padded to whole 32-bit words: 98 pels of 24 bits are 2352 bits, which round up to 74
// words or 296 bytes.
uint64_t RowBytes(int64_t cx, uint32_t bitCount) {
    return (uint64_t(cx) * bitCount + 31) / 32 * 4;
}

// Decodes the rows of `info` from `bits` into `bm` (cut to the smaller of both sizes).
void DecodeRows(const Header &info, const uint8_t *table, const uint8_t *bits, Bitmap *bm) {
    // No bounds are checked in this function; CreateBitmapFrom must first have verified that the
    // table and all source rows are there.
    uint32_t palette[256] = {};
    for (size_t i = 0; i < info.colors; ++i) {
        // With 4-byte entries the last byte is skipped over and not used.
        const uint8_t *e = table + i * info.entrySize; // blue, green, red
        palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    const size_t rowBytes = size_t(RowBytes(info.cx, info.bitCount));
    const int64_t w = std::min<int64_t>(info.cx, bm->surface.cx);
    const int64_t h = std::min<int64_t>(info.cy, bm->surface.cy);
    for (int64_t y = 0; y < h; ++y) {
        // The step is the source's full padded row even when the width is cut. Row 0 is the bottom
        // row in both the data and the surface, so nothing is flipped.
        const uint8_t *row = bits + size_t(y) * rowBytes;
        uint32_t *out = bm->surface.pels.data() + size_t(y) * size_t(bm->surface.cx);
        for (int64_t x = 0; x < w; ++x) {
            uint32_t index = 0;
            switch (info.bitCount) {
            case 1:
                // The leftmost pel sits in the highest bit: x = 10 reads byte 1, shifted right by
                // 5.
                index = (row[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                // Even x takes the high four bits of the byte, odd x the low four.
                index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
                break;
            case 8:
                index = row[x];
                break;
            case 24: {
                const uint8_t *p = row + size_t(x) * 3;
                out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                // Goes on to the next pel, past the palette lookup below, since 24-bit data holds
                // the colour itself.
                continue;
            }
            }
            // A value past the colour table is drawn black.
            out[x] = index < info.colors ? palette[index] : 0;
        }
    }
}

} // namespace

// Two headers take part: newHeader sets the size and depth of the new bitmap, info describes the
// data in bits, and the two may differ. Any refusal returns 0 before AddBitmap, and the unique_ptr
// frees the unfinished bitmap.
HBITMAP CreateBitmapFrom(const void *newHeader, size_t newBytes, ULONG options, const void *bits,
                         size_t bitsBytes, const void *info, size_t infoBytes) {
    if (!newHeader)
        return 0;
    const bool init = (options & CBM_INIT) != 0;
    Header target;
    HeaderError e = ParseHeader(Cursor(newHeader, newBytes), init, &target);
    if (e != HeaderError::None) {
        Trace("bitmap header refused: %s", ErrorName(e));
        return 0;
    }
    auto bm = std::make_unique<Bitmap>();
    // The depth is only recorded, for the query functions; the pels are stored as 32-bit values
    // whatever it is.
    bm->planes = USHORT(target.planes);
    bm->bitCount = USHORT(target.bitCount);
    bm->surface.cx = LONG(target.cx);
    bm->surface.cy = LONG(target.cy);
    if (init) {
        if (!bits || !info)
            return 0;
        Cursor ci(info, infoBytes);
        Header src;
        e = ParseHeader(ci, true, &src);
        // The colour table follows the header directly: an 8-bit format with a 16-byte header and
        // a full table needs 16 + 256 * 4 = 1040 bytes.
        if (e == HeaderError::None && !ci.Has(src.cbFix, src.colors * src.entrySize))
            e = HeaderError::Truncated;
        const uint64_t rowBytes = RowBytes(src.cx, src.bitCount);
        // Every row must be present in full, padding included: 98 x 18 pels of 24 bits need 296 *
        // 18 = 5328 bytes.
        if (e == HeaderError::None && rowBytes * uint64_t(src.cy) > bitsBytes)
            e = HeaderError::Truncated;
        if (e != HeaderError::None) {
            Trace("bitmap data refused: %s", ErrorName(e));
            return 0;
        }
        // Zeroing first leaves black whatever a source smaller than the target does not cover.
        bm->surface.pels.assign(size_t(target.cx) * size_t(target.cy), 0);
        DecodeRows(src, ci.At(src.cbFix), static_cast<const uint8_t *>(bits), bm.get());
    } else {
        bm->surface.pels.assign(size_t(target.cx) * size_t(target.cy), 0);
    }
    HBITMAP hbm = AddBitmap(std::move(bm));
    Trace("bitmap %lld x %lld, %u bits -> %08x", (long long)target.cx, (long long)target.cy,
          unsigned(target.bitCount), unsigned(hbm));
    return hbm;
}

} // namespace gpi
