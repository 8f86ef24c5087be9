// input_test.cpp: mouse messages to the window under the pointer (window coordinates in mp1,
// KC_* flags in the high word of mp2), WM_CHAR to the focus window, capture and focus changes.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinInput = PmwinTest;

// Posts input through the driver and checks both the window it is aimed at and the messages that
// arrive. The driver's post calls return the target at once, while the log fills only when
// DrvProcessPending dispatches. Tests that read the log first clear it of what creating windows
// left there. They then compare it with a table of steps, whose first number is an index into
// wins. Shorts packs two halves, low one first, into the form in which the log keeps parameters.
uintptr_t Shorts(USHORT lo, USHORT hi) {
    return reinterpret_cast<uintptr_t>(MPFROM2SHORT(lo, hi));
}

TEST_F(PmwinInput, ClickSequenceReachesTheWindowUnderThePointer) {
    HWND bar = Make(0, 0, 200, 20);
    HWND widget = Make(100, 0, 50, 20, bar);
    DrvProcessPending();
    TheLog().Clear();
    EXPECT_EQ(DrvPostMouse(WM_BUTTON1DOWN, 110, 5, 0), widget);
    EXPECT_EQ(DrvPostMouse(WM_BUTTON1UP, 110, 5, 0), widget);
    EXPECT_EQ(DrvPostMouse(WM_BUTTON1DBLCLK, 149, 19, KC_SHIFT | KC_CTRL), widget);
    EXPECT_EQ(DrvPostMouse(WM_BUTTON1UP, 149, 19, KC_ALT), widget);
    EXPECT_EQ(DrvPostMouse(WM_MOUSEMOVE, 10, 10, 0), bar);
    EXPECT_TRUE(TheLog().Entries().empty()) << "posted, not sent";
    DrvProcessPending();
    const HWND wins[] = {bar, widget};
    static const Step kClick[] = {
        {1, WM_BUTTON1DOWN, kBoth, Shorts(10, 5), Shorts(HT_NORMAL, 0)},
        {1, WM_BUTTON1UP, kBoth, Shorts(10, 5), Shorts(HT_NORMAL, 0)},
        {1, WM_BUTTON1DBLCLK, kBoth, Shorts(49, 19), Shorts(HT_NORMAL, KC_SHIFT | KC_CTRL)},
        {1, WM_BUTTON1UP, kBoth, Shorts(49, 19), Shorts(HT_NORMAL, KC_ALT)},
        {0, WM_MOUSEMOVE, kBoth, Shorts(10, 10), Shorts(HT_NORMAL, 0)},
    };
    EXPECT_TRUE(SequenceIs(kClick, wins));
    POINTL pt;
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pt));
    EXPECT_EQ(pt.x, 10);
}

// Where a click lands for a bar at 0,0 (200 x 20) with a widget at 100,0 (50 x 20).
struct ClickCase {
    const char *name;
    LONG x, y;
    int target; // -1: nobody, 0: bar, 1: widget
};
// Rectangles leave out their right and top edges: the widget has columns 100 to 149, the bar rows
// 0 to 19. So 150,0 is the bar again and 10,20 is above it.
const ClickCase kClicks[] = {
    {"widget's lower-left pel", 100, 0, 1}, {"widget's upper-right pel", 149, 19, 1},
    {"one past the widget", 150, 0, 0},     {"bar left of the widget", 99, 0, 0},
    {"above the bar: desktop", 10, 20, -1}, {"outside the screen", -1, 0, -1},
    {"past the screen's top", 10, 240, -1},
};

TEST_F(PmwinInput, TargetOfAClick) {
    HWND bar = Make(0, 0, 200, 20);
    HWND widget = Make(100, 0, 50, 20, bar);
    const HWND wins[] = {bar, widget};
    for (const ClickCase &c : kClicks) {
        SCOPED_TRACE(c.name);
        HWND got = DrvPostMouse(WM_BUTTON1DOWN, c.x, c.y, 0);
        // The target is tested before it is used as an index, as -1 stands for no window.
        EXPECT_EQ(got, c.target < 0 ? NULLHANDLE : wins[c.target]);
    }
    EXPECT_EQ(DrvPostMouse(WM_CHAR, 110, 5, 0), NULLHANDLE) << "only mouse messages";
    ASSERT_TRUE(WinEnableWindow(widget, FALSE));
    // The click does not fall through to the bar beneath the disabled widget.
    EXPECT_EQ(DrvPostMouse(WM_BUTTON1DOWN, 110, 5, 0), NULLHANDLE) << "disabled: dropped";
}

