// paint_test.cpp: update areas and WM_PAINT (after posted messages, parents before children,
// at once for CS_SYNCPAINT), WinBeginPaint / WinGetPS presentation spaces on the screen
// (origin, clipping, font) and WinFillRect.
#include "support.h"

#include <cstring>

using namespace pmwintest;

namespace {

using PmwinPaint = PmwinTest;

// Paints the window in `color` through WinBeginPaint.
Handler Filler(ULONG color, RECTL *area = nullptr) {
    // The handler captures the color by value but `area` as a raw pointer, so the RECTL passed in
    // must outlive the last WM_PAINT of the window. Each paint overwrites it, which leaves the
    // rectangle of the latest one for the test to check.
    return [color, area](HWND hwnd, ULONG, MPARAM, MPARAM) {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        if (area)
            *area = r;
        // RGB mode must be set before the fill: a color such as 0xFF0000 would otherwise be taken
        // as an index into the colour table.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL all;
        WinQueryWindowRect(hwnd, &all);
        // The fill covers the whole window rectangle, not `r`; the space's own clipping decides
        // which pels change.
        WinFillRect(hps, &all, LONG(color));
        WinEndPaint(hps);
        return MRFROMLONG(0);
    };
}

// The window's area is pending from its creation, before WM_USER is posted, and yet WM_USER must
// arrive first: a paint is given out once no posted message is left.
TEST_F(PmwinPaint, PaintComesWhenTheQueueIsEmpty) {
    HWND w = Make(0, 0, 20, 20);
    WinPostMsg(w, WM_USER, MPVOID, MPVOID);
    TheLog().Clear();
    DrvProcessPending();
    static const Step kOrder[] = {
        {0, WM_USER, kAny, 0, 0},
        {0, WM_PAINT, kBoth, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kOrder, std::span<const HWND>(&w, 1)));
    TheLog().Clear();
    DrvProcessPending();
    EXPECT_TRUE(TheLog().Entries().empty()) << "painted once, then valid";
}

TEST_F(PmwinPaint, SyncPaintWindowsPaintInsideInvalidateRect) {
    HWND w = Make(0, 0, 20, 20, HWND_DESKTOP, WS_VISIBLE, 0, kLogSyncClass);
    EXPECT_EQ(TheLog().Count(w, WM_PAINT), 1u) << "shown at creation, painted at once";
    TheLog().Clear();
    ASSERT_TRUE(WinInvalidateRect(w, nullptr, FALSE));
    EXPECT_EQ(TheLog().Count(w, WM_PAINT), 1u);
    // Running the queue must not add a paint, because the one inside WinInvalidateRect has already
    // validated the area. The count therefore stays at 1.
    DrvProcessPending();
    EXPECT_EQ(TheLog().Count(w, WM_PAINT), 1u);
    // Invalidating itself while painting does not recurse: the area waits for the queue.
    int depth = 0, deepest = 0;
    OnMessage(w, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        // `depth` is raised on entry and lowered on exit, so a WM_PAINT sent from within the
        // WinInvalidateRect below would push `deepest` to 2.
        deepest = std::max(deepest, ++depth);
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        // The log already counts the message being handled. Paints 1 and 2 invalidate again and
        // paint 3 sees a count of 3 and stops; without this limit DrvProcessPending would keep
        // finding a new area to paint.
        if (TheLog().Count(hwnd, WM_PAINT) < 3)
            WinInvalidateRect(hwnd, nullptr, FALSE);
        --depth;
        return MRFROMLONG(0);
    });
    TheLog().Clear();
    // For this class the first paint happens inside this call; the two that the handler asks for
    // are left to DrvProcessPending.
    WinInvalidateRect(w, nullptr, FALSE);
    DrvProcessPending();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(TheLog().Count(w, WM_PAINT), 3u);
}

