// messages_test.cpp: sending (direct, re-entrant), posting (first in, first out), retrieval
// order (posted, then WM_PAINT, then WM_TIMER), filters, WM_QUIT and the idle driver.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinMessages = PmwinTest;

// Checks how messages travel: sends run at once inside the caller, while posts wait in the queue
// until a loop takes them out. The tests queue messages in a known order, pull them with
// WinPeekMsg, WinGetMsg or the driver, and compare the log or the returned QMSG with what should
// come. Here two windows send to each other until the count reaches 0, which shows the nesting.
TEST_F(PmwinMessages, SendIsADirectReentrantCall) {
    HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    HWND b = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    int depth = 0, deepest = 0;
    OnMessage(a, WM_USER, [&](HWND, ULONG, MPARAM mp1, MPARAM) {
        ++depth;
        deepest = std::max(deepest, depth);
        ULONG n = LONGFROMMP(mp1);
        // Window a runs with 3, 2, 1 and 0, as b passes its number on unchanged. The innermost
        // returns 100 and each of the four levels adds 1, giving 104.
        MRESULT r = n ? WinSendMsg(b, WM_USER, MPFROMLONG(n - 1), MPVOID) : MRFROMLONG(100);
        --depth;
        return MRFROMLONG(LONGFROMMR(r) + 1);
    });
    OnMessage(b, WM_USER,
              [&](HWND, ULONG, MPARAM mp1, MPARAM) { return WinSendMsg(a, WM_USER, mp1, MPVOID); });
    EXPECT_EQ(LONGFROMMR(WinSendMsg(a, WM_USER, MPFROMLONG(3), MPVOID)), 104u);
    EXPECT_EQ(deepest, 4) << "each send runs inside the one that made it";
    QMSG q;
    EXPECT_FALSE(WinPeekMsg(hab_, &q, NULLHANDLE, 0, 0, PM_NOREMOVE)) << "nothing was queued";
}

