// test_wayland_bar.cpp: kymobar as a live bar under a headless sway: a layer surface whose
// pels equal the headless picture, docked at the bottom or the top with an exclusive zone of
// its height, filling its edge; signals and a compositor that goes away.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"
#include "kymotest/wait.h"
#include "sway.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

const char kSteady[] = "kymr.1 = 40\nkymr.2 = 20\nkymr.text = 'Hello'\n";
const char kBarHead[] = "barflags 2\nframecolors 808080 FFFFFF\n";

class WaylandBar : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!sway_.Start(why))
            GTEST_SKIP() << "no headless sway: " << why;
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        sway_.Stop();
    }
    // Starts the live bar on the bar file `head` + `widgets`; waits until the compositor has
    // given it its exclusive zone (the layer surface is mapped).
    bool StartLive(const std::string &bar, std::vector<std::string> extra = {}) {
        dir_.write("live.bar", bar);
        std::vector<std::string> args{"--bar", dir_.file("live.bar"), "--log", dir_.file("log")};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = StartBar(args, dir_);
        return WaitUntil([&] { return sway_.Workspace().cy == 768 - 24; }, 10000);
    }
    int EndBar(int sig) {
        kill(pid_, sig);
        const int st = WaitBar(pid_);
        pid_ = -1;
        return st;
    }

    HeadlessSway sway_;
    TempDir dir_;
    int pid_ = -1;
};

struct DockCase {
    const char *what;
    std::string barFile; // lines before the widgets
    std::vector<std::string> args;
    int barY;  // the bar's top row in the layout (its widgets from x 0, 180 wide)
    bool fill; // the bar spans the output
    int workY; // the workspace's top
};

TEST_F(WaylandBar, DocksAtItsEdgeWithAnExclusiveZoneAndShowsTheHeadlessPels) {
    const std::string widgets = TestWidget(kSteady, 60000, 100) + TestWidget(kSteady, 60000, 80);
    const DockCase cases[] = {
        {"bottom", kBarHead, {}, 768 - 24, false, 0},
        {"top", kBarHead, {"--position", "top"}, 0, false, 24},
        {"bottom, fill", std::string(kBarHead) + "fill\n", {}, 768 - 24, true, 0},
        {"top, fill", std::string(kBarHead) + "fill\n", {"--position", "top"}, 0, true, 24},
    };
    for (const DockCase &c : cases) {
        SCOPED_TRACE(c.what);
        dir_.write("headless.bar", c.barFile + widgets);
        std::vector<std::string> headless{
            "--headless", "--bar",      dir_.file("headless.bar"), "--duration",
            "1500",       "--snapshot", dir_.file("headless.png")};
        headless.insert(headless.end(), c.args.begin(), c.args.end());
        const Result r = RunBar(headless);
        ASSERT_EQ(r.status, 0) << r.err;
        Picture headlessPicture;
        ASSERT_TRUE(ReadPng(dir_.file("headless.png"), headlessPicture));
        const int cx = headlessPicture.cx, cy = headlessPicture.cy;
        const std::vector<uint32_t> &expected = headlessPicture.pels;
        ASSERT_EQ(cx, 180);
        ASSERT_EQ(cy, 24);

        ASSERT_TRUE(StartLive(c.barFile + widgets, c.args))
            << "workspace " << sway_.Workspace().cy << "\n"
            << ReadFile(dir_.file("err"));
        const Rect work = sway_.Workspace();
        EXPECT_EQ(work.y, c.workY);
        EXPECT_EQ(work.cy, 744);
        EXPECT_EQ(work.cx, 1024);
        std::vector<uint32_t> shown;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shown = sway_.Pels(0, c.barY, cx, cy);
                return shown == expected;
            },
            5000));
        size_t differ = shown.size() == expected.size() ? 0 : expected.size();
        for (size_t i = 0; i < shown.size() && i < expected.size(); ++i)
            differ += shown[i] != expected[i];
        EXPECT_EQ(differ, 0u);
        // At the right end of the edge: the bar with fill, else the compositor's own
        // background (as in the middle of the output).
        const std::vector<uint32_t> background = sway_.Pels(512, 384, 1, 1);
        const std::vector<uint32_t> end = sway_.Pels(1024 - 8, c.barY, 8, 24);
        ASSERT_EQ(background.size(), 1u);
        ASSERT_EQ(end.size(), 8u * 24u);
        size_t asBackground = 0;
        for (uint32_t p : end)
            asBackground += p == background[0];
        EXPECT_EQ(asBackground, c.fill ? 0u : end.size());
        EXPECT_EQ(EndBar(SIGTERM), 0);
        EXPECT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 768; }, 5000))
            << "the exclusive zone stays after the bar's end";
    }
}

TEST_F(WaylandBar, SigtermEndsABarThatTicksOnceAMinuteWithinASecond) {
    ASSERT_TRUE(StartLive(kBarHead + TestWidget(kSteady, 60000, 100)));
    usleep(300 * 1000);
    const auto start = std::chrono::steady_clock::now();
    const int st = EndBar(SIGTERM);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_EQ(st, 0);
    EXPECT_LT(ms, 1000);
    EXPECT_NE(ReadFile(dir_.file("live.bar")).find("widget RexxKymr"), std::string::npos);
}

TEST_F(WaylandBar, ACompositorThatGoesAwayEndsTheBarWithItsBarFileIntact) {
    ASSERT_TRUE(StartLive(kBarHead + TestWidget(kSteady, 60000, 100)));
    sway_.Kill();
    const int st = WaitBar(pid_);
    pid_ = -1;
    EXPECT_EQ(st, 1);
    EXPECT_NE(ReadFile(dir_.file("err")).find("connection to the Wayland compositor has broken"),
              std::string::npos)
        << ReadFile(dir_.file("err"));
    const std::string saved = ReadFile(dir_.file("live.bar"));
    EXPECT_NE(saved.find("widget RexxKymr"), std::string::npos);
    EXPECT_NE(saved.find("REFRESH=60000"), std::string::npos);
    const std::vector<LogEvent> log = ReadLog(dir_.file("log"));
    EXPECT_FALSE(Events(log, "uninit").empty()) << "modules were not told";
}

TEST_F(WaylandBar, TheBackendFollowsTheEnvironmentOrTheCommandLine) {
    dir_.write("live.bar", kBarHead + TestWidget(kSteady, 60000, 100));
    const std::string bar = dir_.file("live.bar");
    // Wayland named but not there: said so, whatever DISPLAY says.
    setenv("WAYLAND_DISPLAY", "kymo-no-such-compositor", 1);
    Result r = RunBar({"--bar", bar, "--duration", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot connect to the Wayland compositor kymo-no-such-compositor"),
              std::string::npos)
        << r.err;
    // --backend x11 leaves Wayland alone and wants an X display.
    setenv("WAYLAND_DISPLAY", "wayland-1", 1);
    unsetenv("DISPLAY");
    r = RunBar({"--bar", bar, "--backend", "x11", "--duration", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open display (DISPLAY is not set)"), std::string::npos) << r.err;
    // --backend headless runs without either.
    r = RunBar({"--bar", bar, "--backend", "headless", "--duration", "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sway_.Workspace().cy, 768);
    // --backend wayland with only DISPLAY set still goes to the compositor named.
    setenv("DISPLAY", ":kymo-none", 1);
    pid_ = StartBar({"--bar", bar, "--backend", "wayland"}, dir_);
    EXPECT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 744; }, 10000));
    unsetenv("DISPLAY");
}

} // namespace