// Clicks that queued up for a busy window are dropped with DrvDiscardQueuedButtons: its own
// and its children's button messages go, its moves and keys stay, another window's clicks stay.
// The press that may begin a double-click is forgotten only when it was on that window.
struct DiscardCase {
    const char *name;
    bool lastPressOnOther; // the last press before the discard was on the other window
    ULONG nextPress;       // what a press on the same window 100 ms later gives
};
const DiscardCase kDiscards[] = {
    {"last press on the busy window", false, WM_BUTTON1DOWN},
    {"last press on another window", true, WM_BUTTON1DBLCLK},
};

TEST_F(PmwinInput, QueuedButtonsOfABusyWindowAreDiscarded) {
    for (const DiscardCase &c : kDiscards) {
        SCOPED_TRACE(c.name);
        HWND bar = Make(0, 0, 200, 20);
        HWND busy = Make(0, 0, 100, 20, bar);
        HWND child = Make(50, 0, 20, 20, busy);
        HWND other = Make(100, 0, 100, 20, bar);
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, busy));
        DrvProcessPending();
        TheLog().Clear();
        TheLog().Only({WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1DBLCLK, WM_BUTTON2DOWN, WM_BUTTON2UP,
                       WM_CONTEXTMENU, WM_MOUSEMOVE, WM_CHAR});
        const ULONG t0 = 10000;
        DrvPostButton(1, TRUE, 10, 5, 0, t0); // a double-click: down, up, dblclk, up
        DrvPostButton(1, FALSE, 10, 5, 0, t0 + 20);
        DrvPostButton(1, TRUE, 10, 5, 0, t0 + 100);
        DrvPostButton(1, FALSE, 10, 5, 0, t0 + 120);
        DrvPostMouse(WM_MOUSEMOVE, 20, 5, 0);
        DrvPostButton(2, TRUE, 20, 5, 0, t0 + 200); // down, up and the context menu
        DrvPostButton(2, FALSE, 20, 5, 0, t0 + 220);
        DrvPostChar('k', 0, 0);
        DrvPostButton(1, TRUE, 55, 5, 0, t0 + 1000); // on the child
        DrvPostButton(1, FALSE, 55, 5, 0, t0 + 1020);
        const LONG lastX = c.lastPressOnOther ? 150 : 10;
        DrvPostButton(1, TRUE, lastX, 5, 0, t0 + 2000);
        DrvPostButton(1, FALSE, lastX, 5, 0, t0 + 2020);
        const ULONG dropped = c.lastPressOnOther ? 9 : 11;
        EXPECT_EQ(DrvDiscardQueuedButtons(busy), dropped);
        EXPECT_EQ(DrvDiscardQueuedButtons(busy), 0u) << "nothing left to drop";
        DrvPostButton(1, TRUE, lastX, 5, 0, t0 + 2100);
        DrvProcessPending();
        const HWND wins[] = {busy, other, child};
        std::vector<Step> expected = {
            {0, WM_MOUSEMOVE, kMp1, Shorts(20, 5), 0},
            {0, WM_CHAR, kMp2, 0, Shorts('k', 0)},
        };
        if (c.lastPressOnOther) {
            expected.push_back({1, WM_BUTTON1DOWN, kMp1, Shorts(50, 5), 0});
            expected.push_back({1, WM_BUTTON1UP, kMp1, Shorts(50, 5), 0});
            expected.push_back({1, c.nextPress, kMp1, Shorts(50, 5), 0});
        } else {
            expected.push_back({0, c.nextPress, kMp1, Shorts(10, 5), 0});
        }
        EXPECT_TRUE(SequenceIs(expected, wins));
        EXPECT_EQ(DrvDiscardQueuedButtons(0x80007777), 0u) << "no such window";
        WinDestroyWindow(bar);
    }
}

