// test_history.cpp: the sample history: appending with averaging, following the window's width,
// narrow windows and allocations that fail.
#include "widget_env.h"

#include <climits>

using namespace wt;

namespace {

// Checks the history that RwgtAppendSamples fills and WM_WINDOWPOSCHANGED resizes: three series,
// each with a raw and an averaged array, oldest sample first. Append stores values in the widget's
// private data and calls the module directly, PosChanged sends the size message by hand, and Array
// copies the result out for comparison. The length is normally the window width less 2, at least
// 1, and it is 0 until the first append. Recorded calls are cleared before the step under test, so
// that the counts cover that step alone.
class WidgetHistory : public WidgetTest {
  protected:
    // A widget whose script never runs: only the tests append.
    Widget *Make(LONG cx = 100, LONG cy = 10) {
        Widget *w = CreateWidget("", cx, cy);
        EXPECT_NE(w, nullptr);
        return w;
    }

    void Append(Widget *w, LONG a, LONG b = 0, LONG c = 0) {
        PRwgtPrivate p = w->Private();
        p->currentSample[0] = a;
        p->currentSample[1] = b;
        p->currentSample[2] = c;
        RwgtAppendSamples(w->hwnd, p);
    }

    // Slot 0 holds the new position and slot 1 the old one, as the message defines it. Only the
    // message is sent, so the window itself need not have the size it names.
    MRESULT PosChanged(Widget *w, ULONG fl, LONG cxNew, LONG cyNew, LONG cxOld, LONG cyOld) {
        SWP aswp[2] = {};
        aswp[0].fl = fl;
        aswp[0].cx = cxNew;
        aswp[0].cy = cyNew;
        aswp[0].hwnd = w->hwnd;
        aswp[1].cx = cxOld;
        aswp[1].cy = cyOld;
        aswp[1].hwnd = w->hwnd;
        return WinSendMsg(w->hwnd, WM_WINDOWPOSCHANGED, MPFROMP(aswp), 0);
    }

    // iKind 0 is the raw array and 1 the averaged one. The values are copied because a resize may
    // replace the arrays; an unallocated array gives an empty vector.
    static std::vector<LONG> Array(Widget *w, int k, int iKind) {
        PRwgtPrivate p = w->Private();
        const LONG *pl = p->seriesHistory[k][iKind];
        return pl ? std::vector<LONG>(pl, pl + p->historyLength) : std::vector<LONG>();
    }

    // Also catches a partly allocated history: the pointers must be all set or, for n of 0, all
    // null.
    static bool AllArraysHaveLength(Widget *w, ULONG n) {
        PRwgtPrivate p = w->Private();
        for (auto &pair : p->seriesHistory)
            for (PLONG pl : pair)
                if ((pl != nullptr) != (n != 0))
                    return false;
        return p->historyLength == n;
    }
};

} // namespace

TEST_F(WidgetHistory, FirstAppendTakesTheGraphAreaWidthAndHalvesTheSample) {
    Widget *w = Make(100);
    EXPECT_TRUE(AllArraysHaveLength(w, 0));
    Append(w, 7, -7, 0);
    ASSERT_TRUE(AllArraysHaveLength(w, 98));
    auto raw1 = Array(w, 0, 0), avg1 = Array(w, 0, 1), raw2 = Array(w, 1, 0), avg2 = Array(w, 1, 1);
    EXPECT_EQ(raw1[97], 7);
    // The slot before the first sample counts as 0, so the means are 7 / 2 = 3 and -7 / 2 = -3.
    EXPECT_EQ(avg1[97], 3);
    EXPECT_EQ(raw2[97], -7);
    EXPECT_EQ(avg2[97], -3);
    for (int i = 0; i < 97; i++) {
        ASSERT_EQ(raw1[i], 0) << i;
        ASSERT_EQ(avg2[i], 0) << i;
    }
}

TEST_F(WidgetHistory, MeansTruncateTowardZeroWithoutOverflow) {
    struct Case {
        LONG previous, sample, mean;
    } cases[] = {
        {0, -3, -1},
        {4, 5, 4},
        {5, 4, 4},
        {2000000000, 2000000000, 2000000000},
        {INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, 0},
        {-2000000000, -2000000001, -2000000000},
    };
    // The mean comes from the two raw samples, not from the previous mean: 4 then 5 gives 9 / 2 =
    // 4, while the stored mean 2 would give 3. Twice 2000000000 does not fit in 32 bits, and
    // INT_MAX with INT_MIN sums to -1, which truncates to 0.
    for (const Case &c : cases) {
        Widget *w = Make();
        Append(w, c.previous);
        Append(w, c.sample);
        auto raw = Array(w, 0, 0), avg = Array(w, 0, 1);
        EXPECT_EQ(raw[97], c.sample);
        EXPECT_EQ(raw[96], c.previous);
        EXPECT_EQ(avg[97], c.mean) << c.previous << " then " << c.sample;
        DestroyWidget(w);
    }
}

