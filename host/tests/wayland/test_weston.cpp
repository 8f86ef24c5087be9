// test_weston.cpp: kymobar on a compositor without a layer shell (a headless weston): without
// $DISPLAY the bar says it cannot dock and shows as a toplevel of its own size whose pels equal
// the headless picture (weston's own screenshot); with $DISPLAY (a virtual X server here, as
// Xwayland would be) it says so and runs on X11, showing nothing on weston.
#include "livebar.h"
#include "weston.h"

#if KYMO_TEST_X11
#include "../live/xserver.h"
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

struct Spot {
    int x = -1, y = -1;
};

// Where the picture `part` (pcx x pcy) shows whole in `all` (cx x cy); x -1 when nowhere.
Spot Find(const std::vector<uint32_t> &all, int cx, int cy, const std::vector<uint32_t> &part,
          int pcx, int pcy) {
    if (part.empty() || all.size() != size_t(cx) * size_t(cy))
        return {};
    for (int y = 0; y + pcy <= cy; ++y)
        for (int x = 0; x + pcx <= cx; ++x) {
            bool same = true;
            for (int row = 0; same && row < pcy; ++row)
                same = std::equal(part.begin() + ptrdiff_t(row) * pcx,
                                  part.begin() + ptrdiff_t(row + 1) * pcx,
                                  all.begin() + ptrdiff_t(y + row) * cx + x);
            if (same)
                return Spot{x, y};
        }
    return {};
}

const char kSteady[] = "kymr.1 = 40\nkymr.2 = 20\nkymr.text = 'Weston'\n";

class WestonBar : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!weston_.Start(why))
            GTEST_SKIP() << "no headless weston: " << why;
        widgets_ = TestWidget(kSteady, 60000, 100) + TestWidget("kymr.1 = 70\n", 60000, 80);
        dir_.write("headless.bar", kBarHead + widgets_);
        const Result r = RunBar({"--headless", "--bar", dir_.file("headless.bar"), "--duration",
                                 "1500", "--snapshot", dir_.file("headless.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        expected_ = ReadPngPels(dir_.file("headless.png"), ecx_, ecy_);
        ASSERT_EQ(ecx_, 180);
        ASSERT_EQ(ecy_, 24);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        weston_.Stop();
    }
    void StartLive() {
        dir_.write("live.bar", kBarHead + widgets_);
        pid_ = StartBar({"--bar", dir_.file("live.bar"), "--log", dir_.file("log")}, dir_);
    }
    std::string Err() { return ReadFile(dir_.file("err")); }
    // Where weston shows the bar's headless pels; x -1 when it does not.
    Spot OnWeston() {
        int cx = 0, cy = 0;
        const std::vector<uint32_t> shot = weston_.Shot(cx, cy);
        return Find(shot, cx, cy, expected_, ecx_, ecy_);
    }

    HeadlessWeston weston_;
    TempDir dir_;
    std::string widgets_;
    std::vector<uint32_t> expected_;
    int ecx_ = 0, ecy_ = 0;
    int pid_ = -1;
};

TEST_F(WestonBar, WithoutDisplayTheBarIsAToplevelThatCannotDockAndShowsItsPels) {
    StartLive();
    EXPECT_TRUE(WaitUntil([&] { return Err().find("cannot dock") != std::string::npos; }, 5000));
    EXPECT_NE(Err().find("the Wayland compositor has no layer shell (zwlr_layer_shell_v1): the "
                         "bar is an ordinary window and cannot dock"),
              std::string::npos)
        << Err();
    Spot at;
    EXPECT_TRUE(WaitUntil([&] { return (at = OnWeston()).x >= 0; }, 10000))
        << "weston does not show the bar's pels\n"
        << Err();
    EXPECT_GE(at.y, 0);
    // It keeps running there: SIGTERM ends it as usual, the bar file intact.
    kill(pid_, SIGTERM);
    EXPECT_EQ(WaitBar(pid_), 0) << Err();
    pid_ = -1;
    EXPECT_NE(ReadFile(dir_.file("live.bar")).find("kymr.text %3D 'Weston'"), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return OnWeston().x < 0; }, 5000)) << "the window stayed";
}

#if KYMO_TEST_X11
TEST_F(WestonBar, WithDisplayTheBarSaysSoAndRunsOnX11) {
    livetest::VirtualDisplay x;
    std::string why;
    if (!x.Start({"-screen", "0", "1024x768x24"}, why))
        GTEST_SKIP() << "no virtual X server: " << why;
    // The X server's start leaves Wayland out of this process's environment: weston again.
    setenv("WAYLAND_DISPLAY", HeadlessWeston::kSocket, 1);
    setenv("DISPLAY", x.Name().c_str(), 1);
    StartLive();
    unsetenv("DISPLAY");
    std::vector<livetest::XWin> bars;
    EXPECT_TRUE(WaitUntil([&] { return !(bars = x.BarWindows()).empty(); }, 10000))
        << "no bar on the X server\n"
        << Err();
    EXPECT_NE(Err().find("the Wayland compositor has no layer shell (zwlr_layer_shell_v1): the "
                         "bar uses X11 through Xwayland"),
              std::string::npos)
        << Err();
    EXPECT_EQ(Err().find("cannot dock"), std::string::npos) << Err();
    ASSERT_FALSE(bars.empty());
    const livetest::XWin bar = bars.back();
    EXPECT_EQ(bar.cx, 180);
    EXPECT_EQ(bar.cy, 24);
    EXPECT_EQ(bar.y, 768 - 24) << "docked at the bottom";
    EXPECT_TRUE(WaitUntil([&] { return x.Pels(bar.x, bar.y, 180, 24) == expected_; }, 5000));
    EXPECT_LT(OnWeston().x, 0) << "the bar shows on weston too";
}
#endif

} // namespace
