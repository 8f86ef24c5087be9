// track_test.cpp: WM_TRACKFRAME headless (no window manager to hand the drag to): the window
// follows the pointer from the press until button 1 comes up, a frame's title bar starts the
// move, sizes keep to what WM_QUERYTRACKINFO allows.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinTrack = PmwinTest;

SWP PosOf(HWND w) {
    SWP swp{};
    WinQueryWindowPos(w, &swp);
    return swp;
}

// Button 1 down at `from`, moves through `path`, up at the last point; all in desktop
// coordinates.
void Drag(POINTL from, std::initializer_list<POINTL> path) {
    DrvPostMouse(WM_BUTTON1DOWN, from.x, from.y, 0);
    DrvProcessPending();
    POINTL at = from;
    for (POINTL p : path) {
        DrvPostMouse(WM_MOUSEMOVE, p.x, p.y, 0);
        DrvProcessPending();
        at = p;
    }
    DrvPostMouse(WM_BUTTON1UP, at.x, at.y, 0);
    DrvProcessPending();
}

TEST_F(PmwinTrack, ADragOfAFramesTitleBarMovesItAndTheReleaseEndsIt) {
    FRAMECDATA fcd{10, FCF_TITLEBAR | FCF_SYSMENU, 0, 0};
    HWND f = Make(100, 100, 200, 120, HWND_DESKTOP, WS_VISIBLE | FS_DLGBORDER, 1, WC_FRAME, &fcd);
    ASSERT_NE(f, NULLHANDLE);
    DrvProcessPending();
    const LONG titleY = 100 + 120 - WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME) - 5;
    Drag(POINTL{200, titleY}, {{210, titleY - 5}, {260, titleY - 40}});
    EXPECT_EQ(PosOf(f).x, 160);
    EXPECT_EQ(PosOf(f).y, 60);
    EXPECT_EQ(PosOf(f).cx, 200) << "a move keeps the size";
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE) << "the drag let go of the pointer";
    // After the release, moves reach the window as usual and leave it where it is.
    DrvPostMouse(WM_MOUSEMOVE, 300, 100, 0);
    DrvProcessPending();
    EXPECT_EQ(PosOf(f).x, 160);
    // A press inside the frame below the title bar moves nothing.
    Drag(POINTL{200, 80}, {{250, 60}});
    EXPECT_EQ(PosOf(f).x, 160);
    EXPECT_EQ(PosOf(f).y, 60);
}

TEST_F(PmwinTrack, InputQueuedBeforeTheDragBeganIsTheDrags) {
    FRAMECDATA fcd{10, FCF_TITLEBAR, 0, 0};
    HWND f = Make(100, 100, 200, 120, HWND_DESKTOP, WS_VISIBLE | FS_DLGBORDER, 1, WC_FRAME, &fcd);
    ASSERT_NE(f, NULLHANDLE);
    DrvProcessPending();
    const LONG titleY = 100 + 120 - WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME) - 5;
    // A busy loop: the press, the moves and the release are all queued when the press is
    // handled.
    DrvPostMouse(WM_BUTTON1DOWN, 200, titleY, 0);
    DrvPostMouse(WM_MOUSEMOVE, 230, titleY - 10, 0);
    DrvPostMouse(WM_MOUSEMOVE, 240, titleY - 20, 0);
    DrvPostMouse(WM_BUTTON1UP, 240, titleY - 20, 0);
    DrvProcessPending();
    EXPECT_EQ(PosOf(f).x, 140);
    EXPECT_EQ(PosOf(f).y, 80);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE) << "the queued release ended the drag";
    DrvPostMouse(WM_MOUSEMOVE, 300, 200, 0);
    DrvProcessPending();
    EXPECT_EQ(PosOf(f).x, 140);
}

TEST_F(PmwinTrack, SizingFollowsTheEdgesWithinTheWindowsLimits) {
    struct Place {
        LONG x, y, cx, cy;
    };
    // The window: 100 x 100 at 100,100; sizes from 40 x 30 to 150 x 160.
    struct Case {
        const char *what;
        ULONG tf;
        POINTL to; // from the press at 150,150
        Place want;
    } cases[] = {
        {"right and bottom", TF_RIGHT | TF_BOTTOM, {180, 120}, {100, 70, 130, 130}},
        {"left", TF_LEFT, {120, 150}, {70, 100, 130, 100}},
        {"top", TF_TOP, {150, 170}, {100, 100, 100, 120}},
        {"right held at its most", TF_RIGHT, {400, 150}, {100, 100, 150, 100}},
        {"left held at its least", TF_LEFT, {300, 150}, {160, 100, 40, 100}},
        {"bottom held at its most", TF_BOTTOM, {150, 0}, {100, 40, 100, 160}},
    };
    for (const Case &c : cases) {
        HWND w = Make(100, 100, 100, 100);
        OnMessage(w, WM_QUERYTRACKINFO, [](HWND, ULONG, MPARAM, MPARAM mp2) {
            auto *ti = static_cast<PTRACKINFO>(PVOIDFROMMP(mp2));
            ti->ptlMinTrackSize = POINTL{40, 30};
            ti->ptlMaxTrackSize = POINTL{150, 160};
            return MRFROMLONG(TRUE);
        });
        const ULONG tf = c.tf;
        OnMessage(w, WM_BUTTON1DOWN, [tf](HWND hwnd, ULONG, MPARAM, MPARAM) {
            return WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(tf), MPVOID);
        });
        Drag(POINTL{150, 150}, {c.to});
        const SWP got = PosOf(w);
        EXPECT_EQ(got.x, c.want.x) << c.what;
        EXPECT_EQ(got.y, c.want.y) << c.what;
        EXPECT_EQ(got.cx, c.want.cx) << c.what;
        EXPECT_EQ(got.cy, c.want.cy) << c.what;
        WinDestroyWindow(w);
        ClearHandlers();
    }
}

TEST_F(PmwinTrack, NoEdgeOrNoTopLevelWindowIsNoDragAndAGoneWindowEndsIt) {
    HWND w = Make(10, 10, 100, 100);
    EXPECT_EQ(WinSendMsg(w, WM_TRACKFRAME, MPFROMSHORT(0), MPVOID), MRFROMLONG(FALSE));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    // A child drags its top-level window.
    HWND child = Make(5, 5, 20, 20, w);
    DrvPostMouse(WM_BUTTON1DOWN, 20, 20, 0);
    DrvProcessPending();
    EXPECT_EQ(WinSendMsg(child, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), MPVOID), MRFROMLONG(TRUE));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), w);
    DrvPostMouse(WM_MOUSEMOVE, 30, 25, 0);
    DrvProcessPending();
    EXPECT_EQ(PosOf(w).x, 20);
    EXPECT_EQ(PosOf(w).y, 15);
    WinDestroyWindow(w);
    // The window went: mouse messages reach the window under the pointer again.
    HWND other = Make(0, 0, 200, 200);
    bool moved = false;
    OnMessage(other, WM_MOUSEMOVE, [&](HWND, ULONG, MPARAM, MPARAM) {
        moved = true;
        return MRFROMLONG(TRUE);
    });
    EXPECT_EQ(DrvPostMouse(WM_MOUSEMOVE, 50, 50, 0), other);
    DrvProcessPending();
    EXPECT_TRUE(moved);
}

} // namespace
