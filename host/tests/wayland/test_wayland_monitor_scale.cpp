// test_wayland_monitor_scale.cpp: under a headless sway with HEADLESS-1 at scale 1 and
// HEADLESS-2 at scale 2, the bar takes the scale of the output `monitor NAME` docks it on:
// on HEADLESS-2 its pels there (grim -o) are the headless picture at --scale 2 and its
// workspace loses 24 logical units; on HEADLESS-1 it stays at scale 1.
#include "kymotest/setuptext.h"
#include "livebar.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

// Widget sizes are pels: 48 high is 24 logical units at scale 2, 48 at scale 1.
std::string Widget(const std::string &script, int width) {
    return "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" + EscapeSetupText(script) +
           ";TITLE=Test;REFRESH=60000;HEIGHT=48;WIDTH=" + std::to_string(width) + ";\n";
}

const char kSteady[] = "kymr.1 = 40\nkymr.2 = 20\nkymr.text = 'Hello'\n";

class WaylandMonitorScale : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!sway_.Start(why))
            GTEST_SKIP() << "no headless sway: " << why;
        sway_.Msg("create_output");
        sway_.Msg("output HEADLESS-2 mode 1600x1200 position 1024 0 scale 2");
        ASSERT_TRUE(WaitUntil([&] { return sway_.WorkspaceOn("HEADLESS-2").cy == 600; }, 5000))
            << "no second output at scale 2: " << sway_.Msg("-t get_outputs");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        sway_.Stop();
    }
    // The headless picture of the bar file at --scale `scale`.
    std::vector<uint32_t> Headless(const std::string &bar, const char *scale, int &cx, int &cy) {
        dir_.write("headless.bar", bar);
        const Result r =
            RunBar({"--headless", "--bar", dir_.file("headless.bar"), "--duration", "1500",
                    "--scale", scale, "--snapshot", dir_.file("headless.png")});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadPngPels(dir_.file("headless.png"), cx, cy);
    }
    // The output's picture (grim -o) in its own pels, 0x00RRGGBB top row first.
    std::vector<uint32_t> Shot(const std::string &output, int &cx, int &cy) {
        const std::string file = dir_.file("output.png");
        unlink(file.c_str());
        const std::string cmd = "grim -o " + output + " '" + file + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            cx = cy = 0;
            return {};
        }
        return ReadPngPels(file, cx, cy);
    }
    // How many pels of the output's bottom-left corner differ from the picture `expected`
    // (bcx x bcy); the whole picture's count when the shot is not of cx x cy.
    size_t DifferAtBottomLeft(const std::string &output, int cx, int cy,
                              const std::vector<uint32_t> &expected, int bcx, int bcy) {
        int sx = 0, sy = 0;
        const std::vector<uint32_t> shot = Shot(output, sx, sy);
        if (sx != cx || sy != cy)
            return expected.size();
        size_t differ = 0;
        for (int y = 0; y < bcy; ++y)
            for (int x = 0; x < bcx; ++x)
                differ += shot[size_t(cy - bcy + y) * size_t(cx) + size_t(x)] !=
                          expected[size_t(y) * size_t(bcx) + size_t(x)];
        return differ;
    }
    std::vector<LogEvent> Log(const std::string &name) {
        return Events(ReadLog(dir_.file("log")), name);
    }
    int EndBar() {
        kill(pid_, SIGTERM);
        const int st = WaitBar(pid_);
        pid_ = -1;
        return st;
    }

    HeadlessSway sway_;
    TempDir dir_;
    int pid_ = -1;
};

TEST_F(WaylandMonitorScale, OnTheOutputOfScaleTwoTheBarIsDrawnAtScaleTwo) {
    const std::string widgets = Widget(kSteady, 200) + Widget(kSteady, 160);
    int bcx = 0, bcy = 0;
    const std::vector<uint32_t> expected = Headless(kBarHead + widgets, "2", bcx, bcy);
    ASSERT_EQ(bcx, 360);
    ASSERT_EQ(bcy, 48);
    // The bar file names the monitor, or --monitor names it over the bar file's.
    struct Case {
        const char *what;
        const char *barMonitor;
        std::vector<std::string> args;
    } const cases[] = {
        {"bar file", "HEADLESS-2", {}},
        {"--monitor", "HEADLESS-1", {"--monitor", "HEADLESS-2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(dir_.file("log").c_str());
        dir_.write("live.bar", std::string(kBarHead) + "monitor " + c.barMonitor + "\n" + widgets);
        std::vector<std::string> args{"--bar", dir_.file("live.bar"), "--log", dir_.file("log")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        pid_ = StartBar(args, dir_);
        EXPECT_TRUE(WaitUntil([&] { return sway_.WorkspaceOn("HEADLESS-2").cy != 600; }, 10000))
            << ReadFile(dir_.file("err"));
        const Rect second = sway_.WorkspaceOn("HEADLESS-2");
        EXPECT_EQ(second.cy, 600 - 24) << "the exclusive zone is not 24 logical units";
        EXPECT_EQ(second.y, 0);
        EXPECT_EQ(second.cx, 800);
        EXPECT_EQ(sway_.WorkspaceOn("HEADLESS-1").cy, 768) << "the other output lost height";
        const std::vector<LogEvent> scale = Log("scale");
        ASSERT_EQ(scale.size(), 1u) << "the bar took no scale of its own";
        EXPECT_EQ(scale[0]["scale"], "2");
        EXPECT_EQ(scale[0]["from"], "desktop");

        // 180 x 24 logical units, 360 x 48 pels of the 1600 x 1200 of HEADLESS-2.
        size_t differ = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                differ = DifferAtBottomLeft("HEADLESS-2", 1600, 1200, expected, bcx, bcy);
                return differ == 0;
            },
            5000))
            << differ << " pels differ from the headless picture at scale 2";
        EXPECT_EQ(EndBar(), 0);
        ASSERT_TRUE(WaitUntil([&] { return sway_.WorkspaceOn("HEADLESS-2").cy == 600; }, 5000));
    }
}

TEST_F(WaylandMonitorScale, OnTheOutputOfScaleOneTheBarStaysAtScaleOne) {
    const std::string widgets = Widget(kSteady, 200) + Widget(kSteady, 160);
    int bcx = 0, bcy = 0;
    const std::vector<uint32_t> expected = Headless(kBarHead + widgets, "1", bcx, bcy);
    ASSERT_EQ(bcx, 360);
    ASSERT_EQ(bcy, 48);

    dir_.write("live.bar", std::string(kBarHead) + "monitor HEADLESS-1\n" + widgets);
    pid_ = StartBar({"--bar", dir_.file("live.bar"), "--log", dir_.file("log")}, dir_);
    EXPECT_TRUE(WaitUntil([&] { return sway_.WorkspaceOn("HEADLESS-1").cy != 768; }, 10000))
        << ReadFile(dir_.file("err"));
    EXPECT_EQ(sway_.WorkspaceOn("HEADLESS-1").cy, 768 - 48);
    EXPECT_EQ(sway_.WorkspaceOn("HEADLESS-2").cy, 600) << "the other output lost height";
    EXPECT_TRUE(Log("scale").empty()) << "the bar took scale " << Log("scale")[0]["scale"];

    size_t differ = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            differ = DifferAtBottomLeft("HEADLESS-1", 1024, 768, expected, bcx, bcy);
            return differ == 0;
        },
        5000))
        << differ << " pels differ from the headless picture at scale 1";
    EXPECT_EQ(EndBar(), 0);
}

} // namespace
