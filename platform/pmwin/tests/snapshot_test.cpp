// snapshot_test.cpp: DrvSnapshotWindow (pending paints first, then a PNG of the window's
// desktop rectangle) and DrvSetDisplay.
#include "support.h"

#include "kymotest/picture.h"

#include <cstdio>
#include <unistd.h>

using namespace pmwintest;

namespace {

using PmwinSnapshot = PmwinTest;

using kymotest::Picture;
using kymotest::ReadPng;

// The process id keeps test processes that run side by side from writing the same file; the name
// separates the tests within one process.
std::string TempPng(const char *name) {
    return ::testing::TempDir() + "/pmwin_" + name + "_" + std::to_string(getpid()) + ".png";
}

// The window's snapshot read back; an empty picture when it was refused or cannot be read.
Picture SnapshotOf(HWND w, const char *name) {
    const std::string path = TempPng(name);
    Picture png;
    if (DrvSnapshotWindow(w, path.c_str())) {
        EXPECT_TRUE(ReadPng(path, png)) << path;
    }
    std::remove(path.c_str());
    return png;
}

TEST_F(PmwinSnapshot, PendingPaintsComeFirstThenTheWindowsRectangle) {
    HWND w = Make(10, 10, 37, 21);
    TheLog().Clear();
    const Picture png = SnapshotOf(w, "window");
    EXPECT_EQ(TheLog().Count(w, WM_PAINT), 1u);
    EXPECT_EQ(png.cx, 37);
    EXPECT_EQ(png.cy, 21);
}

TEST_F(PmwinSnapshot, WindowPartlyOffTheScreenIsCut) {
    HWND w = Make(300, 230, 40, 40); // screen 320 x 240
    const Picture png = SnapshotOf(w, "cut");
    EXPECT_EQ(png.cx, 20);
    EXPECT_EQ(png.cy, 10);
    const std::string path = TempPng("cut");
    HWND off = Make(400, 400, 10, 10);
    EXPECT_FALSE(DrvSnapshotWindow(off, path.c_str())) << "nothing of it is on the screen";
    EXPECT_FALSE(DrvSnapshotWindow(0x80005555, path.c_str()));
}

TEST_F(PmwinSnapshot, DisplaySizeChangesTheDesktop) {
    ASSERT_TRUE(DrvSetDisplay(640, 480, 8));
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(HWND_DESKTOP, &r));
    EXPECT_EQ(r.xRight, 640);
    EXPECT_EQ(r.yTop, 480);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 640);
    EXPECT_FALSE(DrvSetDisplay(0, 480, 24));
    EXPECT_FALSE(DrvSetDisplay(640, 480, 7));
    // A display larger than a screen surface can be is refused, and everything stays as it was.
    EXPECT_FALSE(DrvSetDisplay(16384, 16384, 32));
    ASSERT_TRUE(WinQueryWindowRect(HWND_DESKTOP, &r));
    EXPECT_EQ(r.xRight, 640);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 640);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 480);
    HPS hps = WinGetPS(HWND_DESKTOP);
    ASSERT_NE(hps, NULLHANDLE);
    LONG caps[13] = {};
    EXPECT_TRUE(DevQueryCaps(GpiQueryDevice(hps), CAPS_HEIGHT, 13, caps));
    WinReleasePS(hps);
    EXPECT_EQ(caps[CAPS_HEIGHT - CAPS_HEIGHT], 480);
    EXPECT_EQ(caps[CAPS_WIDTH - CAPS_HEIGHT], 640);
    EXPECT_EQ(caps[CAPS_COLOR_BITCOUNT - CAPS_HEIGHT], 8);
    const Picture png = SnapshotOf(HWND_DESKTOP, "desktop");
    EXPECT_EQ(png.cx, 640);
    EXPECT_EQ(png.cy, 480);
}

// Before the window manager opens, a display it could not open is refused too; it then opens
// on the display last accepted.
TEST(PmwinDisplay, TooLargeDisplayIsRefusedBeforeOpening) {
    // The size differs from the fixture's 320 x 240, so the 300 x 200 found after opening can only
    // come from this call.
    ASSERT_TRUE(DrvSetDisplay(300, 200, 24));
    EXPECT_FALSE(DrvSetDisplay(16384, 16384, 24));
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, NULLHANDLE);
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(HWND_DESKTOP, &r));
    EXPECT_EQ(r.xRight, 300);
    EXPECT_EQ(r.yTop, 200);
    HPS hps = WinGetPS(HWND_DESKTOP);
    EXPECT_NE(hps, NULLHANDLE) << "the screen exists";
    WinReleasePS(hps);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

} // namespace
