// exits_tests.cpp: the KYMR exits with the real interpreter: scripts run through RexxStart with
// the exit list against a real window of the widget class whose HostWidget and RwgtPrivate are
// set up as the widget does it; every value, capacity and missing case, and the handle checks.
#include "exitrun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace exchange_test;

namespace {

using ExchangeExits = ExitFixture;

// The counterpart of copies() in REXX, for building the expected texts.
std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// ---- Samples ------------------------------------------------------------------------------

struct SampleCase {
    const char *assignment; // REXX expression assigned to kymr.1
    // FALSE limits the sample to the range -100 to 100; TRUE lets it through as read.
    BOOL autoscale;
    LONG expected;
};

// The interpreter evaluates each expression, and the exit reads the resulting text up to the first
// character that doesn't belong to an integer: 12.7 gives 12, '1E3' gives 1, and '- 5' gives 0
// because a blank follows the sign. Huge numbers stop at the ends of the 32-bit range before the
// limit of 100 applies. The lowest value is written as -2147483647 - 1 because 2147483648 doesn't
// fit an int. 249 digits just fit the capacity; with 250 the variable counts as missing.
const SampleCase kSampleCases[] = {
    {"150", FALSE, 100},
    {"150", TRUE, 150},
    {"-250", FALSE, -100},
    {"-250", TRUE, -250},
    {"100", FALSE, 100},
    {"-100", FALSE, -100},
    {"101", FALSE, 100},
    {"12.7", FALSE, 12},
    {"-12.7", FALSE, -12},
    {"' 7 word'", FALSE, 7},
    {"'word'", FALSE, 0},
    {"'1E3'", FALSE, 1},
    {"'+42'", FALSE, 42},
    {"'09'x || ' 5'", FALSE, 5},
    {"'0d0a'x || '-9'", FALSE, -9},
    {"'- 5'", FALSE, 0},
    {"''", FALSE, 0},
    {"10 * 15", TRUE, 150},
    {"'99999999999'", FALSE, 100},
    {"'99999999999'", TRUE, 2147483647},
    {"'-99999999999'", TRUE, -2147483647 - 1},
    {"'2147483647'", TRUE, 2147483647},
    {"copies(1, 249)", FALSE, 100},
    {"copies(1, 250)", FALSE, 0}, // too long: missing
};

TEST_F(ExchangeExits, SampleTextsAreReadAsDecimalIntegers) {
    // All cases run against the same widget, so each one also has to replace the sample that the
    // case before it left.
    for (const SampleCase &c : kSampleCases) {
        SCOPED_TRACE(std::string(c.assignment) + (c.autoscale ? " with autoscale" : ""));
        priv.setup.autoscale = c.autoscale;
        RunResult run = Sample(std::string("/* */ kymr.1 = ") + c.assignment);
        ASSERT_EQ(run.rc, 0);
        EXPECT_EQ(priv.currentSample[0], c.expected);
    }
}

TEST_F(ExchangeExits, EachSeriesHasItsOwnVariables) {
    // REXX reads symbols without regard to case, so kymr.1 and KYMR.3 share a stem. The tail
    // color1 stands for COLOR1 only as long as the script has no variable of that name, since REXX
    // puts a variable's value into the tail.
    Sample("/* */ kymr.1 = 10; kymr.2 = 20; KYMR.3 = 30;"
           "kymr.color1 = '0000FF'; kymr.color2 = '00FF00'; kymr.COLOR3 = 'FF0000'");
    EXPECT_EQ(priv.currentSample[0], 10);
    EXPECT_EQ(priv.currentSample[1], 20);
    EXPECT_EQ(priv.currentSample[2], 30);
    EXPECT_EQ(priv.seriesColorOverride[0], 0x0000FF);
    EXPECT_EQ(priv.seriesColorOverride[1], 0x00FF00);
    EXPECT_EQ(priv.seriesColorOverride[2], 0xFF0000);
}

TEST_F(ExchangeExits, AnUnsetSampleIsZeroAndKeepsItsColour) {
    Sample("/* */ kymr.2 = 50; kymr.color2 = '0000FF'");
    ASSERT_EQ(priv.seriesColorOverride[1], 0x0000FF);
    // Every run starts with a fresh variable pool, so kymr.2 is unset again here and its sample
    // becomes 0. The new colour is ignored because of that.
    Sample("/* */ kymr.color2 = 'FF00FF'");
    EXPECT_EQ(priv.currentSample[1], 0);
    EXPECT_EQ(priv.seriesColorOverride[1], 0x0000FF);
    // A sample of 0 does not read its colour either.
    Sample("/* */ kymr.2 = 0; kymr.color2 = 'FF00FF'");
    EXPECT_EQ(priv.seriesColorOverride[1], 0x0000FF);
}

TEST_F(ExchangeExits, ASampleWithoutAColourReturnsToTheSetting) {
    Sample("/* */ kymr.3 = 5; kymr.color3 = '0000FF'");
    ASSERT_EQ(priv.seriesColorOverride[2], 0x0000FF);
    // Unlike a missing sample, a sample other than 0 without a colour resets the override to -1,
    // so the colour of the run before doesn't linger.
    Sample("/* */ kymr.3 = 5");
    EXPECT_EQ(priv.currentSample[2], 5);
    EXPECT_EQ(priv.seriesColorOverride[2], -1);
}

TEST_F(ExchangeExits, ColourTextsGoToTheHostParserAsTheyAre) {
    Sample("/* */ kymr.1 = 1; kymr.color1 = 'no colour'; kymr.background = 'abcdef'");
    // The value -2 also proves that the parser was asked: a missing variable or a missing parser
    // would give -1.
    EXPECT_EQ(priv.seriesColorOverride[0], -2); // what the parser answers
    EXPECT_EQ(priv.backgroundColorOverride, 0xABCDEF);
    // One character over the capacity of 249, so the fetch fails and the text never reaches the
    // parser.
    Sample("/* */ kymr.1 = 1; kymr.color1 = copies('0', 250)");
    EXPECT_EQ(priv.seriesColorOverride[0], -1); // too long: missing
}

TEST_F(ExchangeExits, BackgroundFollowsEveryRun) {
    Sample("/* */ kymr.background = '102030'");
    EXPECT_EQ(priv.backgroundColorOverride, 0x102030);
    // The background doesn't depend on a sample or a text, so a run that sets nothing puts it back
    // to -1.
    Sample("/* */ nop");
    EXPECT_EQ(priv.backgroundColorOverride, -1);
}

// ---- Text, text colour, tooltip ------------------------------------------------------------

struct TextCase {
    const char *name;
    std::string script;
    std::string text;
    // kPresetColor means that the exit left the colour alone; -1 means that a text was shown
    // without a usable colour.
    LONG textColor;
};

// The text holds 99 characters and a NUL. A longer value isn't cut but reads as empty, and an
// empty text leaves the colour untouched even if kymr.foreground is set. A foreground of 300
// characters is over its own limit of 249 and counts as missing, so the colour becomes -1. A
// dropped variable behaves like one that was never set.
const TextCase kTextCases[] = {
    {"99 characters", "kymr.text = copies('a', 99)", Repeat('a', 99), -1},
    {"100 characters", "kymr.text = copies('a', 100); kymr.foreground = '0000FF'", "",
     kPresetColor},
    {"1000 characters", "kymr.text = copies('b', 1000)", "", kPresetColor},
    {"text and colour", "kymr.text = 'CPU 5%'; kymr.foreground = 'FF0000'", "CPU 5%", 0xFF0000},
    {"text without colour", "kymr.text = 'x'", "x", -1},
    {"text with an unreadable colour", "kymr.text = 'x'; kymr.foreground = copies(1, 300)", "x",
     -1},
    {"empty text", "kymr.text = ''; kymr.foreground = '00FF00'", "", kPresetColor},
    {"no text", "kymr.foreground = '00FF00'", "", kPresetColor},
    {"dropped text", "kymr.text = 'x'; drop kymr.text", "", kPresetColor},
};

TEST_F(ExchangeExits, TextAndItsColour) {
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE(c.name);
        // Both fields are set back before each case; otherwise an untouched colour couldn't be
        // told from one written by the case before.
        priv.textColorOverride = kPresetColor;
        std::strcpy(priv.displayText, "old text");
        Sample("/* */ " + c.script);
        EXPECT_EQ(std::string(priv.displayText), c.text);
        EXPECT_EQ(priv.textColorOverride, c.textColor);
    }
}

