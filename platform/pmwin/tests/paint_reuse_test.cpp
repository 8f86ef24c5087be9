// paint_reuse_test.cpp: the window spaces that WinEndPaint and WinReleasePS keep and hand out
// again: a space handed out again is in the state of a new one, an ended space's handle is
// dead, and the window manager's kept geometry follows moves, hiding and destruction between
// paints.
#include "support.h"

#include <cstring>
#include <vector>

using namespace pmwintest;

namespace {

using PmwinPaintReuse = PmwinTest;

// What a space reports of its attributes, and the pels it draws with them.
struct SpaceState {
    LONG color, backColor, mix, backMix;
    POINTL position;
    LONG colorData[3];
    LONG rgbOfIndex[4]; // the index table's first entries
    LONG textWidth;     // of "MMMM" in the space's font
    bool operator==(const SpaceState &o) const {
        return color == o.color && backColor == o.backColor && mix == o.mix &&
               backMix == o.backMix && position.x == o.position.x && position.y == o.position.y &&
               std::memcmp(colorData, o.colorData, sizeof colorData) == 0 &&
               std::memcmp(rgbOfIndex, o.rgbOfIndex, sizeof rgbOfIndex) == 0 &&
               textWidth == o.textWidth;
    }
};

SpaceState StateOf(HPS hps) {
    SpaceState s{};
    s.color = GpiQueryColor(hps);
    s.backColor = GpiQueryBackColor(hps);
    s.mix = GpiQueryMix(hps);
    s.backMix = GpiQueryBackMix(hps);
    GpiQueryCurrentPosition(hps, &s.position);
    GpiQueryColorData(hps, 3, s.colorData);
    for (LONG i = 0; i < 4; ++i)
        s.rgbOfIndex[i] = GpiQueryRGBColor(hps, 0, i);
    POINTL box[TXTBOX_COUNT];
    char text[] = "MMMM";
    GpiQueryTextBox(hps, 4, text, TXTBOX_COUNT, box);
    s.textWidth = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
    return s;
}

// Changes every attribute a GPI call can set, so that a space handed out again shows any
// attribute the reuse forgot to reset.
void ChangeEverything(HPS hps) {
    LONG entries[4] = {0, 0x102030, 1, 0x405060};
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_INDRGB, 0, 4, entries));
    ASSERT_TRUE(GpiSetColor(hps, 1));
    ASSERT_TRUE(GpiSetBackColor(hps, 0));
    ASSERT_TRUE(GpiSetMix(hps, FM_LEAVEALONE));
    ASSERT_TRUE(GpiSetBackMix(hps, BM_OVERPAINT));
    POINTL far{17, 9};
    ASSERT_TRUE(GpiMove(hps, &far));
    ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr));
}