TEST_F(PmwinInput, CaptureTakesEveryMouseMessage) {
    HWND a = Make(0, 0, 50, 50);
    HWND b = Make(100, 100, 50, 50);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, b));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), b);
    DrvProcessPending();
    TheLog().Clear();
    EXPECT_EQ(DrvPostMouse(WM_MOUSEMOVE, 10, 10, 0), b);
    DrvProcessPending();
    ASSERT_EQ(TheLog().Entries().size(), 1u);
    const Logged &l = TheLog().Entries()[0];
    // The window lies at 100,100, so pointer 10,10 is -90,-90 in it. The halves of mp1 are
    // unsigned, and without the cast to SHORT -90 would read as 65446.
    EXPECT_EQ(SHORT(SHORT1FROMMP(MPARAM(l.mp1))), -90) << "window coordinates, negative outside";
    EXPECT_EQ(SHORT(SHORT2FROMMP(MPARAM(l.mp1))), -90);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, NULLHANDLE));
    // With the capture released, the same point finds the window under it again.
    EXPECT_EQ(DrvPostMouse(WM_MOUSEMOVE, 10, 10, 0), a);
}

// Pointer input goes to its window when it is taken from the queue, not when it is posted:
// input that queued up behind a press that takes the capture, or behind the release that ends
// it, goes where the capture says once the press or release has been handled. Window 0 takes
// the capture on a press and releases it on the release; window 1 lies elsewhere.
struct QueuedCase {
    const char *name;
    bool pressHandledFirst; // the press is handled before the rest is posted
    struct Input {
        ULONG msg;
        LONG x, y;
    } inputs[4];
    Step expected[4];
};
const QueuedCase kQueued[] = {
    {"a click elsewhere queued behind the release",
     true,
     {{WM_BUTTON1UP, 10, 10},
      {WM_MOUSEMOVE, 110, 110},
      {WM_BUTTON1DOWN, 110, 110},
      {WM_BUTTON1UP, 110, 110}},
     {{0, WM_BUTTON1UP, kMp1, Shorts(10, 10), 0},
      {1, WM_MOUSEMOVE, kMp1, Shorts(10, 10), 0},
      {1, WM_BUTTON1DOWN, kMp1, Shorts(10, 10), 0},
      {1, WM_BUTTON1UP, kMp1, Shorts(10, 10), 0}}},
    {"a drag elsewhere queued behind the press",
     false,
     {{WM_BUTTON1DOWN, 10, 10},
      {WM_MOUSEMOVE, 110, 110},
      {WM_MOUSEMOVE, 120, 120},
      {WM_BUTTON1UP, 120, 120}},
     {{0, WM_BUTTON1DOWN, kMp1, Shorts(10, 10), 0},
      {0, WM_MOUSEMOVE, kMp1, Shorts(110, 110), 0},
      {0, WM_MOUSEMOVE, kMp1, Shorts(120, 120), 0},
      {0, WM_BUTTON1UP, kMp1, Shorts(120, 120), 0}}},
};

TEST_F(PmwinInput, QueuedPointerInputGoesWhereTheCaptureSaysWhenItIsTaken) {
    for (const QueuedCase &c : kQueued) {
        SCOPED_TRACE(c.name);
        HWND a = Make(0, 0, 50, 50);
        HWND b = Make(100, 100, 50, 50);
        OnMessage(a, WM_BUTTON1DOWN, [](HWND hwnd, ULONG, MPARAM, MPARAM) {
            WinSetCapture(HWND_DESKTOP, hwnd);
            return MRFROMLONG(TRUE);
        });
        OnMessage(a, WM_BUTTON1UP, [](HWND, ULONG, MPARAM, MPARAM) {
            WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            return MRFROMLONG(TRUE);
        });
        DrvProcessPending();
        TheLog().Clear();
        TheLog().Only({WM_MOUSEMOVE, WM_BUTTON1DOWN, WM_BUTTON1UP});
        if (c.pressHandledFirst) {
            DrvPostMouse(WM_BUTTON1DOWN, 10, 10, 0);
            DrvProcessPending();
            ASSERT_EQ(WinQueryCapture(HWND_DESKTOP), a);
            TheLog().Clear();
        }
        for (const QueuedCase::Input &in : c.inputs)
            DrvPostMouse(in.msg, in.x, in.y, 0);
        DrvProcessPending();
        const HWND wins[] = {a, b};
        EXPECT_TRUE(SequenceIs(c.expected, wins));
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
        ClearHandlers();
        WinDestroyWindow(a);
        WinDestroyWindow(b);
    }
}

