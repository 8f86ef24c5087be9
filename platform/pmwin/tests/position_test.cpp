// position_test.cpp: WinSetWindowPos and what it sends (WM_ADJUSTWINDOWPOS, WM_SHOW,
// WM_WINDOWPOSCHANGED with the new and the old SWP, WM_SIZE through the default procedure),
// visibility, z-order, coordinates and the window under a point.
#include "support.h"

#include <algorithm>

using namespace pmwintest;

namespace {

using PmwinPosition = PmwinTest;

uintptr_t Shorts(USHORT lo, USHORT hi) {
    // Gives the packed pair as a number that the Step tables can hold. The first value is the low
    // word: Shorts(50, 20) is 0x00140032.
    return reinterpret_cast<uintptr_t>(MPFROM2SHORT(lo, hi));
}

TEST_F(PmwinPosition, SizeSequenceWithNewAndOldRecords) {
    HWND w = Make(10, 10, 50, 20);
    // Gets the creation paint out of the way, so the WM_PAINT at the end of the sequence is caused
    // by the resize.
    DrvProcessPending();
    SWP now{}, old{};
    OnMessage(w, WM_WINDOWPOSCHANGED, [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        // mp1 points to two records in a row, the new one and then the old one. They are copied
        // because the test reads them after the message has returned.
        const SWP *pair = static_cast<const SWP *>(PVOIDFROMMP(mp1));
        now = pair[0];
        old = pair[1];
        // Passing the message on is required: WM_SIZE comes from the default procedure and would
        // be missing from the sequence otherwise.
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    });
    TheLog().Clear();
    ASSERT_TRUE(WinSetWindowPos(w, NULLHANDLE, 0, 0, 80, 30, SWP_SIZE));
    DrvProcessPending();
    // The mp1 of the first two messages is a pointer, so just mp2 is compared there. WM_SIZE
    // carries the old size in mp1 and the new one in mp2.
    static const Step kSized[] = {
        {0, WM_ADJUSTWINDOWPOS, kMp2, 0, 0},
        {0, WM_WINDOWPOSCHANGED, kMp2, 0, 0},
        {0, WM_SIZE, kBoth, Shorts(50, 20), Shorts(80, 30)},
        {0, WM_PAINT, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kSized, std::span<const HWND>(&w, 1)));
    EXPECT_EQ(now.fl, ULONG(SWP_SIZE));
    EXPECT_EQ(now.cx, 80);
    EXPECT_EQ(now.cy, 30);
    // The call passed 0,0 without SWP_MOVE, so the position is ignored and the record holds the
    // one the window already has.
    EXPECT_EQ(now.x, 10);
    EXPECT_EQ(now.y, 10);
    EXPECT_EQ(now.hwnd, w);
    EXPECT_EQ(old.cx, 50);
    EXPECT_EQ(old.cy, 20);
    EXPECT_EQ(old.hwnd, w);
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(w, &r));
    EXPECT_EQ(r.xLeft, 0);
    EXPECT_EQ(r.yBottom, 0);
    EXPECT_EQ(r.xRight, 80);
    EXPECT_EQ(r.yTop, 30);
}

TEST_F(PmwinPosition, SyncPaintWindowPaintsAfterHearingOfItsNewSize) {
    HWND w = Make(0, 0, 50, 20, HWND_DESKTOP, WS_VISIBLE, 0, kLogSyncClass);
    LONG widthSeen = 0;
    OnMessage(w, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        // A width of 50 here would mean that the window painted before its new size was in force.
        widthSeen = r.xRight;
        // WinBeginPaint runs first, as the argument, and its space goes straight to WinEndPaint:
        // nothing is drawn, but the area is validated.
        WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, nullptr));
        return MRFROMLONG(0);
    });
    TheLog().Clear();
    ASSERT_TRUE(WinSetWindowPos(w, NULLHANDLE, 0, 0, 80, 30, SWP_SIZE));
    static const Step kSized[] = {
        {0, WM_ADJUSTWINDOWPOS, kAny, 0, 0},
        {0, WM_WINDOWPOSCHANGED, kAny, 0, 0},
        {0, WM_SIZE, kBoth, Shorts(50, 20), Shorts(80, 30)},
        {0, WM_PAINT, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kSized, std::span<const HWND>(&w, 1))) << "all inside the call";
    EXPECT_EQ(widthSeen, 80);
}