TEST_F(PmwinPaint, BeginPaintGivesTheUpdateArea) {
    HWND w = Make(0, 0, 40, 40);
    // Lets the creation paint go by, so that the area recorded later comes from the two small
    // rectangles alone.
    DrvProcessPending();
    RECTL area{};
    OnMessage(w, WM_PAINT, Filler(0xFFFFFF, &area));
    // The rectangles are disjoint, which tells a bounding box from a list of parts. Left is min(2,
    // 10) = 2, bottom min(3, 1) = 1, right max(5, 12) = 12 and top max(7, 4) = 7.
    RECTL a{2, 3, 5, 7}, b{10, 1, 12, 4};
    WinInvalidateRect(w, &a, FALSE);
    WinInvalidateRect(w, &b, FALSE);
    RECTL pending{};
    // Asking for the update rectangle does not validate it: the paint that follows still receives
    // the full area.
    EXPECT_TRUE(WinQueryUpdateRect(w, &pending));
    DrvProcessPending();
    EXPECT_EQ(area.xLeft, 2);
    EXPECT_EQ(area.yBottom, 1);
    EXPECT_EQ(area.xRight, 12);
    EXPECT_EQ(area.yTop, 7) << "the update area is the bounding rectangle";
    EXPECT_FALSE(WinQueryUpdateRect(w, &pending));
    // The rectangle starts at 50 in a 40 x 40 window, so nothing is left of it after clipping and
    // no area becomes pending.
    RECTL outside{50, 50, 60, 60};
    WinInvalidateRect(w, &outside, FALSE);
    EXPECT_FALSE(WinQueryUpdateRect(w, &pending)) << "nothing of the window was touched";
}

TEST_F(PmwinPaint, WindowThatDoesNotPaintIsValidatedAfterOneMessage) {
    HWND w = Make(0, 0, 20, 20);
    // The handler returns without WinBeginPaint, so nothing in it validates the area. If the area
    // stayed pending, the same window would be handed WM_PAINT again and again within one
    // DrvProcessPending.
    OnMessage(w, WM_PAINT, [](HWND, ULONG, MPARAM, MPARAM) { return MRFROMLONG(0); });
    DrvProcessPending();
    EXPECT_EQ(TheLog().Count(w, WM_PAINT), 1u);
}

TEST_F(PmwinPaint, HiddenWindowsAreNotPainted) {
    // Style 0 leaves out WS_VISIBLE. The invalidation below is accepted, but it must not lead to a
    // paint while the window is hidden.
    HWND w = Make(0, 0, 20, 20, HWND_DESKTOP, 0);
    WinInvalidateRect(w, nullptr, TRUE);
    DrvProcessPending();
    EXPECT_EQ(TheLog().Count(w, WM_PAINT), 0u);
    ASSERT_TRUE(WinValidateRect(w, nullptr, FALSE));
}

TEST_F(PmwinPaint, ParentBeforeChildrenLowerSiblingBeforeHigher) {
    HWND p = Make(0, 0, 100, 100);
    HWND low = Make(0, 0, 50, 50, p);
    // A sibling created later lies above the earlier one. In the parent `low` covers 0 to 50 and
    // `high` 20 to 70, so they share the square from 20,20 to 50,50.
    HWND high = Make(20, 20, 50, 50, p);
    TheLog().Clear();
    TheLog().Only({WM_PAINT});
    DrvProcessPending();
    // The first number of a Step is an index into this array: 0 is the parent, 1 the lower and 2
    // the higher sibling.
    const HWND wins[] = {p, low, high};
    static const Step kOrder[] = {
        {0, WM_PAINT, kAny, 0, 0},
        {1, WM_PAINT, kAny, 0, 0},
        {2, WM_PAINT, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kOrder, wins));
    // Repainting the lower sibling repaints the part of the higher one it drew over.
    TheLog().Clear();
    // The parent is absent from the sequence expected below: invalidating a child does not repaint
    // the window behind it.
    WinInvalidateRect(low, nullptr, FALSE);
    DrvProcessPending();
    static const Step kOverlap[] = {
        {1, WM_PAINT, kAny, 0, 0},
        {2, WM_PAINT, kAny, 0, 0},
    };
    EXPECT_TRUE(SequenceIs(kOverlap, wins));
}

TEST_F(PmwinPaint, PelsLandInsideTheWindowAndItsParents) {
    HWND p = Make(10, 10, 40, 40);
    // On the desktop the parent covers 10 to 50 and the child would cover 40 to 80, so a square of
    // 10 x 10 pels of it remains visible.
    HWND c = Make(30, 30, 40, 40, p); // sticks out of its parent by 20 pels each way
    OnMessage(p, WM_PAINT, Filler(0x0000FF));
    OnMessage(c, WM_PAINT, Filler(0xFF0000));
    DrvProcessPending();
    // The pels are taken on both sides of each border: 29 is the parent's last before the child
    // and 30 the child's first, just as 9 and 10 on the desktop enclose the parent's lower left
    // corner.
    EXPECT_EQ(PelOf(p, 0, 0), 0x0000FFu);
    EXPECT_EQ(PelOf(p, 29, 29), 0x0000FFu);
    EXPECT_EQ(PelOf(p, 30, 30), 0xFF0000u);
    EXPECT_EQ(PelOf(p, 39, 39), 0xFF0000u) << "the child's last pel inside the parent";
    EXPECT_EQ(PelOf(HWND_DESKTOP, 10 + 40, 10 + 40), 0x008080u)
        << "clipped at the parent: the desktop shows there";
    EXPECT_EQ(PelOf(HWND_DESKTOP, 9, 9), 0x008080u);
    EXPECT_EQ(PelOf(HWND_DESKTOP, 10, 10), 0x0000FFu);
}

