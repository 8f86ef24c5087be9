// lines_test.cpp: lines, the current position, boxes and single pels, and their clipping.
#include "support.h"

#include <climits>
#include <random>

using namespace pmgpitest;

namespace {

// Background colour the tests compare against: a pel counts as drawn when it differs from this, so
// the drawing colour must never equal it.
constexpr ULONG kWhite = 0xFFFFFF;
// Its three bytes differ, so a surface that swapped colour channels would fail the exact
// comparison in PelsOf.
constexpr ULONG kInk = 0x123456;

// One row of the table below. The set holds absolute canvas coordinates and no order, so a line
// and its reverse can share one expectation.
struct LineCase {
    const char *name;
    POINTL from, to;
    PointSet pels; // every pel drawn on a 12 x 10 canvas
};

// Pels worked out by hand: along the major axis, the minor coordinate rounded to the nearest
// pel, halves rounded away from the lower end of the major axis.
const LineCase kLines[] = {
    {"horizontal", {1, 2}, {5, 2}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
    {"horizontal_backwards", {5, 2}, {1, 2}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
    {"vertical", {3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
    {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"antidiagonal", {0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {"shallow", {0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {"shallow_backwards", {4, 1}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {"steep", {0, 0}, {1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"steep_down", {1, 4}, {2, 0}, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {1, 4}}},
    {"two_thirds", {0, 0}, {3, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
    {"single_pel", {6, 6}, {6, 6}, {{6, 6}}},
    {"graph_up_then_down", {1, 0}, {2, 5}, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
};

class PmgpiLine : public ::testing::TestWithParam<LineCase> {};

// Draws one table row on a fresh canvas and compares whole sets, so a missing pel and a surplus
// one both fail. The end point belongs to the line: {1, 2} to {5, 2} gives five pels, not four.
TEST_P(PmgpiLine, DrawsExactlyItsPelsAndMovesThePosition) {
    const LineCase &c = GetParam();
    Canvas canvas(12, 10, kWhite, true, c.name);
    // The table is const and the calls take pointers to plain POINTL, hence the copies.
    POINTL from = c.from, to = c.to;
    ASSERT_TRUE(GpiSetColor(canvas.hps(), LONG(kInk)));
    ASSERT_TRUE(GpiMove(canvas.hps(), &from));
    EXPECT_EQ(GpiLine(canvas.hps(), &to), GPI_OK);
    const PointSet got = canvas.PelsNot(kWhite);
    EXPECT_EQ(got, c.pels) << "got" << Describe(got) << "\nexpected" << Describe(c.pels);
    // PelsNot alone would accept pels of a wrong colour; equality with PelsOf rules that out.
    EXPECT_EQ(canvas.PelsOf(kInk), got) << "every drawn pel has the line's colour";
    // No row ends at (-1, -1), so a query that reports success without filling the point is
    // caught.
    POINTL pos{-1, -1};
    ASSERT_TRUE(GpiQueryCurrentPosition(canvas.hps(), &pos));
    EXPECT_EQ(pos.x, c.to.x);
    EXPECT_EQ(pos.y, c.to.y);
}

// The row's name becomes part of the test name, so it must be unique in the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiLine, ::testing::ValuesIn(kLines),
                         [](const auto &info) { return std::string(info.param.name); });

// Each line has five pels, but the two meet in both (2, 3) and (2, 4), which leaves eight
// different ones. The second GpiLine has no GpiMove before it and so depends on the position the
// first one left.
TEST(PmgpiLines, PolylineContinuesFromTheEndOfTheLastLine) {
    Canvas canvas(10, 10);
    GpiSetColor(canvas.hps(), LONG(kInk));
    POINTL p0{0, 0}, p1{2, 4}, p2{4, 0};
    GpiMove(canvas.hps(), &p0);
    GpiLine(canvas.hps(), &p1);
    GpiLine(canvas.hps(), &p2);
    const PointSet expected = {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {4, 0}};
    EXPECT_EQ(canvas.PelsNot(kWhite), expected) << Describe(canvas.PelsNot(kWhite));
}

TEST(PmgpiLines, MoveDrawsNothing) {
    Canvas canvas(8, 8);
    POINTL p{3, 3};
    EXPECT_TRUE(GpiMove(canvas.hps(), &p));
    EXPECT_TRUE(canvas.PelsNot(kWhite).empty());
    // Starts at zero, unlike the expected (3, 3), so an unfilled result shows.
    POINTL q{};
    EXPECT_TRUE(GpiQueryCurrentPosition(canvas.hps(), &q));
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, 3);
}

// Covers a zero handle, a handle this test never obtained, null points and box controls on either
// side of the range from DRO_FILL to DRO_OUTLINEFILL. The last check makes sure a refused call
// draws nothing before it reports the error.
TEST(PmgpiLines, BadArgumentsFail) {
    Canvas canvas(4, 4);
    POINTL p{1, 1};
    EXPECT_EQ(GpiLine(0, &p), GPI_ERROR);
    EXPECT_EQ(GpiLine(canvas.hps(), nullptr), GPI_ERROR);
    EXPECT_FALSE(GpiMove(0x31234567, &p));
    EXPECT_FALSE(GpiQueryCurrentPosition(canvas.hps(), nullptr));
    EXPECT_EQ(GpiBox(canvas.hps(), 0, &p, 0, 0), GPI_ERROR);
    EXPECT_EQ(GpiBox(canvas.hps(), 4, &p, 0, 0), GPI_ERROR);
    EXPECT_EQ(GpiSetPel(canvas.hps(), nullptr), GPI_ERROR);
    EXPECT_TRUE(canvas.PelsNot(kWhite).empty());
}

// ---- Clipping: lines and boxes far off, across and just past every edge of a 10 x 8 canvas.

struct ClipCase {
    const char *name;
    bool box; // a filled box instead of a line
    POINTL from, to;
    PointSet pels; // pels expected on the canvas
};

// Both ends are included, unlike the right and top of a RECTL; x1 below x0 gives an empty set.
PointSet Row(LONG y, LONG x0, LONG x1) {
    PointSet s;
    for (LONG x = x0; x <= x1; ++x)
        s.insert({x, y});
    return s;
}
PointSet Column(LONG x, LONG y0, LONG y1) {
    PointSet s;
    for (LONG y = y0; y <= y1; ++y)
        s.insert({x, y});
    return s;
}
// Both corners are included and must be given lower left first, otherwise the set is empty.
// Block(8, 6, 9, 7) is four pels.
PointSet Block(LONG x0, LONG y0, LONG x1, LONG y1) {
    PointSet s;
    for (LONG y = y0; y <= y1; ++y)
        for (LONG x = x0; x <= x1; ++x)
            s.insert({x, y});
    return s;
}
// The n pels from (0, 0) to (n - 1, n - 1). On the 10 x 8 canvas the height is what ends the
// diagonal, hence Diagonal(8) below.
PointSet Diagonal(LONG n) {
    PointSet s;
    for (LONG i = 0; i < n; ++i)
        s.insert({i, i});
    return s;
}

// Cutting must not change which pels remain. The line from (2, 1000) to (3, 0) rounds to x = 3 for
// all y below 500, so it fills column 3 on the canvas, whatever point it enters at. The rows from
// INT_MIN to INT_MAX have a length of 4294967295, which overflows 32-bit arithmetic.
const ClipCase kClips[] = {
    {"line_across_left_and_right", false, {-10, 3}, {20, 3}, Row(3, 0, 9)},
    {"line_across_bottom_and_top", false, {4, -5}, {4, 30}, Column(4, 0, 7)},
    {"line_one_past_right", false, {10, 0}, {10, 7}, {}},
    {"line_one_past_top", false, {0, 8}, {9, 8}, {}},
    {"line_one_before_left", false, {-1, 0}, {-1, 7}, {}},
    {"line_one_below_bottom", false, {0, -1}, {9, -1}, {}},
    {"line_last_column", false, {9, -3}, {9, 100}, Column(9, 0, 7)},
    {"line_last_row", false, {-3, 7}, {100, 7}, Row(7, 0, 9)},
    {"line_whole_coordinate_range", false, {INT_MIN, 2}, {INT_MAX, 2}, Row(2, 0, 9)},
    {"line_whole_range_vertical", false, {5, INT_MAX}, {5, INT_MIN}, Column(5, 0, 7)},
    {"line_huge_diagonal", false, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, Diagonal(8)},
    {"line_huge_far_away", false, {INT_MAX, INT_MAX}, {INT_MAX - 5, INT_MIN}, {}},
    {"line_from_far_left_below", false, {-1000, -1000}, {1, 1}, {{0, 0}, {1, 1}}},
    {"line_steep_entering_at_top", false, {2, 1000}, {3, 0}, Column(3, 0, 7)},
    {"box_covering_everything", true, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, Block(0, 0, 9, 7)},
    {"box_lower_left_outside", true, {-5, -5}, {2, 1}, Block(0, 0, 2, 1)},
    {"box_upper_right_outside", true, {8, 6}, {100000, 100000}, Block(8, 6, 9, 7)},
    {"box_one_past_right", true, {10, 0}, {20, 7}, {}},
    {"box_one_past_top", true, {0, 8}, {9, 20}, {}},
    {"box_one_before_left", true, {-20, 0}, {-1, 7}, {}},
    {"box_corners_given_backwards", true, {3, 4}, {1, 2}, Block(1, 2, 3, 4)},
};

class PmgpiClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(PmgpiClip, DrawsOnlyInsideTheCanvas) {
    const ClipCase &c = GetParam();
    Canvas canvas(10, 8, kWhite, true, c.name);
    POINTL from = c.from, to = c.to;
    GpiSetColor(canvas.hps(), LONG(kInk));
    GpiMove(canvas.hps(), &from);
    // A box runs from the current position to the given corner, so one GpiMove serves both shapes.
    // The corners may come in either order, as the last table row shows.
    if (c.box)
        EXPECT_EQ(GpiBox(canvas.hps(), DRO_FILL, &to, 0, 0), GPI_OK);
    else
        EXPECT_EQ(GpiLine(canvas.hps(), &to), GPI_OK);
    const PointSet got = canvas.PelsNot(kWhite);
    EXPECT_EQ(got, c.pels) << "got" << Describe(got) << "\nexpected" << Describe(c.pels);
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiClip, ::testing::ValuesIn(kClips),
                         [](const auto &info) { return std::string(info.param.name); });

// A window space with an origin draws the same pels as an unclipped space shifted by that
// origin, cut to its clip rectangle, and never touches a pel outside the clip.
TEST(PmgpiClipping, WindowSpaceCutsRandomLinesAtItsClip) {
    // A fixed seed repeats the same lines on each run, so a failure can be reproduced.
    std::mt19937 random(20240601);
    // Less the origin, the clip spans x 2 to 23 and y 1 to 16 in space coordinates, so this range
    // reaches well past it on all four sides.
    std::uniform_int_distribution<LONG> coord(-40, 70);
    const POINTL origin{7, 5};
    const RECTL clip{9, 6, 31, 22}; // surface coordinates, inclusive-exclusive
    for (int n = 0; n < 300; ++n) {
        POINTL a{coord(random), coord(random)}, b{coord(random), coord(random)};
        // Fresh surfaces for each line keep one line's pels from hiding an error in the next.
        WindowCanvas window(40, 30, origin, clip, kWhite, nullptr, "window");
        // Large enough for the shifted copy: x runs from -40 + 7 + 80 = 47 to 70 + 7 + 80 = 157
        // and y from 45 to 155, all within 200.
        Canvas full(200, 200, kWhite, true, "unclipped");
        GpiSetColor(window.hps(), LONG(kInk));
        GpiSetColor(full.hps(), LONG(kInk));
        GpiMove(window.hps(), &a);
        GpiLine(window.hps(), &b);
        // The same line in a big space, moved so that no pel is cut.
        POINTL a2{a.x + origin.x + 80, a.y + origin.y + 80},
            b2{b.x + origin.x + 80, b.y + origin.y + 80};
        GpiMove(full.hps(), &a2);
        GpiLine(full.hps(), &b2);
        PointSet expected;
        for (const Point &p : full.PelsOf(kInk)) {
            // Only the extra 80 comes off. The origin stays in, which gives surface coordinates,
            // the ones clip and PelsNot use.
            LONG x = p.first - 80, y = p.second - 80;
            if (x >= clip.xLeft && x < clip.xRight && y >= clip.yBottom && y < clip.yTop)
                expected.insert({x, y});
        }
        const PointSet got = window.PelsNot(kWhite);
        ASSERT_EQ(got, expected) << "line (" << a.x << "," << a.y << ")-(" << b.x << "," << b.y
                                 << ")\ngot" << Describe(got) << "\nexpected" << Describe(expected);
    }
}

TEST(PmgpiClipping, HugeBoxInAWindowSpaceFillsOnlyTheClip) {
    // Adding this origin to the extreme corners below leaves the 32-bit range: INT_MIN - 3 on one
    // side, INT_MAX + 4 on the other. The clip's right and top are exclusive, so the last filled
    // pel is (11, 8).
    WindowCanvas window(30, 20, POINTL{-3, 4}, RECTL{2, 3, 12, 9});
    GpiSetColor(window.hps(), LONG(kInk));
    POINTL low{INT_MIN, INT_MIN}, high{INT_MAX, INT_MAX};
    GpiMove(window.hps(), &low);
    GpiBox(window.hps(), DRO_FILL, &high, 0, 0);
    EXPECT_EQ(window.PelsNot(kWhite), Block(2, 3, 11, 8));
}

// The clip allows x up to 99 but the surface is 6 wide, so the surface's own edge has to end the
// row at x = 5.
TEST(PmgpiClipping, ClipOutsideTheSurfaceIsCutToIt) {
    WindowCanvas window(6, 5, POINTL{0, 0}, RECTL{-100, -100, 100, 100});
    GpiSetColor(window.hps(), LONG(kInk));
    POINTL a{-50, 2}, b{50, 2};
    GpiMove(window.hps(), &a);
    GpiLine(window.hps(), &b);
    EXPECT_EQ(window.PelsNot(kWhite), Row(2, 0, 5));
}

TEST(PmgpiClipping, MovedWindowSpaceDrawsAtItsNewPlace) {
    WindowCanvas window(20, 20, POINTL{0, 0}, RECTL{0, 0, 20, 20});
    // Both arguments are in surface coordinates. Space point (0, 0) now lands on (10, 10), and the
    // clip's exclusive right edge ends the row at x = 14 although the line runs on to 110.
    ASSERT_TRUE(gpi::SetWindowPSGeometry(window.hps(), POINTL{10, 10}, RECTL{10, 10, 15, 15}));
    GpiSetColor(window.hps(), LONG(kInk));
    POINTL p{0, 0}, q{100, 0};
    GpiMove(window.hps(), &p);
    GpiLine(window.hps(), &q);
    EXPECT_EQ(window.PelsNot(kWhite), Row(10, 10, 14));
}

// ---- Boxes -------------------------------------------------------------------------------------

TEST(PmgpiBox, FilledBoxIncludesBothCorners) {
    Canvas canvas(10, 10);
    GpiSetColor(canvas.hps(), LONG(kInk));
    POINTL a{2, 3}, b{6, 5};
    GpiMove(canvas.hps(), &a);
    EXPECT_EQ(GpiBox(canvas.hps(), DRO_FILL, &b, 0, 0), GPI_OK);
    EXPECT_EQ(canvas.PelsNot(kWhite), Block(2, 3, 6, 5));
    // Probes both corners and the first pels beyond the right and top edges, where an
    // inclusive-exclusive mix-up would show.
    EXPECT_EQ(canvas.Pel(2, 3), kInk);
    EXPECT_EQ(canvas.Pel(6, 5), kInk);
    EXPECT_EQ(canvas.Pel(7, 5), kWhite);
    EXPECT_EQ(canvas.Pel(6, 6), kWhite);
    POINTL pos{};
    GpiQueryCurrentPosition(canvas.hps(), &pos);
    EXPECT_EQ(pos.x, 2) << "a box leaves the current position where it was";
    EXPECT_EQ(pos.y, 3);
}

TEST(PmgpiBox, OutlineIsTheBorderOnly) {
    Canvas canvas(10, 10);
    GpiSetColor(canvas.hps(), LONG(kInk));
    POINTL a{1, 1}, b{5, 4};
    GpiMove(canvas.hps(), &a);
    EXPECT_EQ(GpiBox(canvas.hps(), DRO_OUTLINE, &b, 0, 0), GPI_OK);
    // The full block has 20 pels; removing the 3 x 2 interior leaves a border of 14.
    PointSet expected = Block(1, 1, 5, 4);
    for (const Point &p : Block(2, 2, 4, 3))
        expected.erase(p);
    EXPECT_EQ(canvas.PelsNot(kWhite), expected) << Describe(canvas.PelsNot(kWhite));
}

// The edges lie at -1 and 10, one pel beyond a canvas of 0 to 9. Clamping the corners to the
// canvas before drawing would wrongly put a border on its outermost pels.
TEST(PmgpiBox, OutlineWhoseEdgesAllLieOutsideDrawsNothing) {
    Canvas canvas(10, 10);
    GpiSetColor(canvas.hps(), LONG(kInk));
    POINTL a{-1, -1}, b{10, 10};
    GpiMove(canvas.hps(), &a);
    GpiBox(canvas.hps(), DRO_OUTLINE, &b, 0, 0);
    EXPECT_TRUE(canvas.PelsNot(kWhite).empty());
    // Needs no new GpiMove, since the outline call left the position at (-1, -1). The interior now
    // covers the whole canvas.
    GpiBox(canvas.hps(), DRO_OUTLINEFILL, &b, 0, 0);
    EXPECT_EQ(canvas.PelsNot(kWhite), Block(0, 0, 9, 9));
}

// ---- Pels --------------------------------------------------------------------------------------

TEST(PmgpiPel, SetAndQueryInsideAndOutside) {
    Canvas canvas(5, 4);
    GpiSetColor(canvas.hps(), LONG(kInk));
    const struct {
        POINTL at;
        bool inside;
    } cases[] = {{{0, 0}, true},       {{4, 3}, true},   {{5, 0}, false},
                 {{0, 4}, false},      {{-1, 0}, false}, {{INT_MAX, INT_MAX}, false},
                 {{INT_MIN, 2}, false}};
    for (const auto &c : cases) {
        POINTL p = c.at;
        // Setting a pel outside still succeeds and simply draws nothing; only the query tells the
        // two apart, by GPI_ALTERROR.
        EXPECT_EQ(GpiSetPel(canvas.hps(), &p), GPI_OK);
        EXPECT_EQ(GpiQueryPel(canvas.hps(), &p), c.inside ? LONG(kInk) : GPI_ALTERROR)
            << "at " << p.x << "," << p.y;
    }
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(canvas.PelsNot(kWhite), (PointSet{{0, 0}, {4, 3}}));
}

// The line moves the position to (4, 4), so the box back to (0, 0) would cover the whole canvas if
// the mix were ignored.
TEST(PmgpiPel, LeaveAloneMixDrawsNothing) {
    Canvas canvas(5, 5);
    GpiSetColor(canvas.hps(), LONG(kInk));
    ASSERT_TRUE(GpiSetMix(canvas.hps(), FM_LEAVEALONE));
    POINTL a{0, 0}, b{4, 4};
    GpiMove(canvas.hps(), &a);
    GpiLine(canvas.hps(), &b);
    GpiBox(canvas.hps(), DRO_FILL, &a, 0, 0);
    GpiSetPel(canvas.hps(), &a);
    EXPECT_TRUE(canvas.PelsNot(kWhite).empty());
    POINTL pos{};
    GpiQueryCurrentPosition(canvas.hps(), &pos);
    EXPECT_EQ(pos.x, 4) << "the position still moves";
}

TEST(PmgpiPel, EraseFillsWithWhite) {
    // Starts black, so that white pels can only come from the erase; 6 x 3 gives the 18.
    Canvas canvas(6, 3, 0x000000);
    EXPECT_TRUE(GpiErase(canvas.hps()));
    EXPECT_EQ(canvas.PelsOf(kWhite).size(), 18u);
}

} // namespace

namespace {

// The pels of a line by its definition, cut to a cx x cy canvas: along the major axis in
// increasing order, the minor coordinate k0 + s * floor((2ia + n) / 2n).
PointSet ReferenceLine(POINTL from, POINTL to, LONG cx, LONG cy) {
    // Widened before any subtraction, because the difference of two int coordinates may not fit in
    // 32 bits.
    const int64_t x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    // Ties count as x-major; with equal lengths either choice gives the same diagonal.
    const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    int64_t m0 = xMajor ? x0 : y0, m1 = xMajor ? x1 : y1, k0 = xMajor ? y0 : x0,
            k1 = xMajor ? y1 : x1;
    // Walking from the lower major end makes the rounding of halves independent of the drawing
    // direction. Each minor coordinate must be swapped along with its major one.
    if (m0 > m1) {
        std::swap(m0, m1);
        std::swap(k0, k1);
    }
    const int64_t n = m1 - m0, a = std::llabs(k1 - k0), s = k1 >= k0 ? 1 : -1;
    const int64_t major = xMajor ? cx : cy;
    PointSet pels;
    // Visits only major coordinates on the canvas, so a line of a billion pels costs no more steps
    // than the canvas is wide or high.
    for (int64_t m = std::max<int64_t>(m0, 0); m <= std::min<int64_t>(m1, major - 1); ++m) {
        const int64_t i = m - m0;
        // A single pel has n = 0 and must not reach the division. For (0, 0) to (3, 2), n = 3 and
        // a = 2: i = 1 gives 7 / 6 = 1, i = 2 gives 11 / 6 = 1, i = 3 gives 15 / 6 = 2. With end
        // points across the full int range 2 * i * a can near 2^65, hence the 128 bits.
        const __int128 f = n == 0 ? 0 : (2 * __int128(i) * a + n) / (2 * __int128(n));
        // The sign is applied after the division, so falling lines round as mirror images of
        // rising ones.
        const int64_t k = k0 + s * int64_t(f);
        const int64_t x = xMajor ? m : k, y = xMajor ? k : m;
        if (x >= 0 && x < cx && y >= 0 && y < cy)
            pels.insert({LONG(x), LONG(y)});
    }
    return pels;
}

} // namespace

// Lines of every kind and length, also with end points far outside (where the clip bounds need
// more than 64 bits) and vertical or horizontal ones, give exactly the pels of the definition.
TEST(PmgpiLines, RandomLinesHaveThePelsOfTheDefinition) {
    std::mt19937 random(20261222);
    const LONG cx = 48, cy = 36;
    // From about the canvas size to nearly 2^30, so both short lines and very flat or steep cuts
    // of long ones occur.
    const LONG spans[] = {60, 5000, (1 << 28) + 7, 0x3FFFFFFF};
    for (int n = 0; n < 800; ++n) {
        // The cycles 4, 5 and 7 share no factor, so each mix of span, direction and swap comes up
        // within 140 rounds.
        const LONG span = spans[n % 4];
        std::uniform_int_distribution<LONG> coord(-span, span);
        // The canvas plus a border of at least four pels. One end is drawn from here because two
        // far ends would seldom give a line that crosses the canvas.
        std::uniform_int_distribution<LONG> near(-4, 52);
        POINTL a{near(random), near(random)}, b{coord(random), coord(random)};
        if (n % 5 == 1)
            b.x = a.x; // vertical
        if (n % 5 == 2)
            b.y = a.y; // horizontal
        // Lets the far point be the start as well as the end.
        if (n % 7 == 3)
            std::swap(a, b);
        Canvas canvas(cx, cy, kWhite, true, "random");
        GpiSetColor(canvas.hps(), LONG(kInk));
        GpiMove(canvas.hps(), &a);
        GpiLine(canvas.hps(), &b);
        const PointSet expected = ReferenceLine(a, b, cx, cy);
        const PointSet got = canvas.PelsNot(kWhite);
        ASSERT_EQ(got, expected) << "line (" << a.x << "," << a.y << ")-(" << b.x << "," << b.y
                                 << ")\ngot" << Describe(got) << "\nexpected" << Describe(expected);
    }
}

// A poly-line draws what a line to each point in turn draws; a disjoint one what a line within
// each pair draws; both leave the position at the last point.
TEST(PmgpiLines, PolyLinesDrawTheirLinesAndEndAtTheLastPoint) {
    // The odd count is deliberate input for the disjoint call: (-5, 6) has no partner there, draws
    // nothing and still becomes the position.
    POINTL apts[] = {{2, 1}, {9, 7}, {9, 2}, {3, 6}, {-5, 6}};
    const LONG count = LONG(sizeof apts / sizeof apts[0]);
    for (bool disjoint : {false, true}) {
        Canvas poly(14, 10, kWhite, true, disjoint ? "disjoint" : "poly");
        Canvas single(14, 10, kWhite, true, "lines");
        // Matters to the plain poly-line only, whose first line runs from here to (2, 1); the
        // disjoint one moves to the first point of each pair.
        POINTL start{1, 8};
        GpiSetColor(poly.hps(), LONG(kInk));
        GpiSetColor(single.hps(), LONG(kInk));
        GpiMove(poly.hps(), &start);
        EXPECT_EQ(disjoint ? GpiPolyLineDisjoint(poly.hps(), count, apts)
                           : GpiPolyLine(poly.hps(), count, apts),
                  GPI_OK);
        if (disjoint) {
            // The bound i + 1 < count skips the unpaired last point; pairs start at 0 and 2.
            for (LONG i = 0; i + 1 < count; i += 2) {
                GpiMove(single.hps(), &apts[i]);
                GpiLine(single.hps(), &apts[i + 1]);
            }
        } else {
            GpiMove(single.hps(), &start);
            for (POINTL &p : apts)
                GpiLine(single.hps(), &p);
        }
        EXPECT_EQ(poly.PelsNot(kWhite), single.PelsNot(kWhite)) << disjoint;
        POINTL pos{0, 0};
        GpiQueryCurrentPosition(poly.hps(), &pos);
        EXPECT_EQ(pos.x, -5);
        EXPECT_EQ(pos.y, 6);
    }
    Canvas canvas(4, 4);
    EXPECT_EQ(GpiPolyLine(canvas.hps(), 0, nullptr), GPI_OK) << "no points: nothing to do";
    // A null array is accepted with a count of zero but refused once points are promised.
    EXPECT_EQ(GpiPolyLine(canvas.hps(), 2, nullptr), GPI_ERROR);
    EXPECT_EQ(GpiPolyLine(canvas.hps(), -1, apts), GPI_ERROR);
    EXPECT_EQ(GpiPolyLineDisjoint(0x12345678, 2, apts), GPI_ERROR);
    EXPECT_EQ(canvas.PelsNot(kWhite).size(), 0u);
}