// A space handed out again (WinEndPaint kept it) is in the state of a new one, whatever the
// paint before changed: colours, mixes, colour table and mode, position, font.
TEST_F(PmwinPaintReuse, SpaceHandedOutAgainIsLikeANewOne) {
    HWND big = Make(0, 0, 60, 40);
    HWND plain = Make(100, 0, 60, 40);
    char font[] = "30.DejaVu Sans";
    ASSERT_TRUE(WinSetPresParam(big, PP_FONTNAMESIZE, sizeof font, font));
    DrvProcessPending();

    // The reference: a new space (nothing is kept at the start), and what it draws.
    HPS fresh = WinGetPS(plain);
    ASSERT_NE(fresh, NULLHANDLE);
    const SpaceState expected = StateOf(fresh);
    POINTL corner{4, 4};
    ASSERT_TRUE(GpiBox(fresh, DRO_FILL, &corner, 0, 0));
    const ULONG freshPel = PelOf(plain, 2, 2);
    ASSERT_TRUE(WinReleasePS(fresh));

    // A paint that changes everything, in another window's font.
    HPS changed = NULLHANDLE;
    OnMessage(big, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        changed = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        ChangeEverything(changed);
        EXPECT_FALSE(StateOf(changed) == expected) << "the paint changed the space";
        WinEndPaint(changed);
        return MRFROMLONG(0);
    });
    WinInvalidateRect(big, nullptr, FALSE);
    DrvProcessPending();
    ASSERT_NE(changed, NULLHANDLE);

    // The next paint of the plain window: a space like the new one, drawing the same pels.
    SpaceState got{};
    ULONG pel = 0;
    HPS again = NULLHANDLE;
    OnMessage(plain, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        again = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        got = StateOf(again);
        RECTL erase{0, 0, 10, 10};
        WinFillRect(again, &erase, SYSCLR_BACKGROUND);
        POINTL c{4, 4};
        GpiBox(again, DRO_FILL, &c, 0, 0);
        WinEndPaint(again);
        pel = PelOf(hwnd, 2, 2);
        return MRFROMLONG(0);
    });
    WinInvalidateRect(plain, nullptr, FALSE);
    DrvProcessPending();
    ASSERT_NE(again, NULLHANDLE);
    EXPECT_NE(again, changed) << "a space handed out again has a new handle";
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(got.color, expected.color);
    EXPECT_EQ(got.mix, expected.mix);
    EXPECT_EQ(got.colorData[0], expected.colorData[0]) << "index mode again";
    EXPECT_EQ(got.rgbOfIndex[1], expected.rgbOfIndex[1]) << "the default colour table";
    EXPECT_EQ(got.position.x, 0);
    EXPECT_EQ(got.textWidth, expected.textWidth) << "the window's own font";
    EXPECT_EQ(pel, freshPel) << "it draws as a new space does";
}

// The handle of an ended paint is dead: drawing through it fails and changes no pel, neither
// before the next paint nor inside it, where the space has a new handle.
TEST_F(PmwinPaintReuse, HandleOfAnEndedPaintDrawsNothing) {
    HWND w = Make(0, 0, 40, 40);
    DrvProcessPending();
    HPS stale = NULLHANDLE;
    OnMessage(w, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        stale = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        GpiCreateLogColorTable(stale, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL all{0, 0, 40, 40};
        WinFillRect(stale, &all, 0x0000FF);
        WinEndPaint(stale);
        return MRFROMLONG(0);
    });
    WinInvalidateRect(w, nullptr, FALSE);
    DrvProcessPending();
    ASSERT_NE(stale, NULLHANDLE);
    ASSERT_EQ(PelOf(w, 5, 5), 0x0000FFu);

    POINTL pt{5, 5};
    EXPECT_FALSE(GpiSetColor(stale, CLR_RED));
    EXPECT_NE(GpiSetPel(stale, &pt), GPI_OK);
    EXPECT_FALSE(WinEndPaint(stale)) << "ended once";
    EXPECT_FALSE(WinReleasePS(stale));
    EXPECT_EQ(PelOf(w, 5, 5), 0x0000FFu) << "nothing drawn after WinEndPaint";

    // Inside the next paint (of the same window, the same area) the old handle stays dead.
    HPS current = NULLHANDLE;
    bool staleDrew = true;
    OnMessage(w, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        current = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL all{0, 0, 40, 40};
        staleDrew = WinFillRect(stale, &all, CLR_RED) != FALSE;
        POINTL p{6, 6};
        staleDrew = staleDrew || GpiSetPel(stale, &p) == GPI_OK;
        WinEndPaint(current);
        return MRFROMLONG(0);
    });
    WinInvalidateRect(w, nullptr, FALSE);
    DrvProcessPending();
    EXPECT_NE(current, stale);
    EXPECT_FALSE(staleDrew);
    EXPECT_EQ(PelOf(w, 5, 5), 0x0000FFu);
    EXPECT_EQ(PelOf(w, 6, 6), 0x0000FFu);
}

