// test_tooltipplace.cpp: the tooltip's size for its text, and its placement (the host's request
// through the window manager's rule) by a table of bars, monitors and pointers; the rule's other
// sides (menus, dialogs, the help window) by a table of their own.
#include "tooltipplace.h"

#include <gtest/gtest.h>

using host::TooltipRequest;
using host::TooltipSize;
using host::TooltipSizeFor;

namespace {

// A rectangle in desktop coordinates: origin bottom-left, x1/y1 exclusive (as PM's RECTL).
struct PlaceRect {
    // Wider than the fields of RECTL: ToRect casts each value to LONG, so the numbers in the
    // tables have to fit that type.
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PlaceRect &) const = default;
};

// The order of the braces matters: left, bottom, right, top. FromRect reads the same four fields
// back by name, so a swap here would turn a rectangle on its side.
RECTL ToRect(const PlaceRect &r) {
    return RECTL{static_cast<LONG>(r.x0), static_cast<LONG>(r.y0), static_cast<LONG>(r.x1),
                 static_cast<LONG>(r.y1)};
}
PlaceRect FromRect(const RECTL &r) {
    return PlaceRect{r.xLeft, r.yBottom, r.xRight, r.yTop};
}

// The input of one tooltip placement, all in desktop coordinates. The widget and the bar are both
// needed because the anchor is built from the two together.
struct TooltipPlaceInput {
    PlaceRect monitor; // the monitor the widget is on
    PlaceRect bar;     // the bar window
    PlaceRect widget;  // the widget the tooltip is for
    int64_t pointerX = 0, pointerY = 0;
    int64_t cx = 0, cy = 0; // the tooltip's wanted size, its frame included (TooltipSizeFor)
};

// Where the window manager puts the tooltip the host asks for.
PlaceRect PlaceTooltip(const TooltipPlaceInput &in) {
    // The anchor takes its left and right edges from the widget but its bottom and top from the
    // bar. The tooltip thus lines up with the widget and clears the full height of the bar, even
    // for a widget that is lower than its bar.
    const DRVPLACE place = TooltipRequest(
        NULLHANDLE, RECTL{static_cast<LONG>(in.widget.x0), static_cast<LONG>(in.bar.y0),
                          static_cast<LONG>(in.widget.x1), static_cast<LONG>(in.bar.y1)});
    const RECTL monitor = ToRect(in.monitor);
    // No row expects this rectangle, so if the request is refused and nothing is written, the
    // comparison in the caller fails as well.
    RECTL got{-1, -1, -1, -1};
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(DrvComputePlace(
        &place, &monitor, POINTL{static_cast<LONG>(in.pointerX), static_cast<LONG>(in.pointerY)},
        nullptr, static_cast<LONG>(in.cx), static_cast<LONG>(in.cy), &got));
    return FromRect(got);
}

struct PlaceCase {
    const char *name;
    TooltipPlaceInput in;
    PlaceRect expected;
};

// Half-open like PlaceRect: a pointer at x 220 is not over a tooltip that spans 100 to 220, but
// one at x 100 can be.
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
    // Each extent grows by 2 * (1 + 3) = 8, so 120 by 16 becomes 128 by 24. Negative extents are
    // raised to 0 first, which leaves 8 by 8 and not 3 by 7.
    const Case cases[] = {
        {"one line", 120, 16, {128, 24}},
        {"three lines", 400, 48, {408, 56}},
        {"no text", 0, 0, {8, 8}},
        {"a negative extent counts as none", -5, -1, {8, 8}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TooltipSizeFor(c.textCx, c.textCy), c.expected) << c.name;
}

// The gap to the bar is 2: over a bar with its top at 24 the tooltip starts at 26, and under one
// with its bottom at 744 it ends at 742. At the right edge 950 + 120 would pass 1024, so it moves
// to 904. Where neither side of the bar has room, it goes 12 from the pointer: 110 gives a left
// edge of 122, and 390 gives a right edge of 378. In the tiny monitor both sides are 38 wide and
// the right one is taken.
TEST(HostTooltipPlace, TableOfBarsMonitorsAndPointers) {
    const PlaceRect screen{0, 0, 1024, 768};
    // clang-format off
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
    // clang-format on
    for (const PlaceCase &c : cases) {
        const PlaceRect got = PlaceTooltip(c.in);
        EXPECT_EQ(got, c.expected)
            << c.name << ": got " << got.x0 << "," << got.y0 << " - " << got.x1 << "," << got.y1;
        // This check and the next do not depend on the expected rectangle, so they also catch a
        // row whose expected numbers break the rule themselves.
        EXPECT_FALSE(Overlaps(got, c.in.pointerX, c.in.pointerY))
            << c.name << ": under the pointer";
        EXPECT_TRUE(got.x0 >= c.in.monitor.x0 && got.x1 <= c.in.monitor.x1 &&
                    got.y0 >= c.in.monitor.y0 && got.y1 <= c.in.monitor.y1)
            << c.name << ": outside the monitor";
    }
}

