// test_wayland_scale.cpp: kymobar under a headless sway whose output is scaled: at scale 2 the
// bar takes the output's scale as the desktop's, its buffer holds the headless picture at
// --scale 2 pel for pel while its exclusive zone stays 24 logical units; clicks land on the
// widget under the pointer; a fractional --scale goes through a viewport; a scale changed while
// the bar runs leaves it docked at its logical height.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"
#include "kymotest/wait.h"
#include "sway.h"
#include "vpointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

// Widget sizes are pels: at scale 2 a widget of HEIGHT=48 is 24 logical units high.
std::string Widget(const std::string &script, int width, int height) {
    return "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" + EscapeSetupText(script) +
           ";TITLE=Test;REFRESH=60000;HEIGHT=" + std::to_string(height) +
           ";WIDTH=" + std::to_string(width) + ";\n";
}

const char kSteady[] = "kymr.1 = 40\nkymr.2 = 20\nkymr.text = 'Hello'\n";
const char kBarHead[] = "barflags 2\nframecolors 808080 FFFFFF\n";

class WaylandScale : public ::testing::Test {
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
    // The output at `scale` with a mode that keeps its layout 1024 x 768 logical units.
    void ScaleOutput(double scale) {
        const std::string s = std::to_string(scale);
        const int cx = int(1024 * scale + 0.5), cy = int(768 * scale + 0.5);
        sway_.Msg("output HEADLESS-1 mode " + std::to_string(cx) + "x" + std::to_string(cy) +
                  " scale " + s);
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
    bool StartLive(const std::string &bar, std::vector<std::string> extra = {}) {
        dir_.write("live.bar", bar);
        std::vector<std::string> args{"--bar", dir_.file("live.bar"), "--log", dir_.file("log")};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = StartBar(args, dir_);
        return WaitUntil([&] { return sway_.Workspace().cy == 768 - 24; }, 10000);
    }
    // grim's picture of a rectangle of the layout (logical units) at `scale` output pels a
    // unit; its size in cx, cy.
    std::vector<uint32_t> Shot(const Rect &r, double scale, int &cx, int &cy) {
        const std::string file = dir_.file("shot.png");
        unlink(file.c_str());
        const std::string cmd = "grim -s " + std::to_string(scale) + " -g '" + std::to_string(r.x) +
                                "," + std::to_string(r.y) + " " + std::to_string(r.cx) + "x" +
                                std::to_string(r.cy) + "' '" + file + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            cx = cy = 0;
            return {};
        }
        return ReadPngPels(file, cx, cy);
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

size_t Differ(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST_F(WaylandScale, AtScaleOneAndAHalfTheBarShowsTheHeadlessPelsOfThatScale) {
    // Widgets of 150 and 120 x 36 pels: 180 x 24 logical units at 1.5.
    const std::string bar = kBarHead + Widget(kSteady, 150, 36) + Widget(kSteady, 120, 36);
    int cx = 0, cy = 0;
    const std::vector<uint32_t> expected = Headless(bar, "1.5", cx, cy);
    ASSERT_EQ(cx, 270);
    ASSERT_EQ(cy, 36);
    ScaleOutput(1.5);
    ASSERT_TRUE(StartLive(bar)) << "workspace " << sway_.Workspace().cy << "\n"
                                << ReadFile(dir_.file("err"));
    std::vector<LogEvent> scale = Log("scale");
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(scale[0]["scale"], "1.5");
    std::vector<uint32_t> shown;
    int sx = 0, sy = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = Shot(Rect{0, 768 - 24, 180, 24}, 1.5, sx, sy);
            return shown == expected;
        },
        5000));
    EXPECT_EQ(sx, 270);
    EXPECT_EQ(sy, 36);
    EXPECT_EQ(Differ(shown, expected), 0u);
    EXPECT_EQ(EndBar(), 0);
}

struct EdgeCase {
    const char *what;
    std::vector<std::string> args;
    int barY;  // the bar's top in the layout (logical units)
    int workY; // the workspace's top
};