TEST_F(ExchangeExits, TooltipHoldsUpTo249Characters) {
    Sample("/* */ kymr.tooltip = copies('t', 249)");
    EXPECT_EQ(std::string(priv.tooltipText), Repeat('t', 249));
    // The buffer has 250 bytes and one is needed for the NUL, so 250 characters are refused as a
    // whole. The tooltip of the run before is gone too.
    Sample("/* */ kymr.tooltip = copies('t', 250)");
    EXPECT_EQ(std::string(priv.tooltipText), "");
    Sample("/* */ kymr.tooltip = 'Load' || '0d0a'x || 'more'");
    EXPECT_EQ(std::string(priv.tooltipText), "Load\r\nmore");
    Sample("/* */ nop");
    EXPECT_EQ(std::string(priv.tooltipText), "");
}

// ---- KYMR.USER --------------------------------------------------------------------------------

TEST_F(ExchangeExits, TheKeptValueReachesTheScript) {
    // The initialisation exit sets KYMR.USER before the first clause runs. The text "kept" comes
    // from CreateWidgetWindow, and the script's return value arrives in run.result.
    RunResult run = Sample("/* */ return kymr.user");
    EXPECT_EQ(run.result, "kept");
    priv.userValueLength = 0;
    // symbol() answers VAR for a variable that has a value and LIT for one that doesn't. A kept
    // value of length 0 is thus still set, as an empty string, and doesn't read as its own name.
    run = Sample("/* */ return symbol('KYMR.USER') || '[' || kymr.user || ']'");
    EXPECT_EQ(run.result, "VAR[]");
}

