// bitmap_test.cpp: GpiCreateBitmap and its bounded form: every depth with both header kinds
// and the shorter new headers, colour tables, row padding, refused headers, and the bitmap
// objects' selection, queries and deletion.
#include "support.h"

#include <array>
#include <cstring>
#include <functional>

using namespace pmgpitest;

namespace {

// A small picture and its encoding as an information header with colour table and pel rows.
struct Picture {
    LONG cx = 0, cy = 0;
    std::vector<ULONG> palette;  // RGB
    std::vector<uint32_t> index; // per pel, bottom row first (24 bits: the RGB itself)
    // The colour the decoder should give for a pel. An index past the palette counts as black,
    // which lets a test cut the palette short and still compare every pel.
    ULONG Rgb(LONG x, LONG y, USHORT bits) const {
        uint32_t v = index[size_t(y * cx + x)];
        if (bits == 24)
            return v;
        return v < palette.size() ? palette[v] : 0;
    }
};

// Builds the same picture on each call, so a failure can be repeated. At 24 bits the palette stays
// empty and the index holds the colours themselves.
Picture MakePicture(USHORT bits, LONG cx, LONG cy) {
    Picture p;
    p.cx = cx;
    p.cy = cy;
    if (bits <= 8) {
        size_t n = size_t(1) << bits;
        // Each channel steps by a different amount, so swapped channels or a shifted table show up
        // as wrong colours. Entry 0 is 0x102000 and entry 1 is 0x4B9117.
        for (size_t i = 0; i < n; ++i)
            p.palette.push_back(ULONG((i * 0x3B + 0x10) & 0xFF) << 16 |
                                ULONG((i * 0x71 + 0x20) & 0xFF) << 8 | ULONG((i * 0x17) & 0xFF));
    }
    for (LONG y = 0; y < cy; ++y)
        for (LONG x = 0; x < cx; ++x) {
            // The x * y term makes rows differ by more than a constant shift. At 4 bits, pel (2,
            // 1) gives 14 + 3 + 2 = 19, stored as index 3. At 24 bits a v of 1 gives 0x112337.
            uint32_t v = uint32_t(x * 7 + y * 3 + x * y);
            p.index.push_back(bits == 24 ? (v * 0x010307u + 0x102030u) & 0xFFFFFF
                                         : v % (uint32_t(1) << bits));
        }
    return p;
}

// cbFix 12: the old header and 3-byte entries; 16..64: the new header cut to cbFix bytes and
// 4-byte entries (`colorsUsed` entries when not 0).
std::vector<uint8_t> EncodeInfo(const Picture &p, ULONG cbFix, USHORT bits, ULONG colorsUsed = 0) {
    Bytes b;
    if (cbFix == 12) {
        // The old header keeps width and height in 16 bits each: 4 + 2 + 2 + 2 + 2 = 12 bytes.
        b.U32(12).U16(uint32_t(p.cx)).U16(uint32_t(p.cy)).U16(1).U16(bits);
        for (ULONG rgb : p.palette)
            b.U8(rgb & 0xFF).U8((rgb >> 8) & 0xFF).U8(rgb >> 16);
        return b.data;
    }
    // The new header is first written at its full 64 bytes and then cut, so one sequence of fields
    // serves all the shorter forms.
    Bytes h;
    h.U32(cbFix).U32(uint32_t(p.cx)).U32(uint32_t(p.cy)).U16(1).U16(bits);
    h.U32(0).U32(0).U32(3780).U32(3780).U32(colorsUsed).U32(0); // 16..39
    h.U16(0).U16(0).U16(0).U16(0).U32(0).U32(0).U32(0).U32(0);  // 40..63
    // The colour count lies at bytes 32..35, so a cbFix of 36 still carries it while 16 drops it
    // along with the compression field. A header cut that short leaves the table size to follow
    // from the depth.
    h.data.resize(cbFix);
    b.Raw(h.data);
    // A nonzero colorsUsed sets the number of entries written, even when the palette has fewer;
    // the missing ones are filled with black.
    size_t entries = colorsUsed ? colorsUsed : p.palette.size();
    for (size_t i = 0; i < entries; ++i) {
        ULONG rgb = i < p.palette.size() ? p.palette[i] : 0;
        // Entries are stored blue, green, red, then a zero filler byte.
        b.U8(rgb & 0xFF).U8((rgb >> 8) & 0xFF).U8(rgb >> 16).U8(0);
    }
    return b.data;
}

std::vector<uint8_t> EncodeRows(const Picture &p, USHORT bits) {
    // Rows are rounded up to whole 4-byte units. Five pels at 24 bits take 120 bits, and (120 +
    // 31) / 32 * 4 gives 16 bytes, the last one padding.
    const size_t rowBytes = (size_t(p.cx) * bits + 31) / 32 * 4;
    std::vector<uint8_t> out(rowBytes * size_t(p.cy), 0xA5); // padding is never read as pels
    for (LONG y = 0; y < p.cy; ++y) {
        uint8_t *row = out.data() + size_t(y) * rowBytes;
        // Clears just the bytes that hold pels, since the 1-bit and 4-bit cases OR into them. Nine
        // pels at 1 bit clear 2 bytes and leave 2 bytes of 0xA5, which would give wrong pels if a
        // decoder took rows as unpadded.
        std::memset(row, 0, (size_t(p.cx) * bits + 7) / 8);
        for (LONG x = 0; x < p.cx; ++x) {
            uint32_t v = p.index[size_t(y * p.cx + x)];
            switch (bits) {
            case 1:
                // The leftmost pel is the highest bit: x 0 shifts by 7 and x 7 by 0.
                row[x / 8] |= uint8_t(v << (7 - x % 8));
                break;
            case 4:
                // The even pel takes the high half of the byte and the odd pel the low half.
                row[x / 2] |= uint8_t(x % 2 ? v : v << 4);
                break;
            case 8:
                row[x] = uint8_t(v);
                break;
            case 24:
                // Blue goes first, so the RGB value is stored from its low byte up.
                row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8),
                        row[3 * x + 2] = uint8_t(v >> 16);
                break;
            }
        }
    }
    return out;
}