// Paints inside paints and many spaces at once: every space draws into its own window only,
// and the kept spaces serve the next round in the same way.
TEST_F(PmwinPaintReuse, PaintInsideAPaintAndManySpacesAtOnce) {
    HWND outer = Make(0, 0, 30, 30);
    HWND inner = Make(40, 0, 30, 30, HWND_DESKTOP, WS_VISIBLE, 0, kLogSyncClass);
    DrvProcessPending();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const ULONG outerColor = 0x110000u * ULONG(round + 1), innerColor = 0x000011u * (round + 1);
        OnMessage(inner, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
            HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
            GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
            RECTL all{0, 0, 30, 30};
            WinFillRect(hps, &all, LONG(innerColor));
            WinEndPaint(hps);
            return MRFROMLONG(0);
        });
        OnMessage(outer, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
            HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
            GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
            RECTL left{0, 0, 15, 30}, right{15, 0, 30, 30};
            WinFillRect(hps, &left, LONG(outerColor));
            WinInvalidateRect(inner, nullptr, FALSE); // paints at once, inside this paint
            EXPECT_TRUE(WinFillRect(hps, &right, LONG(outerColor))) << "still this paint's";
            EXPECT_TRUE(WinEndPaint(hps));
            return MRFROMLONG(0);
        });
        WinInvalidateRect(outer, nullptr, FALSE);
        DrvProcessPending();
        EXPECT_EQ(PelOf(outer, 2, 2), outerColor);
        EXPECT_EQ(PelOf(outer, 28, 2), outerColor);
        EXPECT_EQ(PelOf(inner, 2, 2), innerColor);
        EXPECT_EQ(PelOf(HWND_DESKTOP, 35, 2), 0x008080u) << "between the windows";

        // More spaces at once than are kept: each draws at its own window.
        std::vector<HWND> wins;
        std::vector<HPS> spaces;
        for (LONG i = 0; i < 7; ++i) {
            wins.push_back(Make(100 + 20 * i, 100, 10, 10));
            HPS hps = WinGetPS(wins.back());
            ASSERT_NE(hps, NULLHANDLE);
            spaces.push_back(hps);
        }
        for (size_t i = 0; i < spaces.size(); ++i) {
            GpiCreateLogColorTable(spaces[i], 0, LCOLF_RGB, 0, 0, nullptr);
            RECTL all{0, 0, 10, 10};
            EXPECT_TRUE(WinFillRect(spaces[i], &all, LONG(0x010101u * (i + 1 + round))));
        }
        for (HPS hps : spaces)
            EXPECT_TRUE(WinReleasePS(hps));
        for (size_t i = 0; i < wins.size(); ++i) {
            EXPECT_EQ(PelOf(wins[i], 5, 5), 0x010101u * (i + 1 + round));
            WinDestroyWindow(wins[i]);
        }
    }
}

