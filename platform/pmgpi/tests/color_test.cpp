// color_test.cpp: colour modes and tables, colour attributes, and device capabilities.
#include "support.h"

using namespace pmgpitest;

namespace {

// The pel a one-pel line in `color` leaves.
ULONG DrawnAs(Canvas &canvas, LONG color) {
    // A refused colour is reported, but the pel is still set, in whatever colour was current
    // before.
    EXPECT_TRUE(GpiSetColor(canvas.hps(), color)) << "colour " << color;
    POINTL p{0, 0};
    GpiSetPel(canvas.hps(), &p);
    return canvas.Pel(0, 0);
}

TEST(PmgpiColor, IndexModeDrawsTheDefaultTable) {
    // The last argument chooses index mode here. The canvas starts in 0x777777, which is not among
    // the expected colours, so a pel left undrawn fails whichever case is running.
    Canvas canvas(1, 1, 0x777777, false);
    // CLR_DEFAULT has to stay last: the check after the refused colours expects it to be the
    // current one.
    const struct {
        LONG index;
        ULONG rgb;
    } cases[] = {{CLR_BACKGROUND, 0xFFFFFF}, {CLR_BLUE, 0x0000FF},     {CLR_RED, 0xFF0000},
                 {CLR_PINK, 0xFF00FF},       {CLR_GREEN, 0x00FF00},    {CLR_CYAN, 0x00FFFF},
                 {CLR_YELLOW, 0xFFFF00},     {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080},
                 {CLR_DARKBLUE, 0x000080},   {CLR_DARKRED, 0x800000},  {CLR_DARKPINK, 0x800080},
                 {CLR_DARKGREEN, 0x008000},  {CLR_DARKCYAN, 0x008080}, {CLR_BROWN, 0x808000},
                 {CLR_PALEGRAY, 0xCCCCCC},   {CLR_WHITE, 0xFFFFFF},    {CLR_BLACK, 0x000000},
                 {CLR_DEFAULT, 0x000000}};
    for (const auto &c : cases) {
        EXPECT_EQ(DrawnAs(canvas, c.index), c.rgb) << "index " << c.index;
        // The query gives back the value that was set, not its colour: CLR_DEFAULT and CLR_NEUTRAL
        // both draw black yet stay distinct.
        EXPECT_EQ(GpiQueryColor(canvas.hps()), c.index);
    }
    // The default table ends at index 15, so 16 is the first refused value.
    EXPECT_FALSE(GpiSetColor(canvas.hps(), 16)) << "past the table";
    EXPECT_FALSE(GpiSetColor(canvas.hps(), 0x00FF00)) << "an RGB value is no index";
    EXPECT_EQ(GpiQueryColor(canvas.hps()), CLR_DEFAULT) << "a refused colour changes nothing";
    POINTL p{0, 0};
    GpiSetColor(canvas.hps(), CLR_RED);
    GpiSetPel(canvas.hps(), &p);
    // The pel holds 0xFF0000, which is translated back through the table to the index.
    EXPECT_EQ(GpiQueryPel(canvas.hps(), &p), CLR_RED) << "index mode reports indexes";
}

TEST(PmgpiColor, RgbModeTakesRgbValues) {
    Canvas canvas(1, 1, 0x777777, false);
    // The canvas starts in index mode, and this call switches it to RGB values.
    ASSERT_TRUE(GpiCreateLogColorTable(canvas.hps(), 0, LCOLF_RGB, 0, 0, nullptr));
    LONG data[3] = {};
    ASSERT_TRUE(GpiQueryColorData(canvas.hps(), 3, data));
    EXPECT_EQ(data[0], LCOLF_RGB);
    // 0x000007 tells the modes apart: as an index it is CLR_NEUTRAL and draws 0x000000, as an RGB
    // value it is a blue of strength 7.
    for (ULONG rgb : {0x000000u, 0x123456u, 0x00FF00u, 0xFFFFFFu, 0x000007u}) {
        EXPECT_EQ(DrawnAs(canvas, LONG(rgb)), rgb) << Hex(rgb);
        EXPECT_EQ(GpiQueryColor(canvas.hps()), LONG(rgb));
        POINTL p{0, 0};
        EXPECT_EQ(GpiQueryPel(canvas.hps(), &p), LONG(rgb));
    }
    // The smallest value that no longer fits in 24 bits.
    EXPECT_FALSE(GpiSetColor(canvas.hps(), 0x01000000));
    // CLR_WHITE and CLR_BLACK are negative special values, not RGB triples, and stay usable in RGB
    // mode.
    EXPECT_EQ(DrawnAs(canvas, CLR_WHITE), 0xFFFFFFu);
    EXPECT_EQ(DrawnAs(canvas, CLR_BLACK), 0x000000u);
    EXPECT_EQ(GpiQueryRGBColor(canvas.hps(), 0, 0xABCDEF), 0xABCDEF);
}

TEST(PmgpiColor, ResetReturnsToTheDefaultIndexTable) {
    // With true as the last argument the canvas starts in RGB mode.
    Canvas canvas(1, 1, 0x777777, true);
    EXPECT_EQ(DrawnAs(canvas, 2), 0x000002u) << "RGB mode: 2 is nearly black";
    ASSERT_TRUE(GpiCreateLogColorTable(canvas.hps(), LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr));
    EXPECT_EQ(DrawnAs(canvas, 2), 0xFF0000u) << "index mode again: 2 is red";
}

TEST(PmgpiColor, ConsecutiveAndIndexedEntriesChangeTheTable) {
    Canvas canvas(1, 1, 0x777777, false);
    LONG consecutive[] = {0x010203, 0x040506};
    // Start index 1 and count 2: the array fills entries 1 and 2 in order.
    ASSERT_TRUE(GpiCreateLogColorTable(canvas.hps(), 0, LCOLF_CONSECRGB, 1, 2, consecutive));
    EXPECT_EQ(DrawnAs(canvas, 1), 0x010203u);
    EXPECT_EQ(DrawnAs(canvas, 2), 0x040506u);
    EXPECT_EQ(DrawnAs(canvas, 3), 0xFF00FFu) << "other entries keep their colours";
    // An index followed by its colour. The count passed below is in LONGs, not pairs, so one pair
    // is 2, and a count of 1 is refused.
    LONG pairs[] = {20, 0x0A0B0C};
    ASSERT_TRUE(GpiCreateLogColorTable(canvas.hps(), 0, LCOLF_INDRGB, 0, 2, pairs));
    EXPECT_EQ(DrawnAs(canvas, 20), 0x0A0B0Cu) << "the table grows";
    LONG bad[] = {0x01000000};
    EXPECT_FALSE(GpiCreateLogColorTable(canvas.hps(), 0, LCOLF_CONSECRGB, 0, 1, bad));
    EXPECT_FALSE(GpiCreateLogColorTable(canvas.hps(), 0, LCOLF_INDRGB, 0, 1, pairs))
        << "pairs need an even count";
    EXPECT_FALSE(GpiCreateLogColorTable(canvas.hps(), 0, LCOLF_CONSECRGB, 0, 1, nullptr));
    EXPECT_FALSE(GpiCreateLogColorTable(canvas.hps(), 0, 99, 0, 0, nullptr));
    // With a count of 0 the array adds nothing, so entry 1 goes from 0x010203 back to the default
    // blue.
    ASSERT_TRUE(
        GpiCreateLogColorTable(canvas.hps(), LCOL_RESET, LCOLF_CONSECRGB, 0, 0, consecutive));
    EXPECT_EQ(DrawnAs(canvas, 1), 0x0000FFu) << "LCOL_RESET starts from the default table";
}

TEST(PmgpiColor, BackColorAndMixesAreKept) {
    Canvas canvas(1, 1);
    EXPECT_TRUE(GpiSetBackColor(canvas.hps(), 0x102030));
    EXPECT_EQ(GpiQueryBackColor(canvas.hps()), 0x102030);
    // Negative, but not one of the special colours, so it is refused.
    EXPECT_FALSE(GpiSetBackColor(canvas.hps(), -100));
    EXPECT_TRUE(GpiSetMix(canvas.hps(), FM_OVERPAINT));
    EXPECT_EQ(GpiQueryMix(canvas.hps()), FM_OVERPAINT);
    EXPECT_TRUE(GpiSetBackMix(canvas.hps(), BM_OVERPAINT));
    EXPECT_EQ(GpiQueryBackMix(canvas.hps()), BM_OVERPAINT);
    EXPECT_EQ(GpiQueryColor(0), CLR_ERROR);
}

// ---- Device capabilities ------------------------------------------------------------------

class PmgpiDevice : public ::testing::Test {
  protected:
    // The display size is shared by the whole process. TearDown also runs after a failed ASSERT,
    // so later tests still find 1024 x 768 at 24 bits.
    void TearDown() override { gpi::SetDisplayCaps(1024, 768, 24); }
};

TEST_F(PmgpiDevice, CapsFollowTheDisplay) {
    Canvas canvas(1, 1);
    const struct {
        LONG cx, cy, bits;
    } displays[] = {{1024, 768, 24}, {640, 480, 4}, {800, 600, 8}, {1920, 1080, 32}};
    for (const auto &d : displays) {
        // Changed while the canvas exists: the same device context must report the new values, not
        // those from its creation.
        gpi::SetDisplayCaps(d.cx, d.cy, d.bits);
        // The result is indexed by distance from the first item asked for, hence the subtractions
        // below. 13 items reach from CAPS_HEIGHT to CAPS_COLOR_BITCOUNT.
        LONG caps[13] = {};
        HDC hdc = GpiQueryDevice(canvas.hps());
        ASSERT_EQ(hdc, canvas.hdc());
        ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HEIGHT, 13, caps));
        EXPECT_EQ(caps[CAPS_HEIGHT - CAPS_HEIGHT], d.cy);
        EXPECT_EQ(caps[CAPS_WIDTH - CAPS_HEIGHT], d.cx);
        EXPECT_EQ(caps[CAPS_COLOR_PLANES - CAPS_HEIGHT], 1);
        EXPECT_EQ(caps[CAPS_COLOR_BITCOUNT - CAPS_HEIGHT], d.bits);
    }
}