// Which flags reach WM_WINDOWPOSCHANGED for each request on a visible 50 x 20 window at 10,10.
struct PosCase {
    const char *name;
    // Passed on as they are; values whose flag is not in `fl` have no effect.
    LONG x, y, cx, cy;
    ULONG fl;
    ULONG flSeen; // 0: no message at all
    bool sized;   // WM_SIZE follows
};
// Flags that would change nothing are dropped: a move to 30,40 with the size still 50 x 20 is
// reported as SWP_MOVE alone, without WM_SIZE. If no flag is left, no message is sent. A size of
// -5 becomes 0, which still differs from 50 x 20 and so counts as a change.
const PosCase kPosCases[] = {
    {"same size", 0, 0, 50, 20, SWP_SIZE, 0, false},
    {"move only", 30, 40, 0, 0, SWP_MOVE, SWP_MOVE, false},
    {"move with the same size", 30, 40, 50, 20, SWP_MOVE | SWP_SIZE, SWP_MOVE, false},
    {"size and move", 1, 2, 3, 4, SWP_MOVE | SWP_SIZE, SWP_MOVE | SWP_SIZE, true},
    {"show a visible window", 0, 0, 0, 0, SWP_SHOW, 0, false},
    {"hide", 0, 0, 0, 0, SWP_HIDE, SWP_HIDE, false},
    {"negative size is 0", 0, 0, -5, -5, SWP_SIZE, SWP_SIZE, true},
};

TEST_F(PmwinPosition, OnlyRealChangesAreReported) {
    for (const PosCase &c : kPosCases) {
        SCOPED_TRACE(c.name);
        HWND w = Make(10, 10, 50, 20);
        // Stays 0 if the handler does not run, which matches a `flSeen` of 0.
        ULONG seen = 0;
        OnMessage(w, WM_WINDOWPOSCHANGED, [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
            seen = static_cast<const SWP *>(PVOIDFROMMP(mp1))->fl;
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        });
        TheLog().Clear();
        ASSERT_TRUE(WinSetWindowPos(w, NULLHANDLE, c.x, c.y, c.cx, c.cy, c.fl));
        EXPECT_EQ(TheLog().Count(w, WM_WINDOWPOSCHANGED), c.flSeen ? 1u : 0u);
        EXPECT_EQ(seen, c.flSeen);
        EXPECT_EQ(TheLog().Count(w, WM_SIZE), c.sized ? 1u : 0u);
        EXPECT_EQ(TheLog().Count(w, WM_MOVE), 0u) << "WM_MOVE only for CS_MOVENOTIFY classes";
        WinDestroyWindow(w);
    }
}

TEST_F(PmwinPosition, AdjustWindowPosMayChangeTheRequest) {
    HWND w = Make(0, 0, 10, 10);
    OnMessage(w, WM_ADJUSTWINDOWPOS, [](HWND, ULONG, MPARAM mp1, MPARAM) {
        // The record behind mp1 is the request itself, so writing to it changes the result: cx
        // becomes 33 instead of 20, while cy keeps the requested 20.
        static_cast<PSWP>(PVOIDFROMMP(mp1))->cx = 33;
        return MRFROMLONG(0);
    });
    ASSERT_TRUE(WinSetWindowPos(w, NULLHANDLE, 0, 0, 20, 20, SWP_SIZE));
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(w, &swp));
    EXPECT_EQ(swp.cx, 33);
    EXPECT_EQ(swp.cy, 20);
    TheLog().Clear();
    // SWP_NOADJUST skips the message, so the handler, still installed, cannot force 33 and the
    // requested 40 stands.
    ASSERT_TRUE(WinSetWindowPos(w, NULLHANDLE, 0, 0, 40, 40, SWP_SIZE | SWP_NOADJUST));
    EXPECT_EQ(TheLog().Count(w, WM_ADJUSTWINDOWPOS), 0u);
    ASSERT_TRUE(WinQueryWindowPos(w, &swp));
    EXPECT_EQ(swp.cx, 40);
}

