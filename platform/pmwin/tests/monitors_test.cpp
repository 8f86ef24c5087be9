// monitors_test.cpp: top-level window roles and the monitors the display reports.
#include "support.h"

#include <cstring>

using namespace pmwintest;

namespace {

// Checks the roles of top-level windows, the monitor list and the choice of a monitor for a
// rectangle. The list set through DrvSetMonitors belongs to the display and not to a window, so
// the fixture clears it after each test and the next one starts from the single default monitor.
class MonitorsTest : public PmwinTest {
  protected:
    void TearDown() override {
        DrvSetMonitors(nullptr, 0);
        PmwinTest::TearDown();
    }
};

// Turns an origin and a size into a rectangle whose right and top edges lie just outside:
// Monitor(640, 288, 384, 480, ...) gives {640, 288, 1024, 768}.
DRVMONITOR Monitor(LONG x, LONG y, LONG cx, LONG cy, const char *name, BOOL primary) {
    DRVMONITOR m{};
    m.rcl = RECTL{x, y, x + cx, y + cy};
    // strncpy adds no terminator when the name fills the count; the last byte stays zero from the
    // initialisation above.
    std::strncpy(m.szName, name, sizeof m.szName - 1);
    m.fPrimary = primary;
    return m;
}

TEST_F(MonitorsTest, RolesBelongToTopLevelWindowsOnly) {
    HWND top = Make(0, 0, 50, 20);
    HWND child = Make(0, 0, 10, 10, top);
    EXPECT_EQ(DrvQueryWindowRole(top), ULONG(DRV_ROLE_NORMAL));
    EXPECT_TRUE(DrvSetWindowRole(top, DRV_ROLE_DOCK));
    EXPECT_EQ(DrvQueryWindowRole(top), ULONG(DRV_ROLE_DOCK));
    // One past DRV_ROLE_MENU is refused, and the next line checks that the refusal kept the
    // earlier role.
    EXPECT_FALSE(DrvSetWindowRole(top, DRV_ROLE_MENU + 1));
    EXPECT_EQ(DrvQueryWindowRole(top), ULONG(DRV_ROLE_DOCK));
    EXPECT_FALSE(DrvSetWindowRole(child, DRV_ROLE_TOOLTIP));
    EXPECT_FALSE(DrvSetWindowRole(HWND_DESKTOP, DRV_ROLE_DOCK));
    EXPECT_FALSE(DrvSetWindowRole(0x12345678, DRV_ROLE_DOCK));
    // An unknown handle reads as DRV_ROLE_NORMAL, so that answer does not prove that the window
    // exists.
    EXPECT_EQ(DrvQueryWindowRole(0x12345678), ULONG(DRV_ROLE_NORMAL));
}

TEST_F(MonitorsTest, HeadlessDisplayIsOnePrimaryMonitor) {
    DRVMONITOR m[4]{};
    ASSERT_EQ(DrvQueryMonitors(m, 4), 1u);
    EXPECT_EQ(m[0].rcl.xRight, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_EQ(m[0].rcl.yTop, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    EXPECT_TRUE(m[0].fPrimary);
    EXPECT_STREQ(m[0].szName, "default");
    // No buffer is needed to ask for the count alone.
    EXPECT_EQ(DrvQueryMonitors(nullptr, 0), 1u);
}

TEST_F(MonitorsTest, SetMonitorsPutsThePrimaryFirstAndRefusesEmptyOnes) {
    // The primary is passed second, so finding RIGHT in got[0] proves the reordering.
    DRVMONITOR set[] = {Monitor(0, 0, 640, 768, "LEFT", FALSE),
                        Monitor(640, 288, 384, 480, "RIGHT", TRUE)};
    ASSERT_TRUE(DrvSetMonitors(set, 2));
    DRVMONITOR got[2]{};
    ASSERT_EQ(DrvQueryMonitors(got, 1), 2u); // the count even when fewer fit
    EXPECT_STREQ(got[0].szName, "RIGHT");
    ASSERT_EQ(DrvQueryMonitors(got, 2), 2u);
    EXPECT_STREQ(got[1].szName, "LEFT");
    EXPECT_EQ(got[1].rcl.xRight, 640);

    // A width of 0 makes xRight equal xLeft.
    DRVMONITOR empty[] = {Monitor(0, 0, 0, 100, "EMPTY", TRUE)};
    EXPECT_FALSE(DrvSetMonitors(empty, 1));
    EXPECT_EQ(DrvQueryMonitors(got, 2), 2u); // unchanged
    std::vector<DRVMONITOR> many(17, Monitor(0, 0, 10, 10, "M", FALSE));
    EXPECT_FALSE(DrvSetMonitors(many.data(), 17));
    // A null list brings back the one default monitor.
    ASSERT_TRUE(DrvSetMonitors(nullptr, 0));
    EXPECT_EQ(DrvQueryMonitors(got, 2), 1u);
}

// The monitor of a rectangle: where its centre lies, else where most of it lies, else the
// primary; the record as DrvQueryMonitors gives it.
TEST_F(MonitorsTest, MonitorOfARectangleByItsCentreThenItsAreaThenThePrimary) {
    DRVMONITOR set[] = {Monitor(0, 0, 640, 768, "LEFT", TRUE),
                        Monitor(640, 288, 384, 480, "RIGHT", FALSE)};
    ASSERT_TRUE(DrvSetMonitors(set, 2));
    struct Case {
        const char *name;
        RECTL rcl;
        const char *expected;
    };
    // In the row with its centre on none, the centre is (815, 150), under RIGHT's bottom edge at
    // 288. The overlap with LEFT is 10 x 300 = 3000 pels and with RIGHT 360 x 12 = 4320, so RIGHT
    // wins.
    const Case cases[] = {
        {"inside the right one", {700, 300, 800, 400}, "RIGHT"},
        {"over the edge, its centre on the left one", {500, 300, 700, 400}, "LEFT"},
        {"over the edge, its centre on the right one", {600, 300, 1000, 400}, "RIGHT"},
        {"one pel, the point itself", {640, 288, 641, 289}, "RIGHT"},
        {"centre on none (below the right one), most of it on the right",
         {630, 0, 1000, 300},
         "RIGHT"},
        {"on none at all", {2000, 2000, 2100, 2100}, "LEFT"},
        {"empty, its point on the right one", {700, 300, 700, 300}, "RIGHT"},
    };
    for (const Case &c : cases) {
        DRVMONITOR got{};
        // Succeeds even for the rectangle on no monitor, which gets the primary.
        ASSERT_TRUE(DrvQueryMonitorOf(&c.rcl, &got)) << c.name;
        EXPECT_STREQ(got.szName, c.expected) << c.name;
    }
    DRVMONITOR got{};
    const RECTL r{0, 0, 1, 1};
    EXPECT_FALSE(DrvQueryMonitorOf(nullptr, &got));
    EXPECT_FALSE(DrvQueryMonitorOf(&r, nullptr));
}

} // namespace
