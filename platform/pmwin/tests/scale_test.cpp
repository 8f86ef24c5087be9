// scale_test.cpp: the display's scale: Xft.dpi read from X resource texts (a table), the range
// DrvSetScale takes, the system values and the font resolution it grows, and fonts twice as
// large in pels at scale 2 while pels given by a program stay.
#include "../x11/x11_resources.h"
#include "support.h"

#include <cmath>

using namespace pmwintest;

namespace {

struct DpiCase {
    const char *what;
    const char *resources;
    double dpi;
};

const DpiCase kDpiCases[] = {
    {"xrdb's own form", "Xft.dpi:\t192\n", 192},
    {"among other resources", "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\n"
                              "Xft.hinting:\t1\n", 144},
    {"blanks around name and value", "  Xft.dpi  :  120  \r\n", 120},
    {"a fraction", "Xft.dpi: 110.5\n", 110.5},
    {"no line end at the end", "Xft.dpi: 96", 96},
    {"the exact name wins over a looser one after it", "Xft.dpi: 192\n*dpi: 96\n", 192},
    {"the class pattern wins over any program's", "*dpi: 96\nXft*dpi: 144\n", 144},
    {"any program's dpi when nothing closer", "*dpi: 120\n", 120},
    {"of equal names the last line", "Xft.dpi: 96\nXft.dpi: 192\n", 192},
    {"none named", "Xft.antialias: 1\nXcursor.size: 24\n", 0},
    {"an empty text", "", 0},
    {"another program's dpi", "Emacs.dpi: 192\n", 0},
    {"a name that only starts alike", "Xft.dpix: 192\n", 0},
    {"not a number", "Xft.dpi: big\n", 0},
    {"a number with words after it", "Xft.dpi: 192 dots\n", 0},
    {"zero", "Xft.dpi: 0\n", 0},
    {"negative", "Xft.dpi: -96\n", 0},
    {"a bad value does not hide a good one before it", "Xft.dpi: 144\nXft.dpi: x\n", 144},
    {"no colon", "Xft.dpi 192\n", 0},
};

TEST(PmwinScaleResources, XftDpiAsXftReadsIt) {
    for (const DpiCase &c : kDpiCases)
        EXPECT_DOUBLE_EQ(pmwin::x11::XftDpiOf(c.resources), c.dpi) << c.what;
}

class PmwinScale : public PmwinTest {
  protected:
    void TearDown() override {
        PmwinTest::TearDown();
        DrvSetScale(1.0);
    }
};

LONG FontRes() {
    HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
    LONG res[2] = {-1, -1};
    DevQueryCaps(dc, CAPS_HORIZONTAL_FONT_RES, 2, res);
    DevCloseDC(dc);
    return res[0] == res[1] ? res[0] : -1;
}

// The advance of "MMMMMMMM" and the height of a line in the window's (default) font.
SIZEL TextSize(HWND hwnd) {
    HPS hps = WinGetPS(hwnd);
    POINTL box[TXTBOX_COUNT];
    char text[] = "MMMMMMMM";
    GpiQueryTextBox(hps, 8, text, TXTBOX_COUNT, box);
    WinReleasePS(hps);
    return SIZEL{box[TXTBOX_CONCAT].x, box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y};
}

TEST_F(PmwinScale, TakesHalfToFourTimesFractionsToo) {
    struct {
        double scale;
        bool taken;
    } cases[] = {{1, true}, {2, true}, {1.5, true}, {0.5, true}, {4, true},
                 {0.49, false}, {4.01, false}, {0, false}, {-2, false}, {NAN, false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(DrvSetScale(1.25));
        EXPECT_EQ(DrvSetScale(c.scale) != FALSE, c.taken) << c.scale;
        EXPECT_DOUBLE_EQ(DrvQueryScale(), c.taken ? c.scale : 1.25) << c.scale;
    }
}

TEST_F(PmwinScale, HeadlessDesktopAsksForNone) {
    EXPECT_DOUBLE_EQ(DrvQueryDesktopScale(), 1.0);
}

TEST_F(PmwinScale, SystemValuesOfSizesGrowTheOthersStay) {
    struct Row {
        LONG sv;
        LONG atOne, atTwo;
    } rows[] = {
        {SV_CYTITLEBAR, 20, 40},  {SV_CXDLGFRAME, 3, 6},     {SV_CXBORDER, 1, 2},
        {SV_CXSIZEBORDER, 4, 8},  {SV_CXVSCROLL, 16, 32},    {SV_CXICON, 32, 64},
        {SV_CYMENU, 20, 40},      {SV_CXDBLCLK, 4, 8},       {SV_DBLCLKTIME, 500, 500},
        {SV_CXSCREEN, 320, 320},  {SV_CYSCREEN, 240, 240},   {SV_CURSORRATE, 500, 500},
        {SV_CYFULLSCREEN, 220, 200},
    };
    for (const Row &r : rows)
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, r.sv), r.atOne) << "sv " << r.sv;
    EXPECT_EQ(FontRes(), 96);
    ASSERT_TRUE(DrvSetScale(2));
    for (const Row &r : rows)
        EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, r.sv), r.atTwo) << "sv " << r.sv;
    EXPECT_EQ(FontRes(), 192);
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
    const SIZEL back = TextSize(w);
    EXPECT_EQ(back.cx, one.cx) << "scale 1 again: the fonts of scale 1";
    EXPECT_EQ(back.cy, one.cy);
}

} // namespace
