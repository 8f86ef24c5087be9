// dialog_scale_test.cpp: what the real module's windows look like at --scale 2 against scale 1:
// the settings dialog twice as large (its dialog units follow the doubled system font), its
// text drawn in that font, the message box's title bar and icon, the widget menu, and the
// widget's own pels unchanged.
#include "dialog_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace dialog_test;

namespace {

struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1; // inclusive; x1 < 0 when empty
    int cx() const { return x1 < 0 ? 0 : x1 - x0 + 1; }
    int cy() const { return x1 < 0 ? 0 : y1 - y0 + 1; }
};

// The bounding box of the pels inside [x0, x1) x [y0, y1) of one colour (dark: of every
// colour whose channels are all below 0x60, the smoothed edges of black text).
constexpr unsigned kDark = 0xFFFFFFFF;
bool Matches(unsigned pel, unsigned rgb) {
    if (rgb != kDark)
        return pel == rgb;
    return ((pel >> 16) & 0xFF) < 0x60 && ((pel >> 8) & 0xFF) < 0x60 && (pel & 0xFF) < 0x60;
}
Box PelsOf(const Picture &p, unsigned rgb, int x0, int y0, int x1, int y1) {
    Box b;
    for (int y = std::max(y0, 0); y < std::min(y1, p.cy); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.cx); ++x)
            if (Matches(p.at(x, y), rgb)) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Rows of colour rgb running down from the top at column x.
int RunFromTop(const Picture &p, int x, int skip, unsigned rgb) {
    int n = 0;
    for (int y = p.cy - 1 - skip; y >= 0 && p.at(x, y) == rgb; --y)
        ++n;
    return n;
}

int Num(const Event &e, const char *key) {
    return std::stoi(e[key]);
}

// The scenario at scale 1 and at scale 2, in folders of this test's own (the tests run as
// processes of their own at once): each run also writes the bar's picture at its end as
// PART.png, which names its folder.
class QuavletScale : public ::testing::Test {
  protected:
    void Run(const std::string &part) {
        const std::string snapshot = " --snapshot " + part + ".png";
        one_ = RunScenario("dialog_scale", "--scale 1" + snapshot);
        two_ = RunScenario("dialog_scale", "--scale 2" + snapshot);
        ASSERT_EQ(one_.status, 0) << one_.output;
        ASSERT_EQ(two_.status, 0) << two_.output;
    }
    ScenarioRun one_, two_;
    const ScenarioRun *one = &one_, *two = &two_;
};

TEST_F(QuavletScale, BothRunsEndWell) {
    Run("bothrunsendwell");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Events(*one, "scale").empty()) << "nothing said at scale 1";
    const std::vector<Event> said = Events(*two, "scale");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0]["scale"], "2");
    EXPECT_EQ(said[0]["from"], "option");
}

TEST_F(QuavletScale, TheDialogIsTwiceAsLargeAndItsTextTwiceAsHigh) {
    Run("thedialogistwiceaslargeanditstexttwiceashigh");
    if (HasFatalFailure())
        return;
    const Picture a = SnapshotPicture(*one, "dialog.png");
    const Picture b = SnapshotPicture(*two, "dialog.png");
    ASSERT_GT(a.cx, 100);
    ASSERT_GT(b.cx, 100);
    // Dialog units are a quarter of the font's average width and an eighth of its height:
    // the font's pels at 192 dpi are twice those at 96 give or take the hinting's rounding.
    EXPECT_NEAR(b.cx, 2 * a.cx, 8) << a.cx << " x " << a.cy << " -> " << b.cx << " x " << b.cy;
    EXPECT_NEAR(b.cy, 2 * a.cy, 8) << a.cx << " x " << a.cy << " -> " << b.cx << " x " << b.cy;
    // The title bar (active title colour below the 3-pel dialog border) doubles exactly.
    EXPECT_EQ(RunFromTop(a, a.cx / 4, 3, 0x000080), 20);
    EXPECT_EQ(RunFromTop(b, b.cx / 4, 6, 0x000080), 40);
    // The OK button, placed in dialog units, and the ink of its text in the system font.
    const std::vector<Event> okA = Shown(*one, 1), okB = Shown(*two, 1);
    ASSERT_EQ(okA.size(), 1u);
    ASSERT_EQ(okB.size(), 1u);
    EXPECT_NEAR(Num(okB[0], "cx"), 2 * Num(okA[0], "cx"), 2);
    EXPECT_NEAR(Num(okB[0], "cy"), 2 * Num(okA[0], "cy"), 2);
    EXPECT_NEAR(Num(okB[0], "x"), 2 * Num(okA[0], "x"), 2);
    auto ink = [](const Picture &p, const Event &ok) {
        const int x = Num(ok, "x"), y = Num(ok, "y");
        // Inside the button's border and raised edge (3 pels at most at either scale).
        return PelsOf(p, kDark, x + 6, y + 6, x + Num(ok, "cx") - 6, y + Num(ok, "cy") - 6);
    };
    const Box inkA = ink(a, okA[0]), inkB = ink(b, okB[0]);
    ASSERT_GT(inkA.cy(), 4) << "\"OK\" is drawn";
    EXPECT_NEAR(inkB.cy(), 2 * inkA.cy(), 3) << inkA.cy() << " -> " << inkB.cy();
    EXPECT_NEAR(inkB.cx(), 2 * inkA.cx(), 4) << inkA.cx() << " -> " << inkB.cx();
}

