// presparams_test.cpp: presentation parameters (set, query with inheritance and colour
// indexes, remove, WM_PRESPARAMCHANGED to the window and to the children that inherit) and
// system colours.
#include "support.h"

#include <cstring>

using namespace pmwintest;

namespace {

using PmwinPresParam = PmwinTest;
using PmwinSysColor = PmwinTest;

ULONG Rgb(HWND hwnd, ULONG id, ULONG fs, ULONG *found = nullptr) {
    ULONG value = 0xDEADBEEF, got = 0;
    ULONG n = WinQueryPresParam(hwnd, id, 0, &got, sizeof value, &value, fs);
    if (found)
        *found = n ? got : 0;
    // 0xFFFFFFFF stands for "no four-byte value"; it has bits above the 24 of an RGB colour, so no
    // colour used here equals it.
    return n == 4 ? value : 0xFFFFFFFF;
}

TEST_F(PmwinPresParam, InheritedThroughParentsUnlessNoInherit) {
    HWND p = Make(0, 0, 50, 50);
    HWND c = Make(0, 0, 10, 10, p);
    HWND g = Make(0, 0, 5, 5, c);
    ULONG blue = 0x0000FF;
    ASSERT_TRUE(WinSetPresParam(p, PP_BACKGROUNDCOLOR, 4, &blue));
    // Neither `g` nor `c` has the parameter, so the search goes up two levels to `p`. Once `c`
    // gets red, it stops there.
    EXPECT_EQ(Rgb(g, PP_BACKGROUNDCOLOR, 0), 0x0000FFu);
    EXPECT_EQ(Rgb(g, PP_BACKGROUNDCOLOR, QPF_NOINHERIT), 0xFFFFFFFFu) << "nothing of its own";
    ULONG red = 0xFF0000;
    ASSERT_TRUE(WinSetPresParam(c, PP_BACKGROUNDCOLOR, 4, &red));
    EXPECT_EQ(Rgb(g, PP_BACKGROUNDCOLOR, 0), 0xFF0000u) << "the nearest parent's value";
    EXPECT_EQ(Rgb(p, PP_BACKGROUNDCOLOR, QPF_NOINHERIT), 0x0000FFu);
}

TEST_F(PmwinPresParam, ChangeNotifiesTheWindowAndInheritingChildren) {
    HWND p = Make(0, 0, 50, 50);
    HWND own = Make(0, 0, 10, 10, p);
    HWND inherits = Make(20, 0, 10, 10, p);
    HWND below = Make(0, 0, 5, 5, own);
    char font[] = "9.WarpSans";
    // Set before the log is cleared, so the notification for this change does not count in the
    // sequence below.
    ASSERT_TRUE(WinSetPresParam(own, PP_FONTNAMESIZE, sizeof font, font));
    TheLog().Clear();
    TheLog().Only({WM_PRESPARAMCHANGED});
    char other[] = "10.Helvetica Bold";
    ASSERT_TRUE(WinSetPresParam(p, PP_FONTNAMESIZE, sizeof other, other));
    const HWND wins[] = {p, own, inherits, below};
    // Indexes 1 and 3, `own` and `below`, are absent: the font of `own` hides the parent's from
    // itself and from what inherits through it, so nothing changes for them.
    static const Step kNotified[] = {
        {0, WM_PRESPARAMCHANGED, kBoth, PP_FONTNAMESIZE, 0},
        {2, WM_PRESPARAMCHANGED, kBoth, PP_FONTNAMESIZE, 0},
    };
    EXPECT_TRUE(SequenceIs(kNotified, wins))
        << "a child with its own font, and what lies below it, are not told";
    char buf[64];
    // The filler makes sure that the zero ending the string was put there by the query.
    memset(buf, 'x', sizeof buf);
    ULONG id = 0;
    // The return value counts the terminating zero: 10 characters and 1 make 11.
    EXPECT_EQ(WinQueryPresParam(below, PP_FONTNAMESIZE, 0, &id, sizeof buf, buf, 0),
              ULONG(sizeof font));
    EXPECT_STREQ(buf, "9.WarpSans");
    EXPECT_EQ(id, ULONG(PP_FONTNAMESIZE));
}

TEST_F(PmwinPresParam, QueryCutsToTheBufferAndLeavesTheRest) {
    HWND w = Make(0, 0, 10, 10);
    char font[] = "12.Courier";
    ASSERT_TRUE(WinSetPresParam(w, PP_FONTNAMESIZE, sizeof font, font));
    char buf[8];
    memset(buf, '#', sizeof buf);
    // Four of the 11 stored bytes fit. The cut adds no terminating zero, so the string below is
    // built with an explicit length, and bytes 4 to 7 still hold the filler.
    EXPECT_EQ(WinQueryPresParam(w, PP_FONTNAMESIZE, 0, nullptr, 4, buf, 0), 4u);
    EXPECT_EQ(std::string(buf, 8), "12.C####");
    // The result is the number of bytes copied, not the length stored, so an empty buffer gives 0.
    EXPECT_EQ(WinQueryPresParam(w, PP_FONTNAMESIZE, 0, nullptr, 0, buf, 0), 0u);
    EXPECT_EQ(WinQueryPresParam(w, PP_FONTNAMESIZE, 0, nullptr, 8, buf, 0x100), 0u)
        << "unknown option bits";
}

TEST_F(PmwinPresParam, SecondIdAndColourIndexes) {
    HWND p = Make(0, 0, 50, 50);
    HWND c = Make(0, 0, 10, 10, p);
    LONG index = SYSCLR_BUTTONMIDDLE;
    ASSERT_TRUE(WinSetPresParam(c, PP_BACKGROUNDCOLORINDEX, 4, &index));
    ULONG green = 0x00FF00;
    ASSERT_TRUE(WinSetPresParam(p, PP_BACKGROUNDCOLOR, 4, &green));
    // The window's own id2 comes before its parent's id1.
    ULONG value = 0, id = 0;
    // Both ids are tried on a window before its parent is asked; otherwise the parent's green
    // would win. The flag says that the second id holds a colour index to be turned into RGB.
    ASSERT_EQ(WinQueryPresParam(c, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &id, 4, &value,
                                QPF_ID2COLORINDEX),
              4u);
    EXPECT_EQ(id, ULONG(PP_BACKGROUNDCOLORINDEX));
    EXPECT_EQ(value, 0xC0C0C0u) << "the index is given as its RGB value";
    ASSERT_EQ(WinQueryPresParam(c, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &id, 4, &value, 0),
              4u);
    EXPECT_EQ(LONG(value), SYSCLR_BUTTONMIDDLE) << "without the option: the index itself";
}

TEST_F(PmwinPresParam, RemoveFallsBackToTheParent) {
    HWND p = Make(0, 0, 50, 50);
    HWND c = Make(0, 0, 10, 10, p);
    ULONG a = 0x111111, b = 0x222222;
    WinSetPresParam(p, PP_FOREGROUNDCOLOR, 4, &a);
    WinSetPresParam(c, PP_FOREGROUNDCOLOR, 4, &b);
    TheLog().Clear();
    ASSERT_TRUE(WinRemovePresParam(c, PP_FOREGROUNDCOLOR));
    // The window is told because its effective value changes, from its own 0x222222 to the
    // inherited 0x111111.
    EXPECT_EQ(TheLog().Count(c, WM_PRESPARAMCHANGED), 1u);
    EXPECT_EQ(Rgb(c, PP_FOREGROUNDCOLOR, 0), 0x111111u);
    // Nothing of its own is left to remove, and the inherited value does not count.
    EXPECT_FALSE(WinRemovePresParam(c, PP_FOREGROUNDCOLOR));
    EXPECT_FALSE(WinSetPresParam(c, PP_FOREGROUNDCOLOR, 4, nullptr));
}

// The defaults that the widget and the dialog rely on, and a few others.
struct ColourCase {
    LONG index;
    LONG rgb;
};
const ColourCase kDefaults[] = {
    {SYSCLR_BUTTONMIDDLE, 0xC0C0C0},     {SYSCLR_WINDOWSTATICTEXT, 0x000000},
    {SYSCLR_DIALOGBACKGROUND, 0xC0C0C0}, {SYSCLR_WINDOW, 0xFFFFFF},
    {SYSCLR_WINDOWTEXT, 0x000000},       {SYSCLR_BUTTONDARK, 0x808080},
    {SYSCLR_BUTTONLIGHT, 0xFFFFFF},
};

TEST_F(PmwinSysColor, Defaults) {
    // Pins the numbers themselves, as they are part of the interface: code that uses the literal
    // values must mean the same colours.
    EXPECT_EQ(SYSCLR_BUTTONMIDDLE, -40);
    EXPECT_EQ(SYSCLR_WINDOWSTATICTEXT, -26);
    EXPECT_EQ(SYSCLR_DIALOGBACKGROUND, -34);
    for (const ColourCase &c : kDefaults) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, c.index, 0), c.rgb);
    }
    // An index without a colour gives 0, which is also black, so the result does not tell the two
    // apart.
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, -51, 0), 0);
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, -9, 0), 0);
}