// Compares the decoded surface with the picture. The ASSERT checks return from this helper alone,
// so the calling test carries on after a failure here.
void ExpectPels(HBITMAP hbm, const Picture &p, USHORT bits, const std::string &what) {
    const gpi::Surface *s = gpi::BitmapSurface(hbm);
    ASSERT_NE(s, nullptr) << what;
    ASSERT_EQ(gpi::SurfaceWidth(s), p.cx) << what;
    ASSERT_EQ(gpi::SurfaceHeight(s), p.cy) << what;
    // Counts the wrong pels but reports just the first five, so that one decoding error does not
    // flood the log.
    int wrong = 0;
    for (LONG y = 0; y < p.cy; ++y)
        for (LONG x = 0; x < p.cx; ++x)
            if (gpi::SurfacePel(s, x, y) != p.Rgb(x, y, bits) && ++wrong <= 5)
                ADD_FAILURE() << what << ": pel " << x << "," << y << " is "
                              << Hex(gpi::SurfacePel(s, x, y)) << ", expected "
                              << Hex(p.Rgb(x, y, bits));
    // Saves the pels as decoded, so that the failure can be looked at as a picture.
    if (wrong) {
        std::string path = FailurePng(what);
        gpi::WritePng(s, RECTL{0, 0, p.cx, p.cy}, path.c_str());
    }
}

struct DepthCase {
    USHORT bits;
    ULONG cbFix;
};

class PmgpiBitmapDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(PmgpiBitmapDepth, DecodesEveryPelWithPaddedBottomUpRows) {
    const DepthCase c = GetParam();
    // The canvas is there for its presentation space; nothing is drawn on it.
    Canvas canvas(1, 1);
    // Widths that leave every kind of row padding: 1..3 bytes and none.
    for (LONG cx : {1, 5, 9, 17, 32}) {
        const Picture p = MakePicture(c.bits, cx, 3);
        std::vector<uint8_t> info = EncodeInfo(p, c.cbFix, c.bits);
        std::vector<uint8_t> rows = EncodeRows(p, c.bits);
        const std::string what = "bits" + std::to_string(c.bits) + "_cbFix" +
                                 std::to_string(c.cbFix) + "_cx" + std::to_string(cx);
        // The same buffer is passed as the header and as the colour information, because the table
        // follows the header directly in it.
        HBITMAP hbm =
            GpiCreateBitmap(canvas.hps(), reinterpret_cast<PBITMAPINFOHEADER2>(info.data()),
                            CBM_INIT, rows.data(), reinterpret_cast<PBITMAPINFO2>(info.data()));
        ASSERT_NE(hbm, 0u) << what;
        ExpectPels(hbm, p, c.bits, what);
        BITMAPINFOHEADER params{};
        ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &params));
        // The query answers in the old 12-byte form whatever header the bitmap was created from,
        // while the bit count stays that of the source.
        EXPECT_EQ(params.cbFix, 12u);
        EXPECT_EQ(params.cx, cx);
        EXPECT_EQ(params.cy, 3);
        EXPECT_EQ(params.cPlanes, 1);
        EXPECT_EQ(params.cBitCount, c.bits);
        EXPECT_TRUE(GpiDeleteBitmap(hbm));

        // The sizes are exact, so a reader that asks for a single byte more than it needs fails
        // here.
        HBITMAP bounded = gpi::CreateBitmapBounded(canvas.hps(), info.data(), info.size(),
                                                   rows.data(), rows.size());
        ASSERT_NE(bounded, 0u) << what << " (bounded, exact sizes)";
        ExpectPels(bounded, p, c.bits, what + "_bounded");
        EXPECT_TRUE(GpiDeleteBitmap(bounded));
    }
}

// Every depth runs with the old header, the shortest new one, a middle length and the full 64
// bytes. The 1-bit case takes 36 as its middle length, which ends right after the colour count.
INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiBitmapDepth,
                         ::testing::Values(DepthCase{1, 12}, DepthCase{4, 12}, DepthCase{8, 12},
                                           DepthCase{24, 12}, DepthCase{1, 16}, DepthCase{4, 16},
                                           DepthCase{8, 16}, DepthCase{24, 16}, DepthCase{1, 36},
                                           DepthCase{4, 40}, DepthCase{8, 40}, DepthCase{24, 40},
                                           DepthCase{1, 64}, DepthCase{4, 64}, DepthCase{8, 64},
                                           DepthCase{24, 64}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ from one another.
                             return "bits" + std::to_string(info.param.bits) + "_header" +
                                    std::to_string(info.param.cbFix);
                         });

TEST(PmgpiBitmapColors, ShortTableFromColorsUsedAndValuesPastItAreBlack) {
    Canvas canvas(1, 1);
    // The first row has the indexes 0, 7, 14, 5, 12, 3. With entries 0..4 present, 0 and 3 find a
    // colour and the others must come out black; 5 is the first value past the table.
    Picture p = MakePicture(4, 6, 2); // indexes up to 15
    p.palette.resize(5);              // the table holds 5 entries
    std::vector<uint8_t> info = EncodeInfo(p, 64, 4, 5);
    // Checks the encoder itself: 64 + 20 = 84 bytes, with no room for the 11 entries left out.
    EXPECT_EQ(info.size(), 64u + 5 * 4);
    std::vector<uint8_t> rows = EncodeRows(p, 4);
    HBITMAP hbm =
        gpi::CreateBitmapBounded(canvas.hps(), info.data(), info.size(), rows.data(), rows.size());
    ASSERT_NE(hbm, 0u);
    ExpectPels(hbm, p, 4, "short_table"); // Rgb() gives black past the table
    GpiDeleteBitmap(hbm);
}