// Between two paints the window moves, its parent is hidden and shown again (also through its
// style bits), and a window whose PS is held is destroyed: each paint draws at the window's
// place of the moment, clipped to its parent, and nothing draws for a window that is gone.
TEST_F(PmwinPaintReuse, KeptGeometryFollowsTheWindowBetweenPaints) {
    HWND parent = Make(10, 10, 100, 50);
    HWND child = Make(0, 0, 20, 20, parent);
    DrvProcessPending();
    auto paintRed = [](HWND hwnd, ULONG, MPARAM, MPARAM) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL all{0, 0, 20, 20};
        WinFillRect(hps, &all, 0xFF0000);
        WinEndPaint(hps);
        return MRFROMLONG(0);
    };
    OnMessage(parent, WM_PAINT, [](HWND hwnd, ULONG, MPARAM, MPARAM) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL all{0, 0, 100, 50};
        WinFillRect(hps, &all, CLR_BLUE);
        WinEndPaint(hps);
        return MRFROMLONG(0);
    });
    OnMessage(child, WM_PAINT, paintRed);
    WinInvalidateRect(parent, nullptr, TRUE);
    DrvProcessPending();
    EXPECT_EQ(PelOf(HWND_DESKTOP, 12, 12), 0xFF0000u);

    // Moved half out of its parent: the paint lands at the new place, cut at the parent.
    ASSERT_TRUE(WinSetWindowPos(child, NULLHANDLE, 90, 40, 0, 0, SWP_MOVE));
    DrvProcessPending();
    EXPECT_EQ(PelOf(HWND_DESKTOP, 10 + 95, 10 + 45), 0xFF0000u);
    EXPECT_NE(PelOf(HWND_DESKTOP, 10 + 105, 10 + 45), 0xFF0000u) << "beyond the parent";
    EXPECT_EQ(PelOf(HWND_DESKTOP, 12, 12), 0x0000FFu) << "the parent painted the old place";

    // Hidden parents: no paint; shown again: painted.
    const struct {
        const char *how;
        void (*hide)(HWND), (*show)(HWND);
    } kWays[] = {
        {"WinShowWindow", [](HWND h) { WinShowWindow(h, FALSE); },
         [](HWND h) { WinShowWindow(h, TRUE); }},
        {"QWL_STYLE",
         [](HWND h) {
             WinSetWindowULong(h, QWL_STYLE, WinQueryWindowULong(h, QWL_STYLE) & ~WS_VISIBLE);
         },
         [](HWND h) {
             WinSetWindowULong(h, QWL_STYLE, WinQueryWindowULong(h, QWL_STYLE) | WS_VISIBLE);
         }},
        {"WinSetWindowBits", [](HWND h) { WinSetWindowBits(h, QWL_STYLE, 0, WS_VISIBLE); },
         [](HWND h) { WinSetWindowBits(h, QWL_STYLE, WS_VISIBLE, WS_VISIBLE); }},
    };
    for (const auto &way : kWays) {
        SCOPED_TRACE(way.how);
        way.hide(parent);
        DrvProcessPending();
        TheLog().Clear();
        WinInvalidateRect(child, nullptr, FALSE);
        DrvProcessPending();
        EXPECT_EQ(TheLog().Count(child, WM_PAINT), 0u) << "a child of a hidden window";
        RECTL update{};
        EXPECT_FALSE(WinQueryUpdateRect(child, &update));
        way.show(parent);
        WinInvalidateRect(child, nullptr, FALSE);
        DrvProcessPending();
        EXPECT_EQ(TheLog().Count(child, WM_PAINT), 1u) << "showing again";
        EXPECT_EQ(PelOf(HWND_DESKTOP, 10 + 95, 10 + 45), 0xFF0000u);
    }

    // A PS held while its window is destroyed draws nothing, is released once, and the space
    // it leaves serves the next window's paint at that window's place.
    HWND gone = Make(200, 200, 20, 20);
    DrvProcessPending();
    HPS held = WinGetPS(gone);
    ASSERT_NE(held, NULLHANDLE);
    GpiCreateLogColorTable(held, 0, LCOLF_RGB, 0, 0, nullptr);
    ASSERT_TRUE(WinDestroyWindow(gone));
    RECTL all{0, 0, 20, 20};
    WinFillRect(held, &all, 0x00FF00);
    POINTL origin{0, 0};
    GpiSetPel(held, &origin);
    EXPECT_NE(PelOf(HWND_DESKTOP, 205, 205), 0x00FF00u);
    EXPECT_NE(PelOf(HWND_DESKTOP, 0, 0), 0x00FF00u);
    EXPECT_TRUE(WinReleasePS(held));
    EXPECT_FALSE(WinReleasePS(held));
    HWND next = Make(300, 200, 20, 20);
    OnMessage(next, WM_PAINT, paintRed);
    DrvProcessPending();
    EXPECT_EQ(PelOf(HWND_DESKTOP, 305, 205), 0xFF0000u);
    EXPECT_NE(PelOf(HWND_DESKTOP, 205, 205), 0xFF0000u);
}

} // namespace

