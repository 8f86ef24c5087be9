// test_samples.cpp: the widget's answer to the host's query of its samples (HOSTN_QUERYSAMPLES):
// newest samples as drawn (raw or averaged), the scale (100 or the autoscale maximum), text,
// colours, the newest samples of series 1, and records the widget does not fill.
#include "widget_env.h"

#include <cstring>

using namespace wt;

namespace {

class WidgetSamples : public WidgetTest {
  protected:
    void Append(Widget *w, LONG a, LONG b = 0, LONG c = 0) {
        PRwgtPrivate p = w->Private();
        p->currentSample[0] = a;
        p->currentSample[1] = b;
        p->currentSample[2] = c;
        RwgtAppendSamples(w->hwnd, p);
    }

    // Sends the query with a history buffer of `cMax` entries; the record and its answer.
    MRESULT Query(Widget *w, HostWidgetSamples &s, std::vector<LONG> &history, ULONG cMax) {
        std::memset(&s, 0x5A, sizeof s);
        history.assign(cMax + 1, -7); // one sentinel past the end
        s.cb = sizeof s;
        s.plHistory = cMax ? history.data() : nullptr;
        s.cHistoryMax = cMax;
        return WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_HOST, HOSTN_QUERYSAMPLES),
                          MPFROMP(&s));
    }
};

TEST_F(WidgetSamples, NewestSamplesScaleTextAndColours) {
    struct Case {
        const char *name;
        const char *setup;
        LONG samples[3][3]; // three runs of three series
        LONG newest[3];
        LONG scale;
        std::vector<LONG> history; // asked for 4 entries
    };
    // clang-format off
    const Case cases[] = {
        {"raw, fixed scale", "COLOR1=FF0000;COLOR2=00FF00;COLOR3=0000FF;TEXTCOL=112233;BGNDCOL=445566;",
         {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {70, 80, 90}, 100, {0, 10, 40, 70}},
        {"averaged", "AVERAGE=1;", {{10, 0, 0}, {40, 0, 0}, {70, 2, -4}}, {55, 1, -2}, 100,
         {0, 5, 25, 55}},
        {"autoscale: the largest magnitude shown", "AUTOSCALE=1;",
         {{10, 0, 0}, {400, 0, -900}, {70, 3, 0}}, {70, 3, 0}, 900, {0, 10, 400, 70}},
        {"autoscale, all zero", "AUTOSCALE=1;", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, 0,
         {0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Widget *w = CreateWidget(c.setup, 12, 10);
        ASSERT_NE(w, nullptr);
        for (auto &run : c.samples)
            Append(w, run[0], run[1], run[2]);
        std::strcpy(w->Private()->displayText, "CPU 7% <&>");
        HostWidgetSamples s;
        std::vector<LONG> history;
        ASSERT_EQ(LONGFROMMR(Query(w, s, history, 4)), TRUE);
        EXPECT_EQ(s.cSeries, 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(s.alNewest[k], c.newest[k]) << "series " << k + 1;
        EXPECT_EQ(s.lScale, c.scale);
        EXPECT_STREQ(s.szText, "CPU 7% <&>");
        PRwgtPrivate p = w->Private();
        EXPECT_EQ(s.lTextColor, RwgtTextColor(p));
        EXPECT_EQ(s.lBackgroundColor, RwgtBackgroundColor(p));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(s.alSeriesColor[k], RwgtSeriesColor(p, k));
        ASSERT_EQ(s.cHistory, 4u);
        EXPECT_EQ(std::vector<LONG>(history.begin(), history.begin() + 4), c.history);
        EXPECT_EQ(history[4], -7) << "written past the buffer";
        DestroyWidget(w);
    }
}

TEST_F(WidgetSamples, ColoursTheScriptOverridesAreTheOnesDrawn) {
    Widget *w = CreateWidget("COLOR1=FF0000;TEXTCOL=000000;", 12, 10);
    ASSERT_NE(w, nullptr);
    w->Private()->seriesColorOverride[0] = 0x00AA00;
    w->Private()->textColorOverride = 0xFFFFFF;
    HostWidgetSamples s;
    std::vector<LONG> history;
    ASSERT_EQ(LONGFROMMR(Query(w, s, history, 0)), TRUE);
    EXPECT_EQ(s.alSeriesColor[0], 0x00AA00);
    EXPECT_EQ(s.lTextColor, 0xFFFFFF);
    EXPECT_EQ(s.cHistory, 0u) << "no buffer: nothing written";
}

// A history shorter than the buffer gives what it has; a buffer shorter than the history gets
// the newest; before any sample, the current (zero) samples and no history.
TEST_F(WidgetSamples, HistoryBoundsBothWays) {
    Widget *w = CreateWidget("", 6, 10); // 4 entries of history
    ASSERT_NE(w, nullptr);
    HostWidgetSamples s;
    std::vector<LONG> history;
    ASSERT_EQ(LONGFROMMR(Query(w, s, history, 10)), TRUE);
    EXPECT_EQ(s.cHistory, 0u);
    EXPECT_EQ(s.alNewest[0], 0);
    for (LONG v : {1, 2, 3, 4, 5, 6})
        Append(w, v);
    ASSERT_EQ(LONGFROMMR(Query(w, s, history, 10)), TRUE);
    ASSERT_EQ(s.cHistory, 4u);
    EXPECT_EQ(std::vector<LONG>(history.begin(), history.begin() + 5),
              (std::vector<LONG>{3, 4, 5, 6, -7}));
    ASSERT_EQ(LONGFROMMR(Query(w, s, history, 2)), TRUE);
    ASSERT_EQ(s.cHistory, 2u);
    EXPECT_EQ(history, (std::vector<LONG>{5, 6, -7}));
}

// A record of a host that knows a shorter one, or none, is left alone and the answer is 0, as a
// widget without the query answers.
TEST_F(WidgetSamples, ShortOrMissingRecordIsNotAnswered) {
    Widget *w = CreateWidget("", 12, 10);
    ASSERT_NE(w, nullptr);
    HostWidgetSamples s;
    std::memset(&s, 0x5A, sizeof s);
    s.cb = sizeof s - 1;
    HostWidgetSamples before = s;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w->hwnd, WM_CONTROL,
                                    MPFROM2SHORT(HOST_ID_HOST, HOSTN_QUERYSAMPLES), MPFROMP(&s))),
              0);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w->hwnd, WM_CONTROL,
                                    MPFROM2SHORT(HOST_ID_HOST, HOSTN_QUERYSAMPLES), MPVOID)),
              0);
}

} // namespace