TEST_F(ExchangeExits, UserValueOfUpTo100CharactersIsKept) {
    // 100 characters fill userValue completely and leave no room for a NUL, so every reader has to
    // go by userValueLength.
    Sample("/* */ kymr.user = copies('u', 100)");
    EXPECT_EQ(UserValue(), Repeat('u', 100));
    Sample("/* */ kymr.user = 'short'");
    EXPECT_EQ(UserValue(), "short");
    // With 101 characters the fetch fails and the kept value stays, whereas a text or tooltip that
    // is too long is cleared. The next run gets "short" again.
    Sample("/* */ kymr.user = copies('v', 101)");
    EXPECT_EQ(UserValue(), "short");
    RunResult run = Sample("/* */ return kymr.user");
    EXPECT_EQ(run.result, "short");
    // An empty string is a successful fetch and replaces the kept value. That is how a script
    // clears it; dropping the variable, as further down, keeps the old one.
    Sample("/* */ kymr.user = ''");
    EXPECT_EQ(UserValue(), "");
    Sample("/* */ kymr.user = 'a' || '00'x || 'b'");
    // The explicit length of 3 is needed because the string constructor would otherwise stop at
    // the NUL. The value is copied by length in both directions, as the c2x answer 610062
    // confirms.
    EXPECT_EQ(UserValue(), std::string("a\0b", 3));
    run = Sample("/* */ return c2x(kymr.user)");
    EXPECT_EQ(run.result, "610062");
    Sample("/* */ kymr.user = 'x'; drop kymr.user");
    EXPECT_EQ(UserValue(), std::string("a\0b", 3));
}

TEST_F(ExchangeExits, ADoubleClickRunCarriesOnlyTheUserValue) {
    // A sampling run first puts known values in place. The click run then assigns a different
    // value to each of them, so any field it wrongly carried back would show.
    Sample("/* */ kymr.1 = 10; kymr.color1 = '0000FF'; kymr.text = 'before';"
           "kymr.tooltip = 'tip'; kymr.background = '010203'");
    // REXX joins terms separated by a blank with one blank, so the default arguments give "clicked
    // 50 50 0". Returning id shows that the handle text arrived as the fourth argument.
    RunResult run = DoubleClick("/* */ parse arg x, y, keys, id; kymr.1 = 90;"
                                "kymr.color1 = 'FF0000'; kymr.text = 'after'; kymr.tooltip = '';"
                                "kymr.background = 'FFFFFF'; kymr.bitmap = 'x.bmp';"
                                "kymr.user = 'clicked' x y keys; return id");
    EXPECT_EQ(run.result, priv.windowIdText);
    EXPECT_EQ(priv.currentSample[0], 10);
    EXPECT_EQ(priv.seriesColorOverride[0], 0x0000FF);
    EXPECT_EQ(std::string(priv.displayText), "before");
    EXPECT_EQ(std::string(priv.tooltipText), "tip");
    EXPECT_EQ(priv.backgroundColorOverride, 0x010203);
    // The bitmap name isn't even fetched in a click run, so x.bmp needs no file.
    EXPECT_EQ(std::string(priv.bitmapFileName), "");
    EXPECT_EQ(UserValue(), "clicked 50 50 0");
    // The next sampling run sees the value that the click left, which is how one script steers the
    // other.
    run = Sample("/* */ return kymr.user");
    EXPECT_EQ(run.result, "clicked 50 50 0");
}