namespace {

// What a paint found about the windows above it is kept only as long as nothing moves: a
// sibling moved, grown or raised over a window after that window's last paint is repainted
// where the window's next paint drew over it.
TEST_F(PmwinPaintReuse, SiblingMovedOverAWindowAfterItsPaintIsRepaintedAgain) {
    const struct {
        const char *name;
        void (*change)(HWND low, HWND high);
    } kChanges[] = {
        {"high moved over low",
         [](HWND, HWND high) { WinSetWindowPos(high, NULLHANDLE, 20, 0, 0, 0, SWP_MOVE); }},
        {"high grown over low",
         [](HWND, HWND high) {
             WinSetWindowPos(high, NULLHANDLE, 10, 0, 60, 30, SWP_MOVE | SWP_SIZE);
         }},
        {"low moved under high, its parent unchanged",
         [](HWND low, HWND) { WinSetWindowPos(low, NULLHANDLE, 25, 0, 0, 0, SWP_MOVE); }},
    };
    for (const auto &c : kChanges) {
        SCOPED_TRACE(c.name);
        HWND p = Make(0, 0, 100, 100);
        HWND low = Make(0, 0, 30, 30, p);
        HWND high = Make(40, 0, 30, 30, p);
        DrvProcessPending();
        TheLog().Only({WM_PAINT});
        TheLog().Clear();
        WinInvalidateRect(low, nullptr, FALSE); // side by side: nothing above to repaint
        DrvProcessPending();
        EXPECT_EQ(TheLog().Count(low, WM_PAINT), 1u);
        EXPECT_EQ(TheLog().Count(high, WM_PAINT), 0u);
        c.change(low, high);
        DrvProcessPending();
        TheLog().Clear();
        WinInvalidateRect(low, nullptr, FALSE);
        DrvProcessPending();
        EXPECT_EQ(TheLog().Count(low, WM_PAINT), 1u);
        EXPECT_EQ(TheLog().Count(high, WM_PAINT), 1u) << "the sibling above is painted again";
        TheLog().Only({});
        WinDestroyWindow(p);
    }
}

} // namespace

namespace {

// A PS from WinGetPS given to WinBeginPaint is the paint's space: clipped to the update area
// until WinEndPaint, then the window's whole again and still the caller's to release; the
// kept spaces of other paints do not take its place.
TEST_F(PmwinPaintReuse, CallersOwnPSServesThePaintAndStaysTheirs) {
    HWND w = Make(0, 0, 40, 40);
    DrvProcessPending();
    HPS own = WinGetPS(w);
    ASSERT_NE(own, NULLHANDLE);
    GpiCreateLogColorTable(own, 0, LCOLF_RGB, 0, 0, nullptr);
    HPS got = NULLHANDLE;
    OnMessage(w, WM_PAINT, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        got = WinBeginPaint(hwnd, own, nullptr);
        RECTL all{0, 0, 40, 40};
        WinFillRect(got, &all, 0x00FF00);
        EXPECT_TRUE(WinEndPaint(got));
        return MRFROMLONG(0);
    });
    RECTL part{0, 0, 10, 10};
    WinInvalidateRect(w, &part, FALSE);
    DrvProcessPending();
    EXPECT_EQ(got, own) << "the caller's own space";
    EXPECT_EQ(PelOf(w, 5, 5), 0x00FF00u);
    EXPECT_NE(PelOf(w, 20, 20), 0x00FF00u) << "clipped to the update area while painting";
    RECTL all{0, 0, 40, 40};
    EXPECT_TRUE(WinFillRect(own, &all, 0xFF0000)) << "still alive after WinEndPaint";
    EXPECT_EQ(PelOf(w, 20, 20), 0xFF0000u) << "and the window's whole again";
    EXPECT_TRUE(WinReleasePS(own));
    EXPECT_FALSE(WinFillRect(own, &all, 0x0000FF)) << "dead once released";
    EXPECT_EQ(PelOf(w, 20, 20), 0xFF0000u);
}

} // namespace