TEST_F(PmwinPosition, ShowAndHide) {
    HWND p = Make(0, 0, 50, 50, HWND_DESKTOP, 0);
    HWND c = Make(0, 0, 10, 10, p);
    EXPECT_FALSE(WinIsWindowVisible(c)) << "its parent is hidden";
    TheLog().Clear();
    ASSERT_TRUE(WinShowWindow(p, TRUE));
    const HWND wins[] = {p, c};
    // The child is in `wins` but not in the sequence: showing the parent makes it visible without
    // sending it a message.
    static const Step kShown[] = {
        {0, WM_SHOW, kMp1, TRUE, 0},
        {0, WM_WINDOWPOSCHANGED, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kShown, wins));
    EXPECT_TRUE(WinIsWindowVisible(c));
    TheLog().Clear();
    // Showing marks both windows for painting, but the paints wait for the queue, hence the
    // separate sequence.
    DrvProcessPending();
    static const Step kPainted[] = {
        {0, WM_PAINT, kAny, 0, 0},
        {1, WM_PAINT, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kPainted, wins)) << "the parent paints before its child";
    TheLog().Clear();
    ASSERT_TRUE(WinShowWindow(p, FALSE));
    static const Step kHidden[] = {
        {0, WM_SHOW, kMp1, FALSE, 0},
        {0, WM_WINDOWPOSCHANGED, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kHidden, wins));
    EXPECT_FALSE(WinIsWindowVisible(c));
    // Visibility depends on the parents too: the child is not visible now, although its own
    // WS_VISIBLE bit has not changed.
    EXPECT_TRUE(WinQueryWindowULong(c, QWL_STYLE) & WS_VISIBLE) << "the child keeps its style";
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(p, &swp));
    EXPECT_EQ(swp.fl, ULONG(SWP_HIDE));
}

TEST_F(PmwinPosition, ZOrder) {
    HWND p = Make(0, 0, 50, 50);
    HWND a = Make(0, 0, 10, 10, p);
    HWND b = Make(0, 0, 10, 10, p);
    HWND c = Make(0, 0, 10, 10, p); // top: c, b, a
    // From the top the order becomes b, a, c.
    ASSERT_TRUE(WinSetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(WinQueryWindow(p, QW_TOP), b);
    EXPECT_EQ(WinQueryWindow(p, QW_BOTTOM), c);
    // The second argument names the window that will be directly above, so the order becomes b, c,
    // a.
    ASSERT_TRUE(WinSetWindowPos(c, b, 0, 0, 0, 0, SWP_ZORDER)); // just below b
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), c);
    EXPECT_EQ(WinQueryWindow(c, QW_NEXT), a);
    TheLog().Clear();
    ASSERT_TRUE(WinSetWindowPos(c, b, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(TheLog().Count(c, WM_WINDOWPOSCHANGED), 0u) << "already there";
    // Now the order is a, b, c, which is why `c` reports `b` as the window it lies behind.
    ASSERT_TRUE(WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(WinQueryWindow(p, QW_TOP), a);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(c, &swp));
    EXPECT_EQ(swp.hwndInsertBehind, b) << "the window above it";
}

TEST_F(PmwinPosition, CoordinatesAndTheWindowUnderAPoint) {
    HWND p = Make(10, 20, 100, 100);
    HWND c = Make(5, 5, 20, 20, p);
    HWND hidden = Make(50, 50, 20, 20, p, 0);
    // The child's origin on the desktop is 10 + 5, 20 + 5, so 1,1 maps to 16,26. Going from there
    // into the parent takes off 10,20 and leaves 6,6.
    POINTL pt{1, 1};
    ASSERT_TRUE(WinMapWindowPoints(c, HWND_DESKTOP, &pt, 1));
    EXPECT_EQ(pt.x, 16);
    EXPECT_EQ(pt.y, 26);
    ASSERT_TRUE(WinMapWindowPoints(HWND_DESKTOP, p, &pt, 1));
    EXPECT_EQ(pt.x, 6);
    EXPECT_EQ(pt.y, 6);
    POINTL in{16, 26};
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &in, TRUE), c);
    // With FALSE the search stops at the direct children of the desktop and does not go down to
    // `c`.
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &in, FALSE), p);
    POINTL edge{10 + 5 + 20, 26}; // one past the child's right edge
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &edge, TRUE), p);
    // In the parent this is 55,55, inside the hidden window's 50 to 70.
    POINTL overHidden{65, 75};
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &overHidden, TRUE), p)
        << "hidden windows are skipped";
    (void)hidden;
    POINTL outside{-1, 0};
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &outside, TRUE), NULLHANDLE);
}