// ---- Bitmap file name -------------------------------------------------------------------------

TEST_F(ExchangeExits, BitmapIsLoadedWhenItsNameChanges) {
    // The two pictures differ in size and depth, 16 by 22 with 4 bits and 127 by 64 with 8 bits,
    // so the shape tells which file was loaded.
    std::string a = WriteScratchFile("a.bmp", ReadFileBytes(CorpusPath("single/styler2_DEF.BMP")));
    std::string b = WriteScratchFile("b.bmp", ReadFileBytes(CorpusPath("bmpsuite/g/pal8os2.bmp")));
    Sample("/* */ kymr.bitmap = '" + a + "'");
    EXPECT_EQ(std::string(priv.bitmapFileName), a);
    EXPECT_EQ(ShapeOf(priv.backgroundBitmap), (BitmapShape{16, 22, 4}));

    // Same name: not read again, even though the file changed.
    WriteScratchFile("a.bmp", ReadFileBytes(CorpusPath("single/styler2_red.bmp")));
    Sample("/* */ kymr.bitmap = '" + a + "'");
    EXPECT_EQ(ShapeOf(priv.backgroundBitmap), (BitmapShape{16, 22, 4}));

    Sample("/* */ kymr.bitmap = '" + b + "'");
    EXPECT_EQ(ShapeOf(priv.backgroundBitmap), (BitmapShape{127, 64, 8}));

    // Not set: the picture goes.
    Sample("/* */ nop");
    EXPECT_EQ(std::string(priv.bitmapFileName), "");
    EXPECT_EQ(priv.backgroundBitmap, NULLHANDLE);
}

TEST_F(ExchangeExits, AMissingBitmapIsNotTriedAgain) {
    std::string path = (ScratchDir() / "later.bmp").string();
    // Removes what an earlier execution may have left, as the first attempt must find no file.
    std::filesystem::remove(path);
    Sample("/* */ kymr.bitmap = '" + path + "'");
    EXPECT_EQ(priv.backgroundBitmap, NULLHANDLE);
    WriteScratchFile("later.bmp", ReadFileBytes(CorpusPath("single/styler2_DEF.BMP")));
    // The exit compares names and not results. The name was stored although loading failed, so the
    // same name causes no new attempt even though the file now exists.
    Sample("/* */ kymr.bitmap = '" + path + "'");
    EXPECT_EQ(priv.backgroundBitmap, NULLHANDLE);
    // A change of name (and back) reads it.
    Sample("/* */ nop");
    // The run before set no name and so emptied the stored one; the same path is now a change and
    // the file gets read.
    Sample("/* */ kymr.bitmap = '" + path + "'");
    EXPECT_EQ(ShapeOf(priv.backgroundBitmap), (BitmapShape{16, 22, 4}));
}

TEST_F(ExchangeExits, AFileOfAnotherKindShowsTheModulePicture) {
    std::string path = WriteScratchFile("notes.txt", std::string("not a picture\n"));
    Sample("/* */ kymr.bitmap = '" + path + "'");
    // The loader reports success without a bitmap for such a file, and the module's own picture, 2
    // by 2 with 4 bits, takes its place.
    EXPECT_EQ(ShapeOf(priv.backgroundBitmap), (BitmapShape{2, 2, 4}));
}

TEST_F(ExchangeExits, UnusableBitmapDataShowsNothing) {
    std::string path =
        WriteScratchFile("bad.bmp", ReadFileBytes(CorpusPath("bmpsuite/b/shortfile.bmp")));
    Sample("/* */ kymr.bitmap = '" + path + "'");
    // In contrast to the text file above, the loader returns an error for this one, and after an
    // error no substitute is loaded.
    EXPECT_EQ(priv.backgroundBitmap, NULLHANDLE);
}

