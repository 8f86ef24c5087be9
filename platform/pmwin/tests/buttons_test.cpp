// buttons_test.cpp: DrvPostButton, what a live display calls for every button event: PM's
// double-click rule on the events' own time stamps, the right button's context menu and the
// wheel as scroll messages.
#include "support.h"

using namespace pmwintest;

namespace {

using PmwinButtons = PmwinTest;

struct Press {
    LONG x, y;
    // The clock is an unsigned 32-bit millisecond count, so an interval has to be taken as second
    // minus first, modulo 2^32. In the "clock wrapped" case 0x40 - 0xFFFFFFF0 gives 0x50, or 80
    // ms, well inside the limit although the second stamp is the smaller number.
    ULONG time;
};

struct DoubleClickCase {
    const char *what;
    Press first, second;
    bool dbl;
};

class PmwinDoubleClick : public PmwinTest, public ::testing::WithParamInterface<DoubleClickCase> {};

// Each case posts two full clicks at chosen places and times. The first press must come out as a
// plain button-down; the second comes out as a double-click or as another button-down, depending
// on the case.
TEST_P(PmwinDoubleClick, SecondPressBySystemValues) {
    const DoubleClickCase c = GetParam();
    HWND w = Make(0, 0, 200, 50);
    DrvProcessPending();
    // The filter leaves the releases out of the log, so two presses give exactly two entries
    // whichever way the second one is judged.
    TheLog().Only({WM_BUTTON1DOWN, WM_BUTTON1DBLCLK});
    TheLog().Clear();
    EXPECT_EQ(DrvPostButton(1, TRUE, c.first.x, c.first.y, 0, c.first.time), w);
    DrvPostButton(1, FALSE, c.first.x, c.first.y, 0, c.first.time + 10);
    DrvPostButton(1, TRUE, c.second.x, c.second.y, 0, c.second.time);
    DrvPostButton(1, FALSE, c.second.x, c.second.y, 0, c.second.time + 10);
    DrvProcessPending();
    ASSERT_EQ(TheLog().Entries().size(), 2u) << c.what;
    EXPECT_EQ(TheLog().Entries()[0].msg, ULONG(WM_BUTTON1DOWN)) << c.what;
    EXPECT_EQ(TheLog().Entries()[1].msg, ULONG(c.dbl ? WM_BUTTON1DBLCLK : WM_BUTTON1DOWN))
        << c.what;
}

// SV_DBLCLKTIME 500 ms, SV_CXDBLCLK x SV_CYDBLCLK 4 x 4 pels.
INSTANTIATE_TEST_SUITE_P(
    Rule, PmwinDoubleClick,
    ::testing::Values(DoubleClickCase{"same place 80 ms", {50, 20, 1000}, {50, 20, 1080}, true},
                      DoubleClickCase{"at the time limit", {50, 20, 1000}, {50, 20, 1500}, true},
                      DoubleClickCase{"one ms late", {50, 20, 1000}, {50, 20, 1501}, false},
                      DoubleClickCase{"4 pels off both ways", {50, 20, 0}, {54, 16, 100}, true},
                      DoubleClickCase{"5 pels across", {50, 20, 0}, {55, 20, 100}, false},
                      DoubleClickCase{"5 pels up", {50, 20, 0}, {50, 25, 100}, false},
                      DoubleClickCase{
                          "clock wrapped", {50, 20, 0xFFFFFFF0u}, {50, 20, 0x40}, true}),
    [](const ::testing::TestParamInfo<DoubleClickCase> &i) {
        // Test names may hold only letters, digits and underscores, so "same place 80 ms" becomes
        // "same_place_80_ms". Two descriptions that differ only in punctuation would collide, and
        // names within the suite must be unique.
        std::string n = i.param.what;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// A double-click uses up the press before it and is not itself the first half of another one.
// Without that rule the third press, 100 ms after the second and on the same pel, would be
// reported as a double-click too.
TEST_F(PmwinButtons, ThePressAfterADoubleClickStartsAnew) {
    Make(0, 0, 200, 50);
    DrvProcessPending();
    TheLog().Only({WM_BUTTON1DOWN, WM_BUTTON1DBLCLK});
    TheLog().Clear();
    // Presses at 0, 100, 200 and 300 ms are all within 500 ms of their neighbours, so only the
    // reset after a double-click can produce the alternating result expected below.
    for (ULONG t : {0u, 100u, 200u, 300u}) {
        DrvPostButton(1, TRUE, 10, 10, 0, t);
        DrvPostButton(1, FALSE, 10, 10, 0, t + 10);
    }
    DrvProcessPending();
    std::vector<ULONG> got;
    for (const Logged &l : TheLog().Entries())
        got.push_back(l.msg);
    EXPECT_EQ(got, (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1DBLCLK, WM_BUTTON1DOWN,
                                       WM_BUTTON1DBLCLK}));
}

TEST_F(PmwinButtons, KeyFlagsTravelWithTheDoubleClick) {
    HWND w = Make(10, 10, 100, 40);
    DrvProcessPending();
    TheLog().Only({WM_BUTTON1DBLCLK});
    TheLog().Clear();
    DrvPostButton(1, TRUE, 30, 20, KC_SHIFT, 0);
    DrvPostButton(1, FALSE, 30, 20, KC_SHIFT, 5);
    // The flags differ from those of the first press on purpose: the message must carry the state
    // at the second press, shift and alt, not what was held when the pair began.
    DrvPostButton(1, TRUE, 30, 20, KC_SHIFT | KC_ALT, 60);
    DrvProcessPending();
    ASSERT_EQ(TheLog().Count(w, WM_BUTTON1DBLCLK), 1u);
    const Logged &l = TheLog().Entries()[0];
    // The window's corner is at 10,10, so the posted point 30,20 becomes 20,10 in window
    // coordinates.
    EXPECT_EQ(l.mp1, reinterpret_cast<uintptr_t>(MPFROM2SHORT(20, 10)));
    EXPECT_EQ(l.mp2, reinterpret_cast<uintptr_t>(MPFROM2SHORT(HT_NORMAL, KC_SHIFT | KC_ALT)));
}

TEST_F(PmwinButtons, RightButtonGivesTheContextMenuOnRelease) {
    HWND w = Make(10, 10, 100, 40);
    DrvProcessPending();
    TheLog().Only({WM_BUTTON2DOWN, WM_BUTTON2UP, WM_CONTEXTMENU});
    TheLog().Clear();
    EXPECT_EQ(DrvPostButton(2, TRUE, 40, 30, 0, 0), w);
    DrvProcessPending();
    // The queue is emptied between press and release so that a menu message produced too early, by
    // the press, would already show here.
    EXPECT_EQ(TheLog().Count(w, WM_CONTEXTMENU), 0u);
    EXPECT_EQ(DrvPostButton(2, FALSE, 40, 30, 0, 50), w);
    DrvProcessPending();
    // Down, up and menu, in that order: the menu message follows the release, which is why it is
    // looked up at index 2.
    ASSERT_EQ(TheLog().Entries().size(), 3u);
    const Logged &menu = TheLog().Entries()[2];
    EXPECT_EQ(menu.msg, ULONG(WM_CONTEXTMENU));
    // The menu message carries the pointer position in window coordinates, 40 - 10 and 30 - 10,
    // and TRUE in the high word of mp2.
    EXPECT_EQ(menu.mp1, reinterpret_cast<uintptr_t>(MPFROM2SHORT(30, 20)));
    EXPECT_EQ(menu.mp2, reinterpret_cast<uintptr_t>(MPFROM2SHORT(0, TRUE)));
}

TEST_F(PmwinButtons, TheWheelScrollsTheWindowUnderThePointer) {
    HWND w = Make(10, 10, 100, 40);
    DrvProcessPending();
    TheLog().Only({WM_VSCROLL});
    TheLog().Clear();
    // A wheel step scrolls on its press half alone. The release half returns NULLHANDLE and posts
    // nothing, as does a step with no window under the pointer, so these four calls leave two
    // scroll messages.
    EXPECT_EQ(DrvPostButton(DRV_WHEEL_UP, TRUE, 20, 20, 0, 0), w);
    EXPECT_EQ(DrvPostButton(DRV_WHEEL_UP, FALSE, 20, 20, 0, 0), NULLHANDLE);
    EXPECT_EQ(DrvPostButton(DRV_WHEEL_DOWN, TRUE, 20, 20, 0, 0), w);
    EXPECT_EQ(DrvPostButton(DRV_WHEEL_DOWN, TRUE, 500, 500, 0, 0), NULLHANDLE) << "no window";
    DrvProcessPending();
    ASSERT_EQ(TheLog().Entries().size(), 2u);
    EXPECT_EQ(TheLog().Entries()[0].mp2, reinterpret_cast<uintptr_t>(MPFROM2SHORT(0, SB_LINEUP)));
    EXPECT_EQ(TheLog().Entries()[1].mp2, reinterpret_cast<uintptr_t>(MPFROM2SHORT(0, SB_LINEDOWN)));
    EXPECT_EQ(DrvPostButton(7, TRUE, 20, 20, 0, 0), NULLHANDLE) << "no such button";
}

} // namespace