TEST_F(WaylandScale, AtScaleTwoTheBarShowsTheHeadlessPelsOfScaleTwoAndReservesItsLogicalHeight) {
    const std::string bar = kBarHead + Widget(kSteady, 200, 48) + Widget(kSteady, 160, 48);
    int cx = 0, cy = 0;
    const std::vector<uint32_t> expected = Headless(bar, "2", cx, cy);
    ASSERT_EQ(cx, 360);
    ASSERT_EQ(cy, 48);
    ScaleOutput(2);
    const EdgeCase cases[] = {
        {"bottom", {}, 768 - 24, 0},
        {"top", {"--position", "top"}, 0, 24},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartLive(bar, c.args)) << "workspace " << sway_.Workspace().cy << "\n"
                                            << ReadFile(dir_.file("err"));
        const Rect work = sway_.Workspace();
        EXPECT_EQ(work.y, c.workY);
        EXPECT_EQ(work.cy, 744) << "the exclusive zone is 24 logical units";
        EXPECT_EQ(work.cx, 1024);
        // The bar took the output's scale: the log says so, from the desktop.
        std::vector<LogEvent> scale = Log("scale");
        ASSERT_EQ(scale.size(), 1u);
        EXPECT_EQ(scale[0]["scale"], "2");
        EXPECT_EQ(scale[0]["from"], "desktop");
        // 180 x 24 logical units, 360 x 48 pels on the output: the headless pels, each one.
        std::vector<uint32_t> shown;
        int sx = 0, sy = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shown = Shot(Rect{0, c.barY, 180, 24}, 2, sx, sy);
                return shown == expected;
            },
            5000));
        EXPECT_EQ(sx, 360);
        EXPECT_EQ(sy, 48);
        EXPECT_EQ(Differ(shown, expected), 0u);
        EXPECT_EQ(EndBar(), 0);
        ASSERT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 768; }, 5000));
    }
}

TEST_F(WaylandScale, AtScaleTwoAClickLandsOnTheWidgetUnderThePointer) {
    std::string why;
    VirtualPointer pointer;
    ScaleOutput(2);
    ASSERT_TRUE(pointer.Open(1024, 768, why)) << why;
    pointer.MoveTo(600, 300);
    int bx = 0, by = 0;
    const std::vector<uint32_t> corner = Shot(Rect{1000, 20, 1, 1}, 1, bx, by);
    ASSERT_EQ(corner.size(), 1u);
    const uint32_t background = corner[0];
    // Widgets 200 and 160 pels wide: 100 and 80 logical units.
    ASSERT_TRUE(StartLive(kBarHead + Widget(kSteady, 200, 48) + Widget(kSteady, 160, 48)))
        << ReadFile(dir_.file("err"));
    struct ClickCase {
        int x;              // logical
        const char *widget; // whose menu opens
    } const clicks[] = {{4, "0"}, {96, "0"}, {104, "1"}, {176, "1"}};
    size_t opened = 0;
    for (const ClickCase &c : clicks) {
        SCOPED_TRACE(c.x);
        pointer.Click(VirtualPointer::kRight, c.x, 768 - 12);
        ++opened;
        std::vector<LogEvent> open;
        ASSERT_TRUE(WaitUntil(
            [&] {
                open.clear();
                for (const LogEvent &e : Log("menu"))
                    if (e["action"] == "open")
                        open.push_back(e);
                return open.size() == opened;
            },
            3000))
            << "no menu\n"
            << ReadFile(dir_.file("err"));
        EXPECT_EQ(open.back()["widget"], c.widget);
        // The menu opens at the pointer: its left edge (desktop pels) within a few pels of
        // the click's place times the scale.
        const int left = std::stoi(open.back()["x"]);
        EXPECT_GE(left, 2 * c.x - 40);
        EXPECT_LE(left, 2 * c.x + 4);
        // The popup shows where PM put it, in logical units half its pels: its part above
        // the bar no longer shows the compositor's background.
        const int top = 768 - (std::stoi(open.back()["y"]) + std::stoi(open.back()["cy"])) / 2;
        const Rect menu{left / 2, top, std::stoi(open.back()["cx"]) / 2, 768 - 24 - top};
        ASSERT_GT(menu.cy, 0);
        EXPECT_TRUE(WaitUntil(
            [&] {
                int sx = 0, sy = 0;
                const std::vector<uint32_t> shown = Shot(menu, 1, sx, sy);
                return !shown.empty() &&
                       std::count(shown.begin(), shown.end(), background) < long(shown.size() / 20);
            },
            3000))
            << "no menu at " << menu.x << "," << menu.y << " " << menu.cx << "x" << menu.cy;
        pointer.Click(VirtualPointer::kLeft, 600, 300); // closes it
        ASSERT_TRUE(WaitUntil(
            [&] {
                size_t closed = 0;
                for (const LogEvent &e : Log("menu"))
                    closed += e["action"] == "close";
                return closed == opened;
            },
            3000))
            << "a click elsewhere left the menu open";
    }
}