TEST_F(ExchangeExits, BitmapNamesUpTo249Characters) {
    std::string dir = (ScratchDir() / Repeat('d', 200)).string();
    // Keeps the count of n characters below positive; size_t would wrap otherwise. A directory
    // path of 230 characters gets a slash and 18 characters, 249 in all.
    ASSERT_LT(dir.size(), 240u);
    std::filesystem::create_directories(dir);
    std::string name249 = dir + "/" + Repeat('n', 248 - dir.size());
    ASSERT_EQ(name249.size(), 249u);
    Sample("/* */ kymr.bitmap = '" + name249 + "'");
    // No such file is created: the name is stored whether or not a picture could be loaded from
    // it.
    EXPECT_EQ(std::string(priv.bitmapFileName), name249);
    Sample("/* */ kymr.bitmap = '" + name249 + "x'");
    EXPECT_EQ(std::string(priv.bitmapFileName), "");
}

// ---- Finding the widget -----------------------------------------------------------------------

// What a run leaves when the exits found no widget: nothing changed, KYMR.USER not set.
void ExpectUntouched(const RwgtPrivate &p, const RunResult &run) {
    // kProbe returns the state of KYMR.USER at its start, so LIT means that the initialisation
    // exit set nothing. The other checks show that the exit at the end wrote nothing either.
    EXPECT_EQ(run.result, "LIT");
    EXPECT_EQ(p.currentSample[0], kPresetSample);
    EXPECT_EQ(std::string(p.displayText), "old text");
    EXPECT_EQ(std::string(p.userValue, p.userValueLength), "kept");
}

// The state has to be taken first, because the script's own assignment would turn it into VAR. The
// later assignments give the final exit something to carry back if it does find a widget.
constexpr const char *kProbe = "/* */ s = symbol('KYMR.USER'); kymr.1 = 5; kymr.text = 't';"
                               "kymr.user = 'u'; return s";

TEST_F(ExchangeExits, HandleTextsThatNameNoWidget) {
    char lower[16];
    std::snprintf(lower, sizeof lower, "  %lx", (unsigned long)hwnd);
    // Leading blanks and lower-case digits are read.
    RunResult run = RunScript(kProbe, {std::string(lower)});
    EXPECT_EQ(run.result, "VAR");
    // The run above did find the widget and changed it, so the values that ExpectUntouched looks
    // for are put back.
    std::memcpy(priv.userValue, "kept", 4);
    priv.userValueLength = 4;
    priv.currentSample[0] = kPresetSample;
    std::strcpy(priv.displayText, "old text");

    // ReadHandle gives no handle for any of these: there is no digit at the start, the value is 0,
    // or a 1 before the eight digits takes it beyond 32 bits.
    for (std::string text : {std::string(""), std::string("zz"), std::string("00000000"),
                             std::string("1") + priv.windowIdText, std::string("-1"),
                             std::string("x") + priv.windowIdText}) {
        SCOPED_TRACE("'" + text + "'");
        ExpectUntouched(priv, RunScript(kProbe, {text}));
    }
    // A double-click run takes its handle from argument 4, which must be there.
    ExpectUntouched(priv, RunScript(kProbe, {"1", "2"}));
    // The omitted argument counts towards the four, but the pool delivers a null pointer for it,
    // which reads as an empty text.
    ExpectUntouched(priv, RunScript(kProbe, {"1", "2", "3", std::nullopt}));
    // A valid handle in the first place doesn't help: with four arguments the exits look at PARM.4
    // alone.
    ExpectUntouched(priv, RunScript(kProbe, {priv.windowIdText, "2", "3", "zz"}));
    // Without arguments the count is 0 and not 1, so this is treated like a click run and finds no
    // PARM.4.
    ExpectUntouched(priv, RunScript(kProbe, {}));
}