TEST(PmgpiBitmapColors, OldHeaderTableHasThreeByteEntriesNewHeaderFour) {
    Canvas canvas(1, 1);
    // Two pels, indexes 0 and 1; the tables hold the same colours in both layouts.
    const uint8_t row[4] = {0x40, 0, 0, 0};
    // In the row byte 0x40 the top bit is 0 and the next is 1, so pel 0 uses entry 0 and pel 1
    // uses entry 1.
    Bytes old;
    old.U32(12).U16(2).U16(1).U16(1).U16(1).U8(0x11).U8(0x22).U8(0x33).U8(0x44).U8(0x55).U8(0x66);
    Bytes fresh;
    // Width and height take 32 bits each here, which makes this header 16 bytes, and each entry
    // ends with a filler byte.
    fresh.U32(16)
        .U32(2)
        .U32(1)
        .U16(1)
        .U16(1)
        .U8(0x11)
        .U8(0x22)
        .U8(0x33)
        .U8(0)
        .U8(0x44)
        .U8(0x55)
        .U8(0x66)
        .U8(0);
    for (Bytes *info : {&old, &fresh}) {
        HBITMAP hbm = gpi::CreateBitmapBounded(canvas.hps(), info->data.data(), info->size(), row,
                                               sizeof row);
        ASSERT_NE(hbm, 0u);
        // The bytes 11, 22, 33 are blue, green and red.
        EXPECT_EQ(gpi::SurfacePel(gpi::BitmapSurface(hbm), 0, 0), 0x332211u);
        // This pel shows the entry size. Reading the old table in steps of 4 would start entry 1
        // at 0x55, and reading the new one in steps of 3 would give 0x554400.
        EXPECT_EQ(gpi::SurfacePel(gpi::BitmapSurface(hbm), 1, 0), 0x665544u);
        GpiDeleteBitmap(hbm);
    }
}

// ---- Refused headers ------------------------------------------------------------------------

// A valid 64-byte 8-bit header of 4 x 2 pels with a full table, then one change.
struct BadCase {
    // Also becomes the test's name, so it must be unique and keep to letters, digits and
    // underscores.
    const char *name;
    std::function<void(std::vector<uint8_t> &)> change;
};

// Overwrites a field in place, low byte first. The offset counts from the start of the header and
// must match the layout EncodeInfo writes.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}

// Offsets used: 0 cbFix, 4 width, 8 height, 12 planes, 14 bit count, 16 compression, 32 colour
// count, 44 recording, 56 colour encoding. A cbFix of 13 or 15 falls between the two header kinds
// and 65 is just past the longest. The 40000 x 1 case has few pels, so it tests the limit on a
// side, not on the area. 257 colours is one more than 8 bits can index.
const BadCase kBad[] = {
    {"cbFix_0", [](auto &b) { Put32(b, 0, 0); }},
    {"cbFix_11", [](auto &b) { Put32(b, 0, 11); }},
    {"cbFix_13", [](auto &b) { Put32(b, 0, 13); }},
    {"cbFix_15", [](auto &b) { Put32(b, 0, 15); }},
    {"cbFix_65", [](auto &b) { Put32(b, 0, 65); }},
    {"cbFix_huge", [](auto &b) { Put32(b, 0, 0x80000040); }},
    {"width_0", [](auto &b) { Put32(b, 4, 0); }},
    {"height_0", [](auto &b) { Put32(b, 8, 0); }},
    {"width_negative", [](auto &b) { Put32(b, 4, uint32_t(-4)); }},
    {"height_negative_top_down", [](auto &b) { Put32(b, 8, uint32_t(-2)); }},
    {"too_large", [](auto &b) { Put32(b, 4, 3000000), Put32(b, 8, 2000000); }},
    {"too_wide", [](auto &b) { Put32(b, 4, 40000), Put32(b, 8, 1); }},
    {"planes_0", [](auto &b) { Put16(b, 12, 0); }},
    {"planes_2", [](auto &b) { Put16(b, 12, 2); }},
    {"bits_0", [](auto &b) { Put16(b, 14, 0); }},
    {"bits_2", [](auto &b) { Put16(b, 14, 2); }},
    {"bits_7", [](auto &b) { Put16(b, 14, 7); }},
    {"bits_16", [](auto &b) { Put16(b, 14, 16); }},
    {"bits_32", [](auto &b) { Put16(b, 14, 32); }},
    {"bits_30000", [](auto &b) { Put16(b, 14, 30000); }},
    {"compression_rle8", [](auto &b) { Put32(b, 16, BCA_RLE8); }},
    {"compression_rle4", [](auto &b) { Put32(b, 16, BCA_RLE4); }},
    {"compression_huffman", [](auto &b) { Put32(b, 16, BCA_HUFFMAN1D); }},
    {"compression_rle24", [](auto &b) { Put32(b, 16, BCA_RLE24); }},
    {"colors_used_past_depth", [](auto &b) { Put32(b, 32, 257); }},
    {"colors_used_huge", [](auto &b) { Put32(b, 32, 305402420); }},
    {"recording_not_bottom_up", [](auto &b) { Put16(b, 44, 1); }},
    {"palette_encoding", [](auto &b) { Put32(b, 56, uint32_t(BCE_PALETTE)); }},
};