TEST_F(PmwinPaint, GetPSDrawsAtTheWindowsPlace) {
    HWND w = Make(10, 20, 30, 30);
    DrvProcessPending();
    HPS hps = WinGetPS(w);
    ASSERT_NE(hps, NULLHANDLE);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, 0x00FF00);
    POINTL pt{0, 0};
    GpiSetPel(hps, &pt);
    // The window is 30 wide, so its pels run from 0 to 29. If clipping failed, x = 30 would land
    // at 10 + 30 = 40 on the desktop, the spot tested below.
    POINTL out{30, 0}; // one past the right edge
    GpiSetPel(hps, &out);
    EXPECT_TRUE(WinReleasePS(hps));
    EXPECT_FALSE(WinReleasePS(hps)) << "released once";
    EXPECT_EQ(PelOf(HWND_DESKTOP, 10, 20), 0x00FF00u);
    EXPECT_NE(PelOf(HWND_DESKTOP, 40, 20), 0x00FF00u);
    // Moving the window moves a PS it holds.
    hps = WinGetPS(w);
    // The space is taken before the move and drawn into after it, so pel 0,0 has to follow the
    // window to 100,100 instead of landing at the old place 10,20.
    ASSERT_TRUE(WinSetWindowPos(w, NULLHANDLE, 100, 100, 0, 0, SWP_MOVE));
    // This is a new space, so it gets its own RGB table and does not count on the one set in the
    // released space.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, 0xFF00FF);
    GpiSetPel(hps, &pt);
    WinReleasePS(hps);
    EXPECT_EQ(PelOf(HWND_DESKTOP, 100, 100), 0xFF00FFu);
}

TEST_F(PmwinPaint, FillRectWithASystemColourInAnIndexSpace) {
    HWND w = Make(0, 0, 20, 20);
    DrvProcessPending();
    HPS hps = WinGetPS(w);
    LONG data[3];
    ASSERT_TRUE(GpiQueryColorData(hps, 3, data));
    // data[2] is the highest index in the colour table. Its RGB value is remembered, to show after
    // the fill that no entry was left changed there.
    LONG before = GpiQueryRGBColor(hps, 0, data[2]);
    // The current colour differs from both fill colours, so a fill that left its own colour behind
    // would show in GpiQueryColor.
    GpiSetColor(hps, CLR_RED);
    RECTL r{0, 0, 5, 5};
    // A SYSCLR_ value is a negative number, not an entry of the index table, so WinFillRect has to
    // find its RGB value, here 0xC0C0C0, and still leave the table and the current colour alone.
    ASSERT_TRUE(WinFillRect(hps, &r, SYSCLR_BUTTONMIDDLE));
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, data[2]), before) << "the index table is as it was";
    EXPECT_EQ(GpiQueryColor(hps), CLR_RED) << "and so is the current colour";
    RECTL r2{5, 5, 10, 10};
    ASSERT_TRUE(WinFillRect(hps, &r2, CLR_BLUE));
    WinReleasePS(hps);
    EXPECT_EQ(PelOf(w, 0, 0), 0xC0C0C0u);
    EXPECT_EQ(PelOf(w, 4, 4), 0xC0C0C0u);
    // Pel 5,0 lies in neither rectangle: `r` ends before x = 5 and `r2` starts at y = 5.
    EXPECT_NE(PelOf(w, 5, 0), 0xC0C0C0u) << "xRight is exclusive";
    EXPECT_EQ(PelOf(w, 5, 5), 0x0000FFu);
}