TEST_F(WidgetHistory, SamplesShiftTowardTheOldestSlot) {
    Widget *w = Make(7); // 5 samples
    for (LONG v = 1; v <= 7; v++)
        Append(w, v, 10 * v, -v);
    EXPECT_EQ(Array(w, 0, 0), (std::vector<LONG>{3, 4, 5, 6, 7}));
    EXPECT_EQ(Array(w, 1, 0), (std::vector<LONG>{30, 40, 50, 60, 70}));
    EXPECT_EQ(Array(w, 2, 0), (std::vector<LONG>{-3, -4, -5, -6, -7}));
    // The first mean, 2, comes from 3 and the 2 that has since dropped out: means are shifted
    // along, not computed again.
    EXPECT_EQ(Array(w, 0, 1), (std::vector<LONG>{2, 3, 4, 5, 6})); // (v + v-1) / 2
    EXPECT_EQ(Array(w, 2, 1), (std::vector<LONG>{-2, -3, -4, -5, -6}));
}

TEST_F(WidgetHistory, WidthChangesKeepTheNewestSamples) {
    struct Case {
        LONG cxNew;
        ULONG n;
    } cases[] = {{150, 148}, {50, 48}, {101, 99}, {99, 97}};
    for (const Case &c : cases) {
        Widget *w = Make(100);
        for (LONG v = 1; v <= 98; v++)
            Append(w, v, -v, 1000 + v);
        auto oldRaw = Array(w, 0, 0), oldAvg = Array(w, 2, 1);
        Rec().barMessages.clear();

        EXPECT_EQ(PosChanged(w, SWP_SIZE, c.cxNew, 10, 100, 10), (MRESULT)0);

        ASSERT_TRUE(AllArraysHaveLength(w, c.n)) << c.cxNew;
        auto raw = Array(w, 0, 0), avg = Array(w, 2, 1);
        for (ULONG i = 0; i < c.n; i++) {
            LONG lExpectRaw = 0, lExpectAvg = 0;
            // Growing to 148 puts 50 zeros in front, so old slot 0 lands in slot 50; shrinking to
            // 48 drops the 50 oldest, so slot 0 takes old slot 50, the sample 51.
            if (c.n > 98) {
                if (i >= c.n - 98) {
                    lExpectRaw = oldRaw[i - (c.n - 98)];
                    lExpectAvg = oldAvg[i - (c.n - 98)];
                }
            } else {
                lExpectRaw = oldRaw[i + (98 - c.n)];
                lExpectAvg = oldAvg[i + (98 - c.n)];
            }
            ASSERT_EQ(raw[i], lExpectRaw) << c.cxNew << " at " << i;
            ASSERT_EQ(avg[i], lExpectAvg) << c.cxNew << " at " << i;
        }
        EXPECT_EQ(w->Private()->setup.width, c.cxNew);
        ASSERT_EQ(Rec().barMessages.size(), 1u);
        EXPECT_NE(Rec().barMessages[0].text.find("WIDTH=" + std::to_string(c.cxNew) + ";"),
                  std::string::npos);
        // The next sample enters behind the kept ones.
        Append(w, 5000);
        EXPECT_EQ(Array(w, 0, 0)[c.n - 1], 5000);
        EXPECT_EQ(Array(w, 0, 0)[c.n - 2], 98);
        DestroyWidget(w);
    }
}

TEST_F(WidgetHistory, HeightChangeRebuildsOnlyTheBitmap) {
    Widget *w = Make(100, 10);
    Append(w, 50);
    Paint(w);
    PRwgtPrivate p = w->Private();
    ASSERT_NE(p->memoryBitmap, nullptr);
    auto before = Array(w, 0, 0);
    LONG lWidth = p->setup.width;
    Rec().barMessages.clear();
    Rec().boxes.clear();
    int cDestroyed = Rec().xbitmapsDestroyed;
    size_t cPaints = Rec().frames.size();

    PosChanged(w, SWP_SIZE, 100, 20, 100, 10);

    EXPECT_EQ(Rec().xbitmapsDestroyed, cDestroyed + 1);
    EXPECT_EQ(Array(w, 0, 0), before);
    EXPECT_EQ(p->setup.width, lWidth);
    EXPECT_TRUE(Rec().barMessages.empty());
    // Repainted at once (the class paints synchronously), with a new render.
    EXPECT_GT(Rec().frames.size(), cPaints);
    ASSERT_NE(p->memoryBitmap, nullptr);
    ASSERT_FALSE(Rec().boxes.empty());
    EXPECT_EQ(Rec().boxes[0].hps, p->memoryBitmap->hpsMem);
}