// 64 header bytes and 256 entries of 4 bytes, 1088 in all.
std::vector<uint8_t> GoodHeader() {
    Picture p = MakePicture(8, 4, 2);
    return EncodeInfo(p, 64, 8);
}

class PmgpiBitmapRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(PmgpiBitmapRefused, GivesNoBitmap) {
    Canvas canvas(1, 1);
    std::vector<uint8_t> info = GoodHeader();
    // Two rows of four 8-bit pels; a row is already a multiple of 4 bytes, so there is no padding.
    std::vector<uint8_t> rows(8, 0);
    // The control: since the unchanged header gives a bitmap, the refusals below must come from
    // the one change.
    HBITMAP good =
        gpi::CreateBitmapBounded(canvas.hps(), info.data(), info.size(), rows.data(), rows.size());
    ASSERT_NE(good, 0u) << "the unchanged header is accepted";
    GpiDeleteBitmap(good);
    GetParam().change(info);
    // Room for any rows such a header could ask for, so only the header decides.
    std::vector<uint8_t> plenty(1 << 16, 0);
    EXPECT_EQ(gpi::CreateBitmapBounded(canvas.hps(), info.data(), info.size(), plenty.data(),
                                       plenty.size()),
              0u);
    // The trusting call refuses them too, before it reads any pel.
    EXPECT_EQ(GpiCreateBitmap(canvas.hps(), reinterpret_cast<PBITMAPINFOHEADER2>(info.data()),
                              CBM_INIT, plenty.data(), reinterpret_cast<PBITMAPINFO2>(info.data())),
              0u);
}

// Each test carries its case's name, so a failure says which header was accepted.
INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiBitmapRefused, ::testing::ValuesIn(kBad),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PmgpiBitmapBounded, RefusesDataThatDoesNotFit) {
    Canvas canvas(1, 1);
    // Five 8-bit pels are padded to 8 bytes, so the pel data needs 3 * 8 = 24 bytes.
    const Picture p = MakePicture(8, 5, 3);
    std::vector<uint8_t> info = EncodeInfo(p, 64, 8);
    std::vector<uint8_t> rows = EncodeRows(p, 8); // 3 rows of 8 bytes
    ASSERT_EQ(rows.size(), 24u);
    HPS hps = canvas.hps();
    // The missing byte is padding of the last row, not a pel. Whole rows are required even so.
    EXPECT_EQ(gpi::CreateBitmapBounded(hps, info.data(), info.size(), rows.data(), 23), 0u)
        << "pel data one byte short";
    // Here the missing byte is the filler of the last table entry, which counts as part of the
    // table.
    EXPECT_EQ(gpi::CreateBitmapBounded(hps, info.data(), info.size() - 1, rows.data(), 24), 0u)
        << "colour table one byte short";
    EXPECT_EQ(gpi::CreateBitmapBounded(hps, info.data(), 63, rows.data(), 24), 0u)
        << "header shorter than its cbFix";
    // With fewer than 4 bytes the header's length cannot be read, so the size must be checked
    // before that field.
    EXPECT_EQ(gpi::CreateBitmapBounded(hps, info.data(), 3, rows.data(), 24), 0u)
        << "not even cbFix";
    EXPECT_EQ(gpi::CreateBitmapBounded(hps, info.data(), 0, rows.data(), 24), 0u);
    // A null pointer is refused even when the size given with it is not 0.
    EXPECT_EQ(gpi::CreateBitmapBounded(hps, nullptr, 100, rows.data(), 24), 0u);
    EXPECT_EQ(gpi::CreateBitmapBounded(hps, info.data(), info.size(), nullptr, 24), 0u);
    EXPECT_EQ(gpi::CreateBitmapBounded(0, info.data(), info.size(), rows.data(), 24), 0u);
    // The same data with its true sizes is accepted, which places the limit exactly between 23 and
    // 24 bytes.
    HBITMAP exact = gpi::CreateBitmapBounded(hps, info.data(), info.size(), rows.data(), 24);
    EXPECT_NE(exact, 0u);
    GpiDeleteBitmap(exact);
}