TEST_F(PmwinPaint, PSCarriesTheInheritedFont) {
    HWND p = Make(0, 0, 200, 100);
    HWND c = Make(0, 0, 200, 100, p);
    // Takes a fresh space for each measurement, so the font in force at that moment counts. The
    // width is the right edge minus the left edge of the text box.
    auto width = [](HWND hwnd) {
        HPS hps = WinGetPS(hwnd);
        POINTL box[TXTBOX_COUNT];
        char text[] = "MMMMMMMM";
        GpiQueryTextBox(hps, 8, text, TXTBOX_COUNT, box);
        WinReleasePS(hps);
        return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
    };
    LONG plain = width(c);
    char big[] = "30.DejaVu Sans";
    // The font is set on the parent while the child, which has none of its own, is measured. The
    // size passed includes the terminating zero.
    ASSERT_TRUE(WinSetPresParam(p, PP_FONTNAMESIZE, sizeof big, big));
    LONG inherited = width(c);
    EXPECT_GT(plain, 0);
    EXPECT_GT(inherited, plain) << "the child's PS takes its parent's 30-point font";
}

// A font parameter that names no font (any bytes can be dropped on a window) leaves the
// window's spaces in the default font; they are still handed out and still draw.
TEST_F(PmwinPaint, MalformedFontParameterKeepsTheDefaultFont) {
    // Among these are specs without the point, without the face name, without the size, and with a
    // size of 0.
    const char *const specs[] = {"WarpSans", "9.", ".Helv", "0.WarpSans", "", "x"};
    for (const char *spec : specs) {
        SCOPED_TRACE(spec);
        HWND w = Make(0, 0, 40, 40);
        DrvProcessPending();
        HPS held = WinGetPS(w); // a space that exists while the font changes
        ASSERT_NE(held, NULLHANDLE);
        // The length includes the terminating zero. The cast is there because the parameter is not
        // const; the literal behind it must not be written to.
        ASSERT_TRUE(WinSetPresParam(w, PP_FONTNAMESIZE, ULONG(std::strlen(spec) + 1),
                                    const_cast<char *>(spec)));
        HPS hps = WinGetPS(w);
        ASSERT_NE(hps, NULLHANDLE) << "a space despite the font parameter";
        // Both spaces are measured, since the one that was already out when the font changed must
        // stay usable just like the one taken afterwards.
        for (HPS each : {hps, held}) {
            POINTL box[TXTBOX_COUNT];
            char text[] = "MM";
            ASSERT_TRUE(GpiQueryTextBox(each, 2, text, TXTBOX_COUNT, box));
            EXPECT_GT(box[TXTBOX_TOPRIGHT].x, 0) << "text in the default font";
        }
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(hps, 0x123456);
        POINTL pt{3, 3};
        GpiSetPel(hps, &pt);
        WinReleasePS(hps);
        WinReleasePS(held);
        EXPECT_EQ(PelOf(w, 3, 3), 0x123456u);
        bool painted = false;
        // The handler refers to `painted`, a local of this pass, so the window is destroyed at the
        // end of the pass while the variable still exists.
        OnMessage(w, WM_PAINT, [&painted](HWND hwnd, ULONG, MPARAM, MPARAM) {
            HPS p = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
            painted = p != NULLHANDLE;
            if (p)
                WinEndPaint(p);
            return MRFROMLONG(0);
        });
        WinInvalidateRect(w, nullptr, FALSE);
        DrvProcessPending();
        EXPECT_TRUE(painted) << "WinBeginPaint gives a space";
        WinDestroyWindow(w);
    }
}

