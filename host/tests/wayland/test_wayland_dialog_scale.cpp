// test_wayland_dialog_scale.cpp: the settings dialog under a headless sway whose output is at
// scale 2: a floating toplevel half its pels in logical units, whose pels (grim at scale 2)
// are those of the headless picture of the dialog at --scale 2.
#include "kymotest/setuptext.h"
#include "livebar.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

class WaylandDialogScale : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!sway_.Start(why))
            GTEST_SKIP() << "no headless sway: " << why;
        sway_.Msg("output HEADLESS-1 mode 2048x1536 scale 2");
        ASSERT_TRUE(WaitUntil([&] { return sway_.Workspace().cy == 768; }, 5000))
            << sway_.Msg("-t get_outputs");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        sway_.Stop();
    }
    // The settings dialog's place in the layout (the toplevel of app_id kymobar).
    Rect Dialog() {
        const std::string tree = sway_.Msg("-t get_tree");
        const size_t app = tree.find("\"app_id\": \"kymobar\"");
        if (app == std::string::npos)
            return Rect{-1, -1, -1, -1};
        const size_t node = tree.rfind("\"rect\"", app);
        auto number = [&](const char *key) {
            const size_t at = tree.find(std::string("\"") + key + "\"", node);
            return std::atoi(tree.c_str() + tree.find(':', at) + 1);
        };
        return Rect{number("x"), number("y"), number("width"), number("height")};
    }
    // grim's picture of a rectangle of the layout at 2 pels a logical unit.
    std::vector<uint32_t> ShotAtTwo(const Rect &r, int &cx, int &cy) {
        const std::string file = dir_.file("shot.png");
        unlink(file.c_str());
        const std::string cmd = "grim -s 2 -g '" + std::to_string(r.x) + "," + std::to_string(r.y) +
                                " " + std::to_string(r.cx) + "x" + std::to_string(r.cy) + "' '" +
                                file + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            cx = cy = 0;
            return {};
        }
        return ReadPngPels(file, cx, cy);
    }

    HeadlessSway sway_;
    TempDir dir_;
    int pid_ = -1;
};

TEST_F(WaylandDialogScale, TheSettingsDialogShowsTheHeadlessPelsOfScaleTwo) {
    const std::string bar =
        std::string(kBarHead) +
        "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" + EscapeSetupText("kymr.1 = 40\n") +
        ";TITLE=Test;REFRESH=60000;HEIGHT=48;WIDTH=200;\n";
    dir_.write("bar", bar);
    // Headless on a desktop as large as the output's pels, so that nothing of it is cut off.
    dir_.write("s.txt", "display 2048 1536 24\nsettings\nwait 250\nsnapshot " +
                            dir_.file("dialog.png") + "\nend\n");
    const Result r = RunBar({"--headless", "--bar", dir_.file("bar"), "--scale", "2", "--scenario",
                             dir_.file("s.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    int ecx = 0, ecy = 0;
    const std::vector<uint32_t> expected = ReadPngPels(dir_.file("dialog.png"), ecx, ecy);
    ASSERT_GT(ecx, 1024) << "the dialog is not drawn at scale 2";
    ASSERT_GT(ecy, 0);

    dir_.write("live.bar", bar);
    pid_ = StartBar({"--bar", dir_.file("live.bar"), "--log", dir_.file("log"), "--settings", "0"},
                    dir_);
    Rect d;
    ASSERT_TRUE(WaitUntil([&] { return (d = Dialog()).cx > 0; }, 10000))
        << "no settings dialog\n"
        << ReadFile(dir_.file("err"));
    // Its logical size is half its pels.
    EXPECT_TRUE(WaitUntil([&] { return (d = Dialog()).cx * 2 == ecx && d.cy * 2 == ecy; }, 5000))
        << "the dialog is " << d.cx << "x" << d.cy << " logical units, its picture " << ecx << "x"
        << ecy << " pels";
    // Each pel of it; the entry field's cursor blinks, so the picture is taken again until
    // it shows the same phase.
    std::vector<uint32_t> shown;
    size_t differ = 0;
    int sx = 0, sy = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = ShotAtTwo(Dialog(), sx, sy);
            if (sx != ecx || sy != ecy)
                return false;
            differ = 0;
            for (size_t i = 0; i < shown.size(); ++i)
                differ += shown[i] != expected[i];
            return differ == 0;
        },
        5000))
        << differ << " pels differ (" << sx << "x" << sy << " shown)";
    kill(pid_, SIGTERM);
    EXPECT_EQ(WaitBar(pid_), 0);
    pid_ = -1;
}

} // namespace