TEST_F(PmwinSysColor, SetAndReset) {
    HWND w = Make(0, 0, 10, 10);
    // The entries go to consecutive indexes from the start given below, -41: the first to
    // SYSCLR_BUTTONLIGHT and the second to SYSCLR_BUTTONMIDDLE at -40.
    LONG table[2] = {0x123456, 0x654321};
    ASSERT_TRUE(
        WinSetSysColors(HWND_DESKTOP, 0, LCOLF_CONSECRGB, SYSCLR_BUTTONMIDDLE - 1, 2, table));
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONLIGHT, 0), 0x123456);
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0), 0x654321);
    // One call sends one message, however many colours it sets.
    EXPECT_EQ(TheLog().Count(w, WM_SYSCOLORCHANGE), 1u);
    // The reset brings back the defaults and keeps the colours set here from outlasting the test.
    ASSERT_TRUE(WinSetSysColors(HWND_DESKTOP, LCOL_RESET, 0, 0, 0, nullptr));
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0), 0xC0C0C0);
    LONG bad[1] = {0};
    // Two colours from this index on are refused. `bad` holds one entry, so the range has to be
    // checked before the table is read.
    EXPECT_FALSE(WinSetSysColors(HWND_DESKTOP, 0, LCOLF_CONSECRGB, SYSCLR_HELPHILITE, 2, bad));
}

} // namespace
