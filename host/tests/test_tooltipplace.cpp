// test_tooltipplace.cpp: the tooltip's size for its text, and its placement by a table of bars,
// monitors and pointers.
#include "tooltipplace.h"

#include <gtest/gtest.h>

using host::PlaceRect;
using host::PlaceTooltip;
using host::TooltipPlaceInput;
using host::TooltipSize;
using host::TooltipSizeFor;

namespace {

struct PlaceCase {
    const char *name;
    TooltipPlaceInput in;
    PlaceRect expected;
};

bool Overlaps(const PlaceRect &r, int64_t x, int64_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// A 1-pel border and 3 pels of padding on each side of the text.
TEST(HostTooltipPlace, SizeIsTheTextWithItsPaddingAndBorder) {
    struct Case {
        const char *name;
        int64_t textCx, textCy;
        TooltipSize expected;
    };
    const Case cases[] = {
        {"one line", 120, 16, {128, 24}},
        {"three lines", 400, 48, {408, 56}},
        {"no text", 0, 0, {8, 8}},
        {"a negative extent counts as none", -5, -1, {8, 8}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TooltipSizeFor(c.textCx, c.textCy), c.expected) << c.name;
}

TEST(HostTooltipPlace, TableOfBarsMonitorsAndPointers) {
    const PlaceRect screen{0, 0, 1024, 768};
    const PlaceCase cases[] = {
        {"bottom bar: above the widget's left edge",
         {screen, {0, 0, 400, 24}, {100, 0, 200, 24}, 150, 10, 120, 16}, {100, 26, 220, 42}},
        {"top bar: below it",
         {screen, {0, 744, 400, 768}, {100, 744, 200, 768}, 150, 750, 120, 16},
         {100, 726, 220, 742}},
        {"widget at the monitor's right edge: moved left into the monitor",
         {screen, {0, 0, 1024, 24}, {950, 0, 1024, 24}, 1000, 10, 120, 16}, {904, 26, 1024, 42}},
        {"second monitor, widget at its left edge",
         {{1024, 0, 1664, 480}, {1024, 0, 1400, 24}, {1024, 0, 1100, 24}, 1030, 5, 120, 16},
         {1024, 26, 1144, 42}},
        {"second monitor, right edge",
         {{1024, 0, 1664, 480}, {1024, 0, 1664, 24}, {1600, 0, 1664, 24}, 1630, 5, 120, 16},
         {1544, 26, 1664, 42}},
        {"top bar of a monitor lower than the root",
         {{0, 288, 1024, 768}, {0, 744, 300, 768}, {0, 744, 60, 768}, 20, 760, 80, 16},
         {0, 726, 80, 742}},
        {"monitor too low: beside the pointer, right of it",
         {{0, 0, 400, 30}, {0, 0, 400, 24}, {100, 0, 200, 24}, 110, 12, 120, 16},
         {122, 14, 242, 30}},
        {"monitor too low, pointer near the right edge: left of it",
         {{0, 0, 400, 30}, {0, 0, 400, 24}, {300, 0, 400, 24}, 390, 12, 120, 16},
         {258, 14, 378, 30}},
        {"wider than the monitor: cut to it",
         {{0, 0, 100, 600}, {0, 0, 100, 24}, {0, 0, 50, 24}, 20, 10, 300, 16}, {0, 26, 100, 42}},
        {"tiny monitor: the larger side beside the pointer, cut",
         {{0, 0, 100, 30}, {0, 0, 100, 24}, {0, 0, 100, 24}, 50, 12, 120, 16},
         {62, 14, 100, 30}},
    };
    for (const PlaceCase &c : cases) {
        const PlaceRect got = PlaceTooltip(c.in);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.x0 << "," << got.y0 << " - "
                                   << got.x1 << "," << got.y1;
        EXPECT_FALSE(Overlaps(got, c.in.pointerX, c.in.pointerY)) << c.name << ": under the pointer";
        EXPECT_TRUE(got.x0 >= c.in.monitor.x0 && got.x1 <= c.in.monitor.x1 &&
                    got.y0 >= c.in.monitor.y0 && got.y1 <= c.in.monitor.y1)
            << c.name << ": outside the monitor";
    }
}

} // namespace
