// strut_test.cpp: the space a dock reserves (EWMH struts in root coordinates) for a table of
// monitor layouts.
#include "../x11_strut.h"

#include <gtest/gtest.h>

using pmwin::x11::DockStrut;
using pmwin::x11::RootRect;

namespace {

struct StrutCase {
    const char *what;
    // The root can reach past a monitor's edge, and struts are measured from the root's edge, not
    // the monitor's.
    int64_t rootCx, rootCy;
    // An empty list makes the whole root count as one monitor.
    std::vector<RootRect> monitors;
    RootRect dock;
    // In _NET_WM_STRUT_PARTIAL order: [2] and [3] are the top and bottom depths, [8] and [9] the
    // top's x range, [10] and [11] the bottom's. Ends are inclusive, and the range spans the
    // dock's monitor even when the dock is narrower. For the dock at y 456 on the smaller right
    // monitor, the bottom depth is 768 - 456 = 312 and the range runs from 640 to 640 + 384 - 1 =
    // 1023.
    std::array<uint32_t, 12> partial;
    // True where another monitor lies between the dock and the root's edge; the strut would cover
    // that monitor too, so all twelve values are expected to be zero.
    bool warns;
};

class PmwinStrut : public ::testing::TestWithParam<StrutCase> {};

TEST_P(PmwinStrut, ReservesUpToTheRootsEdge) {
    const StrutCase &c = GetParam();
    const pmwin::x11::Strut s = DockStrut(c.rootCx, c.rootCy, c.monitors, c.dock);
    EXPECT_EQ(s.partial, c.partial) << c.what;
    EXPECT_EQ(!s.warning.empty(), c.warns) << c.what << ": " << s.warning;
    // The expected flag is derived from the row: a top or bottom depth and no warning. An empty
    // dock therefore expects neither a warning nor a reservation.
    EXPECT_EQ(s.reserve, !c.warns && (c.partial[2] || c.partial[3])) << c.what;
}

// Test names may hold only letters, digits and underscores, so they are built from the row's index
// and not from its text; a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PmwinStrut,
    // clang-format off
    ::testing::Values(
        StrutCase{"one monitor, bottom", 1024, 768, {{0, 0, 1024, 768}}, {0, 744, 300, 24},
                  {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1023}, false},
        StrutCase{"one monitor, top", 1024, 768, {{0, 0, 1024, 768}}, {0, 0, 1024, 24},
                  {0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0}, false},
        StrutCase{"no monitors known: the root", 800, 600, {}, {0, 576, 800, 24},
                  {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 799}, false},
        StrutCase{"smaller right monitor, bottom: up to the root's edge", 1024, 768,
                  {{0, 0, 640, 768}, {640, 0, 384, 480}}, {640, 456, 384, 24},
                  {0, 0, 0, 312, 0, 0, 0, 0, 0, 0, 640, 1023}, false},
        StrutCase{"smaller right monitor, top", 1024, 768,
                  {{0, 0, 640, 768}, {640, 0, 384, 480}}, {640, 0, 200, 24},
                  {0, 0, 24, 0, 0, 0, 0, 0, 640, 1023, 0, 0}, false},
        StrutCase{"lower monitor starts further down, top", 2000, 1200,
                  {{0, 0, 1000, 1200}, {1000, 200, 1000, 1000}}, {1000, 200, 1000, 30},
                  {0, 0, 230, 0, 0, 0, 0, 0, 1000, 1999, 0, 0}, false},
        StrutCase{"left of two side by side: end x inclusive", 2048, 768,
                  {{0, 0, 1024, 768}, {1024, 0, 1024, 768}}, {0, 744, 1024, 24},
                  {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1023}, false},
        StrutCase{"bottom edge above another monitor", 1024, 1536,
                  {{0, 0, 1024, 768}, {0, 768, 1024, 768}}, {0, 744, 1024, 24},
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        StrutCase{"top edge below another monitor", 1024, 1536,
                  {{0, 0, 1024, 768}, {0, 768, 1024, 768}}, {0, 768, 1024, 24},
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        StrutCase{"outer bottom edge of stacked monitors", 1024, 1536,
                  {{0, 0, 1024, 768}, {0, 768, 1024, 768}}, {0, 1512, 1024, 24},
                  {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1023}, false},
        StrutCase{"empty dock", 1024, 768, {{0, 0, 1024, 768}}, {0, 768, 0, 0},
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false}),
    // clang-format on
    [](const ::testing::TestParamInfo<StrutCase> &i) { return "case" + std::to_string(i.index); });

} // namespace
