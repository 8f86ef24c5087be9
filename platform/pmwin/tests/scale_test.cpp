// scale_test.cpp: the display's scale: the range DrvSetScale takes, the system values and the
// font resolution it grows, and fonts twice as large in pels at scale 2 while pels given by a
// program stay. (The desktop's Xft.dpi: x11/tests/resources_test.cpp.)
#include "support.h"

#include <cmath>

using namespace pmwintest;

namespace {

class PmwinScale : public PmwinTest {
  protected:
    // The scale is put back to 1 because tests such as the system values one read their scale 1
    // figures without setting it first.
    void TearDown() override {
        PmwinTest::TearDown();
        DrvSetScale(1.0);
    }
};

// Reads two adjacent capabilities, the horizontal and vertical font resolution, and returns their
// common value. It gives -1 when they differ, and also when the query writes nothing, as both
// start at -1.
LONG FontRes() {
    HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    LONG res[2] = {-1, -1};
    DevQueryCaps(dc, CAPS_HORIZONTAL_FONT_RES, 2, res);
    DevCloseDC(dc);
    return res[0] == res[1] ? res[0] : -1;
}

// The advance of "MMMMMMMM" and the height of a line in the window's (default) font.
SIZEL TextSize(HWND hwnd) {
    // A space is taken for each measurement, so the result reflects the scale in force at the
    // call.
    HPS hps = WinGetPS(hwnd);
    POINTL box[TXTBOX_COUNT];
    char text[] = "MMMMMMMM";
    GpiQueryTextBox(hps, 8, text, TXTBOX_COUNT, box);
    WinReleasePS(hps);
    // TXTBOX_CONCAT is where the next string would start, so its x is the advance. y grows upward,
    // hence top minus bottom.
    return SIZEL{box[TXTBOX_CONCAT].x, box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y};
}

TEST_F(PmwinScale, TakesHalfToFourTimesFractionsToo) {
    struct {
        double scale;
        bool taken;
    } cases[] = {{1, true},     {2, true},     {1.5, true}, {0.5, true}, {4, true},
                 {0.49, false}, {4.01, false}, {0, false},  {-2, false}, {NAN, false}};
    // Each case starts from 1.25, a value not in the table, so a refused scale must leave exactly
    // that behind. NAN needs its own row because every ordered comparison with it is false.
    for (const auto &c : cases) {
        ASSERT_TRUE(DrvSetScale(1.25));
        EXPECT_EQ(DrvSetScale(c.scale) != FALSE, c.taken) << c.scale;
        EXPECT_DOUBLE_EQ(DrvQueryScale(), c.taken ? c.scale : 1.25) << c.scale;
    }
}

TEST_F(PmwinScale, HeadlessDesktopAsksForNone) {
    EXPECT_DOUBLE_EQ(DrvQueryDesktopScale(), 1.0);
    // The cast gives the list one element type; a bare nullptr would not deduce together with the
    // strings.
    for (PCSZ monitor : {static_cast<PCSZ>(nullptr), "", "HEADLESS-2", "headless"})
        EXPECT_DOUBLE_EQ(DrvQueryMonitorScale(monitor), 1.0) << (monitor ? monitor : "null");
}

// Screen size and times stay, while SV_CYFULLSCREEN shrinks: it is the screen height less the
// title bar, 240 - 20 = 220 at scale 1 and 240 - 40 = 200 at scale 2.
TEST_F(PmwinScale, SystemValuesOfSizesGrowTheOthersStay) {
    struct Row {
        LONG sv;
        LONG atOne, atTwo;
    } rows[] = {
        {SV_CYTITLEBAR, 20, 40},     {SV_CXDLGFRAME, 3, 6},   {SV_CXBORDER, 1, 2},
        {SV_CXSIZEBORDER, 4, 8},     {SV_CXVSCROLL, 16, 32},  {SV_CXICON, 32, 64},
        {SV_CYMENU, 20, 40},         {SV_CXDBLCLK, 4, 8},     {SV_DBLCLKTIME, 500, 500},
        {SV_CXSCREEN, 320, 320},     {SV_CYSCREEN, 240, 240}, {SV_CURSORRATE, 500, 500},
        {SV_CYFULLSCREEN, 220, 200},
    };
    for (const Row &r : rows)
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, r.sv), r.atOne) << "sv " << r.sv;
    EXPECT_EQ(FontRes(), 96);
    ASSERT_TRUE(DrvSetScale(2));
    for (const Row &r : rows)
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, r.sv), r.atTwo) << "sv " << r.sv;
    EXPECT_EQ(FontRes(), 192);
    // A fraction applies to the scale 1 values, not to the doubled ones: 20 * 1.5 = 30 and 96 *
    // 1.5 = 144.
    ASSERT_TRUE(DrvSetScale(1.5));
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), 30);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER), 2) << "1.5 rounds up";
    EXPECT_EQ(FontRes(), 144);
}

TEST_F(PmwinScale, PointSizesBecomeTwiceThePelsWindowsKeepTheirs) {
    HWND w = Make(10, 10, 200, 50);
    const SIZEL one = TextSize(w);
    ASSERT_TRUE(DrvSetScale(2));
    HWND w2 = Make(10, 10, 200, 50);
    const SIZEL two = TextSize(w2);
    // Hinting rounds each size on its own: twice within a few pels.
    EXPECT_NEAR(two.cx, 2 * one.cx, 4) << one.cx << " -> " << two.cx;
    EXPECT_NEAR(two.cy, 2 * one.cy, 2) << one.cy << " -> " << two.cy;
    SWP swp{};
    WinQueryWindowPos(w2, &swp);
    EXPECT_EQ(swp.cx, 200) << "a window's own pels are not scaled";
    EXPECT_EQ(swp.cy, 50);
    ASSERT_TRUE(DrvSetScale(1));
    // The first window is measured again after the scale went to 2 and back. The sizes must match
    // exactly, with no rounding allowance, because the same font size is asked for.
    const SIZEL back = TextSize(w);
    EXPECT_EQ(back.cx, one.cx) << "scale 1 again: the fonts of scale 1";
    EXPECT_EQ(back.cy, one.cy);
}

} // namespace