TEST_F(PmwinPaint, UpdateWindowPaintsNow) {
    HWND p = Make(0, 0, 50, 50);
    HWND c = Make(0, 0, 10, 10, p);
    TheLog().Clear();
    // Both windows still have their area from creation, as the queue has not run. The call sends
    // WM_PAINT to the child as well as to the parent.
    ASSERT_TRUE(WinUpdateWindow(p));
    EXPECT_EQ(TheLog().Count(p, WM_PAINT), 1u);
    EXPECT_EQ(TheLog().Count(c, WM_PAINT), 1u);
    QMSG q;
    // Peeking without removing, filtered to WM_PAINT, shows that no area is left from which a
    // paint could be made.
    EXPECT_FALSE(WinPeekMsg(hab_, &q, NULLHANDLE, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

} // namespace

namespace {

// Whether a repaint of one window repaints a sibling: only where the two overlap and the
// sibling lies above, whatever moved, grew, changed places or was added before.
struct OverlapCase {
    const char *name;
    // low (0,0 30x30) and high (40,0 30x30, above low) in parent p; the change comes first.
    std::function<void(HWND p, HWND low, HWND high)> change;
    bool lowsChild; // the repaint is of a child of low at (25,0 20x10), sticking out of it
    // True expects exactly one WM_PAINT for `high`, false none.
    bool highRepainted;
};

void Pos(HWND w, LONG x, LONG y, LONG cx, LONG cy) {
    // Without SWP_ZORDER the NULLHANDLE given as the window to insert behind is ignored, so the
    // siblings keep their order.
    WinSetWindowPos(w, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}

// At the start `low` spans 0 to 30 and `high` 40 to 70 in x. Moved to 20, `low` reaches 50 and
// overlaps `high` by 10 pels; `high` grown from 10 on overlaps `low` by 20.
const OverlapCase kOverlapCases[] = {
    {"side by side", [](HWND, HWND, HWND) {}, false, false},
    {"low moved under high", [](HWND, HWND low, HWND) { Pos(low, 20, 0, 30, 30); }, false, true},
    {"high grown over low", [](HWND, HWND, HWND high) { Pos(high, 10, 0, 60, 30); }, false, true},
    {"overlapping, then moved apart",
     [](HWND, HWND low, HWND) {
         Pos(low, 20, 0, 30, 30);
         // Painting in between lets the overlap take effect first, so the case fails if anything
         // remembered about it survives the move apart.
         DrvProcessPending();
         Pos(low, 0, 0, 30, 30);
     },
     false, false},
    {"overlapping, low raised above high",
     [](HWND, HWND low, HWND) {
         Pos(low, 20, 0, 30, 30);
         // The two still overlap from 40 to 50, but `high` is now the lower one, and a repaint of
         // the window above does not concern it.
         WinSetWindowPos(low, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
     },
     false, false},
    {"a new sibling over low, high apart",
     [](HWND p, HWND, HWND) {
         // The new sibling covers 5 to 15, inside `low`. It lies above `low` but far from `high`,
         // so `high` must not be repainted on its account.
         WinCreateWindow(p, kLogClass, "", WS_VISIBLE, 5, 5, 10, 10, NULLHANDLE, HWND_TOP, 0,
                         nullptr, nullptr);
     },
     false, false},
    {"a child of low sticking out over high", [](HWND, HWND, HWND) {}, true, true},
    {"a child of low sticking out, high out of its reach",
     [](HWND, HWND, HWND high) { Pos(high, 46, 0, 30, 30); }, true, false},
};

TEST_F(PmwinPaint, RepaintRedrawsTheSiblingsAboveWhereTheyOverlap) {
    for (const OverlapCase &oc : kOverlapCases) {
        SCOPED_TRACE(oc.name);
        HWND p = Make(0, 0, 100, 100);
        HWND low = Make(0, 0, 30, 30, p);
        HWND high = Make(40, 0, 30, 30, p);
        HWND child = Make(25, 0, 20, 10, low);
        oc.change(p, low, high);
        // Uses up the paints due to creation and to the change, so that the counts below come from
        // the single invalidation.
        DrvProcessPending();
        TheLog().Clear();
        TheLog().Only({WM_PAINT});
        WinInvalidateRect(oc.lowsChild ? child : low, nullptr, FALSE);
        DrvProcessPending();
        EXPECT_EQ(TheLog().Count(oc.lowsChild ? child : low, WM_PAINT), 1u);
        EXPECT_EQ(TheLog().Count(high, WM_PAINT), oc.highRepainted ? 1u : 0u);
        TheLog().Only({});
        // Destroying the parent takes its children along, so the next case starts from fresh
        // windows.
        WinDestroyWindow(p);
    }
}

// A window destroyed while it waits for its paint gets none; the others still paint.
TEST_F(PmwinPaint, WindowDestroyedBeforeItsPaintGetsNone) {
    HWND a = Make(0, 0, 20, 20), b = Make(30, 0, 20, 20), c = Make(60, 0, 20, 20);
    DrvProcessPending();
    TheLog().Clear();
    // All three windows wait for a paint when the middle one goes, so the pending work on either
    // side of it has to survive.
    for (HWND w : {a, b, c})
        WinInvalidateRect(w, nullptr, FALSE);
    ASSERT_TRUE(WinDestroyWindow(b));
    DrvProcessPending();
    EXPECT_EQ(TheLog().Count(a, WM_PAINT), 1u);
    EXPECT_EQ(TheLog().Count(b, WM_PAINT), 0u);
    EXPECT_EQ(TheLog().Count(c, WM_PAINT), 1u);
}

} // namespace
