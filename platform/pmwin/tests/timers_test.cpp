// timers_test.cpp: WinStartTimer / WinStopTimer and WM_TIMER on the virtual clock: intervals,
// 16-bit ids, stopping, restarting, several timers in time order.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinTimer = PmwinTest;

std::vector<ULONG> TickClocks(HWND hwnd, USHORT id) {
    std::vector<ULONG> at;
    for (const Logged &l : TheLog().Entries())
        if (l.hwnd == hwnd && l.msg == WM_TIMER && SHORT1FROMMP(MPARAM(l.mp1)) == id)
            at.push_back(l.clock);
    return at;
}

TEST_F(PmwinTimer, TicksAtEachIntervalOnTheVirtualClock) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    EXPECT_EQ(DrvQueryClock(), 0u) << "virtual time starts with WinInitialize";
    ASSERT_EQ(WinStartTimer(hab_, w, 1, 100), 1u);
    TheLog().Clear();
    DrvAdvanceClock(350);
    EXPECT_EQ(DrvQueryClock(), 350u);
    static const Step kTicks[] = {
        {0, WM_TIMER, kBoth, 1, 0},
        {0, WM_TIMER, kBoth, 1, 0},
        {0, WM_TIMER, kBoth, 1, 0},
    };
    EXPECT_TRUE(SequenceIs(kTicks, std::span<const HWND>(&w, 1)));
    EXPECT_EQ(TickClocks(w, 1), (std::vector<ULONG>{100, 200, 300}))
        << "each tick is dispatched at its due time";
    ULONG due = 0;
    ASSERT_TRUE(DrvQueryNextTimer(w, 1, &due));
    EXPECT_EQ(due, 400u);
    EXPECT_EQ(WinGetCurrentTime(hab_), 350u);
}

TEST_F(PmwinTimer, TwoTimersInTimeOrder) {
    HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    HWND b = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    ASSERT_EQ(WinStartTimer(hab_, a, 1, 30), 1u);
    ASSERT_EQ(WinStartTimer(hab_, b, 2, 45), 2u);
    TheLog().Clear();
    DrvAdvanceClock(100);
    const HWND wins[] = {a, b};
    static const Step kTicks[] = {
        {0, WM_TIMER, kMp1, 1, 0}, // 30
        {1, WM_TIMER, kMp1, 2, 0}, // 45
        {0, WM_TIMER, kMp1, 1, 0}, // 60
        {0, WM_TIMER, kMp1, 1, 0}, // 90 (and b's 90: a started first)
        {1, WM_TIMER, kMp1, 2, 0}, // 90
    };
    EXPECT_TRUE(SequenceIs(kTicks, wins));
}

// Which ids WinStartTimer takes for a window: ids are 16-bit, 0 is the failure result.
struct IdCase {
    ULONG id;
    ULONG result;
};
const IdCase kIdCases[] = {{1, 1}, {0x7fff, 0x7fff}, {0xffff, 0xffff},
                           {0, 0}, {0x10000, 0},     {0x10001, 0}};

TEST_F(PmwinTimer, IdsAreSixteenBit) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    for (const IdCase &c : kIdCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(WinStartTimer(hab_, w, c.id, 50), c.result);
    }
    TheLog().Clear();
    DrvAdvanceClock(50);
    EXPECT_EQ(TickClocks(w, 0xffff), std::vector<ULONG>{50});
    EXPECT_EQ(TickClocks(w, 1), std::vector<ULONG>{50}) << "0x10001 did not alias id 1";
    EXPECT_EQ(TheLog().Count(w, WM_TIMER), 3u);
    EXPECT_EQ(WinStartTimer(hab_, 0x80004321, 1, 50), 0u) << "no such window";
}

TEST_F(PmwinTimer, StopAndRestart) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    ASSERT_EQ(WinStartTimer(hab_, w, 1, 100), 1u);
    DrvAdvanceClock(150);
    ASSERT_TRUE(WinStopTimer(hab_, w, 1));
    EXPECT_FALSE(WinStopTimer(hab_, w, 1)) << "stopped already";
    EXPECT_FALSE(WinStopTimer(hab_, w, 9)) << "never started";
    TheLog().Clear();
    DrvAdvanceClock(500);
    EXPECT_EQ(TheLog().Count(w, WM_TIMER), 0u);
    // Starting a running timer again restarts its interval from now.
    ASSERT_EQ(WinStartTimer(hab_, w, 1, 100), 1u); // at 650: due 750
    DrvAdvanceClock(50);
    ASSERT_EQ(WinStartTimer(hab_, w, 1, 200), 1u); // at 700: due 900
    TheLog().Clear();
    DrvAdvanceClock(300);
    EXPECT_EQ(TickClocks(w, 1), std::vector<ULONG>{900});
}

