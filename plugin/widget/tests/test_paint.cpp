// test_paint.cpp: painting: the frame, the copy of the memory bitmap and the text of every
// WM_PAINT, and the pels that a render leaves in the memory bitmap.
#include "widget_env.h"

#include <string.h>

using namespace wt;

namespace {

// The expected pels as RGB values. kColours passes the same values to the widget as setup text, so
// the two must be changed together.
constexpr ULONG kBack = 0x000080;
constexpr ULONG kText = 0xFFFFFF;
constexpr ULONG kSeries[3] = {0x00FF00, 0xFFFF00, 0xFF0000};
constexpr ULONG kZeroLine = 0x404040; // the host's first frame colour
const std::string kColours =
    "BGNDCOL=000080;TEXTCOL=FFFFFF;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;";

class WidgetPaint : public WidgetTest {
  protected:
    Widget *Make(const std::string &flags, LONG cx, LONG cy) {
        Widget *w = CreateWidget(kColours + flags, cx, cy);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Gives series k the values (index 0 oldest) in both arrays; the rest stays 0.
    void SetSeries(Widget *w, int k, const std::vector<LONG> &values, int iKind = -1) {
        PRwgtPrivate p = w->Private();
        if (p->historyLength == 0)
            RwgtAppendSamples(w->hwnd, p);
        ASSERT_LE(values.size(), p->historyLength);
        for (int kind = 0; kind < 2; kind++) {
            if (iKind != -1 && kind != iKind)
                continue;
            for (size_t i = 0; i < values.size(); i++)
                p->seriesHistory[k][kind][i] = values[i];
        }
        p->graphDirty = TRUE;
    }

    // The pels of column x of the memory bitmap, bottom to top.
    std::vector<ULONG> Column(Widget *w, LONG x) {
        std::vector<ULONG> v;
        LONG cy = w->Private()->memoryBitmap->szl.cy;
        for (LONG y = 0; y < cy; y++)
            v.push_back(MemoryPel(w, x, y));
        return v;
    }

    // A column holding colour c from y0 to y1 (inclusive), base elsewhere.
    static std::vector<ULONG> Bar(LONG cy, LONG y0, LONG y1, ULONG c, ULONG base = kBack) {
        std::vector<ULONG> v((size_t)cy, base);
        for (LONG y = std::max(0L, (long)std::min(y0, y1)); y <= std::max(y0, y1) && y < cy; y++)
            v[(size_t)y] = c;
        return v;
    }
};

} // namespace

TEST_F(WidgetPaint, LineModeDrawsAPolylineAndSkipsRunsOfZeros) {
    Widget *w = Make("FILLED=0;", 12, 22); // W 10, H 20
    SetSeries(w, 0, {0, 50, 0, 0, 0});
    Paint(w);
    ASSERT_NE(w->Private()->memoryBitmap, nullptr);
    // The first zero only moves the pen; the strokes (0,0)-(1,10)-(2,0) include their ends.
    EXPECT_EQ(MemoryPel(w, 0, 0), kSeries[0]);
    EXPECT_EQ(MemoryPel(w, 1, 10), kSeries[0]);
    EXPECT_EQ(MemoryPel(w, 2, 0), kSeries[0]);
    // Every row between the end points of a stroke is covered in one of its two columns.
    for (LONG y = 1; y < 10; y++) {
        EXPECT_TRUE(MemoryPel(w, 0, y) == kSeries[0] || MemoryPel(w, 1, y) == kSeries[0]) << y;
        EXPECT_TRUE(MemoryPel(w, 1, y) == kSeries[0] || MemoryPel(w, 2, y) == kSeries[0]) << y;
    }
    for (LONG y = 11; y < 20; y++)
        EXPECT_EQ(MemoryPel(w, 1, y), kBack) << y;
    for (LONG x = 3; x < 10; x++)
        EXPECT_EQ(Column(w, x), Bar(20, 0, -1, kBack)) << "zeros after the return: x " << x;
}

TEST_F(WidgetPaint, FilledModeDrawsBarsFromTheBaseline) {
    Widget *w = Make("", 12, 22); // FILLED defaults to 1
    SetSeries(w, 0, {0, 50, 0});
    Paint(w);
    EXPECT_EQ(Column(w, 0), Bar(20, 0, -1, kBack));
    EXPECT_EQ(Column(w, 1), Bar(20, 0, 10, kSeries[0]));
    EXPECT_EQ(Column(w, 2), Bar(20, 0, -1, kBack));
}

TEST_F(WidgetPaint, ScaledHeightsWithoutBaselineMode) {
    struct Case {
        const char *name;
        LONG cy;
        std::string flags;
        std::vector<LONG> values;
        std::vector<LONG> tops; // -1: nothing drawn in that column
    } cases[] = {
        {"negative drawn upward", 22, "", {-50, 50}, {10, 10}},
        {"default height", 10, "", {100, 50, 12}, {7, 4, -1}},
        {"beyond the scale is cut", 10, "", {250, -250}, {7, 7}},
        {"autoscale", 10, "AUTOSCALE=1;", {4000, 2000, 499}, {7, 4, -1}},
        {"autoscale negative maximum", 10, "AUTOSCALE=1;", {-4000, 2000}, {7, 4}},
    };
    for (const Case &c : cases) {
        Widget *w = Make(c.flags, 12, c.cy);
        SetSeries(w, 0, c.values);
        Paint(w);
        LONG H = c.cy - 2;
        for (size_t x = 0; x < c.values.size(); x++) {
            auto expected = c.tops[x] < 0 ? Bar(H, 0, -1, kBack) : Bar(H, 0, c.tops[x], kSeries[0]);
            EXPECT_EQ(Column(w, (LONG)x), expected) << c.name << ", x " << x;
        }
        DestroyWidget(w);
    }
}

TEST_F(WidgetPaint, BaselineModeWithEvenAndOddHeights) {
    struct Case {
        LONG H;
        LONG value;
        LONG y0, y1; // the bar's rows (the baseline row is the zero line's)
    } cases[] = {
        {20, 100, 11, 19}, {20, 50, 11, 15},  {20, -50, 5, 9},  {20, -100, 0, 9},
        {21, -100, 0, 9},  {21, 100, 11, 20}, {21, 50, 11, 15}, {8, -100, 0, 3},
    };
    for (const Case &c : cases) {
        Widget *w = Make("BLMODE=1;", 12, c.H + 2);
        SetSeries(w, 0, {c.value});
        Paint(w);
        LONG b = c.H / 2;
        auto col = Column(w, 0);
        for (LONG y = 0; y < c.H; y++) {
            ULONG expected = kBack;
            if (y == b)
                expected = kZeroLine;
            else if (y >= c.y0 && y <= c.y1)
                expected = kSeries[0];
            ASSERT_EQ(col[(size_t)y], expected)
                << "H " << c.H << " value " << c.value << " y " << y;
        }
        // The zero line runs over the whole history; columns without samples show only it.
        EXPECT_EQ(Column(w, 5), Bar(c.H, b, b, kZeroLine)) << c.H;
        EXPECT_EQ(Column(w, 9), Bar(c.H, b, b, kZeroLine)) << c.H;
        DestroyWidget(w);
    }
}

TEST_F(WidgetPaint, AllZerosDrawNoSeries) {
    struct Case {
        std::string flags;
        bool fZeroLine;
    } cases[] = {{"AUTOSCALE=1;", false},
                 {"AUTOSCALE=1;BLMODE=1;", true},
                 {"", false},
                 {"FILLED=0;", false}};
    for (const Case &c : cases) {
        Widget *w = Make(c.flags, 12, 12);
        SetSeries(w, 0, {0, 0, 0});
        Paint(w);
        for (LONG x = 0; x < 10; x++)
            EXPECT_EQ(Column(w, x), c.fZeroLine ? Bar(10, 5, 5, kZeroLine) : Bar(10, 0, -1, kBack))
                << c.flags << " x " << x;
        DestroyWidget(w);
    }
}

TEST_F(WidgetPaint, AverageSelectsTheAveragedArrays) {
    for (bool fAverage : {false, true}) {
        Widget *w = Make(fAverage ? "AVERAGE=1;AUTOSCALE=1;" : "AUTOSCALE=1;", 12, 10);
        SetSeries(w, 0, {4000, 1000}, 0); // raw
        SetSeries(w, 0, {1000, 500}, 1);  // averaged
        Paint(w);
        if (fAverage) {
            EXPECT_EQ(Column(w, 0), Bar(8, 0, 7, kSeries[0])) << "M is the averaged maximum";
            EXPECT_EQ(Column(w, 1), Bar(8, 0, 4, kSeries[0]));
        } else {
            EXPECT_EQ(Column(w, 0), Bar(8, 0, 7, kSeries[0]));
            EXPECT_EQ(Column(w, 1), Bar(8, 0, 2, kSeries[0]));
        }
        DestroyWidget(w);
    }
}

TEST_F(WidgetPaint, SeriesOneLiesOnTopAndOverridesWin) {
    Widget *w = Make("", 12, 22);
    SetSeries(w, 0, {50, 50, 0});
    SetSeries(w, 1, {100, 20, 0});
    SetSeries(w, 2, {100, 100, 10});
    PRwgtPrivate p = w->Private();
    p->seriesColorOverride[2] = 0x123456;
    p->backgroundColorOverride = 0x0A0B0C;
    Paint(w);
    auto col0 = Column(w, 0);
    EXPECT_EQ(col0[0], kSeries[0]);
    EXPECT_EQ(col0[10], kSeries[0]);
    EXPECT_EQ(col0[11], kSeries[1]) << "series 2 above series 1";
    EXPECT_EQ(col0[19], kSeries[1]) << "series 2 over series 3";
    auto col1 = Column(w, 1);
    EXPECT_EQ(col1[4], kSeries[0]);
    EXPECT_EQ(col1[11], 0x123456u) << "series 3 in the script's colour";
    EXPECT_EQ(Column(w, 2), Bar(20, 0, 2, 0x123456, 0x0A0B0C));
    EXPECT_EQ(MemoryPel(w, 5, 5), 0x0A0B0Cu) << "the script's background";
}

TEST_F(WidgetPaint, ScaleMaximumLooksOnlyAtTheDrawnColumns) {
    Widget *w = Make("AUTOSCALE=1;", 100, 10);
    PRwgtPrivate p = w->Private();
    RwgtAppendSamples(w->hwnd, p);
    // A width change whose allocation fails leaves 98 samples for a 48-pel graph area.
    FailCallocAfter(1);
    WinSetWindowPos(w->hwnd, NULLHANDLE, 0, 0, 50, 10, SWP_SIZE);
    ASSERT_EQ(p->historyLength, 98u);
    std::vector<LONG> values(98, 0);
    values[0] = 400;
    values[60] = 100000;
    SetSeries(w, 0, values);
    Paint(w);
    ASSERT_NE(p->memoryBitmap, nullptr);
    EXPECT_EQ(p->memoryBitmap->szl.cx, 48);
    EXPECT_EQ(Column(w, 0), Bar(8, 0, 7, kSeries[0])) << "400 is the largest value shown";
}

TEST_F(WidgetPaint, FrameColoursFollowTheHostsFrameBit) {
    struct Case {
        ULONG flDisplay;
        LONG lOverride;
        LONG lLeft, lRight;
    } cases[] = {{0, -1, (LONG)kBack, (LONG)kBack},
                 {0, 0x0A0B0C, 0x0A0B0C, 0x0A0B0C},
                 {HOST_DISPLAY_3DFRAME, -1, 0x404040, 0xF0F0F0},
                 {HOST_DISPLAY_3DFRAME | 1, 0x0A0B0C, 0x404040, 0xF0F0F0}};
    for (const Case &c : cases) {
        globals.flDisplayStyle = c.flDisplay;
        Widget *w = Make("", 40, 10);
        w->Private()->backgroundColorOverride = c.lOverride;
        Rec().frames.clear();
        Paint(w);
        ASSERT_EQ(Rec().frames.size(), 1u);
        const FrameCall &f = Rec().frames[0];
        EXPECT_EQ(f.rcl.xLeft, 0);
        EXPECT_EQ(f.rcl.yBottom, 0);
        EXPECT_EQ(f.rcl.xRight, 39);
        EXPECT_EQ(f.rcl.yTop, 9);
        EXPECT_EQ(f.lLeft, c.lLeft) << c.flDisplay;
        EXPECT_EQ(f.lRight, c.lRight) << c.flDisplay;
        DestroyWidget(w);
    }
}

// What a paint costs; where the copy and the text land, and in which colours, the pel tests
// below say.
TEST_F(WidgetPaint, APaintCostsOneFrameOneCopyAndOneText) {
    Widget *w = Make("", 40, 12);
    PRwgtPrivate p = w->Private();
    SetSeries(w, 0, {30});
    strcpy(p->displayText, "42%");
    Paint(w);
    ASSERT_NE(p->memoryBitmap, nullptr);
    EXPECT_FALSE(p->graphDirty);

    for (int i = 0; i < 3; i++) {
        Rec().frames.clear();
        Rec().drawBitmaps.clear();
        Rec().drawTexts.clear();
        Rec().boxes.clear();
        int created = Rec().xbitmapsCreated;
        Paint(w);
        EXPECT_EQ(Rec().frames.size(), 1u);
        EXPECT_EQ(Rec().drawBitmaps.size(), 1u) << "the kept graph is copied once";
        ASSERT_EQ(Rec().drawTexts.size(), 1u);
        EXPECT_EQ(Rec().drawTexts[0].text, "42%");
        EXPECT_TRUE(Rec().boxes.empty()) << "no render without graphDirty";
        EXPECT_EQ(Rec().xbitmapsCreated, created);
    }

    p->displayText[0] = '\0';
    Rec().drawTexts.clear();
    Paint(w);
    EXPECT_TRUE(Rec().drawTexts.empty()) << "an empty text makes no text call";
}

TEST_F(WidgetPaint, TheCopyShowsTheGraphInsideTheFrame) {
    Widget *w = Make("", 20, 12);
    SetSeries(w, 0, {0, 100});
    Paint(w);
    for (LONG x = 0; x < 18; x++)
        for (LONG y = 0; y < 10; y++)
            ASSERT_EQ(ScreenPel(w, x + 1, y + 1), MemoryPel(w, x, y)) << x << "," << y;
    EXPECT_EQ(ScreenPel(w, 2, 10), kSeries[0]);
    EXPECT_EQ(ScreenPel(w, 0, 0), kBack) << "frame in the background colour";
    EXPECT_EQ(ScreenPel(w, 19, 11), kBack);
}

TEST_F(WidgetPaint, TextIsCentred) {
    Widget *w = Make("FONT=8.DejaVu Sans;", 60, 20); // one face, whatever else is installed
    PRwgtPrivate p = w->Private();
    strcpy(p->displayText, "HH");
    p->graphDirty = TRUE;
    Paint(w);
    LONG xMin = 1000, xMax = -1, yMin = 1000, yMax = -1;
    for (LONG x = 0; x < 60; x++)
        for (LONG y = 0; y < 20; y++)
            if (ScreenPel(w, x, y) == kText) {
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
                yMin = std::min(yMin, y);
                yMax = std::max(yMax, y);
            }
    ASSERT_GE(xMax, 0) << "the text was drawn";
    // The text rectangle {1, 1, 59, 19} has its centre at (30, 10).
    EXPECT_LE(std::abs((xMin + xMax + 1) - 60), 2) << xMin << ".." << xMax;
    EXPECT_LE(std::abs((yMin + yMax + 1) - 20), 3) << yMin << ".." << yMax;
}

// The text is drawn in the text colour, or in its override, over the graph: its rectangle is not
// erased around the glyphs.
TEST_F(WidgetPaint, TextColourAndTheGraphAroundIt) {
    for (LONG lOverride : {-1L, 0x00FFFFL}) {
        Widget *w = Make("FONT=8.DejaVu Sans;", 60, 20);
        PRwgtPrivate p = w->Private();
        p->textColorOverride = lOverride;
        SetSeries(w, 0, {0, 100, 50});
        strcpy(p->displayText, "HH");
        Paint(w);
        const ULONG expected = lOverride < 0 ? kText : (ULONG)lOverride;
        const ULONG other = lOverride < 0 ? 0x00FFFFu : kText;
        int inText = 0, inOther = 0, notTheGraph = 0;
        for (LONG x = 1; x < 59; x++)
            for (LONG y = 1; y < 19; y++) {
                const ULONG pel = ScreenPel(w, x, y);
                inText += pel == expected;
                inOther += pel == other;
                // Columns well left and right of the centred "HH" show the graph.
                if (x <= 10 || x >= 50)
                    notTheGraph += pel != MemoryPel(w, x - 1, y - 1);
            }
        EXPECT_GT(inText, 0) << lOverride;
        EXPECT_EQ(inOther, 0) << lOverride;
        EXPECT_EQ(notTheGraph, 0) << "the text's rectangle is not erased";
        DestroyWidget(w);
    }
}

namespace {
// A 2 x 2 picture: bottom row red, green; top row blue, white.
HBITMAP MakePicture(HWND hwnd) {
    static const BYTE abPels[2][8] = {{0, 0, 0xFF, 0, 0xFF, 0, 0, 0},
                                      {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}};
    BITMAPINFO2 bmi{};
    bmi.cbFix = 16;
    bmi.cx = 2;
    bmi.cy = 2;
    bmi.cPlanes = 1;
    bmi.cBitCount = 24;
    HPS hps = WinGetPS(hwnd);
    HBITMAP hbm = GpiCreateBitmap(hps, (PBITMAPINFOHEADER2)&bmi, CBM_INIT, (PBYTE)abPels, &bmi);
    WinReleasePS(hps);
    return hbm;
}
} // namespace

TEST_F(WidgetPaint, BackgroundPictureScaledOrClipped) {
    for (bool fScale : {true, false}) {
        Widget *w = Make(fScale ? "BMPSCALE=1;" : "", 22, 12); // W 20, H 10
        PRwgtPrivate p = w->Private();
        p->backgroundBitmap = MakePicture(w->hwnd);
        ASSERT_NE(p->backgroundBitmap, NULLHANDLE);
        p->graphDirty = TRUE;
        Rec().drawBitmaps.clear();
        Paint(w); // no history yet: background and picture only
        ASSERT_NE(p->memoryBitmap, nullptr);
        if (fScale) {
            EXPECT_EQ(MemoryPel(w, 0, 0), 0xFF0000u);
            EXPECT_EQ(MemoryPel(w, 9, 4), 0xFF0000u);
            EXPECT_EQ(MemoryPel(w, 19, 0), 0x00FF00u);
            EXPECT_EQ(MemoryPel(w, 0, 9), 0x0000FFu);
            EXPECT_EQ(MemoryPel(w, 19, 9), 0xFFFFFFu);
        } else {
            EXPECT_EQ(MemoryPel(w, 0, 0), 0xFF0000u);
            EXPECT_EQ(MemoryPel(w, 1, 0), 0x00FF00u);
            EXPECT_EQ(MemoryPel(w, 0, 1), 0x0000FFu);
            EXPECT_EQ(MemoryPel(w, 1, 1), 0xFFFFFFu);
            EXPECT_EQ(MemoryPel(w, 2, 0), kBack);
            EXPECT_EQ(MemoryPel(w, 0, 2), kBack);
            EXPECT_EQ(MemoryPel(w, 19, 9), kBack);
        }
        // The series are drawn over the picture.
        SetSeries(w, 0, {100});
        Paint(w);
        EXPECT_EQ(MemoryPel(w, 0, 0), kSeries[0]);
        EXPECT_EQ(MemoryPel(w, 1, 0), fScale ? 0xFF0000u : 0x00FF00u);
        DestroyWidget(w);
    }
}

namespace {
PHostMemoryBitmap EXPENTRY NoBitmap(HAB, LONG, LONG) {
    return NULL;
}
} // namespace

TEST_F(WidgetPaint, WithoutMemoryBitmapTheGraphAreaShowsTheBackground) {
    Widget *w = Make("", 20, 12);
    SetSeries(w, 0, {100, 100});
    pgpihDestroyXBitmap(&w->Private()->memoryBitmap); // as a size change does
    PGPIHCREATEXBITMAP pfnSaved = pgpihCreateXBitmap;
    pgpihCreateXBitmap = NoBitmap;
    Rec().drawBitmaps.clear();
    Paint(w);
    pgpihCreateXBitmap = pfnSaved;
    PRwgtPrivate p = w->Private();
    EXPECT_EQ(p->memoryBitmap, nullptr);
    EXPECT_FALSE(p->graphDirty);
    EXPECT_TRUE(Rec().drawBitmaps.empty());
    for (LONG x = 1; x < 19; x++)
        for (LONG y = 1; y < 11; y++)
            ASSERT_EQ(ScreenPel(w, x, y), kBack) << x << "," << y;
}

TEST_F(WidgetPaint, WindowsWithoutGraphAreaDrawNoGraph) {
    struct Case {
        LONG cx, cy;
    } cases[] = {{2, 10}, {1, 10}, {0, 10}, {100, 2}, {100, 1}, {100, 0}, {2, 2}};
    for (const Case &c : cases) {
        Widget *w = Make("BLMODE=1;", c.cx, c.cy);
        SetSeries(w, 0, {100});
        strcpy(w->Private()->displayText, "x");
        Rec().drawBitmaps.clear();
        WinSendMsg(w->hwnd, WM_PAINT, 0, 0);
        EXPECT_EQ(w->Private()->memoryBitmap, nullptr) << c.cx << "x" << c.cy;
        EXPECT_TRUE(Rec().drawBitmaps.empty()) << c.cx << "x" << c.cy;
        EXPECT_FALSE(w->Private()->graphDirty);
        DestroyWidget(w);
    }
}

// ---- The kept picture: what a render may leave undrawn -------------------------------------

namespace {

// A sample for series k at a step: runs of equal values, zeros, negatives and values beyond
// the scale, from a small generator.
LONG SampleAt(uint32_t &seed, int k) {
    seed = seed * 1103515245u + 12345u + (uint32_t)k;
    uint32_t r = seed >> 16;
    if (r % 5 == 0)
        return 0;
    if (r % 7 == 0)
        return (LONG)(r % 3) * 60 - 60; /* -60, 0, 60: repeats */
    return (LONG)(r % 261) - 130;
}

// Marks pel (x, y) of the memory bitmap with a colour no render draws.
void Mark(Widget *w, LONG x, LONG y, LONG colour) {
    HPS hps = w->Private()->memoryBitmap->hpsMem;
    POINTL ptl = {x, y};
    GpiSetColor(hps, colour);
    GpiSetPel(hps, &ptl);
}

} // namespace

// After every new sample, the picture kept from the render before (moved one pel on, or left
// as it is) has the pels of a render from scratch, whatever the settings.
TEST_F(WidgetPaint, KeptPictureEqualsAFreshRender) {
    struct Case {
        const char *flags;
        LONG cx, cy;
    } cases[] = {{"", 22, 12},
                 {"BLMODE=1;", 22, 13},
                 {"AVERAGE=1;", 20, 10},
                 {"AUTOSCALE=1;", 24, 11},
                 {"FILLED=0;", 22, 12},
                 {"FILLED=0;BLMODE=1;AUTOSCALE=1;", 21, 15},
                 {"BLMODE=1;AVERAGE=1;AUTOSCALE=1;", 30, 20},
                 {"", 3, 12}};
    for (const Case &c : cases) {
        Widget *kept = Make(c.flags, c.cx, c.cy);
        Widget *fresh = Make(c.flags, c.cx, c.cy);
        uint32_t seed = 2024;
        for (int step = 0; step < 80; step++) {
            for (Widget *w : {kept, fresh}) {
                uint32_t s = seed;
                for (int k = 0; k < 3; k++)
                    w->Private()->currentSample[k] = SampleAt(s, k);
                if (step == 50) // the script hands back a background colour
                    w->Private()->backgroundColorOverride = 0x203040;
                if (step == 65) // and a series colour
                    w->Private()->seriesColorOverride[1] = 0x808000;
                RwgtAppendSamples(w->hwnd, w->Private());
            }
            for (int k = 0; k < 3; k++)
                SampleAt(seed, k);
            kept->Private()->graphDirty = TRUE;
            Paint(kept);
            if (step % 9 == 4) { // a render with nothing new
                kept->Private()->graphDirty = TRUE;
                Paint(kept);
            }
            RwgtForgetGraph(fresh->Private());
            fresh->Private()->graphDirty = TRUE;
            Paint(fresh);
            ASSERT_NE(kept->Private()->memoryBitmap, nullptr);
            const SIZEL szl = kept->Private()->memoryBitmap->szl;
            for (LONG x = 0; x < szl.cx; x++)
                for (LONG y = 0; y < szl.cy; y++)
                    ASSERT_EQ(MemoryPel(kept, x, y), MemoryPel(fresh, x, y))
                        << c.flags << " " << c.cx << "x" << c.cy << ", step " << step << ", pel "
                        << x << "," << y;
        }
        DestroyWidget(kept);
        DestroyWidget(fresh);
    }
}

// Bars that moved on by one sample: the kept picture moves one pel to the left (a mark moves
// with it) and only the new column is drawn; a render with nothing new draws nothing.
TEST_F(WidgetPaint, OneNewSampleMovesTheKeptBarsAndNothingNewDrawsNothing) {
    Widget *w = Make("", 22, 12); // W 20, H 10
    SetSeries(w, 0, std::vector<LONG>(20, 50));
    Paint(w);
    Mark(w, 5, 8, 0x123456);
    w->Private()->graphDirty = TRUE;
    Paint(w);
    EXPECT_EQ(MemoryPel(w, 5, 8), 0x123456u) << "the same graph is not drawn again";

    w->Private()->currentSample[0] = 100;
    RwgtAppendSamples(w->hwnd, w->Private());
    w->Private()->graphDirty = TRUE;
    Paint(w);
    EXPECT_EQ(MemoryPel(w, 4, 8), 0x123456u) << "the picture moved one pel to the left";
    EXPECT_EQ(MemoryPel(w, 5, 8), kBack);
    EXPECT_EQ(Column(w, 19), Bar(10, 0, 9, kSeries[0])) << "the new column, drawn";

    // Anything else (here the background colour) draws the whole graph anew.
    w->Private()->backgroundColorOverride = 0x000040;
    RwgtAppendSamples(w->hwnd, w->Private());
    w->Private()->graphDirty = TRUE;
    Paint(w);
    EXPECT_EQ(MemoryPel(w, 3, 8), 0x000040u);
}