TEST_F(ExchangeExits, WindowsThatAreNotWidgetsAreLeftAlone) {
    // Windows of other classes whose first word points at a record that looks like a widget's.
    for (PCSZ cls : {"OtherClass", "XWPCenterRexxKymrWidgetX"}) {
        SCOPED_TRACE(cls);
        HostWidget otherWidget;
        RwgtPrivate otherPriv;
        // The links between window and records are complete here, so the class name is the one
        // thing that can turn these windows down.
        HWND other = CreateWidgetWindow(cls, &otherWidget, &otherPriv);
        ASSERT_NE(other, NULLHANDLE);
        ExpectUntouched(otherPriv, RunScript(kProbe, {otherPriv.windowIdText}));
        WinDestroyWindow(other);
    }

    // A destroyed widget window.
    HostWidget goneWidget;
    RwgtPrivate gonePriv;
    HWND gone = CreateWidgetWindow(QUAVLET_PMCLASS, &goneWidget, &gonePriv);
    WinDestroyWindow(gone);
    // The record still holds the old handle text and intact links, but WinIsWindow refuses the
    // handle before anything is read through it.
    ExpectUntouched(gonePriv, RunScript(kProbe, {gonePriv.windowIdText}));
}

TEST_F(ExchangeExits, BrokenLinksMakeTheExitsDoNothing) {
    struct Breakage {
        const char *name;
        void (*apply)(HWND, HostWidget *, RwgtPrivate *);
    };
    // Each entry breaks one link, in the order in which FindWidget checks them: window pointer,
    // pUser, the way back from RwgtPrivate, and the stored handle, which must be neither 0 nor
    // that of another window.
    const Breakage breakages[] = {
        {"no HostWidget",
         [](HWND h, HostWidget *, RwgtPrivate *) { WinSetWindowPtr(h, QWL_USER, NULL); }},
        {"no RwgtPrivate", [](HWND, HostWidget *w, RwgtPrivate *) { w->pUser = NULL; }},
        {"instance of another widget",
         [](HWND, HostWidget *, RwgtPrivate *p) { p->widget = NULL; }},
        {"record of another window",
         [](HWND h, HostWidget *w, RwgtPrivate *) { w->hwndWidget = h + 1; }},
    };
    for (const Breakage &b : breakages) {
        SCOPED_TRACE(b.name);
        HostWidget w;
        RwgtPrivate p;
        // A new window and new records for each case keep one breakage from hiding the next.
        HWND h = CreateWidgetWindow(QUAVLET_PMCLASS, &w, &p);
        b.apply(h, &w, &p);
        ExpectUntouched(p, RunScript(kProbe, {p.windowIdText}));
        WinDestroyWindow(h);
    }
}

TEST_F(ExchangeExits, ARecordWithoutItsWindowHandleYetIsAccepted) {
    // During creation the host has not stored the handle yet.
    widget.hwndWidget = NULLHANDLE;
    // FindWidget compares the stored handle only when it isn't 0, so this widget is found through
    // its other links.
    RunResult run = Sample(kProbe);
    EXPECT_EQ(run.result, "VAR");
    EXPECT_EQ(priv.currentSample[0], 5);
    EXPECT_EQ(UserValue(), "u");
}

TEST_F(ExchangeExits, RunsOfTwoWidgetsAreToldApartByTheHandle) {
    HostWidget w2;
    RwgtPrivate p2;
    HWND h2 = CreateWidgetWindow(QUAVLET_PMCLASS, &w2, &p2);
    // The exits keep nothing about a widget between runs; the handle text in the argument alone
    // decides which record is read and written.
    RunScript("/* */ kymr.1 = 11; kymr.user = 'one'", {priv.windowIdText});
    RunScript("/* */ kymr.1 = 22; kymr.user = 'two'", {p2.windowIdText});
    EXPECT_EQ(priv.currentSample[0], 11);
    EXPECT_EQ(p2.currentSample[0], 22);
    EXPECT_EQ(UserValue(), "one");
    EXPECT_EQ(std::string(p2.userValue, p2.userValueLength), "two");
    WinDestroyWindow(h2);
}

TEST_F(ExchangeExits, ExitsReturnHandledAlways) {
    // Outside a run there is no PARM to give a handle, so both exits end early. The null parameter
    // block does no harm because neither of them uses its parameters.
    EXPECT_EQ(RwgtInitializeKymrStem(RXINI, RXINIEXT, NULL), RXEXIT_HANDLED);
    EXPECT_EQ(RwgtExtractKymrStem(RXTER, RXTEREXT, NULL), RXEXIT_HANDLED);
    // A script that ends in an error still has its values read.
    RunResult run = Sample("/* */ kymr.1 = 42; x = 1 / 0");
    EXPECT_LT(run.rc, 0);
    // The division fails after the assignment, and the termination exit still runs and finds the
    // variable in the pool.
    EXPECT_EQ(priv.currentSample[0], 42);
}

} // namespace
