// destroy_test.cpp: WinDestroyWindow: WM_DESTROY to the children first (top child first, each
// after its own children), then to the window, all while every one of them still exists;
// then timers, queued messages and relations go.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinDestroy = PmwinTest;

// The tree is p with children a and b, and c inside a. As b was created last it lies on top, so
// the order is b, then c before its parent a, and p at the end.
TEST_F(PmwinDestroy, ChildrenFirstThenTheWindowWhileAllExist) {
    HWND p = Make(0, 0, 100, 100);
    HWND a = Make(0, 0, 50, 50, p);
    HWND c = Make(0, 0, 10, 10, a);
    HWND b = Make(50, 50, 50, 50, p);
    // Gives the focus to the deepest window, so that the destruction has to take it away from a
    // descendant and not from p itself.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, c));
    bool childrenAlive = false;
    // p gets its WM_DESTROY last, so this is the latest moment at which the children can be
    // checked. They must still be valid and still linked, with b on top.
    OnMessage(p, WM_DESTROY, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        childrenAlive = WinIsWindow(hab_, a) && WinIsWindow(hab_, b) && WinIsWindow(hab_, c) &&
                        WinQueryWindow(hwnd, QW_TOP) == b;
        return MRFROMLONG(0);
    });
    // Drops the creation and focus messages logged so far, then narrows the log to the two
    // messages whose order matters.
    TheLog().Clear();
    TheLog().Only({WM_DESTROY, WM_SETFOCUS});
    ASSERT_TRUE(WinDestroyWindow(p));
    // Steps refer to this array by index: 0 is p, 1 is a, 2 is b and 3 is c.
    const HWND wins[] = {p, a, b, c};
    static const Step kDestroyed[] = {
        {3, WM_SETFOCUS, kBoth, 0, FALSE}, // the focus leaves first
        {2, WM_DESTROY, kBoth, 0, 0},      {3, WM_DESTROY, kBoth, 0, 0},
        {1, WM_DESTROY, kBoth, 0, 0},      {0, WM_DESTROY, kBoth, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kDestroyed, wins));
    EXPECT_TRUE(childrenAlive);
    for (HWND h : wins)
        EXPECT_FALSE(WinIsWindow(hab_, h));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
}

// The second window is the control: its message must survive while the timer and message of the
// destroyed one vanish.
TEST_F(PmwinDestroy, TimersAndQueuedMessagesGoWithTheWindow) {
    HWND w = Make(0, 0, 10, 10);
    HWND other = Make(0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab_, w, 1, 100), 1u);
    ASSERT_TRUE(WinPostMsg(w, WM_USER, MPVOID, MPVOID));
    ASSERT_TRUE(WinPostMsg(other, WM_USER + 1, MPVOID, MPVOID));
    ASSERT_TRUE(WinDestroyWindow(w));
    ULONG due = 0;
    EXPECT_FALSE(DrvQueryNextTimer(w, 1, &due));
    QMSG q;
    // The range takes in both posted messages. Had the one for w survived, it would come out
    // first, having been posted first, and the handle check would fail.
    ASSERT_TRUE(WinPeekMsg(hab_, &q, NULLHANDLE, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(q.hwnd, other);
    EXPECT_FALSE(WinPeekMsg(hab_, &q, NULLHANDLE, WM_USER, WM_USER + 1, PM_REMOVE));
    TheLog().Clear();
    // The clock moves by 500, five times the timer's interval of 100, so a timer still running
    // would have had ample time to fire.
    DrvAdvanceClock(500);
    EXPECT_EQ(TheLog().Count(w, WM_TIMER), 0u);
}

// The handle becomes invalid while its own procedure is still running, but the procedure may
// finish and its result must still reach the sender.
TEST_F(PmwinDestroy, WindowMayDestroyItselfInItsProcedure) {
    HWND w = Make(0, 0, 10, 10);
    bool validAfter = true;
    OnMessage(w, WM_USER, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        WinDestroyWindow(hwnd);
        validAfter = WinIsWindow(hab_, hwnd);
        return MRFROMLONG(7);
    });
    // The 7 is returned after the window is gone, which shows that the send does not drop the
    // result along with the window.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w, WM_USER, MPVOID, MPVOID)), 7u);
    EXPECT_FALSE(validAfter);
    EXPECT_EQ(TheLog().Count(w, WM_DESTROY), 1u);
    // A window created for this line alone is destroyed with success, in contrast to the stale
    // handle in the next check.
    EXPECT_TRUE(WinDestroyWindow(Make(0, 0, 1, 1)));
    EXPECT_FALSE(WinDestroyWindow(w)) << "a second destroy of a gone window fails";
}

// The child's WM_DESTROY arrives while p is already being destroyed. The nested call reports
// success but must not start a second round, hence one WM_DESTROY for p and one for c.
TEST_F(PmwinDestroy, DestroyDuringDestroyIsHarmless) {
    HWND p = Make(0, 0, 10, 10);
    HWND c = Make(0, 0, 5, 5, p);
    OnMessage(c, WM_DESTROY, [&](HWND, ULONG, MPARAM, MPARAM) {
        EXPECT_TRUE(WinDestroyWindow(p)) << "already going: nothing more happens";
        return MRFROMLONG(0);
    });
    ASSERT_TRUE(WinDestroyWindow(p));
    EXPECT_EQ(TheLog().Count(p, WM_DESTROY), 1u);
    EXPECT_EQ(TheLog().Count(c, WM_DESTROY), 1u);
}

// Input a window does not use climbs from owner to owner, so a cycle would never end. Both the
// two-window cycle and self-ownership are refused, and a refused call leaves the owner as it was.
TEST_F(PmwinDestroy, OwnerChainsNeverLoop) {
    HWND a = Make(0, 0, 10, 10);
    HWND b = Make(0, 0, 10, 10);
    ASSERT_TRUE(WinSetOwner(a, b));
    EXPECT_FALSE(WinSetOwner(b, a)) << "b would own itself through a";
    EXPECT_FALSE(WinSetOwner(a, a));
    EXPECT_EQ(WinQueryWindow(b, QW_OWNER), NULLHANDLE);
    // The key is sent to a, which is owned by b. The single WM_CHAR in the log of b proves that it
    // was passed on and did not come round again.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    DrvPostChar('x', 0, 0);
    DrvProcessPending();
    EXPECT_EQ(TheLog().Count(b, WM_CHAR), 1u) << "the key went up the chain once";
}

// Ownership is not parentage: both windows are children of the desktop. Destroying the owner
// therefore leaves the owned window alive and just resets its owner to null.
TEST_F(PmwinDestroy, OwnedWindowsLoseTheirOwner) {
    HWND owner = Make(0, 0, 10, 10);
    HWND owned = Make(0, 0, 10, 10, HWND_DESKTOP, WS_VISIBLE, 0, kLogClass, nullptr, owner);
    ASSERT_EQ(WinQueryWindow(owned, QW_OWNER), owner);
    ASSERT_TRUE(WinDestroyWindow(owner));
    EXPECT_TRUE(WinIsWindow(hab_, owned));
    EXPECT_EQ(WinQueryWindow(owned, QW_OWNER), NULLHANDLE);
}

} // namespace
