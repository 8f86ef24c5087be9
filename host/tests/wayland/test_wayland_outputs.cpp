// test_wayland_outputs.cpp: `monitor NAME` under a headless sway with two outputs: the bar maps
// on the output of that xdg-output name (its pels there equal the headless picture, its
// workspace shrinks by the bar), and the other output's workspace keeps its full height.
#include "livebar.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

// Runs the bar twice from the same widgets, first headless to get a reference picture, then live
// on the second of two outputs, and compares the two pel by pel. The fixture owns the compositor,
// a scratch directory and the live bar's pid. Workspace heights tell when the bar has docked or
// gone, and grim pictures tell what is drawn. Both lag behind the commands that cause them, so the
// test polls with a deadline where it waits for a change.
class WaylandOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!sway_.Start(why))
            GTEST_SKIP() << "no headless sway: " << why;
        sway_.Msg("create_output");
        // Placed right of the 1024-wide first output, so its workspace starts at x 1024 in the
        // layout while its own picture still starts at 0.
        sway_.Msg("output HEADLESS-2 mode 800x600 position 1024 0");
        ASSERT_TRUE(WaitUntil([&] { return sway_.WorkspaceOn("HEADLESS-2").cy == 600; }, 5000))
            << "no second output: " << sway_.Msg("-t get_outputs");
    }
    void TearDown() override {
        // Still positive only when a failed ASSERT left the test before its own shutdown of the
        // bar; the child is then killed and reaped before the compositor stops.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        sway_.Stop();
    }
    // The output's picture (grim -o), 0x00RRGGBB top row first.
    std::vector<uint32_t> Shot(const std::string &output, int &cx, int &cy) {
        const std::string file = dir_.file("output.png");
        // Removes the previous try's picture, so that an old one can't be read as the new.
        unlink(file.c_str());
        const std::string cmd = "grim -o " + output + " '" + file + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            return {};
        return ReadPngPels(file, cx, cy);
    }

    HeadlessSway sway_;
    TempDir dir_;
    int pid_ = -1;
};

TEST_F(WaylandOutputs, MonitorNameMapsTheBarOnThatOutputOnly) {
    const std::string widgets =
        TestWidget("kymr.1 = 40\nkymr.2 = 20\nkymr.text = 'Hi'\n", 60000, 100) +
        TestWidget("kymr.1 = 70\n", 60000, 80);
    dir_.write("headless.bar", kBarHead + widgets);
    const Result r = RunBar({"--headless", "--bar", dir_.file("headless.bar"), "--duration", "1500",
                             "--snapshot", dir_.file("headless.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    int bcx = 0, bcy = 0;
    const std::vector<uint32_t> expected = ReadPngPels(dir_.file("headless.png"), bcx, bcy);
    // The two widgets side by side: 100 + 80 pels.
    ASSERT_EQ(bcx, 180);
    ASSERT_EQ(bcy, 24);

    dir_.write("live.bar", std::string(kBarHead) + "monitor HEADLESS-2\n" + widgets);
    pid_ = StartBar({"--bar", dir_.file("live.bar"), "--log", dir_.file("log")}, dir_);
    ASSERT_TRUE(WaitUntil([&] { return sway_.WorkspaceOn("HEADLESS-2").cy == 600 - 24; }, 10000))
        << "HEADLESS-2's workspace " << sway_.WorkspaceOn("HEADLESS-2").cy << "\n"
        << ReadFile(dir_.file("err"));
    const Rect second = sway_.WorkspaceOn("HEADLESS-2");
    EXPECT_EQ(second.x, 1024);
    EXPECT_EQ(second.y, 0);
    EXPECT_EQ(second.cx, 800);
    const Rect first = sway_.WorkspaceOn("HEADLESS-1");
    EXPECT_EQ(first.cy, 768) << "the other output's workspace lost height";
    EXPECT_EQ(first.y, 0);

    // On HEADLESS-2 the bar's pels in its bottom rows, at its left edge; beside the bar the
    // compositor's background; HEADLESS-1's bottom rows the background only.
    int cx = 0, cy = 0;
    std::vector<uint32_t> shot;
    size_t differ = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shot = Shot("HEADLESS-2", cx, cy);
            if (cx != 800 || cy != 600)
                return false;
            // Counted afresh on each try, so the failure message gives the last picture's count.
            differ = 0;
            // Bar row 0 is output row 600 - 24 = 576, so its first pel is shot[576 * 800].
            for (int y = 0; y < bcy; ++y)
                for (int x = 0; x < bcx; ++x)
                    differ += shot[size_t(cy - bcy + y) * size_t(cx) + size_t(x)] !=
                              expected[size_t(y) * size_t(bcx) + size_t(x)];
            return differ == 0;
        },
        5000))
        << differ << " pels differ from the headless picture (" << cx << "x" << cy << ")";
    ASSERT_EQ(cx, 800);
    // The middle of the output, well above the bar, stands for the background of both outputs.
    const uint32_t background = shot[size_t(300) * 800 + 400];
    // Row 588 is halfway up the bar's 24 rows, and x 700 is far right of its 180 pels.
    EXPECT_EQ(shot[size_t(cy - 12) * 800 + 700], background) << "the bar spans the output";
    int cx1 = 0, cy1 = 0;
    const std::vector<uint32_t> other = Shot("HEADLESS-1", cx1, cy1);
    ASSERT_EQ(cx1, 1024);
    ASSERT_EQ(cy1, 768);
    size_t notBackground = 0;
    for (int y = 768 - 24; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            notBackground += other[size_t(y) * 1024 + size_t(x)] != background;
    EXPECT_EQ(notBackground, 0u) << "HEADLESS-1 shows something at its bottom";

    kill(pid_, SIGTERM);
    EXPECT_EQ(WaitBar(pid_), 0);
    // The pid is reaped, so TearDown must not signal it again.
    pid_ = -1;
    EXPECT_TRUE(WaitUntil([&] { return sway_.WorkspaceOn("HEADLESS-2").cy == 600; }, 5000));
}

} // namespace
