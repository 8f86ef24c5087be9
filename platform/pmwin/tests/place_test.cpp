// place_test.cpp: top-level windows placed by a request relative to an anchor of another window
// (DrvPlaceWindow): the anchor's window and monitor, the pointer, the beside window, the
// SWP flags taken and the requests refused.
#include "support.h"

#include <cstring>

using namespace pmwintest;

namespace {

class PlaceTest : public PmwinTest {
  protected:
    void SetUp() override {
        PmwinTest::SetUp();
        DRVMONITOR set[2]{};
        set[0].rcl = RECTL{0, 0, 1024, 768};
        std::strncpy(set[0].szName, "LEFT", sizeof set[0].szName - 1);
        set[0].fPrimary = TRUE;
        set[1].rcl = RECTL{1024, 0, 1664, 480};
        std::strncpy(set[1].szName, "RIGHT", sizeof set[1].szName - 1);
        ASSERT_TRUE(DrvSetMonitors(set, 2));
    }
    void TearDown() override {
        DrvSetMonitors(nullptr, 0);
        PmwinTest::TearDown();
    }
};

RECTL PosOf(HWND hwnd) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    return RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
}

::testing::AssertionResult Same(const RECTL &got, const RECTL &want) {
    if (std::memcmp(&got, &want, sizeof got) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << got.xLeft << "," << got.yBottom << " - " << got.xRight << "," << got.yTop
           << ", expected " << want.xLeft << "," << want.yBottom << " - " << want.xRight << ","
           << want.yTop;
}

DRVPLACE Request(HWND anchor, RECTL rcl, ULONG fl, LONG gap = 0) {
    DRVPLACE p{};
    p.hwndAnchor = anchor;
    p.rclAnchor = rcl;
    p.flPlace = fl;
    p.lGap = gap;
    return p;
}

const ULONG kTooltip = DRV_PLACE_AWAY | DRV_PLACE_INSIDE | DRV_PLACE_FIT | DRV_PLACE_CLEAR_POINTER;

// A bar on the second monitor, a widget at its right end: the anchor's rectangle is taken in
// the coordinates of the window named, on the monitor that holds it.
TEST_F(PlaceTest, AnchorInTheCoordinatesOfItsWindowOnItsMonitor) {
    const HWND bar = Make(1024, 0, 640, 24);
    const HWND widget = Make(576, 0, 64, 24, bar);
    struct Case {
        const char *name;
        HWND anchor;
        RECTL rcl;
        ULONG fl;
        LONG gap, cx, cy;
        RECTL expected;
    };
    // clang-format off
    const Case cases[] = {
        {"the bar's columns of the widget", bar, {576, 0, 640, 24}, kTooltip, 2, 120, 16,
         {1544, 26, 1664, 42}},
        {"the widget itself", widget, {0, 0, 64, 24}, kTooltip, 2, 120, 16, {1544, 26, 1664, 42}},
        {"desktop coordinates", HWND_DESKTOP, {1600, 0, 1664, 24}, kTooltip, 2, 120, 16,
         {1544, 26, 1664, 42}},
        {"a menu at the widget's pel, slid left inside its monitor", bar, {630, 10, 631, 11},
         DRV_PLACE_ABOVE | DRV_PLACE_FLIP | DRV_PLACE_INSIDE, 0, 100, 60, {1564, 11, 1664, 71}},
        {"a menu too tall above: flipped, its bottom kept in", bar, {630, 10, 631, 11},
         DRV_PLACE_ABOVE | DRV_PLACE_FLIP | DRV_PLACE_INSIDE, 0, 100, 600, {1564, 0, 1664, 600}},
        {"centred on the bar's monitor", bar, {0, 0, 640, 24}, DRV_PLACE_CENTER, 0, 240, 100,
         {1224, 190, 1464, 290}},
        {"centred in the part above the bar, cut to it", bar, {0, 0, 640, 24},
         DRV_PLACE_CENTER_AWAY | DRV_PLACE_FIT, 0, 700, 300, {1024, 102, 1664, 402}},
    };
    // clang-format on
    const HWND tip = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    for (const Case &c : cases) {
        const DRVPLACE p = Request(c.anchor, c.rcl, c.fl, c.gap);
        RECTL placed{};
        ASSERT_TRUE(DrvPlaceWindow(tip, c.cx, c.cy, &p, HWND_TOP, 0, &placed)) << c.name;
        EXPECT_TRUE(Same(placed, c.expected)) << c.name;
        EXPECT_TRUE(Same(PosOf(tip), c.expected)) << c.name << ": the window's own place";
        EXPECT_FALSE(WinIsWindowVisible(tip)) << c.name << ": shown without SWP_SHOW";
    }
}

// A monitor too low for the tooltip beside the bar: it goes beside the pointer, which the
// request reads from the window manager's own position of it.
TEST_F(PlaceTest, ClearOfThePointerWhereItCannotLieBesideTheAnchor) {
    DRVMONITOR low{};
    low.rcl = RECTL{0, 0, 400, 30};
    low.fPrimary = TRUE;
    ASSERT_TRUE(DrvSetMonitors(&low, 1));
    const HWND bar = Make(0, 0, 400, 24);
    const HWND tip = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    struct Case {
        LONG pointerX, pointerY;
        RECTL expected;
    };
    // clang-format off
    const Case cases[] = {{110, 12, {122, 14, 242, 30}},
                          {100, 5, {112, 14, 232, 30}},
                          {215, 29, {227, 14, 347, 30}},
                          {390, 12, {100, 14, 220, 30}}}; // far from it: where it was put
    for (const Case &c : cases) {
        DrvPostMouse(WM_MOUSEMOVE, c.pointerX, c.pointerY, 0);
        DrvProcessPending();
        const DRVPLACE p = Request(bar, RECTL{100, 0, 200, 24}, kTooltip, 2);
        RECTL placed{};
        ASSERT_TRUE(DrvPlaceWindow(tip, 120, 16, &p, HWND_TOP, 0, &placed));
        EXPECT_TRUE(Same(placed, c.expected)) << "pointer at " << c.pointerX << "," << c.pointerY;
    }
}

// The help window's request: centred in the part above a bottom bar, right of the dialog
// that asked for it, behind it in the z-order, and shown by SWP_SHOW.
TEST_F(PlaceTest, BesideAWindowAndBehindItWithTheFlagsGiven) {
    const HWND bar = Make(0, 0, 1024, 24);
    const HWND dialog = Make(100, 300, 300, 200);
    const HWND help = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    DRVPLACE p = Request(bar, RECTL{0, 0, 1024, 24}, DRV_PLACE_CENTER_AWAY | DRV_PLACE_FIT, 8);
    p.hwndBeside = dialog;
    p.sizlMin = SIZEL{120, 60};
    ASSERT_TRUE(DrvPlaceWindow(help, 500, 400, &p, dialog, SWP_ZORDER | SWP_SHOW, nullptr));
    EXPECT_TRUE(Same(PosOf(help), RECTL{408, 196, 908, 596}));
    EXPECT_TRUE(WinIsWindowVisible(help));
    EXPECT_EQ(WinQueryWindow(dialog, QW_NEXT), help) << "not behind the dialog";
}

TEST_F(PlaceTest, RefusedRequestsLeaveTheWindowAsItWas) {
    const HWND bar = Make(0, 0, 400, 24);
    const HWND child = Make(0, 0, 50, 24, bar);
    const HWND tip = Make(5, 6, 7, 8, HWND_DESKTOP, 0);
    const DRVPLACE good = Request(bar, RECTL{0, 0, 50, 24}, kTooltip, 2);
    DRVPLACE noSide = good, badSide = good, badAnchor = good;
    noSide.flPlace = DRV_PLACE_INSIDE;
    badSide.flPlace = DRV_PLACE_SIDES;
    badAnchor.hwndAnchor = 0x12345678;
    struct Case {
        const char *name;
        HWND hwnd;
        const DRVPLACE *place;
    };
    // clang-format on
    // clang-format off
    const Case cases[] = {
        {"a child window", child, &good},     {"no window", 0x12345678, &good},
        {"the desktop", HWND_DESKTOP, &good}, {"no request", tip, nullptr},
        {"no side", tip, &noSide},            {"a side that is none", tip, &badSide},
        {"an anchor window that is none", tip, &badAnchor},
    };
    // clang-format on
    for (const Case &c : cases) {
        RECTL placed{1, 2, 3, 4};
        EXPECT_FALSE(DrvPlaceWindow(c.hwnd, 100, 20, c.place, HWND_TOP, 0, &placed)) << c.name;
        EXPECT_TRUE(Same(placed, RECTL{1, 2, 3, 4})) << c.name << ": wrote a rectangle";
        EXPECT_TRUE(Same(PosOf(tip), RECTL{5, 6, 12, 14})) << c.name << ": moved the window";
    }
}

} // namespace