TEST_F(PmwinTimer, TimerStoppedInsideItsOwnTick) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    ASSERT_EQ(WinStartTimer(hab_, w, 4, 10), 4u);
    OnMessage(w, WM_TIMER, [&](HWND hwnd, ULONG, MPARAM mp1, MPARAM) {
        WinStopTimer(hab_, hwnd, SHORT1FROMMP(mp1));
        return MRFROMLONG(0);
    });
    DrvAdvanceClock(100);
    EXPECT_EQ(TheLog().Count(w, WM_TIMER), 1u);
}

TEST_F(PmwinTimer, QueueTimerWithoutWindowGetsAnId) {
    ULONG id = WinStartTimer(hab_, NULLHANDLE, 0, 20);
    ASSERT_NE(id, 0u);
    ULONG id2 = WinStartTimer(hab_, NULLHANDLE, 0, 20);
    EXPECT_NE(id2, id);
    DrvAdvanceClock(19);
    QMSG q;
    EXPECT_FALSE(WinPeekMsg(hab_, &q, NULLHANDLE, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    DrvAdvanceClock(1); // dispatch of a window-less WM_TIMER does nothing
    EXPECT_TRUE(WinStopTimer(hab_, NULLHANDLE, id));
    EXPECT_TRUE(WinStopTimer(hab_, NULLHANDLE, id2));
}

TEST_F(PmwinTimer, ZeroIntervalStillLetsTimeMove) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    ASSERT_EQ(WinStartTimer(hab_, w, 1, 0), 1u);
    DrvAdvanceClock(5);
    EXPECT_EQ(TheLog().Count(w, WM_TIMER), 5u) << "the shortest interval is 1 ms";
}

} // namespace

namespace {

// A held-up clock catches up in one jump: each timer that fell due meanwhile ticks once (its
// missed ticks merged, as in PM), in the order they fell due, and keeps its interval after.
TEST_F(PmwinTimer, CatchUpTicksEachTimerOnceAndKeepsTheIntervals) {
    HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0), b = Make(10, 0, 10, 10, HWND_DESKTOP, 0);
    ASSERT_EQ(WinStartTimer(hab_, a, 1, 100), 1u);
    ASSERT_EQ(WinStartTimer(hab_, b, 2, 250), 2u);
    ULONG due = 0;
    ASSERT_TRUE(DrvQueryNextDue(&due));
    EXPECT_EQ(due, 100u) << "the earliest of all timers";
    TheLog().Clear();
    DrvCatchUpClock(1000);
    EXPECT_EQ(DrvQueryClock(), 1000u);
    EXPECT_EQ(TickClocks(a, 1), (std::vector<ULONG>{1000})) << "ten ticks due, one delivered";
    EXPECT_EQ(TickClocks(b, 2), (std::vector<ULONG>{1000})) << "four ticks due, one delivered";
    std::vector<HWND> order;
    for (const Logged &l : TheLog().Entries())
        if (l.msg == WM_TIMER)
            order.push_back(l.hwnd);
    EXPECT_EQ(order, (std::vector<HWND>{a, b})) << "in the order they fell due";
    ASSERT_TRUE(DrvQueryNextDue(&due));
    EXPECT_EQ(due, 1100u) << "the grid of the intervals is kept";
    ASSERT_TRUE(DrvQueryNextTimer(b, 2, &due));
    EXPECT_EQ(due, 1250u);
    TheLog().Clear();
    DrvAdvanceClock(300);
    EXPECT_EQ(TickClocks(a, 1), (std::vector<ULONG>{1100, 1200, 1300}));
    EXPECT_EQ(TickClocks(b, 2), (std::vector<ULONG>{1250}));
    WinStopTimer(hab_, a, 1);
    WinStopTimer(hab_, b, 2);
    EXPECT_FALSE(DrvQueryNextDue(&due)) << "no timer runs";
}

} // namespace