TEST_F(WaylandScale, AFractionalScaleGoesThroughAViewportOfTheLogicalSize) {
    // --scale 1.5 on an output of scale 1: a buffer 36 pels high shown 24 units high.
    const std::string bar = kBarHead + Widget(kSteady, 150, 36) + Widget(kSteady, 120, 36);
    ASSERT_TRUE(StartLive(bar, {"--scale", "1.5"})) << ReadFile(dir_.file("err"));
    const Rect work = sway_.Workspace();
    EXPECT_EQ(work.cy, 744);
    // The bar's 270 pels are 180 units wide: its widgets' dark background up to x 180, the
    // compositor's beyond.
    int cx = 0, cy = 0;
    const std::vector<uint32_t> background = Shot(Rect{512, 384, 1, 1}, 1, cx, cy);
    ASSERT_EQ(background.size(), 1u);
    size_t asBackground = 0;
    std::vector<uint32_t> inside;
    EXPECT_TRUE(WaitUntil(
        [&] {
            inside = Shot(Rect{0, 768 - 24, 176, 24}, 1, cx, cy);
            asBackground = 0;
            for (uint32_t p : inside)
                asBackground += p == background[0];
            return !inside.empty() && asBackground == 0;
        },
        5000))
        << asBackground << " background pels in the bar";
    const std::vector<uint32_t> beyond = Shot(Rect{184, 768 - 24, 16, 24}, 1, cx, cy);
    ASSERT_EQ(beyond.size(), 16u * 24u);
    asBackground = 0;
    for (uint32_t p : beyond)
        asBackground += p == background[0];
    EXPECT_EQ(asBackground, beyond.size());
    EXPECT_EQ(EndBar(), 0);
}

TEST_F(WaylandScale, AScaleChangedWhileTheBarRunsLeavesItDockedAtItsLogicalHeight) {
    ScaleOutput(2);
    ASSERT_TRUE(StartLive(kBarHead + Widget(kSteady, 200, 48))) << ReadFile(dir_.file("err"));
    ScaleOutput(1);
    // Still docked 24 units high on the output, now 1024 x 768 pels of scale 1.
    EXPECT_TRUE(WaitUntil(
        [&] { return sway_.Msg("-t get_outputs").find("\"scale\": 1.0") != std::string::npos; },
        3000));
    EXPECT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 744; }, 3000))
        << sway_.Workspace().cy;
    // The bar's dark pels, downsampled by the compositor, where they were.
    int cx = 0, cy = 0;
    const std::vector<uint32_t> background = Shot(Rect{512, 384, 1, 1}, 1, cx, cy);
    ASSERT_EQ(background.size(), 1u);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<uint32_t> bar = Shot(Rect{4, 768 - 20, 90, 16}, 1, cx, cy);
            return !bar.empty() && std::count(bar.begin(), bar.end(), background[0]) == 0;
        },
        3000));
    ScaleOutput(2);
    EXPECT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 744; }, 3000))
        << sway_.Workspace().cy;
    EXPECT_EQ(EndBar(), 0);
}

} // namespace

namespace {

class WaylandScaleChange : public WaylandScale {};

TEST_F(WaylandScaleChange, ScaleTwoOnTheSameModeHalvesTheLayoutAndTheBarRedocksAtItsLogicalHeight) {
    // Started at scale 1 (24 pels, 24 units); the output's 1024 x 768 pels become 512 x 384
    // units: the bar goes to the new bottom, 24 units high, its pels scaled by the compositor.
    const std::string bar = kBarHead + Widget(kSteady, 100, 24);
    int cx = 0, cy = 0;
    const std::vector<uint32_t> expected = Headless(bar, "1", cx, cy);
    ASSERT_EQ(cx, 100);
    ASSERT_EQ(cy, 24);
    ASSERT_TRUE(StartLive(bar)) << ReadFile(dir_.file("err"));
    sway_.Msg("output HEADLESS-1 scale 2");
    EXPECT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 384 - 24; }, 5000))
        << sway_.Workspace().cy;
    const std::vector<uint32_t> background = Shot(Rect{300, 100, 1, 1}, 1, cx, cy);
    ASSERT_EQ(background.size(), 1u);
    // Its 100 x 24 units hold the bar's pels, not the compositor's background (but for a pel or
    // two of the text that may share the background's grey).
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<uint32_t> shown = Shot(Rect{0, 384 - 24, 100, 24}, 1, cx, cy);
            return shown.size() == 2400u &&
                   std::count(shown.begin(), shown.end(), background[0]) < 20;
        },
        5000))
        << "the bar is not at the new bottom";
    // And back: at the bottom of 1024 x 768 units again, the headless pels each one.
    sway_.Msg("output HEADLESS-1 scale 1");
    EXPECT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 744; }, 5000))
        << sway_.Workspace().cy;
    std::vector<uint32_t> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = Shot(Rect{0, 768 - 24, 100, 24}, 1, cx, cy);
            return shown == expected;
        },
        5000));
    EXPECT_EQ(Differ(shown, expected), 0u);
    EXPECT_EQ(EndBar(), 0);
}

} // namespace