TEST_F(PmwinPosition, EnableSendsWmEnableOnChange) {
    HWND w = Make(0, 0, 10, 10);
    ASSERT_TRUE(WinEnableWindow(w, FALSE));
    // Disabling a window that is already disabled succeeds but sends nothing, so the sequence has
    // a single WM_ENABLE with FALSE. The log is not cleared, which is why WM_CREATE leads it.
    ASSERT_TRUE(WinEnableWindow(w, FALSE));
    ASSERT_TRUE(WinEnableWindow(w, TRUE));
    static const Step kEnable[] = {
        {0, WM_CREATE, kAny, 0, 0},
        {0, WM_ENABLE, kMp1, FALSE, 0},
        {0, WM_ENABLE, kMp1, TRUE, 0},
    };
    EXPECT_TRUE(SequenceIs(kEnable, std::span<const HWND>(&w, 1)));
}

} // namespace

// Windows far out at the edges of the coordinate range are placed, painted, drawn into and
// hit-tested without any sum wrapping.
TEST_F(PmwinPosition, ExtremeCoordinatesStayWellDefined) {
    // In the first case 0x7FFFFFF0 leaves room for 15 more, so the right and top edges of a 100 x
    // 100 window do not fit in a LONG.
    const struct {
        const char *name;
        LONG x, y, cx, cy;
    } cases[] = {
        {"near the largest", 0x7FFFFFF0, 0x7FFFFFF0, 100, 100},
        {"near the smallest", -0x7FFFFFF0, -0x7FFFFFF0, 100, 100},
        {"huge size", 10, 10, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HWND parent = Make(c.x, c.y, c.cx, c.cy);
        // The child's far edges overflow too. The huge parent, recognised by its width above 1000,
        // gets its child close to the right end of the range; the others get it at 50.
        HWND child = Make(c.cx > 1000 ? 0x7FFFFF00 : 50, 50, 0x7FFFFFFF, 0x7FFFFFFF, parent);
        ASSERT_TRUE(WinIsWindow(hab_, child));
        ASSERT_TRUE(parent && child);
        EXPECT_TRUE(WinInvalidateRect(parent, nullptr, TRUE));
        EXPECT_TRUE(WinUpdateWindow(parent));
        HPS hps = WinGetPS(child);
        ASSERT_NE(hps, 0u);
        POINTL at{0, 0};
        GpiMove(hps, &at);
        // Added to the child's origin on the desktop, this end point can pass the end of the
        // range, so the line exercises the sums made while drawing.
        at = POINTL{0x7FFFFFFF, 0x7FFFFFFF};
        GpiLine(hps, &at);
        WinReleasePS(hps);
        // The child's origin on the desktop, held at the ends of the range.
        const LONG childX = c.cx > 1000 ? 0x7FFFFF00 : 50;
        // Adds in 64 bits and then clamps: 0x7FFFFFF0 + 50 is 2147483682, held at 2147483647. The
        // negative case, -2147483632 + 50, fits and is not altered.
        auto held = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        POINTL pt{0, 0};
        EXPECT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, &pt, 1));
        EXPECT_EQ(pt.x, held(int64_t(c.x) + childX));
        EXPECT_EQ(pt.y, held(int64_t(c.y) + 50));
        POINTL probe{5, 5};
        // The result is not checked; the call is there to run the hit test with these coordinates.
        WinWindowFromPoint(parent, &probe, TRUE);
        // A left edge of -0x7FFFFFFF plus a width of 0x7FFFFFFF puts the right edge at 0, the
        // opposite end of the range from where the child was.
        EXPECT_TRUE(WinSetWindowPos(child, NULLHANDLE, -0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF,
                                    0x7FFFFFFF, SWP_MOVE | SWP_SIZE));
        WinUpdateWindow(parent);
        WinDestroyWindow(parent);
    }
}