TEST_F(WidgetHistory, MoveWithoutSizeDoesNothing) {
    Widget *w = Make(100, 10);
    Append(w, 50);
    Paint(w);
    PRwgtPrivate p = w->Private();
    PHostMemoryBitmap pBitmap = p->memoryBitmap;
    ASSERT_NE(pBitmap, nullptr);
    Rec().barMessages.clear();
    size_t cPaints = Rec().frames.size();

    // The two sizes differ, but without SWP_SIZE the handler must not act on them.
    PosChanged(w, SWP_MOVE | SWP_ZORDER, 150, 20, 100, 10);

    EXPECT_EQ(p->memoryBitmap, pBitmap);
    EXPECT_FALSE(p->graphDirty);
    EXPECT_EQ(p->historyLength, 98u);
    EXPECT_TRUE(Rec().barMessages.empty());
    EXPECT_EQ(Rec().frames.size(), cPaints) << "not repainted";
}

TEST_F(WidgetHistory, WidthChangeBeforeTheFirstRunOnlyStoresTheWidth) {
    Widget *w = Make(100, 10);
    Rec().barMessages.clear();
    Resize(w, 130, 10);
    // With no samples there is nothing to carry over, so no arrays exist until the append below
    // takes 130 - 2 = 128.
    EXPECT_EQ(w->Private()->historyLength, 0u);
    EXPECT_EQ(w->Private()->setup.width, 130);
    ASSERT_EQ(Rec().barMessages.size(), 1u);
    EXPECT_NE(Rec().barMessages[0].text.find("WIDTH=130;"), std::string::npos);
    Append(w, 1);
    EXPECT_EQ(w->Private()->historyLength, 128u) << "the first append uses the width then";
}

TEST_F(WidgetHistory, NarrowWindowsKeepOneSample) {
    // Width less 2 gives -2, -1, 0 and 1 here; the length is held at 1 so that the newest sample
    // still has a slot.
    for (LONG cx : {0, 1, 2, 3}) {
        Widget *w = Make(cx, 10);
        Append(w, 10);
        Append(w, 20, 30);
        ASSERT_TRUE(AllArraysHaveLength(w, 1)) << cx;
        EXPECT_EQ(Array(w, 0, 0)[0], 20);
        EXPECT_EQ(Array(w, 0, 1)[0], 15);
        EXPECT_EQ(Array(w, 1, 1)[0], 15);
        Paint(w); // nothing to render, nothing outside the window
        DestroyWidget(w);
    }
    Widget *w = Make(100, 10);
    for (LONG v = 1; v <= 98; v++)
        Append(w, v);
    PosChanged(w, SWP_SIZE, 2, 10, 100, 10);
    ASSERT_TRUE(AllArraysHaveLength(w, 1));
    EXPECT_EQ(Array(w, 0, 0)[0], 98);
    // Growing to 6 - 2 = 4 slots brings back none of the dropped samples: zeros fill the three
    // older slots.
    PosChanged(w, SWP_SIZE, 6, 10, 2, 10);
    EXPECT_EQ(Array(w, 0, 0), (std::vector<LONG>{0, 0, 0, 98}));
}

TEST_F(WidgetHistory, FailedAllocationLeavesNoHistoryOrTheOldOne) {
    Widget *w = Make(100, 10);
    // The fourth of the six arrays cannot be had: none is kept.
    FailCallocAfter(4);
    Append(w, 10);
    EXPECT_TRUE(AllArraysHaveLength(w, 0));
    // The forced failure does not repeat, so this append allocates the whole set; the sample 10 is
    // lost.
    Append(w, 11);
    ASSERT_TRUE(AllArraysHaveLength(w, 98));
    EXPECT_EQ(Array(w, 0, 0)[97], 11);

    auto before = Array(w, 0, 0);
    // The sixth array fails when five new ones already exist, so the old set may be released only
    // once the new one is complete.
    FailCallocAfter(6);
    Rec().barMessages.clear();
    PosChanged(w, SWP_SIZE, 150, 10, 100, 10);
    ASSERT_TRUE(AllArraysHaveLength(w, 98)) << "the old history stays whole";
    EXPECT_EQ(Array(w, 0, 0), before);
    // The width is stored and reported even though the history could not follow it.
    EXPECT_EQ(w->Private()->setup.width, 150);
    EXPECT_EQ(Rec().barMessages.size(), 1u);
    Append(w, 12);
    EXPECT_EQ(Array(w, 0, 0)[97], 12);
    Paint(w); // a history longer than the graph area is drawn only as far as the area goes
}

TEST_F(WidgetHistory, ThroughTheWindowManager) {
    Widget *w = Make(100, 10);
    Append(w, 42);
    Rec().barMessages.clear();
    // The window itself changes size here, and the result must match the hand-sent message: 60 - 2
    // = 58 slots and a single report of the width.
    Resize(w, 60, 10);
    ASSERT_TRUE(AllArraysHaveLength(w, 58));
    EXPECT_EQ(Array(w, 0, 0)[57], 42);
    ASSERT_EQ(Rec().barMessages.size(), 1u);
    EXPECT_NE(Rec().barMessages[0].text.find("WIDTH=60;"), std::string::npos);
}