TEST(PmgpiBitmapBounded, OldHeaderTableMustFitToo) {
    Canvas canvas(1, 1);
    const Picture p = MakePicture(4, 2, 2);
    std::vector<uint8_t> info = EncodeInfo(p, 12, 4); // 12 + 16 * 3
    std::vector<uint8_t> rows = EncodeRows(p, 4);
    // With 47 table bytes the red byte of entry 15 is missing.
    EXPECT_EQ(
        gpi::CreateBitmapBounded(canvas.hps(), info.data(), 12 + 47, rows.data(), rows.size()), 0u);
    // All 16 entries of 3 bytes fit in 48, so this is the smallest size accepted.
    HBITMAP hbm =
        gpi::CreateBitmapBounded(canvas.hps(), info.data(), 12 + 48, rows.data(), rows.size());
    EXPECT_NE(hbm, 0u);
    GpiDeleteBitmap(hbm);
}

// ---- Bitmap objects ---------------------------------------------------------------------------

TEST(PmgpiBitmapObject, CreatedWithoutDataForAnyDisplayDepth) {
    Canvas canvas(1, 1);
    // 16 and 32 bits are refused when pel data comes along, but an empty bitmap may have them.
    for (USHORT bits : {1, 4, 8, 16, 24, 32}) {
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = 98;
        h.cy = 18;
        h.cPlanes = 1;
        h.cBitCount = bits;
        HBITMAP hbm = GpiCreateBitmap(canvas.hps(), &h, 0, nullptr, nullptr);
        ASSERT_NE(hbm, 0u) << bits << " bits";
        BITMAPINFOHEADER2 q{};
        // cbFix must be set before the query, as it tells how much of the structure the caller
        // wants. 16 bytes reach through the bit count.
        q.cbFix = 16;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &q));
        EXPECT_EQ(q.cx, 98u);
        EXPECT_EQ(q.cy, 18u);
        EXPECT_EQ(q.cBitCount, bits);
        EXPECT_TRUE(GpiDeleteBitmap(hbm));
    }
}

TEST(PmgpiBitmapObject, InitWithoutDataIsRefused) {
    Canvas canvas(1, 1);
    BITMAPINFOHEADER2 h{};
    h.cbFix = 16, h.cx = 2, h.cy = 2, h.cPlanes = 1, h.cBitCount = 24;
    // CBM_INIT announces pel data, so a null data pointer is an error here, while without the flag
    // it is accepted.
    EXPECT_EQ(GpiCreateBitmap(canvas.hps(), &h, CBM_INIT, nullptr, nullptr), 0u);
    EXPECT_EQ(GpiCreateBitmap(canvas.hps(), nullptr, 0, nullptr, nullptr), 0u);
    // The header is good; the missing presentation space alone causes the refusal.
    EXPECT_EQ(GpiCreateBitmap(0, &h, 0, nullptr, nullptr), 0u);
}

