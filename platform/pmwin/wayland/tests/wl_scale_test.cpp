// wl_scale_test.cpp: the size arithmetic of a scaled Wayland display: the desktop's pels from
// the logical layout, the logical sizes and places the compositor is told, the buffer at a
// fractional scale, and how a surface is shown (buffer scale or viewport).
#include "wl_scale.h"

#include <gtest/gtest.h>

using namespace pmwin::wl;

namespace {

TEST(WaylandScale, PelsAndLogicalUnitsBothWays) {
    struct Case {
        int32_t logical;
        double scale;
        int32_t pels;
    } const cases[] = {
        {1024, 1, 1024}, {1024, 2, 2048}, {768, 1.5, 1152}, {24, 1.25, 30},
        {24, 1.5, 36},   {-12, 2, -24},   {0, 3, 0},        {1, 1.75, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.scale);
        EXPECT_EQ(PelsOf(c.logical, c.scale), c.pels);
        // The way back goes through the place function because a place may be negative or zero, as
        // in the -12 and 0 rows.
        EXPECT_EQ(LogicalPlace(c.pels, c.scale), c.logical);
    }
    // A scale that is no scale counts as 1.
    EXPECT_EQ(PelsOf(100, 0), 100);
    EXPECT_EQ(LogicalPlace(100, -2), 100);
}

// A size and a place differ below one unit: 1 pel at scale 4 is 0.25 units, which as a size is
// raised to 1 but as a place rounds to 0. A size of 0 stays 0, and 101 / 1.5 = 67.33 gives 67.
TEST(WaylandScale, ALogicalSizeIsAtLeastOneWhereThereArePels) {
    EXPECT_EQ(LogicalSize(1, 2), 1);
    EXPECT_EQ(LogicalSize(1, 4), 1);
    EXPECT_EQ(LogicalSize(0, 2), 0);
    EXPECT_EQ(LogicalSize(48, 2), 24);
    EXPECT_EQ(LogicalSize(101, 1.5), 67);
    EXPECT_EQ(LogicalPlace(1, 4), 0);
}

TEST(WaylandScale, TheFractionalBufferRoundsHalfAwayFromZero) {
    struct Case {
        int32_t logical;
        // Scale as a numerator over 120, so 180 means 1.5 and 90 means 0.75.
        uint32_t n120;
        int32_t buffer;
    } const cases[] = {
        {24, 120, 24},     {24, 180, 36}, {1024, 150, 1280}, {67, 180, 101}, // 100.5
        {1, 180, 2},       {1, 90, 1},    {3, 140, 4},       {0, 180, 0},    // 3.5
        {1024, 240, 2048}, {7, 130, 8},   {13, 156, 17},                     // 7.58, 16.9
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.logical << " at " << c.n120 << "/120");
        EXPECT_EQ(FractionalBuffer(c.logical, c.n120), c.buffer);
    }
    EXPECT_DOUBLE_EQ(FractionalFactor(180), 1.5);
    // 0 is what a surface holds before the compositor names a preferred scale; it comes back as 0,
    // not as 1.
    EXPECT_DOUBLE_EQ(FractionalFactor(0), 0);
}

// A buffer scale must divide both sides of the buffer. At scale 2 a width of 101 does not divide,
// so a viewport shows it as 51 units (50.5 rounded up); without a viewporter the buffer scale
// drops to one that fits, here 1, and the surface keeps 101 x 48 units.
TEST(WaylandScale, ASurfaceIsShownByBufferScaleOrViewport) {
    struct Case {
        const char *what;
        int32_t cx, cy;
        double scale;
        // With a fractional scale in use, the viewport is chosen even at a whole scale of 2.
        bool viewporter, fractional;
        SurfaceScale expected;
    } const cases[] = {
        {"scale 1", 1024, 24, 1, true, false, {1, false, 1024, 24}},
        {"scale 2, even sides", 2048, 48, 2, true, false, {2, false, 1024, 24}},
        {"scale 2 without viewporter", 2048, 48, 2, false, false, {2, false, 1024, 24}},
        {"scale 3", 303, 72, 3, false, false, {3, false, 101, 24}},
        {"scale 2, an odd side", 101, 48, 2, true, false, {1, true, 51, 24}},
        {"scale 2, an odd side, no viewporter", 101, 48, 2, false, false, {1, false, 101, 48}},
        {"scale 3, sides of 2", 202, 72, 3, false, false, {2, false, 101, 36}},
        {"scale 1.5", 1536, 36, 1.5, true, false, {1, true, 1024, 24}},
        {"scale 1.5, fractional", 1536, 36, 1.5, true, true, {1, true, 1024, 24}},
        {"scale 2, fractional", 2048, 48, 2, true, true, {1, true, 1024, 24}},
        {"scale 1.5, no viewporter", 1536, 36, 1.5, false, false, {2, false, 768, 18}},
        {"scale 1.5, no viewporter, odd", 1535, 36, 1.5, false, false, {1, false, 1535, 36}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SurfaceScale s = ChooseSurfaceScale(c.cx, c.cy, c.scale, c.viewporter, c.fractional);
        EXPECT_EQ(s.bufferScale, c.expected.bufferScale);
        EXPECT_EQ(s.viewport, c.expected.viewport);
        EXPECT_EQ(s.logicalCx, c.expected.logicalCx);
        EXPECT_EQ(s.logicalCy, c.expected.logicalCy);
    }
}

} // namespace

namespace {

// Both sides must agree on the scale, within the rounding of the logical size: 1366 / 911 is
// 1.4995 and 768 / 512 is 1.5, so 1.5 is given. A turned output is matched with its sides swapped
// (3840 / 2560 and 2160 / 1440). 0 means no scale could be derived, as for 1.875 against 1.41.
TEST(WaylandScale, AnOutputsModeOverItsLogicalSizeGivesItsScale) {
    struct Case {
        const char *what;
        int32_t modeCx, modeCy, logicalCx, logicalCy;
        double scale;
    } const cases[] = {
        {"scale 1", 1024, 768, 1024, 768, 1},
        {"scale 2", 2048, 1536, 1024, 768, 2},
        {"scale 1.5", 1536, 1152, 1024, 768, 1.5},
        {"scale 1.25 of 1920 x 1080", 1920, 1080, 1536, 864, 1.25},
        {"a logical side rounded", 1366, 768, 911, 512, 1.5},
        {"turned by 90 degrees", 2160, 3840, 2560, 1440, 1.5},
        {"sides that disagree", 1920, 1080, 1024, 768, 0},
        {"no logical size", 1920, 1080, 0, 0, 0},
        {"no mode", 0, 0, 1024, 768, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(ModeScale(c.modeCx, c.modeCy, c.logicalCx, c.logicalCy), c.scale);
    }
}

} // namespace
