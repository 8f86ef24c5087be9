// linespans_test.cpp: vertical and horizontal lines, drawn as spans, against the same lines
// walked pel by pel: every pel of the surface equal, in memory and window spaces, at the clip's
// and the surface's edges, in both directions and for lines of one pel.
#include "support.h"

#include <climits>
#include <random>

using namespace pmgpitest;

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kInk = 0x345678;

// Every pel of two surfaces of one size, as the points where they differ.
PointSet Differences(const PelReader &a, const PelReader &b) {
    PointSet out;
    for (LONG y = 0; y < a.Height(); ++y)
        for (LONG x = 0; x < a.Width(); ++x)
            if (a.Pel(x, y) != b.Pel(x, y))
                out.insert({x, y});
    return out;
}

// Both forms of a line set side by side in two window spaces of one geometry.
struct Pair {
    Pair(LONG cx, LONG cy, POINTL origin, RECTL clip)
        : spans(cx, cy, origin, clip, kWhite, nullptr, "spans"),
          stepped(cx, cy, origin, clip, kWhite, nullptr, "stepped") {
        GpiSetColor(spans.hps(), LONG(kInk));
        GpiSetColor(stepped.hps(), LONG(kInk));
    }
    void Line(POINTL a, POINTL b) {
        for (bool step : {false, true}) {
            gpi::UseSteppedLines(step);
            const HPS hps = step ? stepped.hps() : spans.hps();
            GpiMove(hps, &a);
            GpiLine(hps, &b);
        }
        gpi::UseSteppedLines(false);
    }
    WindowCanvas spans, stepped;
};

struct SpanCase {
    const char *name;
    POINTL from, to;
    size_t pels; // how many pels the line leaves on the 20 x 16 surface below
};

// A 20 x 16 surface; the space's origin at (3, 2) and its clip {2, 1, 17, 13} (surface
// coordinates), so that space x runs -1..13 and y -1..10 inside the clip.
const SpanCase kSpans[] = {
    {"horizontal", {1, 4}, {9, 4}, 9},
    {"horizontal_backwards", {9, 4}, {1, 4}, 9},
    {"vertical", {5, 0}, {5, 8}, 9},
    {"vertical_backwards", {5, 8}, {5, 0}, 9},
    {"one_pel", {4, 4}, {4, 4}, 1},
    {"one_pel_on_the_clip_corner", {-1, -1}, {-1, -1}, 1},
    {"one_pel_just_outside", {-2, 3}, {-2, 3}, 0},
    {"horizontal_cut_at_both_clip_edges", {-50, 6}, {50, 6}, 15},
    {"horizontal_ending_on_the_left_clip_edge", {-9, 6}, {-1, 6}, 1},
    {"horizontal_ending_before_the_left_clip_edge", {-9, 6}, {-2, 6}, 0},
    {"horizontal_on_the_top_clip_row", {0, 10}, {4, 10}, 5},
    {"horizontal_above_the_clip", {0, 11}, {4, 11}, 0},
    {"vertical_cut_at_both_clip_edges", {7, -40}, {7, 40}, 12},
    {"vertical_on_the_right_clip_column", {13, 2}, {13, 5}, 4},
    {"vertical_right_of_the_clip", {14, 2}, {14, 5}, 0},
    {"vertical_beyond_the_surface", {7, -3}, {7, -20}, 0},
    {"huge_coordinates_horizontal", {INT_MIN, 3}, {INT_MAX, 3}, 15},
    {"huge_coordinates_vertical", {2, INT_MAX}, {2, INT_MIN}, 12},
    {"huge_far_away", {INT_MAX, INT_MAX}, {INT_MAX - 9, INT_MAX}, 0},
};

class PmgpiLineSpan : public ::testing::TestWithParam<SpanCase> {};

TEST_P(PmgpiLineSpan, EqualsTheSteppedLinePelForPel) {
    const SpanCase &c = GetParam();
    Pair pair(20, 16, POINTL{3, 2}, RECTL{2, 1, 17, 13});
    pair.Line(c.from, c.to);
    const PointSet diff = Differences(pair.spans, pair.stepped);
    EXPECT_TRUE(diff.empty()) << "differ at" << Describe(diff);
    EXPECT_EQ(pair.spans.PelsOf(kInk).size(), c.pels);
    EXPECT_EQ(pair.spans.PelsNot(kWhite), pair.spans.PelsOf(kInk));
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiLineSpan, ::testing::ValuesIn(kSpans),
                         [](const auto &info) { return std::string(info.param.name); });

// Spans of every length from 0 to 40 pels (the eight- and four-pel steps and their rests), at
// random places, some cut by the clip and the surface's edges, in memory and window spaces.
TEST(PmgpiLineSpans, RandomSpansEqualTheSteppedLines) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<LONG> place(-12, 60), length(0, 40), coin(0, 1);
    const struct {
        LONG cx, cy;
        POINTL origin;
        RECTL clip;
    } geometries[] = {
        {48, 40, {0, 0}, {0, 0, 48, 40}},     // the whole surface
        {48, 40, {5, 3}, {4, 2, 41, 37}},     // a clip inside it
        {48, 40, {-7, 9}, {-20, -20, 90, 90}} // a clip beyond the surface, cut to it
    };
    for (const auto &g : geometries) {
        Pair pair(g.cx, g.cy, g.origin, g.clip);
        for (int n = 0; n < 400; ++n) {
            const LONG x = place(random), y = place(random), len = length(random);
            const bool vertical = coin(random) != 0, backwards = coin(random) != 0;
            POINTL a{x, y}, b{vertical ? x : x + len, vertical ? y + len : y};
            if (backwards)
                std::swap(a, b);
            pair.Line(a, b);
            const PointSet diff = Differences(pair.spans, pair.stepped);
            ASSERT_TRUE(diff.empty()) << "after (" << a.x << "," << a.y << ")-(" << b.x << ","
                                      << b.y << ") differ at" << Describe(diff);
        }
        EXPECT_GT(pair.spans.PelsOf(kInk).size(), 100u) << "the lines reached the surface";
    }
}

// The poly-line calls (the 3D frame's two) go the same way.
TEST(PmgpiLineSpans, PolyLinesOfSpansEqualTheSteppedOnes) {
    Pair pair(30, 24, POINTL{1, 1}, RECTL{1, 1, 29, 23});
    POINTL start{0, 1};
    POINTL frame[] = {{0, 21}, {27, 21}, {27, 0}, {0, 0}, {0, 1}};
    POINTL pairs[] = {{3, 3}, {3, 3}, {5, 2}, {20, 2}, {9, -4}, {9, 30}, {2, 7}};
    for (bool step : {false, true}) {
        gpi::UseSteppedLines(step);
        const HPS hps = step ? pair.stepped.hps() : pair.spans.hps();
        GpiMove(hps, &start);
        EXPECT_EQ(GpiPolyLine(hps, 5, frame), GPI_OK);
        EXPECT_EQ(GpiPolyLineDisjoint(hps, 7, pairs), GPI_OK);
    }
    gpi::UseSteppedLines(false);
    const PointSet diff = Differences(pair.spans, pair.stepped);
    EXPECT_TRUE(diff.empty()) << "differ at" << Describe(diff);
    // The frame's edges 22 + 28 + 22 + 28 pels less its four shared corners; one pel; a row of
    // 16; a column cut to 22 rows, three of them on pels already drawn.
    EXPECT_EQ(pair.spans.PelsOf(kInk).size(), size_t(96 + 1 + 16 + 19));
}

} // namespace