TEST_F(QuavletScale, TheBoxHasATwiceAsHighTitleAndATwiceAsLargeIcon) {
    Run("theboxhasatwiceashightitleandatwiceaslargeicon");
    if (HasFatalFailure())
        return;
    const Picture a = SnapshotPicture(*one, "box.png");
    const Picture b = SnapshotPicture(*two, "box.png");
    ASSERT_GT(a.cx, 100);
    ASSERT_GT(b.cx, 100);
    EXPECT_EQ(RunFromTop(a, 5, 1, 0x000080), 20);
    EXPECT_EQ(RunFromTop(b, 5, 1, 0x000080), 40);
    // The information icon's blue disc, left of the text below the title.
    const Box iconA = PelsOf(a, 0x1050C0, 0, 0, 100, a.cy);
    const Box iconB = PelsOf(b, 0x1050C0, 0, 0, 200, b.cy);
    EXPECT_EQ(iconA.cx(), 32);
    EXPECT_EQ(iconA.cy(), 32);
    EXPECT_EQ(iconB.cx(), 64);
    EXPECT_EQ(iconB.cy(), 64);
    EXPECT_EQ(iconA.x0, 1 + 10) << "the frame and the margin";
    EXPECT_EQ(iconB.x0, 1 + 20);
    // The white "i" inside it, drawn with blocks twice as wide.
    const Box stemA = PelsOf(a, 0xFFFFFF, iconA.x0, iconA.y0, iconA.x1 + 1, iconA.y1 + 1);
    const Box stemB = PelsOf(b, 0xFFFFFF, iconB.x0, iconB.y0, iconB.x1 + 1, iconB.y1 + 1);
    EXPECT_EQ(stemB.cx(), 2 * stemA.cx());
    EXPECT_EQ(stemB.cy(), 2 * stemA.cy());
    // The whole text: the box at scale 2 is at least twice as high as the buttons and title
    // grow, and its lines are of the doubled font.
    EXPECT_GT(b.cy, 2 * a.cy - 10) << a.cy << " -> " << b.cy;
}

TEST_F(QuavletScale, TheMenuGrowsWithItsFont) {
    Run("themenugrowswithitsfont");
    if (HasFatalFailure())
        return;
    const std::vector<Event> a = Events(*one, "menu"), b = Events(*two, "menu");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NEAR(Num(b[0], "cx"), 2 * Num(a[0], "cx"), 6) << a[0]["cx"] << " -> " << b[0]["cx"];
    EXPECT_NEAR(Num(b[0], "cy"), 2 * Num(a[0], "cy"), 6) << a[0]["cy"] << " -> " << b[0]["cy"];
    const Picture pb = SnapshotPicture(*two, "menu.png");
    EXPECT_EQ(pb.cx, Num(b[0], "cx"));
    EXPECT_EQ(pb.cy, Num(b[0], "cy"));
}

TEST_F(QuavletScale, TheWidgetKeepsItsOwnPels) {
    Run("thewidgetkeepsitsownpels");
    if (HasFatalFailure())
        return;
    const Picture a = SnapshotPicture(*one, "thewidgetkeepsitsownpels.png");
    const Picture b = SnapshotPicture(*two, "thewidgetkeepsitsownpels.png");
    EXPECT_EQ(a.cx, 120);
    EXPECT_EQ(a.cy, 24);
    EXPECT_EQ(b.cx, 120) << "WIDTH is the widget's pels";
    EXPECT_EQ(b.cy, 24) << "HEIGHT is the widget's pels";
}

} // namespace