TEST(PmgpiBitmapObject, SelectionIsExclusiveAndBlocksDeletion) {
    // Two contexts are needed because a memory context holds one space at a time.
    HDC dc1 = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    HDC dc2 = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    ASSERT_NE(dc1, 0u);
    ASSERT_NE(dc2, 0u);
    // A zero page size is fine: GpiCreatePS needs the pointer but does not use the size to clip.
    SIZEL size{0, 0};
    HPS ps1 = GpiCreatePS(0, dc1, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    HPS ps2 = GpiCreatePS(0, dc2, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    ASSERT_NE(ps1, 0u);
    ASSERT_NE(ps2, 0u);
    EXPECT_EQ(GpiQueryDevice(ps1), dc1);
    // GpiCreatePS refuses a context whose associated handle still finds a space.
    EXPECT_EQ(GpiCreatePS(0, dc1, &size, PU_PELS | GPIA_ASSOC), 0u) << "context already taken";
    BITMAPINFOHEADER2 h{};
    h.cbFix = 16, h.cx = 3, h.cy = 3, h.cPlanes = 1, h.cBitCount = 24;
    // Both bitmaps are created through ps1 but are not tied to it, as a is later selected into
    // ps2.
    HBITMAP a = GpiCreateBitmap(ps1, &h, 0, nullptr, nullptr);
    HBITMAP b = GpiCreateBitmap(ps1, &h, 0, nullptr, nullptr);
    EXPECT_EQ(GpiSetBitmap(ps1, a), 0u) << "nothing was selected before";
    // The failed call must leave a selected in ps1; the swap below gets it back from there.
    EXPECT_EQ(GpiSetBitmap(ps2, a), HBM_ERROR) << "a is selected into ps1";
    EXPECT_FALSE(GpiDeleteBitmap(a)) << "selected bitmaps are not deleted";
    EXPECT_EQ(GpiSetBitmap(ps1, b), a) << "the previous bitmap comes back";
    EXPECT_EQ(GpiSetBitmap(ps2, a), 0u) << "a is free again";
    // Selecting 0 takes the bitmap out without putting another in, which is what makes a
    // deletable.
    EXPECT_EQ(GpiSetBitmap(ps2, 0), a);
    EXPECT_TRUE(GpiDeleteBitmap(a));
    EXPECT_FALSE(GpiDeleteBitmap(a)) << "a deleted handle is gone";
    EXPECT_EQ(GpiSetBitmap(ps2, a), HBM_ERROR);
    // Destroying the space releases its bitmap.
    EXPECT_TRUE(GpiDestroyPS(ps1));
    // b was still selected in ps1. GpiDestroyPS clears the bitmap's selectedIn, and without that b
    // could never be deleted.
    EXPECT_TRUE(GpiDeleteBitmap(b));
    EXPECT_FALSE(GpiDestroyPS(ps1));
    EXPECT_TRUE(GpiDestroyPS(ps2));
    // The contexts are closed after their spaces, which have by then cleared the association.
    EXPECT_EQ(DevCloseDC(dc1), DEV_OK);
    EXPECT_EQ(DevCloseDC(dc2), DEV_OK);
    EXPECT_EQ(DevCloseDC(dc2), DEV_ERROR);
}

TEST(PmgpiBitmapObject, MemorySpaceWithoutBitmapDrawsNowhere) {
    HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{0, 0};
    HPS ps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
    POINTL a{0, 0}, b{5, 5};
    GpiMove(ps, &a);
    // With no bitmap the target has no surface, so nothing is drawn, yet the call succeeds and the
    // position still moves.
    EXPECT_EQ(GpiLine(ps, &b), GPI_OK);
    // Reading differs from drawing: with no surface there is no colour to return, so the query
    // reports an error.
    EXPECT_EQ(GpiQueryPel(ps, &a), GPI_ALTERROR);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
}

TEST(PmgpiBitmapObject, DrawingGoesIntoTheSelectedBitmap) {
    Canvas canvas(4, 4, 0x000000);
    GpiSetColor(canvas.hps(), 0x00FF00);
    // x and y differ, so swapped coordinates or rows counted from the top would miss the pel: y 2
    // of 4 is row 1 from the top.
    POINTL p{1, 2};
    GpiSetPel(canvas.hps(), &p);
    // Reads the surface directly first, so that a matching mistake in GpiSetPel and GpiQueryPel
    // cannot hide itself.
    EXPECT_EQ(gpi::SurfacePel(gpi::BitmapSurface(canvas.bitmap()), 1, 2), 0x00FF00u);
    EXPECT_EQ(GpiQueryPel(canvas.hps(), &p), 0x00FF00);
}

} // namespace