TEST_F(PmgpiDevice, WindowSpacesReportTheDisplayContext) {
    WindowCanvas window(4, 4, POINTL{0, 0}, RECTL{0, 0, 4, 4});
    HDC hdc = GpiQueryDevice(window.hps());
    ASSERT_NE(hdc, 0u);
    ASSERT_NE(hdc, HDC_ERROR);
    LONG caps[2] = {};
    EXPECT_TRUE(DevQueryCaps(hdc, CAPS_FAMILY, 2, caps));
    LONG tech = 0;
    EXPECT_TRUE(DevQueryCaps(hdc, CAPS_TECHNOLOGY, 1, &tech));
    EXPECT_EQ(tech, CAPS_TECH_RASTER_DISPLAY);
    EXPECT_EQ(DevCloseDC(hdc), DEV_ERROR) << "the display context is not closed";
    EXPECT_FALSE(GpiDestroyPS(window.hps())) << "window spaces are released by the window manager";
    EXPECT_EQ(GpiQueryDevice(0), HDC_ERROR);
}

TEST_F(PmgpiDevice, BadQueriesFail) {
    // Filled with 7 so that an element written as 0 can be told from one left alone.
    LONG v[4] = {7, 7, 7, 7};
    EXPECT_FALSE(DevQueryCaps(0, CAPS_HEIGHT, 1, v));
    Canvas canvas(1, 1);
    EXPECT_FALSE(DevQueryCaps(canvas.hdc(), -1, 1, v));
    EXPECT_FALSE(DevQueryCaps(canvas.hdc(), 0, 1, nullptr));
    // Items 1000 and 1001 are unknown: the query succeeds and fills v[0] and v[1] with 0, while
    // v[2] keeps its 7.
    EXPECT_TRUE(DevQueryCaps(canvas.hdc(), 1000, 2, v));
    EXPECT_EQ(v[0], 0) << "unknown items are 0";
    EXPECT_EQ(v[2], 7) << "nothing past lCount is written";
    LONG top[3] = {7, 7, 7};
    // The second item would be 0x7FFFFFFF + 1, past the range of a 32-bit LONG. The query must
    // still fill two zeros and stop there.
    EXPECT_TRUE(DevQueryCaps(canvas.hdc(), 0x7FFFFFFF, 2, top)) << "items up to the largest number";
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[1], 0);
    EXPECT_EQ(top[2], 7);
    EXPECT_EQ(DevOpenDC(0, OD_DIRECT, "*", 0, nullptr, 0), 0u) << "only memory contexts";
}

} // namespace
