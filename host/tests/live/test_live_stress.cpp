// test_live_stress.cpp: kymobar live under conditions a careless user or another program makes:
// a display it cannot use, monitor names it does not know and the list of those it does, clicks
// made while a double-click script runs.
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kymotest;
using namespace livetest;

namespace {

std::vector<std::string> LinesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A server of depth 16 is refused once, with its reason, and no second message contradicts it.
TEST(LiveStress, ADisplayOfDepth16IsRefusedWithOneMessage) {
    VirtualDisplay x;
    std::string why;
    if (!x.Start({"-screen", "0", "640x480x16"}, why))
        GTEST_SKIP() << "no virtual X server: " << why;
    setenv("DISPLAY", x.Name().c_str(), 1);
    TempDir dir;
    dir.write("d.bar", TestWidget("kymr.1 = 1\n", 60000, 50));
    const Result r = RunBar({"--bar", dir.file("d.bar"), "--duration", "100"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = LinesOf(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(x.Name()), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("depth is 16"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("cannot open"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    const Result listed = RunBar({"--monitors"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(LinesOf(listed.err).size(), 1u) << listed.err;
    EXPECT_NE(listed.err.find("depth is 16"), std::string::npos) << listed.err;
}

// Two heads that only Xinerama tells apart (Xephyr inside Xvfb): --monitors prints them, and a
// bar asked for a monitor that is not there names the ones that are.
TEST(LiveStress, MonitorsAreListedAndAnUnknownNameShowsTheKnownOnes) {
    VirtualDisplay outer, heads;
    std::string why;
    if (!outer.Start({"-screen", "0", "1024x768x24"}, why))
        GTEST_SKIP() << "no virtual X server: " << why;
    if (!heads.Start({"-screen", "640x768+0+0", "-screen", "384x480+640+0", "+xinerama"}, why,
                     "Xephyr", outer.Name()))
        GTEST_SKIP() << "no nested X server: " << why;
    setenv("DISPLAY", heads.Name().c_str(), 1);
    const Result listed = RunBar({"--monitors"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(LinesOf(listed.out),
              (std::vector<std::string>{"XINERAMA-0 640x768+0+0", "XINERAMA-1 384x480+640+0"}))
        << listed.out;
    EXPECT_EQ(listed.err, "");
    const Result given = RunBar({"--monitors", "--monitors=L:100x50+0+0,R:200x60+100+0"});
    EXPECT_EQ(given.status, 2) << "given twice";

    TempDir dir;
    dir.write("m.bar", TestWidget("kymr.1 = 1\n", 60000, 50));
    const int pid = StartBar({"--bar", dir.file("m.bar"), "--monitor", "bogus"}, dir);
    std::string err;
    const bool said = WaitUntil(
        [&] {
            err = ReadFile(dir.file("err"));
            return err.find("bogus") != std::string::npos;
        },
        10000);
    kill(pid, SIGTERM);
    WaitBar(pid);
    ASSERT_TRUE(said) << "no complaint: " << err;
    EXPECT_NE(err.find("XINERAMA-0, XINERAMA-1"), std::string::npos) << err;
}

// The lines of a file that may not exist yet.
std::vector<std::string> FileLines(const std::string &path) {
    return LinesOf(ReadFile(path));
}

// Twenty clicks in a second on a widget whose double-click script takes 2 s: the first two
// make the one run, the eighteen made during it are dropped when it ends (no run after run),
// and a double-click on another widget made meanwhile still runs that widget's script once.
// Afterwards a double-click runs at once.
TEST(LiveStress, ClicksMadeDuringADoubleClickRunCostNoMoreRuns) {
    VirtualDisplay x;
    std::string why;
    if (!x.Start({"-screen", "0", "1024x768x24"}, why))
        GTEST_SKIP() << "no virtual X server: " << why;
    setenv("DISPLAY", x.Name().c_str(), 1);
    TempDir dir;
    const std::string slowRuns = dir.file("slow"), otherRuns = dir.file("other");
    const std::string slow = "call lineout '" + slowRuns + "', 'start'\ncall lineout '" + slowRuns +
                             "'\n'sleep 2'\ncall lineout '" + slowRuns +
                             "', 'end'\ncall lineout '" + slowRuns + "'\n";
    const std::string other =
        "call lineout '" + otherRuns + "', 'ran'\ncall lineout '" + otherRuns + "'\n";
    dir.write("c.bar",
              TestWidget("kymr.1 = 1\n", 60000, 100, "DBLCLK=" + EscapeSetupText(slow) + ";") +
                  TestWidget("kymr.1 = 1\n", 60000, 100, "DBLCLK=" + EscapeSetupText(other) + ";"));
    const int pid = StartBar({"--bar", dir.file("c.bar"), "--log", dir.file("log")}, dir);
    std::vector<XWin> bar;
    ASSERT_TRUE(WaitUntil([&] { return !(bar = x.BarWindows()).empty(); }, 10000))
        << ReadFile(dir.file("err"));
    const int y = bar[0].y + 12;
    x.MoveTo(bar[0].x + 50, y);
    for (int i = 0; i < 20; ++i) { // 50 ms a click: 1 s
        x.Button(1, true, 25);
        x.Button(1, false, 25);
    }
    x.MoveTo(bar[0].x + 150, y); // the other widget, still within the slow run
    for (int i = 0; i < 2; ++i) {
        x.Button(1, true, 40);
        x.Button(1, false, 20);
    }
    const bool ended = WaitUntil([&] { return FileLines(slowRuns).size() >= 2; }, 10000);
    // Long enough for a queued double-click to have begun its run.
    const bool otherRan = WaitUntil([&] { return !FileLines(otherRuns).empty(); }, 3000);
    usleep(500 * 1000);
    EXPECT_EQ(FileLines(slowRuns), (std::vector<std::string>{"start", "end"}));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(otherRan) << "the other widget's double-click is kept";
    EXPECT_EQ(FileLines(otherRuns).size(), 1u);

    // A double-click now runs the script again, at once.
    x.MoveTo(bar[0].x + 50, y);
    const auto sent = std::chrono::steady_clock::now();
    x.Button(1, true);
    x.Button(1, false, 20);
    x.Button(1, true, 80);
    x.Button(1, false, 20);
    EXPECT_TRUE(WaitUntil([&] { return FileLines(slowRuns).size() >= 3; }, 5000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - sent)
                        .count();
    EXPECT_LT(ms, 1500) << "the bar took " << ms << " ms to run a new double-click";
    EXPECT_TRUE(WaitUntil([&] { return FileLines(slowRuns).size() >= 4; }, 5000));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
    EXPECT_EQ(FileLines(slowRuns), (std::vector<std::string>{"start", "end", "start", "end"}));

    // The log tells what was dropped: presses and releases of the eighteen clicks and the
    // release of the second, all of the slow widget (0).
    const std::vector<LogEvent> dropped = Events(ReadLog(dir.file("log")), "clicks-dropped");
    ASSERT_FALSE(dropped.empty());
    EXPECT_EQ(dropped[0]["widget"], "0");
    EXPECT_EQ(dropped[0]["messages"], "37");
    std::printf("20 clicks: %zu runs; a new double-click ran after %lld ms\n",
                FileLines(slowRuns).size() / 2 - 1, static_cast<long long>(ms));
}

// The headless display has one monitor of the display's size.
TEST(LiveStress, HeadlessMonitorsListTheOneDisplay) {
    const Result r = RunBar({"--headless", "--monitors"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "default 1024x768+0+0\n");
}

} // namespace

namespace {

// The top-level windows of a display's root (Xephyr's window on its outer display).
std::vector<xcb_window_t> Children(xcb_connection_t *c, xcb_window_t root) {
    std::vector<xcb_window_t> list;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return list;
    const xcb_window_t *w = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        list.push_back(w[i]);
    std::free(tree);
    return list;
}

// A resizeable Xephyr inside Xvfb: resizing its window resizes its screen through RandR.
class LiveResizedScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!outer_.Start({"-screen", "0", "1280x1024x24"}, why))
            GTEST_SKIP() << "no virtual X server: " << why;
        if (!inner_.Start({"-resizeable", "-screen", "800x600"}, why, "Xephyr", outer_.Name()))
            GTEST_SKIP() << "no nested X server: " << why;
        for (xcb_window_t w : Children(outer_.Conn(), outer_.Root())) {
            xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
                outer_.Conn(), xcb_get_window_attributes(outer_.Conn(), w), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                xephyr_ = w;
            std::free(a);
        }
        ASSERT_NE(xephyr_, 0u) << "no Xephyr window";
        setenv("DISPLAY", inner_.Name().c_str(), 1);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
        }
    }
    void ResizeTo(uint32_t cx, uint32_t cy) {
        const uint32_t v[] = {cx, cy};
        xcb_configure_window(outer_.Conn(), xephyr_,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
        outer_.Sync();
    }
    int ScreenWidth() {
        const xcb_setup_t *setup = xcb_get_setup(inner_.Conn());
        (void)setup;
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(
            inner_.Conn(), xcb_get_geometry(inner_.Conn(), inner_.Root()), nullptr);
        const int cx = g ? g->width : -1;
        std::free(g);
        return cx;
    }
    std::vector<XWin> Bar() {
        std::vector<XWin> bars;
        for (const XWin &w : inner_.BarWindows())
            if (w.name == "kymobar")
                bars.push_back(w);
        return bars;
    }

    VirtualDisplay outer_, inner_;
    xcb_window_t xephyr_ = 0;
    TempDir dir_;
    int pid_ = -1;
    int wm_ = -1;
};

// A bottom bar that fills its monitor follows each resize at once: the new width, the new
// bottom, its strut of its own height.
TEST_F(LiveResizedScreen, AFillBarFollowsEachResizeAtOnce) {
    dir_.write("f.bar", "fill\n" + TestWidget("kymr.1 = 1\n", 60000, 100));
    pid_ = StartBar({"--bar", dir_.file("f.bar")}, dir_);
    ASSERT_TRUE(WaitUntil([&] { return !Bar().empty() && Bar()[0].cx == 800; }, 10000));
    struct Size {
        int cx, cy;
    };
    for (const Size s : {Size{1000, 700}, Size{640, 480}, Size{900, 500}}) {
        ResizeTo(uint32_t(s.cx), uint32_t(s.cy));
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::vector<XWin> bar = Bar();
                return !bar.empty() && bar[0].cx == s.cx && bar[0].y == s.cy - 24 &&
                       inner_.Cardinals(bar[0].xid, "_NET_WM_STRUT_PARTIAL") ==
                           std::vector<uint32_t>{0, 0, 0, 24, 0, 0,
                                                 0, 0, 0, 0,  0, uint32_t(s.cx - 1)};
            },
            5000))
            << s.cx << "x" << s.cy << ": the bar is "
            << (Bar().empty()
                    ? std::string("gone")
                    : std::to_string(Bar()[0].cx) + " wide at y " + std::to_string(Bar()[0].y))
            << ", the screen " << ScreenWidth() << " wide";
    }
}

// An open dialog stays inside its monitor however often the screen changes size, under a
// window manager that frames it (openbox).
TEST_F(LiveResizedScreen, ADialogStaysInsideItsMonitorThroughResizes) {
    const int wm = fork();
    if (wm == 0) {
        execlp("openbox", "openbox", static_cast<char *>(nullptr));
        _exit(127);
    }
    wm_ = wm;
    if (!WaitUntil(
            [&] { return !inner_.Cardinals(inner_.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); },
            5000))
        GTEST_SKIP() << "no window manager (openbox) started; tools/setup installs it";
    dir_.write("d.bar", TestWidget("kymr.1 = 1\n", 60000, 100));
    pid_ = StartBar({"--bar", dir_.file("d.bar"), "--settings", "0"}, dir_);
    auto dialog = [&] {
        for (const XWin &w : inner_.BarWindows())
            if (w.name != "kymobar" && !w.overrideRedirect)
                return w;
        return XWin{};
    };
    ASSERT_TRUE(WaitUntil([&] { return dialog().xid != 0; }, 10000)) << "no settings dialog";
    // Twenty changes, and at the end one to a screen barely larger than the dialog, which
    // must move it.
    for (int i = 0; i < 21; ++i) {
        const int cx = i == 20 ? 700 : i % 2 ? 800 : 840, cy = i == 20 ? 420 : i % 2 ? 600 : 640;
        ResizeTo(uint32_t(cx), uint32_t(cy));
        XWin d;
        const bool inside = WaitUntil(
            [&] {
                d = dialog();
                return ScreenWidth() == cx && d.xid != 0 && d.x >= 0 && d.y >= 0 &&
                       d.x + d.cx <= cx && d.y + d.cy <= cy;
            },
            3000);
        ASSERT_TRUE(inside) << "change " << i << " to " << cx << "x" << cy << ": the dialog at "
                            << d.x << "," << d.y << " " << d.cx << "x" << d.cy;
    }
    // Where the last change left it, not drifting on.
    const XWin settled = dialog();
    usleep(300 * 1000);
    EXPECT_EQ(dialog().y, settled.y);
}

} // namespace