// The rule's other requests: a menu at the pointer (above, flipped below at the monitor's top,
// kept inside), a box centred on its monitor, the help window in the larger part beside the bar
// and beside a dialog, and the requests it refuses.
TEST(HostTooltipPlace, TableOfRequestsOfEverySide) {
    // One direct request to DrvComputePlace, without TooltipRequest. The size cx by cy is what is
    // wanted and minCx by minCy the least size, and beside is null when there is no dialog to keep
    // clear of.
    struct Case {
        const char *name;
        ULONG fl;
        PlaceRect anchor, monitor;
        int64_t pointerX, pointerY, gap, minCx, minCy, cx, cy;
        const PlaceRect *beside;
        PlaceRect expected;
    };
    // The second monitor starts at x 1024, so a result that forgot the monitor's origin would
    // show. Its centred box of 241 by 101 also fixes the rounding: (800 - 241) / 2 is 279, which
    // gives a left edge of 1303.
    const PlaceRect screen{0, 0, 1024, 768}, second{1024, 0, 1824, 600};
    // The left dialog leaves 624 pels on its right, so the help window starts at 400 + 8 = 408.
    // The right one leaves 700 on its left, so the window ends at 700 - 8 = 692.
    const PlaceRect dialogLeft{100, 300, 400, 500}, dialogRight{700, 300, 1000, 500};
    // Leaves only 20 and 24 pels at its sides, less than the least width of 120, so the help
    // window is centred over it at (1024 - 300) / 2 = 362.
    const PlaceRect dialogWide{20, 300, 1000, 500};
    // Above comes first, then the flip, then the shift inside. With the pointer at y 750 a menu 60
    // high would reach 811, past 768, so it hangs from 750 down to 690. On a monitor 50 high
    // neither side fits, and the bottom is held at 0 while the top runs over to 60.
    const ULONG menu = DRV_PLACE_ABOVE | DRV_PLACE_FLIP | DRV_PLACE_INSIDE;
    // Centres in the larger part that the bar leaves free. Over a bar 24 high that part is 24 to
    // 768, so a window 400 high starts at 24 + (744 - 400) / 2 = 196.
    const ULONG help = DRV_PLACE_CENTER_AWAY | DRV_PLACE_FIT;
    // A row a case.
    // clang-format off
    const Case cases[] = {
        {"menu above the pointer", menu, {300, 10, 301, 11}, screen, 300, 10, 0, 0, 0, 100, 60,
         nullptr, {300, 11, 400, 71}},
        {"menu at the right edge: slid left", menu, {1000, 10, 1001, 11}, screen, 1000, 10, 0, 0,
         0, 100, 60, nullptr, {924, 11, 1024, 71}},
        {"menu at a top bar: flipped below the pointer", menu, {300, 750, 301, 751}, screen, 300,
         750, 0, 0, 0, 100, 60, nullptr, {300, 690, 400, 750}},
        {"menu on the second monitor, at its right edge", menu, {1800, 5, 1801, 6}, second, 1800,
         5, 0, 0, 0, 100, 60, nullptr, {1724, 6, 1824, 66}},
        {"menu taller than the monitor: its bottom kept inside", menu, {300, 10, 301, 11},
         {0, 0, 1024, 50}, 300, 10, 0, 0, 0, 100, 60, nullptr, {300, 0, 400, 60}},
        {"below, gap 4", DRV_PLACE_BELOW, {50, 500, 150, 524}, screen, 0, 0, 4, 0, 0, 80, 20,
         nullptr, {50, 476, 130, 496}},
        {"below without room or flip or inside: stays below", DRV_PLACE_BELOW, {50, 5, 150, 24},
         screen, 0, 0, 2, 0, 0, 80, 20, nullptr, {50, -17, 130, 3}},
        {"below flipped above where the monitor ends", DRV_PLACE_BELOW | DRV_PLACE_FLIP,
         {50, 5, 150, 24}, screen, 0, 0, 2, 0, 0, 80, 20, nullptr, {50, 26, 130, 46}},
        {"away from a top bar: below it", DRV_PLACE_AWAY, {0, 744, 1024, 768}, screen, 0, 0, 2, 0,
         0, 80, 20, nullptr, {0, 722, 80, 742}},
        {"clamped, pointer far: stays in the monitor",
         DRV_PLACE_ABOVE | DRV_PLACE_INSIDE | DRV_PLACE_CLEAR_POINTER, {10, 10, 60, 20},
         {0, 0, 400, 30}, 300, 12, 2, 0, 0, 50, 16, nullptr, {10, 14, 60, 30}},
        {"box centred on the second monitor", DRV_PLACE_CENTER, {1100, 0, 1300, 24}, second, 0, 0,
         0, 0, 0, 241, 101, nullptr, {1303, 249, 1544, 350}},
        {"box larger than the monitor: centred, not moved in", DRV_PLACE_CENTER,
         {0, 0, 10, 10}, {0, 0, 200, 100}, 0, 0, 0, 0, 0, 300, 120, nullptr, {-50, -10, 250, 110}},
        {"help above a bottom bar", help, {0, 0, 1024, 24}, screen, 0, 0, 8, 120, 60, 500, 400,
         nullptr, {262, 196, 762, 596}},
        {"help below a top bar", help, {0, 744, 1024, 768}, screen, 0, 0, 8, 120, 60, 500, 400,
         nullptr, {262, 172, 762, 572}},
        {"help cut to the part, not below its least size", help, {0, 0, 1024, 24},
         {0, 0, 100, 80}, 0, 0, 8, 120, 60, 500, 400, nullptr, {0, 24, 100, 80}},
        {"help right of a dialog", help, {0, 0, 1024, 24}, screen, 0, 0, 8, 120, 60, 500, 400,
         &dialogLeft, {408, 196, 908, 596}},
        {"help left of a dialog at the right", help, {0, 0, 1024, 24}, screen, 0, 0, 8, 120, 60,
         300, 400, &dialogRight, {392, 196, 692, 596}},
        {"help beside a dialog without room either side: centred", help, {0, 0, 1024, 24}, screen,
         0, 0, 8, 120, 60, 300, 400, &dialogWide, {362, 196, 662, 596}},
    };
    // clang-format on
    for (const Case &c : cases) {
        DRVPLACE place{};
        place.rclAnchor = ToRect(c.anchor);
        place.flPlace = c.fl;
        place.lGap = static_cast<LONG>(c.gap);
        place.sizlMin = SIZEL{static_cast<LONG>(c.minCx), static_cast<LONG>(c.minCy)};
        const RECTL monitor = ToRect(c.monitor);
        // Declared outside the if because its address is passed to the call below. That address is
        // passed only for rows with a dialog, so an empty rectangle is never taken for one.
        RECTL beside{};
        if (c.beside)
            beside = ToRect(*c.beside);
        RECTL got{};
        // A refused row ends the test here, before its untouched result could be compared.
        ASSERT_TRUE(DrvComputePlace(
            &place, &monitor, POINTL{static_cast<LONG>(c.pointerX), static_cast<LONG>(c.pointerY)},
            c.beside ? &beside : nullptr, static_cast<LONG>(c.cx), static_cast<LONG>(c.cy), &got))
            << c.name;
        EXPECT_EQ(FromRect(got), c.expected)
            << c.name << ": got " << got.xLeft << "," << got.yBottom << " - " << got.xRight << ","
            << got.yTop;
    }

    // Refused: no side, a side that is none, null arguments.
    DRVPLACE place{};
    const RECTL monitor = ToRect(screen);
    // The sevens mark an untouched result. The same rectangle goes to each refused call that takes
    // one, so the single comparison at the end covers them together.
    RECTL got{7, 7, 7, 7};
    // The request is still all zero here, so flPlace names no side.
    EXPECT_FALSE(DrvComputePlace(&place, &monitor, POINTL{}, nullptr, 10, 10, &got));
    place.flPlace = DRV_PLACE_SIDES;
    EXPECT_FALSE(DrvComputePlace(&place, &monitor, POINTL{}, nullptr, 10, 10, &got));
    // A valid side from here on, and a null dialog is accepted in the table above, so each refusal
    // below comes from the one other argument that is null.
    place.flPlace = DRV_PLACE_ABOVE;
    EXPECT_FALSE(DrvComputePlace(nullptr, &monitor, POINTL{}, nullptr, 10, 10, &got));
    EXPECT_FALSE(DrvComputePlace(&place, nullptr, POINTL{}, nullptr, 10, 10, &got));
    EXPECT_FALSE(DrvComputePlace(&place, &monitor, POINTL{}, nullptr, 10, 10, nullptr));
    EXPECT_EQ(FromRect(got), (PlaceRect{7, 7, 7, 7})) << "a refused request writes nothing";
}

} // namespace