// A window that goes while pointer input for it waits in the queue: the input goes to the
// window under the pointer when it is taken, or nowhere over the desktop.
TEST_F(PmwinInput, QueuedPointerInputOfAWindowThatWentGoesToTheWindowUnderThePointer) {
    HWND bar = Make(0, 0, 200, 20);
    HWND widget = Make(100, 0, 50, 20, bar);
    DrvProcessPending();
    TheLog().Clear();
    TheLog().Only({WM_BUTTON1DOWN});
    EXPECT_EQ(DrvPostMouse(WM_BUTTON1DOWN, 110, 5, 0), widget);
    ASSERT_TRUE(WinDestroyWindow(widget));
    DrvProcessPending();
    const HWND wins[] = {bar};
    static const Step kToBar[] = {{0, WM_BUTTON1DOWN, kMp1, Shorts(110, 5), 0}};
    EXPECT_TRUE(SequenceIs(kToBar, wins));
    TheLog().Clear();
    EXPECT_EQ(DrvPostMouse(WM_BUTTON1DOWN, 110, 5, 0), bar);
    ASSERT_TRUE(WinDestroyWindow(bar));
    DrvProcessPending();
    EXPECT_TRUE(TheLog().Entries().empty()) << "over the desktop: dropped";
}

TEST_F(PmwinInput, CharactersGoToTheFocusWindowThenItsOwner) {
    HWND dlg = Make(0, 0, 100, 100);
    // The dialog is both parent and owner; the owner is what receives the keys that the field
    // leaves unused.
    HWND edit = Make(0, 0, 50, 10, dlg, WS_VISIBLE, 5, kLogClass, nullptr, dlg);
    EXPECT_EQ(DrvPostChar('a', 0, 0), NULLHANDLE) << "nobody has the focus";
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, edit));
    TheLog().Clear();
    TheLog().Only({WM_CHAR});
    EXPECT_EQ(DrvPostChar('a', 0, 0), edit);
    EXPECT_EQ(DrvPostChar(0, VK_ESC, KC_KEYUP), edit);
    DrvProcessPending();
    const HWND wins[] = {dlg, edit};
    // Two keys make four entries, each reaching the field and then its owner. The driver adds
    // KC_CHAR or KC_VIRTUALKEY itself: the test passed no flags for the letter and only KC_KEYUP
    // for Esc.
    const Step kChars[] = {
        {1, WM_CHAR, kBoth, reinterpret_cast<uintptr_t>(MPFROMSH2CH(KC_CHAR, 1, 0)),
         Shorts('a', 0)},
        {0, WM_CHAR, kBoth, reinterpret_cast<uintptr_t>(MPFROMSH2CH(KC_CHAR, 1, 0)),
         Shorts('a', 0)},
        {1, WM_CHAR, kBoth,
         reinterpret_cast<uintptr_t>(MPFROMSH2CH(KC_VIRTUALKEY | KC_KEYUP, 1, 0)),
         Shorts(0, VK_ESC)},
        {0, WM_CHAR, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kChars, wins)) << "an unused key goes on to the owner";
}

TEST_F(PmwinInput, FocusChangeSequence) {
    HWND a = Make(0, 0, 10, 10);
    HWND b = Make(20, 0, 10, 10);
    TheLog().Clear();
    TheLog().Only({WM_SETFOCUS});
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b));
    // Setting the focus to the window that has it sends nothing, so four calls leave four messages
    // and not more.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b));
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, NULLHANDLE));
    const HWND wins[] = {a, b};
    // The loser hears before the winner, and mp1 names the other window of the change, or 0 when
    // there is none.
    const Step kFocus[] = {
        {0, WM_SETFOCUS, kBoth, 0, TRUE},
        {0, WM_SETFOCUS, kBoth, b, FALSE},
        {1, WM_SETFOCUS, kBoth, a, TRUE},
        {1, WM_SETFOCUS, kBoth, 0, FALSE},
    };
    EXPECT_TRUE(SequenceIs(kFocus, wins));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), NULLHANDLE);
    EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, 0x80007777));
}

} // namespace
