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

namespace {

// The ticks of one run as (window, clock) in the order they were dispatched.
std::vector<std::pair<HWND, ULONG>> Ticks() {
    std::vector<std::pair<HWND, ULONG>> ticks;
    for (const Logged &l : TheLog().Entries())
        if (l.msg == WM_TIMER)
            ticks.emplace_back(l.hwnd, l.clock);
    return ticks;
}

// Many timers with intervals that meet often: the ticks come in time order, and ticks that
// fall due together come in the order the timers were started, as a plain model of the
// clock says.
TEST_F(PmwinTimer, ManyTimersTickInTimeThenStartOrder) {
    const ULONG kIntervals[] = {6, 4, 3, 12, 4, 1, 6, 2, 12, 5, 3, 60, 10, 4, 6, 15};
    std::vector<HWND> wins;
    for (ULONG ms : kIntervals) {
        wins.push_back(Make(0, 0, 10, 10, HWND_DESKTOP, 0));
        ASSERT_EQ(WinStartTimer(hab_, wins.back(), 1, ms), 1u);
    }
    TheLog().Clear();
    DrvAdvanceClock(120);
    std::vector<std::pair<HWND, ULONG>> model;
    for (ULONG t = 1; t <= 120; ++t)
        for (size_t i = 0; i < wins.size(); ++i)
            if (t % kIntervals[i] == 0)
                model.emplace_back(wins[i], t);
    EXPECT_EQ(Ticks(), model);
}

// A restart puts a timer behind the others that fall due with it: ties go by the last start.
TEST_F(PmwinTimer, RestartedTimerTicksAfterTheOthersOfItsTime) {
    HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0), b = Make(0, 0, 10, 10, HWND_DESKTOP, 0),
         c = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    for (HWND w : {a, b, c})
        ASSERT_EQ(WinStartTimer(hab_, w, 1, 50), 1u);
    ASSERT_EQ(WinStartTimer(hab_, a, 1, 50), 1u);
    TheLog().Clear();
    DrvAdvanceClock(100);
    const std::vector<std::pair<HWND, ULONG>> expected = {{b, 50},  {c, 50},  {a, 50},
                                                          {b, 100}, {c, 100}, {a, 100}};
    EXPECT_EQ(Ticks(), expected);
}

// What happens to ticks that have fallen due (pending) when the first of them, in its own
// WM_TIMER, stops, restarts or destroys the others, or starts a new timer.
enum class Act { Stop, Restart, Destroy, StartNew };
struct DueCase {
    const char *name;
    Act act;
    // What the 200 ms bring (the action comes at 100): b's ticks, c's (untouched) and those
    // of c's timer 2 (started at 100 in the last case).
    std::vector<ULONG> bTicks, cTicks, newTicks;
};
const DueCase kDueCases[] = {
    {"stopped: its pending tick is dropped", Act::Stop, {}, {100, 200}, {}},
    {"restarted: the pending tick is dropped, the interval runs from now",
     Act::Restart,
     {130, 160, 190},
     {100, 200},
     {}},
    {"destroyed: no tick reaches it", Act::Destroy, {}, {100, 200}, {}},
    {"a timer started meanwhile leaves the pending ticks alone",
     Act::StartNew,
     {100, 200},
     {100, 200},
     {150, 200}},
};

TEST_F(PmwinTimer, TicksThatFellDueMeetStopsRestartsAndDestruction) {
    for (const DueCase &dc : kDueCases) {
        SCOPED_TRACE(dc.name);
        HWND a = Make(0, 0, 10, 10, HWND_DESKTOP, 0), b = Make(0, 0, 10, 10, HWND_DESKTOP, 0),
             c = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
        for (HWND w : {a, b, c})
            ASSERT_EQ(WinStartTimer(hab_, w, 1, 100), 1u);
        const ULONG start = DrvQueryClock();
        bool acted = false;
        OnMessage(a, WM_TIMER, [&](HWND, ULONG, MPARAM, MPARAM) {
            if (acted)
                return MRFROMLONG(0);
            acted = true;
            switch (dc.act) {
            case Act::Stop:
                EXPECT_TRUE(WinStopTimer(hab_, b, 1));
                break;
            case Act::Restart:
                EXPECT_EQ(WinStartTimer(hab_, b, 1, 30), 1u);
                break;
            case Act::Destroy:
                EXPECT_TRUE(WinDestroyWindow(b));
                break;
            case Act::StartNew:
                EXPECT_EQ(WinStartTimer(hab_, c, 2, 50), 2u);
                break;
            }
            return MRFROMLONG(0);
        });
        TheLog().Clear();
        DrvAdvanceClock(200);
        auto relative = [&](std::vector<ULONG> at) {
            for (ULONG &t : at)
                t -= start;
            return at;
        };
        EXPECT_EQ(relative(TickClocks(b, 1)), dc.bTicks);
        EXPECT_EQ(relative(TickClocks(c, 1)), dc.cTicks);
        EXPECT_EQ(relative(TickClocks(c, 2)), dc.newTicks);
        EXPECT_EQ(relative(TickClocks(a, 1)), (std::vector<ULONG>{100, 200}));
        ULONG due = 0;
        EXPECT_EQ(DrvQueryNextTimer(b, 1, &due) != FALSE,
                  dc.act != Act::Stop && dc.act != Act::Destroy);
        ClearHandlers();
        WinDestroyWindow(a);
        WinDestroyWindow(c);
        if (dc.act != Act::Destroy)
            WinDestroyWindow(b);
        EXPECT_FALSE(DrvQueryNextDue(&due)) << "the windows' timers went with them";
    }
}

// A queue's timers, its own and its windows', go with it.
TEST_F(PmwinTimer, DestroyedQueueTakesItsTimersAlong) {
    HWND w = Make(0, 0, 10, 10, HWND_DESKTOP, 0);
    ASSERT_EQ(WinStartTimer(hab_, w, 3, 40), 3u);
    ASSERT_NE(WinStartTimer(hab_, NULLHANDLE, 0, 70), 0u);
    ULONG due = 0;
    ASSERT_TRUE(DrvQueryNextDue(&due));
    EXPECT_EQ(due, DrvQueryClock() + 40);
    ASSERT_TRUE(WinDestroyMsgQueue(hmq_));
    hmq_ = WinCreateMsgQueue(hab_, 0);
    ASSERT_TRUE(hmq_);
    EXPECT_FALSE(DrvQueryNextDue(&due)) << "a new queue starts with none";
    EXPECT_FALSE(DrvQueryNextTimer(NULLHANDLE, 0, &due));
}

} // namespace