TEST_F(PmwinMessages, PostedMessagesArriveInOrderAfterSends) {
    HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    HWND b = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    TheLog().Clear();
    ASSERT_TRUE(WinPostMsg(a, WM_USER + 1, MPFROMLONG(1), MPFROMLONG(2)));
    ASSERT_TRUE(WinPostMsg(b, WM_USER + 2, MPVOID, MPVOID));
    // Sent after two posts but logged before them, since it does not go through the queue.
    WinSendMsg(a, WM_USER + 3, MPVOID, MPVOID);
    ASSERT_TRUE(WinPostMsg(a, WM_USER + 4, MPVOID, MPVOID));
    QMSG q;
    while (WinPeekMsg(hab_, &q, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab_, &q);
    const HWND wins[] = {a, b};
    static const Step kOrder[] = {
        {0, WM_USER + 3, kAny, 0, 0},
        {0, WM_USER + 1, kBoth, 1, 2},
        {1, WM_USER + 2, kAny, 0, 0},
        {0, WM_USER + 4, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kOrder, wins));
}

TEST_F(PmwinMessages, PeekWithoutRemoveAndFilters) {
    HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    HWND child = Make(0, 0, 5, 5, a, 0);
    HWND b = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    WinPostMsg(b, WM_USER + 1, MPVOID, MPVOID);
    WinPostMsg(child, WM_USER + 2, MPVOID, MPVOID);
    WinPostMsg(a, WM_USER + 3, MPVOID, MPVOID);
    QMSG q{};
    // Two zeros for the message range and a null window mean no filter, so the oldest message is
    // returned.
    ASSERT_TRUE(WinPeekMsg(hab_, &q, NULLHANDLE, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 1));
    ASSERT_TRUE(WinPeekMsg(hab_, &q, NULLHANDLE, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 1)) << "still there";
    // A window filter takes the window and its descendants.
    ASSERT_TRUE(WinPeekMsg(hab_, &q, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.hwnd, child);
    // First and last are the same, so just this kind matches; it is taken from behind the message
    // for b, which keeps its place.
    ASSERT_TRUE(WinPeekMsg(hab_, &q, NULLHANDLE, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(q.hwnd, a);
    ASSERT_TRUE(WinPeekMsg(hab_, &q, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.hwnd, b);
    EXPECT_FALSE(WinPeekMsg(hab_, &q, NULLHANDLE, 0, 0, PM_REMOVE));
}

TEST_F(PmwinMessages, PostedThenPaintThenTimer) {
    // Both timers fall due at 10. A's tick, handled first, posts to B and shows B, so that a
    // posted message, a paint and B's tick all wait at once.
    HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    HWND b = Make(20, 0, 10, 10, HWND_DESKTOP, 0);
    ASSERT_EQ(WinStartTimer(hab_, a, 1, 10), 1u);
    ASSERT_EQ(WinStartTimer(hab_, b, 2, 10), 2u);
    OnMessage(a, WM_TIMER, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        // Stopped on its first tick, so that each timer appears once in the log.
        WinStopTimer(hab_, hwnd, 1);
        WinPostMsg(b, WM_USER, MPVOID, MPVOID);
        // Showing b makes it need a paint, while its own tick is already due.
        WinShowWindow(b, TRUE);
        return MRFROMLONG(0);
    });
    OnMessage(b, WM_TIMER, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        WinStopTimer(hab_, hwnd, 2);
        return MRFROMLONG(0);
    });
    TheLog().Clear();
    TheLog().Only({WM_USER, WM_PAINT, WM_TIMER});
    DrvAdvanceClock(10);
    const HWND wins[] = {a, b};
    static const Step kOrder[] = {
        {0, WM_TIMER, kBoth, 1, 0},
        {1, WM_USER, kAny, 0, 0},
        {1, WM_PAINT, kAny, 0, 0},
        {1, WM_TIMER, kBoth, 2, 0},
    };
    EXPECT_TRUE(SequenceIs(kOrder, wins));
}

TEST_F(PmwinMessages, GetMsgEndsOnQuit) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    WinPostMsg(w, WM_USER, MPVOID, MPVOID);
    // The quit message keeps its place between the two posts and is not moved to the front.
    WinPostMsg(NULLHANDLE, WM_QUIT, MPFROMLONG(5), MPVOID);
    WinPostMsg(w, WM_USER + 1, MPVOID, MPVOID);
    QMSG q;
    ASSERT_TRUE(WinGetMsg(hab_, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_USER));
    EXPECT_FALSE(WinGetMsg(hab_, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
    EXPECT_EQ(LONGFROMMP(q.mp1), 5u);
    // FALSE marks only the quit message, which has been removed; the queue can still be read
    // afterwards.
    ASSERT_TRUE(WinGetMsg(hab_, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 1));
}

TEST_F(PmwinMessages, CloseByDefaultEndsTheLoop) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    // Closing is an ordinary message to WinGetMsg; the loop ends only after it has been dispatched
    // to the default procedure.
    WinPostMsg(w, WM_CLOSE, MPVOID, MPVOID);
    QMSG q;
    ASSERT_TRUE(WinGetMsg(hab_, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_CLOSE));
    WinDispatchMsg(hab_, &q); // WinDefWindowProc posts WM_QUIT
    EXPECT_FALSE(WinGetMsg(hab_, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
}

TEST_F(PmwinMessages, IdleProcFeedsTheLoopUntilItRunsOut) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    struct Ctx {
        HWND w;
        int fed = 0;
    } ctx{w};
    // A lambda without captures converts to the plain function pointer needed here, so its state
    // comes through the pointer to ctx, which must live as long as the proc is installed.
    DrvSetIdleProc(
        [](PVOID p) -> BOOL {
            auto *c = static_cast<Ctx *>(p);
            // The calls post 0, 1 and 2; the fourth finds fed at 3 and returns FALSE, which makes
            // WinGetMsg end the loop after three messages.
            if (c->fed == 3)
                return FALSE;
            WinPostMsg(c->w, WM_USER, MPFROMLONG(c->fed++), MPVOID);
            return TRUE;
        },
        &ctx);
    TheLog().Clear();
    QMSG q;
    int n = 0;
    while (WinGetMsg(hab_, &q, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab_, &q);
        ++n;
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(TheLog().Count(w, WM_USER), 3u);
    // Without an idle proc an empty queue ends the loop at once.
    DrvSetIdleProc(nullptr, nullptr);
    EXPECT_FALSE(WinGetMsg(hab_, &q, NULLHANDLE, 0, 0));
}

TEST_F(PmwinMessages, BroadcastToChildren) {
    HWND p = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    HWND a = Make(0, 0, 5, 5, p, 0);
    HWND g = Make(0, 0, 2, 2, a, 0);
    // Without BMSG_DESCENDANTS only the direct child a is reached, neither g below it nor p
    // itself. Being sent, it is counted before the call returns.
    ASSERT_TRUE(WinBroadcastMsg(p, WM_USER, MPVOID, MPVOID, BMSG_SEND));
    EXPECT_EQ(TheLog().Count(a, WM_USER), 1u);
    EXPECT_EQ(TheLog().Count(g, WM_USER), 0u);
    EXPECT_EQ(TheLog().Count(p, WM_USER), 0u);
    ASSERT_TRUE(WinBroadcastMsg(p, WM_USER, MPVOID, MPVOID, BMSG_POST | BMSG_DESCENDANTS));
    // The second broadcast is posted, so it must be dispatched before counting. The log was not
    // cleared: a has 1 + 1 = 2, g has 0 + 1 = 1.
    DrvProcessPending();
    EXPECT_EQ(TheLog().Count(a, WM_USER), 2u);
    EXPECT_EQ(TheLog().Count(g, WM_USER), 1u);
}

} // namespace
