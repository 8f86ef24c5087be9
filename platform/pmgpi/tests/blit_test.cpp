// blit_test.cpp: bitmaps drawn into spaces as WinDrawBitmap draws them (at a point, cut at the
// bitmap's and the target's edges; stretched into a rectangle) and GpiBitBlt / GpiWCBitBlt.
#include "support.h"

#include <climits>

using namespace pmgpitest;

namespace {

// Fill colour of the canvases. ExpectPicture counts every pel that differs from it as drawn, so a
// source pel of this value would look like one that was never drawn.
constexpr ULONG kBack = 0x000000;

// Pel (x, y) of the source pictures: distinct and never the background.
ULONG SourcePel(LONG x, LONG y) {
    // The base keeps every value away from kBack; x goes into the middle byte and y + 1 into the
    // low byte, so source (2, 1) is 0x100202. Values stay distinct while y is below 255, far above
    // the sizes used here.
    return 0x100000u + ULONG(x) * 0x100u + ULONG(y) + 1;
}

// A 24-bit bitmap of cx x cy pels of SourcePel.
HBITMAP MakeSource(HPS hps, LONG cx, LONG cy) {
    Bytes info;
    // The header's length counts itself: 4 + 4 + 4 + 2 + 2 = 16 bytes. It ends right after the bit
    // count, and a 24-bit bitmap needs no colour table behind it.
    info.U32(16).U32(uint32_t(cx)).U32(uint32_t(cy)).U16(1).U16(24);
    // Rows are padded to a multiple of 4 bytes: 3 pels take 9 bytes, and (72 + 31) / 32 * 4 gives
    // 12.
    const size_t rowBytes = (size_t(cx) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> rows(rowBytes * size_t(cy), 0);
    for (LONG y = 0; y < cy; ++y)
        for (LONG x = 0; x < cx; ++x) {
            ULONG v = SourcePel(x, y);
            // Row 0 comes first in memory and is the bottom row of the picture, so y here is the
            // same upward y the drawing calls use.
            uint8_t *p = rows.data() + size_t(y) * rowBytes + size_t(x) * 3;
            // Pels are stored blue, green, red, so the low byte of the colour goes first.
            p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
        }
    // Both buffer sizes go along with the pointers. The caller owns the returned handle and frees
    // it with GpiDeleteBitmap.
    return gpi::CreateBitmapBounded(hps, info.data.data(), info.size(), rows.data(), rows.size());
}

struct Expected {
    // The target pel (tx, ty) shows source pel (sx, sy).
    LONG tx, ty, sx, sy;
};

// Checks both ways: each listed pel must show its source pel, and the set of pels that differ from
// the background must equal the listed set. A stray pel outside the list therefore fails too, and
// an empty list demands an untouched target.
void ExpectPicture(const PelReader &target, const std::vector<Expected> &shown) {
    PointSet drawn;
    for (const Expected &e : shown) {
        drawn.insert({e.tx, e.ty});
        EXPECT_EQ(target.Pel(e.tx, e.ty), SourcePel(e.sx, e.sy))
            << "target " << e.tx << "," << e.ty << " should show source " << e.sx << "," << e.sy;
    }
    const PointSet got = target.PelsNot(kBack);
    EXPECT_EQ(got, drawn) << "drawn" << Describe(got) << "\nexpected" << Describe(drawn);
}

// Every pel of the part [sx0, sx1) x [sy0, sy1) placed with sx0, sy0 at (tx, ty), cut to the
// w x h target.
std::vector<Expected> Placed(LONG sx0, LONG sy0, LONG sx1, LONG sy1, LONG tx, LONG ty, LONG w,
                             LONG h) {
    // The cut is at the target alone; the part passed in must already lie within the bitmap. With
    // the 4 x 3 bitmap at (-2, -1), source columns 2..3 and rows 1..2 remain and land at x 0..1, y
    // 0..1.
    std::vector<Expected> out;
    for (LONG sy = sy0; sy < sy1; ++sy)
        for (LONG sx = sx0; sx < sx1; ++sx) {
            LONG x = tx + sx - sx0, y = ty + sy - sy0;
            if (x >= 0 && y >= 0 && x < w && y < h)
                out.push_back({x, y, sx, sy});
        }
    return out;
}

struct AtCase {
    // Becomes part of the test's name, so it must be unique in its table and hold letters, digits
    // and underscores alone.
    const char *name;
    POINTL at;
    // Selects between passing source and passing a null pointer, which stands for the whole
    // bitmap. The two differ, since an empty rectangle draws nothing.
    bool hasSource;
    RECTL source;
    std::vector<Expected> shown; // on a 6 x 5 target, bitmap 4 x 3
};

// The point is where the source rectangle's lower-left corner goes, even when that corner is
// outside the bitmap. In source_cut_at_bitmap_edges corner (-1, -1) goes to (2, 2), so bitmap pel
// (0, 0) lands at (3, 3) and 3 x 2 pels fit. In source_huge the same rule puts the bitmap 2^31
// pels away, so nothing shows; these extreme values also exceed 32-bit sums.
const AtCase kAt[] = {
    {"whole_inside", {1, 1}, false, {}, Placed(0, 0, 4, 3, 1, 1, 6, 5)},
    {"cut_left_bottom", {-2, -1}, false, {}, Placed(0, 0, 4, 3, -2, -1, 6, 5)},
    {"cut_right_top", {4, 3}, false, {}, Placed(0, 0, 4, 3, 4, 3, 6, 5)},
    {"one_past_right", {6, 0}, false, {}, {}},
    {"one_past_top", {0, 5}, false, {}, {}},
    {"far_away", {INT_MAX, INT_MIN}, false, {}, {}},
    {"source_part", {0, 0}, true, {1, 1, 3, 3}, Placed(1, 1, 3, 3, 0, 0, 6, 5)},
    {"source_cut_at_bitmap_edges", {2, 2}, true, {-1, -1, 10, 10}, Placed(0, 0, 4, 3, 3, 3, 6, 5)},
    {"source_outside_bitmap", {0, 0}, true, {4, 0, 8, 3}, {}},
    {"source_empty", {0, 0}, true, {2, 2, 2, 3}, {}},
    {"source_huge", {0, 0}, true, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {}},
};

class PmgpiDrawBitmapAt : public ::testing::TestWithParam<AtCase> {};

TEST_P(PmgpiDrawBitmapAt, CopiesTheVisiblePart) {
    const AtCase &c = GetParam();
    Canvas target(6, 5, kBack, true, c.name);
    HBITMAP hbm = MakeSource(target.hps(), 4, 3);
    ASSERT_NE(hbm, 0u);
    // Success is expected even where no pel is visible: an empty or fully cut picture is not an
    // error.
    EXPECT_TRUE(gpi::DrawBitmapAt(target.hps(), hbm, c.hasSource ? &c.source : nullptr, c.at));
    ExpectPicture(target, c.shown);
    GpiDeleteBitmap(hbm);
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiDrawBitmapAt, ::testing::ValuesIn(kAt),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PmgpiDrawBitmapAt, SourceHugeWithPointFarBackShowsTheBitmap) {
    // The source's lower-left corner lies at the point: cutting the source at the bitmap moves
    // the picture with it.
    Canvas target(6, 5, kBack);
    HBITMAP hbm = MakeSource(target.hps(), 4, 3);
    const RECTL source{-3, -2, 100, 100};
    // Corner and point cancel out: bitmap pel 0 lands at -3 + (0 - -3) = 0, so the whole bitmap
    // shows from (0, 0).
    EXPECT_TRUE(gpi::DrawBitmapAt(target.hps(), hbm, &source, POINTL{-3, -2}));
    ExpectPicture(target, Placed(0, 0, 4, 3, 0, 0, 6, 5));
    GpiDeleteBitmap(hbm);
}

TEST(PmgpiDrawBitmapAt, BadHandlesFail) {
    Canvas target(2, 2, kBack);
    // A valid bitmap, so that the call with space handle 0 can fail for no reason but the space.
    HBITMAP hbm = MakeSource(target.hps(), 1, 1);
    EXPECT_FALSE(gpi::DrawBitmapAt(target.hps(), 0, nullptr, POINTL{0, 0}));
    EXPECT_FALSE(gpi::DrawBitmapAt(0, hbm, nullptr, POINTL{0, 0}));
    EXPECT_FALSE(gpi::DrawBitmapStretched(target.hps(), 0x2FFFFFFF, nullptr, RECTL{0, 0, 2, 2}));
    // A refused call must also leave the target as it was.
    EXPECT_TRUE(target.PelsNot(kBack).empty());
    GpiDeleteBitmap(hbm);
}

TEST(PmgpiDrawBitmapAt, WindowSpaceClipsAtItsClip) {
    WindowCanvas window(20, 20, POINTL{5, 5}, RECTL{6, 6, 9, 8}, kBack);
    Canvas scratch(1, 1);
    // The bitmap is created through a different space than the one it is drawn into.
    HBITMAP hbm = MakeSource(scratch.hps(), 4, 3);
    EXPECT_TRUE(gpi::DrawBitmapAt(window.hps(), hbm, nullptr, POINTL{0, 0}));
    // Window (0, 0) is surface (5, 5); only surface x 6..8, y 6..7 may change.
    std::vector<Expected> shown;
    // Clipping must not shift the picture: surface (6, 6) shows source (1, 1), and (8, 7) shows
    // (3, 2), the bitmap's last pel.
    for (LONG y = 6; y < 8; ++y)
        for (LONG x = 6; x < 9; ++x)
            shown.push_back({x, y, x - 5, y - 5});
    ExpectPicture(window, shown);
    GpiDeleteBitmap(hbm);
}

// ---- Stretching ------------------------------------------------------------------------------

struct StretchCase {
    const char *name;
    LONG bw, bh; // bitmap size
    bool hasSource;
    RECTL source;
    RECTL target; // inclusive-exclusive, on an 8 x 6 canvas
    std::vector<Expected> shown;
};

// Target pel i of n takes source pel (2i + 1) * m / 2n of m.
std::vector<Expected> Scaled(LONG bw, LONG bh, RECTL t, LONG sx0 = 0, LONG sy0 = 0, LONG sw = -1,
                             LONG sh = -1) {
    // A negative sw means the whole bitmap; sh is then replaced as well, whatever was passed.
    if (sw < 0)
        sw = bw, sh = bh;
    std::vector<Expected> out;
    // An empty or inverted rectangle gives a size of zero or less, so the loops don't run and
    // nothing is divided by zero. The differences must fit a LONG, which is why huge_target lists
    // its pels through All instead.
    const LONG tw = t.xRight - t.xLeft, th = t.yTop - t.yBottom;
    for (LONG j = 0; j < th; ++j)
        for (LONG i = 0; i < tw; ++i) {
            LONG x = t.xLeft + i, y = t.yBottom + j;
            // Pels off the canvas are skipped, but i and j still count from the rectangle's own
            // edge, so cutting leaves the scale alone. For -4..12 over 2 source pels, x = 3 is i =
            // 7 and gives 15 * 2 / 32 = 0, while x = 4 gives 17 * 2 / 32 = 1.
            if (x < 0 || y < 0 || x >= 8 || y >= 6)
                continue;
            // Samples at the middle of each target pel, rounding down. Three pels shrunk to two
            // give 1 * 3 / 4 = 0 and 3 * 3 / 4 = 2, so the middle one is dropped.
            out.push_back(
                {x, y, sx0 + (2 * i + 1) * sw / (2 * tw), sy0 + (2 * j + 1) * sh / (2 * th)});
        }
    return out;
}

// Every pel of the 8 x 6 target showing source pel (sx, sy).
std::vector<Expected> All(LONG sx, LONG sy) {
    std::vector<Expected> out;
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 8; ++x)
            out.push_back({x, y, sx, sy});
    return out;
}

// In to_a_wide_strip the two source rows shrink to one, and 1 * 2 / 2 = 1 picks the upper one. An
// empty or inverted target draws nothing, and an inverted one is not mirrored.
const StretchCase kStretch[] = {
    {"double",
     2,
     2,
     false,
     {},
     {0, 0, 4, 4},
     {{0, 0, 0, 0},
      {1, 0, 0, 0},
      {2, 0, 1, 0},
      {3, 0, 1, 0},
      {0, 1, 0, 0},
      {1, 1, 0, 0},
      {2, 1, 1, 0},
      {3, 1, 1, 0},
      {0, 2, 0, 1},
      {1, 2, 0, 1},
      {2, 2, 1, 1},
      {3, 2, 1, 1},
      {0, 3, 0, 1},
      {1, 3, 0, 1},
      {2, 3, 1, 1},
      {3, 3, 1, 1}}},
    {"shrink_three_to_two", 3, 1, false, {}, {1, 1, 3, 2}, {{1, 1, 0, 0}, {2, 1, 2, 0}}},
    {"same_size_is_a_copy", 4, 3, false, {}, {2, 1, 6, 4}, Scaled(4, 3, {2, 1, 6, 4})},
    {"to_a_wide_strip", 3, 2, false, {}, {0, 2, 8, 3}, Scaled(3, 2, {0, 2, 8, 3})},
    {"cut_by_the_target", 2, 2, false, {}, {-4, -4, 12, 12}, Scaled(2, 2, {-4, -4, 12, 12})},
    {"source_part", 4, 4, true, {1, 1, 3, 3}, {0, 0, 4, 4}, Scaled(4, 4, {0, 0, 4, 4}, 1, 1, 2, 2)},
    {"empty_target", 2, 2, false, {}, {3, 3, 3, 5}, {}},
    {"inverted_target", 2, 2, false, {}, {5, 5, 1, 1}, {}},
    // The target's middle lies at -0.5: every visible pel is right of and above it.
    {"huge_target", 2, 2, false, {}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, All(1, 1)},
};

class PmgpiDrawBitmapStretched : public ::testing::TestWithParam<StretchCase> {};

TEST_P(PmgpiDrawBitmapStretched, ScalesToTheNearestPel) {
    const StretchCase &c = GetParam();
    Canvas target(8, 6, kBack, true, c.name);
    HBITMAP hbm = MakeSource(target.hps(), c.bw, c.bh);
    ASSERT_NE(hbm, 0u);
    // The empty and inverted targets are expected to succeed as well, just without drawing.
    EXPECT_TRUE(
        gpi::DrawBitmapStretched(target.hps(), hbm, c.hasSource ? &c.source : nullptr, c.target));
    ExpectPicture(target, c.shown);
    GpiDeleteBitmap(hbm);
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiDrawBitmapStretched, ::testing::ValuesIn(kStretch),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- GpiBitBlt and GpiWCBitBlt ------------------------------------------------------------

TEST(PmgpiBitBlt, CopiesBetweenSpacesWithExclusiveUpperCorner) {
    Canvas source(4, 3, kBack, true, "source");
    HBITMAP picture = MakeSource(source.hps(), 4, 3);
    ASSERT_TRUE(gpi::DrawBitmapAt(source.hps(), picture, nullptr, POINTL{0, 0}));
    Canvas target(6, 5, kBack, true, "target");
    // The first two points are the target's corners and the third is the source's lower-left
    // corner; the source size follows from the target's.
    POINTL points[3] = {{1, 1}, {3, 3}, {1, 0}}; // target 1..2 x 1..2 from source (1, 0)
    EXPECT_EQ(GpiBitBlt(target.hps(), source.hps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    ExpectPicture(target, {{1, 1, 1, 0}, {2, 1, 2, 0}, {1, 2, 1, 1}, {2, 2, 2, 1}});
    GpiDeleteBitmap(picture);
}

TEST(PmgpiBitBlt, FourPointsStretchAndRasterOperationsFill) {
    Canvas source(2, 2, kBack, true, "source");
    HBITMAP picture = MakeSource(source.hps(), 2, 2);
    gpi::DrawBitmapAt(source.hps(), picture, nullptr, POINTL{0, 0});
    Canvas target(8, 6, kBack, true, "target");
    // A fourth point gives the source its own upper corner, so 2 x 2 pels are stretched to 4 x 4.
    POINTL points[4] = {{0, 0}, {4, 4}, {0, 0}, {2, 2}};
    EXPECT_EQ(GpiBitBlt(target.hps(), source.hps(), 4, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    // Must come before the fill below, because ExpectPicture rejects drawn pels that aren't in its
    // list.
    ExpectPicture(target, Scaled(2, 2, {0, 0, 4, 4}));
    POINTL fill[2] = {{6, 0}, {8, 1}};
    // ROP_ONE sets every bit without reading a source, so two points and a zero source handle are
    // enough, and the pels turn white.
    EXPECT_EQ(GpiBitBlt(target.hps(), 0, 2, fill, ROP_ONE, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(target.Pel(6, 0), 0xFFFFFFu);
    EXPECT_EQ(target.Pel(7, 0), 0xFFFFFFu);
    EXPECT_EQ(target.Pel(5, 0), kBack);
    EXPECT_EQ(GpiBitBlt(target.hps(), 0, 2, fill, ROP_SRCCOPY, BBO_IGNORE), GPI_ERROR)
        << "a copy needs a source";
    // Source and points are usable here, so the error must come from the operation code.
    EXPECT_EQ(GpiBitBlt(target.hps(), source.hps(), 3, points, 0x5A, BBO_IGNORE), GPI_ERROR);
    GpiDeleteBitmap(picture);
}

TEST(PmgpiBitBlt, WorldCoordinateBlitOfABitmapHasAnInclusiveUpperCorner) {
    Canvas target(6, 5, kBack);
    HBITMAP picture = MakeSource(target.hps(), 4, 3);
    // With both corners included this is 2 x 2 pels; an exclusive upper corner would leave a
    // single one. The source then reaches (3, 2), the bitmap's upper-right pel.
    POINTL points[3] = {{0, 0}, {1, 1}, {2, 1}}; // target 0..1 x 0..1 from (2, 1)
    // The source argument is a bitmap handle here, not a presentation space as in GpiBitBlt.
    EXPECT_EQ(GpiWCBitBlt(target.hps(), picture, 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    ExpectPicture(target, {{0, 0, 2, 1}, {1, 0, 3, 1}, {0, 1, 2, 2}, {1, 1, 3, 2}});
    GpiDeleteBitmap(picture);
}

TEST(PmgpiBitBlt, CopyWithinOneSpaceOverlapping) {
    Canvas canvas(6, 3, kBack);
    HBITMAP picture = MakeSource(canvas.hps(), 4, 3);
    gpi::DrawBitmapAt(canvas.hps(), picture, nullptr, POINTL{0, 0});
    // Source columns 0..3 and target columns 1..4 overlap. Copying pel by pel from the left in
    // place would overwrite column 1 before it is read and smear column 0 across the row.
    POINTL points[3] = {{1, 0}, {5, 3}, {0, 0}}; // move right by one
    EXPECT_EQ(GpiBitBlt(canvas.hps(), canvas.hps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    std::vector<Expected> shown = Placed(0, 0, 4, 3, 1, 0, 6, 3);
    for (LONG y = 0; y < 3; ++y)
        shown.push_back({0, y, 0, y}); // column 0 keeps what it had
    ExpectPicture(canvas, shown);
    GpiDeleteBitmap(picture);
}

TEST(PmgpiBitmapFile, StretchedOnCreationWhenASizeIsAsked) {
    Canvas canvas(1, 1);
    // A "BM" file of 2 x 1 pels, 24 bits: red, blue.
    Bytes file;
    // File size 34 is the 14-byte file header, the 12-byte information header and one 8-byte row;
    // the pels start at 14 + 12 = 26.
    file.U16(0x4D42).U32(14 + 12 + 8).U16(0).U16(0).U32(26);
    // In the 12-byte header, width and height are 16-bit fields, unlike the 32-bit ones in
    // MakeSource.
    file.U32(12).U16(2).U16(1).U16(1).U16(24);
    // Two blue-green-red triples make 6 bytes, and two zero bytes pad the row to 8.
    file.U8(0).U8(0).U8(0xFF).U8(0xFF).U8(0).U8(0).U8(0).U8(0);
    // Zero for both sizes keeps the file's own size.
    HBITMAP natural =
        gpi::CreateBitmapFromFileImage(canvas.hps(), file.data.data(), file.size(), 0, 0);
    ASSERT_NE(natural, 0u);
    EXPECT_EQ(gpi::SurfaceWidth(gpi::BitmapSurface(natural)), 2);
    HBITMAP wide =
        gpi::CreateBitmapFromFileImage(canvas.hps(), file.data.data(), file.size(), 4, 2);
    ASSERT_NE(wide, 0u);
    const gpi::Surface *s = gpi::BitmapSurface(wide);
    EXPECT_EQ(gpi::SurfaceWidth(s), 4);
    EXPECT_EQ(gpi::SurfaceHeight(s), 2);
    // Doubling the width repeats each pel, red red blue blue, and the second row repeats the
    // first.
    const ULONG row[4] = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(gpi::SurfacePel(s, x, y), row[x]) << x << "," << y;
    GpiDeleteBitmap(natural);
    GpiDeleteBitmap(wide);
}

} // namespace

// A copy within one space, in every direction (rows moved in place): each target pel has the
// source pel it was copied from, as a copy through a second surface would give.
TEST(PmgpiBitBlt, CopyWithinOneSpaceInEveryDirection) {
    // Large enough that the 5 x 3 rectangle stays inside for every move: x spans 0..8 and y spans
    // 0..6 at the extremes, so no clipping takes part.
    const LONG cx = 9, cy = 7;
    auto original = [](LONG x, LONG y) { return ULONG(0x100000 + x * 256 + y); };
    for (LONG dx = -2; dx <= 2; ++dx)
        for (LONG dy = -2; dy <= 2; ++dy) {
            // A fresh canvas for each move, so that no earlier copy disturbs the pattern.
            Canvas canvas(cx, cy, kBack);
            for (LONG x = 0; x < cx; ++x)
                for (LONG y = 0; y < cy; ++y) {
                    POINTL p{x, y};
                    GpiSetColor(canvas.hps(), LONG(original(x, y)));
                    GpiSetPel(canvas.hps(), &p);
                }
            // Source rectangle 2..6 x 2..4 (inclusive-exclusive 2..7 x 2..5) to (2+dx, 2+dy).
            POINTL points[3] = {{2 + dx, 2 + dy}, {7 + dx, 5 + dy}, {2, 2}};
            ASSERT_EQ(GpiBitBlt(canvas.hps(), canvas.hps(), 3, points, ROP_SRCCOPY, BBO_IGNORE),
                      GPI_OK);
            for (LONG x = 0; x < cx; ++x)
                for (LONG y = 0; y < cy; ++y) {
                    const bool moved = x >= 2 + dx && x < 7 + dx && y >= 2 + dy && y < 5 + dy;
                    // The expectation comes from the pattern as it was before the copy. For dx =
                    // 1, pel x = 4 must hold original(3, y); a pel read after being overwritten
                    // would carry another value. Pels outside the target rectangle, including
                    // uncovered source pels, must be unchanged.
                    const ULONG expected = moved ? original(x - dx, y - dy) : original(x, y);
                    ASSERT_EQ(canvas.Pel(x, y), expected)
                        << "move " << dx << "," << dy << ", pel " << x << "," << y;
                }
        }
}
