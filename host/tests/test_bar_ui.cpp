// test_bar_ui.cpp: the bar's own user interface, run as kymobar with the test plug-in HOSTTEST:
// the tooltip opening on hover, the widget menu, the help window and edge dragging.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "plugin/testwidget.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kymotest;

namespace {

using BarRun = ScenarioRun;

// Runs the scenario against the plug-ins in TEST_PLUGIN_DIR. A test that needs the other plug-in
// directory calls RunScenario itself, as TheTextHasABorderAndPaddingAroundIt does. In `extra` an
// option and its value are two separate elements, as in {"--codepage", "850"}.
BarRun Scenario(const TempDir &dir, const std::string &scenario,
                const std::vector<std::string> &extra = {}) {
    return RunScenario(dir, TEST_PLUGIN_DIR, scenario, extra);
}

// The events of the log from `name` on, as "ev" or "ev:action" words.
std::vector<std::string> Names(const std::vector<LogEvent> &log,
                               const std::vector<std::string> &only) {
    std::vector<std::string> out;
    // The log is the outer loop, so the result keeps the log's order whatever the order of `only`.
    // A name given twice in `only` would yield its events twice.
    for (const LogEvent &e : log)
        for (const std::string &o : only)
            if (e["ev"] == o)
                out.push_back(e.has("action") ? e["ev"] + ":" + e["action"] : e["ev"]);
    return out;
}

// std::stoi throws when the field does not begin with a number, so a malformed field fails the
// test instead of passing as 0.
int Num(const LogEvent &e, const std::string &key) {
    return std::stoi(e[key]);
}

// ---- tooltip on hover --------------------------------------------------------------------

TEST(HostBarUiTooltip, OpensAfterTheRestTimeBesideTheWidgetNotBefore) {
    TempDir dir;
    // The second widget starts at x 50, so both pointer positions rest on widget 1. The rest time
    // is 750 ms: had the move to 72 not restarted it, the tooltip would open 250 ms into the
    // second advance, before the first snapshot.
    BarRun r = Scenario(dir, "widget WIDTH=50;HEIGHT=20\n"
                             "widget TOOLTIP=resting here;WIDTH=60;HEIGHT=20\n"
                             "pointer 70 10\n"
                             "advance 500\n"
                             "pointer 72 10\n" // moving starts the rest time anew
                             "advance 749\n"
                             "snapshot " +
                                 dir.file("none.png") +
                                 "\n" // the log marks 749 ms
                                 "advance 1\n"
                                 "snapshot " +
                                 dir.file("tip.png") + " tooltip\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // The first snapshot serves only as a mark in the log. It must precede the tooltip events,
    // which proves that nothing opened at 749 ms and that the one further millisecond opened it.
    EXPECT_EQ(Names(r.log, {"snapshot", "tooltip", "tooltip-window"}),
              (std::vector<std::string>{"snapshot", "tooltip", "tooltip-window:show", "snapshot",
                                        "tooltip-window:hide"})) // the bar ends
        << DumpLog(r.log);
    auto tips = Events(r.log, "tooltip");
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]["widget"], "1");
    EXPECT_EQ(tips[0]["text"], "resting here");
    EXPECT_EQ(tips[0]["source"], "request");
    auto win = Events(r.log, "tooltip-window");
    ASSERT_EQ(win.size(), 2u);
    // Widget 0 is 50 pels wide, so widget 1 begins at x 50. Coordinates count upward from the
    // bottom, so y is the tooltip's lower edge: 20 pels of bar and a gap of 2 make 22.
    EXPECT_EQ(Num(win[0], "x"), 50) << "at the widget's left edge";
    EXPECT_EQ(Num(win[0], "y"), 22) << "above the bottom bar, 2 pels apart";
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("tip.png"), pic));
    EXPECT_EQ(pic.cx, Num(win[0], "cx"));
    EXPECT_EQ(pic.at(0, 0), 0x000000u) << "frame";
    EXPECT_EQ(pic.at(1, 1), 0xFFFFE1u) << "background";
    // One pel that differs from the background is enough. The scan leaves out the black border,
    // which would otherwise count as text.
    bool text = false;
    for (int x = 3; x < pic.cx - 3; ++x)
        for (int y = 2; y < pic.cy - 2; ++y)
            text = text || pic.at(x, y) != 0xFFFFE1u;
    EXPECT_TRUE(text) << "the text is drawn";
}

// One tooltip goes through its whole life here: shown, updated while it shows, hidden by leaving
// the bar, shown again, hidden by a press, and shown a third time after a new move.
TEST(HostBarUiTooltip, UpdateChangesTheTextInPlaceLeavingAndPressingHide) {
    TempDir dir;
    // After the press the scenario waits 1000 ms, longer than the 750 ms rest time, so a tooltip
    // that reopened by itself would add events to the log. Only the move to x 11 may start the
    // rest time again.
    BarRun r = Scenario(dir, "widget TOOLTIP=first;TIMER=1000;ONTICK=tipupdate;WIDTH=60;HEIGHT=20\n"
                             "pointer 10 10\n"
                             "advance 750\n"
                             "tick\n"
                             "pointer 20 10\n" // moving on the widget keeps it
                             "advance 200\n"
                             "pointer 400 300\n" // off the bar: found by the position check
                             "advance 100\n"
                             "pointer 10 10\n"
                             "advance 750\n"
                             "press 10 10\n"
                             "advance 1000\n" // no new tooltip without a move
                             "pointer 11 10\n"
                             "advance 750\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // The first hide comes from leaving the bar, the second from the press and the third from the
    // end of the run. The move from x 10 to x 20 adds nothing, since a tooltip already open stays
    // open while the pointer is on its widget.
    EXPECT_EQ(Names(r.log, {"tooltip-window"}),
              (std::vector<std::string>{"tooltip-window:show", "tooltip-window:update",
                                        "tooltip-window:hide", "tooltip-window:show",
                                        "tooltip-window:hide", "tooltip-window:show",
                                        "tooltip-window:hide"})) // the bar ends
        << DumpLog(r.log);
    auto win = Events(r.log, "tooltip-window");
    ASSERT_EQ(win.size(), 7u);
    EXPECT_EQ(win[1]["x"], win[0]["x"]) << "updated where it shows";
    EXPECT_EQ(win[1]["y"], win[0]["y"]);
    EXPECT_GT(Num(win[1], "cx"), Num(win[0], "cx")) << "\"tick 1\" is wider than \"first\"";
    auto tips = Events(r.log, "tooltip");
    // Only a lower bound is checked, because the later openings may log tooltip events of their
    // own; the first two are the opening and its update.
    ASSERT_GE(tips.size(), 2u);
    EXPECT_EQ(tips[1]["text"], "tick 1");
    EXPECT_EQ(tips[1]["source"], "update");
}

// Leaving widget 0 must hide its tooltip at once, not when the next one opens, and time spent on
// widget 0 must not count towards the rest time of widget 1.
TEST(HostBarUiTooltip, MovingToAnotherWidgetHidesItAndRestsAnew) {
    TempDir dir;
    // Widget 1 covers x 50 to 99, so the pointer moves straight from one widget to the other. The
    // snapshot marks 700 ms on the new widget, and the last 50 ms complete the 750.
    BarRun r = Scenario(dir, "widget TOOLTIP=left;WIDTH=50;HEIGHT=20\n"
                             "widget TOOLTIP=right;WIDTH=50;HEIGHT=20\n"
                             "pointer 10 10\n"
                             "advance 750\n"
                             "pointer 60 10\n"
                             "advance 700\n"
                             "snapshot " +
                                 dir.file("b.png") +
                                 "\n"
                                 "advance 50\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    std::vector<std::string> got;
    // The words are built here and not by Names because the widget number matters too. A snapshot
    // has neither action nor widget, hence the bare "snapshot::".
    for (const LogEvent &e : r.log)
        if (e["ev"] == "tooltip-window" || e["ev"] == "snapshot")
            got.push_back(e["ev"] + ":" + (e.has("action") ? e["action"] : "") + ":" +
                          (e.has("widget") ? e["widget"] : ""));
    EXPECT_EQ(got, (std::vector<std::string>{"tooltip-window:show:0", "tooltip-window:hide:0",
                                             "snapshot::", "tooltip-window:show:1",
                                             "tooltip-window:hide:1"}))
        << DumpLog(r.log);
}

TEST(HostBarUiTooltip, ALongTextIsWrappedIntoLines) {
    TempDir dir;
    // Twenty words with a blank after each make 130 characters, too wide for one line of 400 pels,
    // and the blanks give the wrapping places to break.
    std::string longText;
    for (int i = 0; i < 20; ++i)
        longText += "word" + std::to_string(i) + " ";
    // The short tooltip is shown first to measure the height of a single line. Showing the second
    // hides the first, so the window events are show, hide, show, and the long tooltip is win[2].
    BarRun r = Scenario(dir, "widget TOOLTIP=short;WIDTH=50;HEIGHT=20\n"
                             "widget TOOLTIP=" +
                                 longText +
                                 ";WIDTH=50;HEIGHT=20\n"
                                 "@0 tooltip show\n"
                                 "@1 tooltip show\n"
                                 "snapshot " +
                                 dir.file("long.png") + " tooltip\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto win = Events(r.log, "tooltip-window");
    ASSERT_GE(win.size(), 3u) << DumpLog(r.log);
    const int oneLine = Num(win[0], "cy");
    EXPECT_EQ(win[2]["action"], "show");
    // The limit of 400 applies to the text alone. A border of 1 and a padding of 3 on both sides
    // add 8, so the window may be 408 pels wide.
    EXPECT_LE(Num(win[2], "cx"), 400 + 2 * (1 + 3)) << "wrapped at 400 pels of text";
    EXPECT_GE(Num(win[2], "cy"), 2 * oneLine - 2) << "two lines or more";
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("long.png"), pic));
    int inkRows = 0; // rows with text in the lower half: the last line is drawn
    // at() counts rows from the bottom, so y below cy / 2 is the lower half of the tooltip. Row 0
    // is left out because it is the border.
    for (int y = 1; y < pic.cy / 2; ++y) {
        bool ink = false;
        for (int x = 3; x < pic.cx - 3; ++x)
            ink = ink || pic.at(x, y) != 0xFFFFE1u;
        inkRows += ink;
    }
    EXPECT_GT(inkRows, 0);
}

// The tooltip's frame, by pels of its snapshot: a black 1-pel border, 3 pels of background inside
// it on every side, the text beginning right below that padding; one more line makes it one
// line height higher, so a one-line tooltip is its line height and 8 pels high.
TEST(HostBarUiTooltip, TheTextHasABorderAndPaddingAroundIt) {
    TempDir dir;
    // This test calls RunScenario with the other plug-in directory, where the widget's TITLE
    // becomes its tooltip. %0A is the escaped line break. Both titles share the same first line,
    // so the two tooltips differ in height by the second line alone.
    BarRun r = RunScenario(dir, QUAVLET_PLUGIN_DIR,
                           "widget TITLE=Tip gjpq;HEIGHT=20;WIDTH=60;\n"
                           "widget TITLE=Tip gjpq%0ATwo lines;HEIGHT=20;WIDTH=60;\n"
                           "@0 tooltip show\n"
                           "snapshot " +
                               dir.file("one.png") +
                               " tooltip\n"
                               "@1 tooltip show\n"
                               "snapshot " +
                               dir.file("two.png") + " tooltip\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto win = Events(r.log, "tooltip-window");
    ASSERT_GE(win.size(), 3u) << DumpLog(r.log);
    ASSERT_EQ(win[2]["shown"], "Tip gjpq\nTwo lines");
    // Subtracting the two heights cancels the border and padding, which both windows have, and
    // leaves one line. With lines of 14 pels the heights are 36 and 22, which gives 14; the check
    // on win[0] then confirms 14 + 8 = 22.
    const int lineHeight = Num(win[2], "cy") - Num(win[0], "cy");
    EXPECT_GT(lineHeight, 8);
    EXPECT_EQ(Num(win[0], "cy"), lineHeight + 2 * (1 + 3));
    EXPECT_EQ(Num(win[0], "y"), 22) << "above the bottom bar, 2 pels apart, as before";
    const uint32_t back = 0xFFFFE1;
    for (const char *name : {"one.png", "two.png"}) {
        SCOPED_TRACE(name);
        Picture pic;
        ASSERT_TRUE(ReadPng(dir.file(name), pic));
        // Wrong pels are counted and checked once after the scan, so a broken frame gives one
        // failure with its extent and not one failure for each pel. firstInk stays -1 when no text
        // is found, which then fails the check against 4.
        int border = 0, padding = 0, firstInk = -1, inkRows = 0;
        for (int y = 0; y < pic.cy; ++y) {
            bool ink = false;
            for (int x = 0; x < pic.cx; ++x) {
                const uint32_t pel = pic.atTop(x, y);
                // The distance to the nearest side sorts the pels into rings: 0 is the border, 1
                // to 3 the padding, 4 and more the text area. In a picture of 60 by 22 the pel (5,
                // 2) gives min(5, 2, 54, 19) = 2, so it must be background.
                const int edge = std::min({x, y, pic.cx - 1 - x, pic.cy - 1 - y});
                if (edge == 0)
                    border += pel != 0x000000u;
                else if (edge <= 3)
                    padding += pel != back;
                else
                    ink = ink || pel != back;
            }
            // Rows are read with atTop, from the top downward, so the first row with ink is the
            // upper end of the text.
            if (ink && firstInk < 0)
                firstInk = y;
            inkRows += ink;
        }
        EXPECT_EQ(border, 0) << "pels of the border that are not black";
        EXPECT_EQ(padding, 0) << "pels of the padding that are not background";
        EXPECT_GE(firstInk, 4) << "the text starts below the padding";
        // The tallest letter need not fill its line up to the top, so up to a third of the line
        // height may stay empty. With a line of 14 pels the text must start in rows 4 to 8.
        EXPECT_LE(firstInk, 4 + lineHeight / 3) << "right below it";
        EXPECT_GT(inkRows, lineHeight / 2) << "the text is drawn";
    }
}

// The tooltip is as wide as its text is drawn: a two-byte UTF-8 character as wide as the same
// character of code page 850, narrow letters narrower than wide ones.
TEST(HostBarUiTooltip, WidthFollowsTheTextAsDrawn) {
    struct Case {
        const char *name, *codePage, *text;
    };
    // Byte F8 is the degree sign in code page 850, and C2 B0 is the same character in UTF-8, code
    // page 1208. The blank after each sign also ends the hex escape: a digit directly behind it
    // would be read as part of the escape.
    const Case cases[] = {
        {"850 degree signs", "850", "45\xF8 45\xF8 45\xF8"},
        {"UTF-8 degree signs", "1208", "45\xC2\xB0 45\xC2\xB0 45\xC2\xB0"},
        {"narrow letters", "850", "iiiiiiiiii"},
        {"wide letters", "850", "MMMMMMMMMM"},
    };
    // The checks below address the widths by position: cases 0 and 1 form one pair, 2 and 3 the
    // other. A new case belongs at the end. The ASSERTs leave the test on failure, so all widths
    // exist once the loop is done.
    std::vector<int> widths;
    for (const Case &c : cases) {
        TempDir dir;
        BarRun r = Scenario(dir,
                            std::string("widget TOOLTIP=") + c.text + ";WIDTH=50;HEIGHT=20\n" +
                                "@0 tooltip show\n",
                            {"--codepage", c.codePage});
        ASSERT_EQ(r.result.status, 0) << c.name << ": " << r.result.err;
        auto win = Events(r.log, "tooltip-window");
        ASSERT_FALSE(win.empty()) << c.name << "\n" << DumpLog(r.log);
        widths.push_back(Num(win[0], "cx"));
    }
    EXPECT_EQ(widths[1], widths[0]) << "one glyph for the two bytes of each degree sign";
    // Both widths include the same frame of 8 pels, which works against the narrow text when
    // doubled. The check therefore holds only if ten i's take clearly less than half the room of
    // ten M's.
    EXPECT_LT(widths[2] * 2, widths[3]) << "a proportional font";
}

// ---- the widget menu ---------------------------------------------------------------------

TEST(HostBarUiMenu, KeysChooseEscapeAndAClickElsewhereClose) {
    TempDir dir;
    // The menu is opened three times and ended in three ways: by Escape, by a press away from it,
    // and by Enter on an item. Each opening needs its own contextmenu line because the menu is
    // gone after each of these.
    BarRun r = Scenario(dir, "widget WIDTH=60;HEIGHT=20\n"
                             "contextmenu 5 5\n"
                             "snapshot " +
                                 dir.file("menu.png") +
                                 " menu\n"
                                 "key esc\n"
                                 "contextmenu 5 5\n"
                                 "press 500 400\n"
                                 "contextmenu 5 5\n"
                                 "key down\n"
                                 "key down\n"
                                 "key down\n"
                                 "key up\n"
                                 "key enter\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(Names(r.log, {"menu", "help"}),
              (std::vector<std::string>{"menu:open", "menu:close", "menu:open", "menu:close",
                                        "menu:open", "menu:choose", "help"}))
        << DumpLog(r.log);
    auto menus = Events(r.log, "menu");
    // For a close event the item field holds the reason for closing, and for a choose event the
    // item chosen. Opening and ending events alternate, so the odd indexes are the endings.
    EXPECT_EQ(menus[1]["item"], "escape");
    EXPECT_EQ(menus[3]["item"], "click elsewhere");
    EXPECT_EQ(menus[5]["item"], "help") << "down, down, down, up: Properties, Help, Remove, Help";
    // The pointer is at y 5 and the menu's lower edge lies one pel above it, at 6.
    EXPECT_EQ(Num(menus[0], "y"), 6) << "opens upward from the pointer over a bottom bar";
    auto helps = Events(r.log, "help");
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0]["panel"], "1001") << "the widget's own help panel";
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("menu.png"), pic));
    EXPECT_EQ(pic.cx, Num(menus[0], "cx"));
    EXPECT_EQ(pic.cy, Num(menus[0], "cy"));
}

// The menu's keys as PM's menus take them: the arrows wrap, Home and End, Enter chooses the
// highlighted item (nothing without one), the mnemonic letter of "~Properties", "~Help",
// "~Remove" chooses its item with or without Alt, in either case; Ctrl+letter and other letters
// do nothing. Below the widget's items come the bar's: Add and Move left/right are greyed here
// (no REXX Kymo class is loaded, one widget), Bar properties and Close bar are not.
TEST(HostBarUiMenu, ArrowsHomeEndEnterAndMnemonicsChoose) {
    // Greyed items are skipped by the arrows. In "down down down down enter" three presses reach
    // Remove, and the fourth passes Add, Move left and Move right to land on Bar properties. A
    // greyed item's mnemonic does nothing either, which is why "a" chooses nothing while "b" and
    // "c" choose their items.
    const struct {
        const char *keys;
        const char *chosen; // "" none: the menu stays open and the closing Escape ends it
    } cases[] = {
        {"down enter", "properties"},
        {"down down enter", "help"},
        {"up enter", "close"},
        {"down up enter", "close"},
        {"end down enter", "properties"},
        {"home up enter", "close"},
        {"end up enter", "bar"},
        {"home enter", "properties"},
        {"down down down down enter", "bar"},
        {"c", "close"},
        {"a", ""},
        {"b", "bar"},
        {"p", "properties"},
        {"H", "help"},
        {"alt+r", "remove"},
        {"alt+P", "properties"},
        {"enter", ""},
        {"ctrl+p", ""},
        {"x", ""},
        {"down x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        TempDir dir;
        // The answer is given before the menu opens, so that the question raised by the Remove
        // case is answered without waiting. The other cases raise no box and leave it unused.
        std::string scenario = "widget WIDTH=60;HEIGHT=20\nanswer no\ncontextmenu 5 5\n";
        std::string keys = c.keys;
        // Splits the keys at blanks into one "key" line each. For "down x" the first end is 4 and
        // `at` becomes 5; then find returns npos, min turns it into the length 6, and `at` becomes
        // 7, which ends the loop. Two blanks in a row would produce an empty key.
        for (size_t at = 0; at < keys.size();) {
            const size_t end = std::min(keys.find(' ', at), keys.size());
            scenario += "key " + keys.substr(at, end - at) + "\n";
            at = end + 1;
        }
        // Where nothing is chosen the menu is still open after the keys. Closing it with Escape
        // gives these cases a second menu event too, so the count of two below holds for all
        // cases.
        scenario += std::string(c.chosen).empty() ? "key esc\n" : "";
        BarRun r = Scenario(dir, scenario);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        auto menus = Events(r.log, "menu");
        ASSERT_EQ(menus.size(), 2u) << DumpLog(r.log);
        if (std::string(c.chosen).empty()) {
            EXPECT_EQ(menus[1]["action"], "close");
            EXPECT_EQ(menus[1]["item"], "escape");
        } else {
            EXPECT_EQ(menus[1]["action"], "choose");
            EXPECT_EQ(menus[1]["item"], c.chosen);
        }
        // What the chosen item did: the settings entry, the widget's help panel, the question.
        const std::string chosen = c.chosen;
        // The condition groups as (properties or bar) ? 1 : 0, because || binds tighter than the
        // conditional operator. Both items lead to a settings event.
        EXPECT_EQ(Events(r.log, "settings").size(),
                  chosen == "properties" || chosen == "bar" ? 1u : 0u);
        EXPECT_EQ(Events(r.log, "signal").size(), chosen == "close" ? 1u : 0u)
            << "Close bar ends the bar as SIGTERM does";
        // Only panel 1001, the widget's own, is counted; a help event for another panel does not
        // add to the sum.
        size_t widgetHelp = 0;
        for (const LogEvent &e : Events(r.log, "help"))
            widgetHelp += e["panel"] == "1001";
        EXPECT_EQ(widgetHelp, std::string(c.chosen) == "help" ? 1u : 0u);
        EXPECT_EQ(Events(r.log, "msgbox").size(), std::string(c.chosen) == "remove" ? 1u : 0u);
    }
}

// The highlighted item is drawn in the highlight colours; the others on the menu's own.
TEST(HostBarUiMenu, TheHighlightFollowsTheKeys) {
    TempDir dir;
    // The first picture is taken before a key is pressed, when no item is highlighted yet. It
    // shows that the colour found in the later pictures comes from the keys.
    BarRun r = Scenario(dir, "widget WIDTH=60;HEIGHT=20\n"
                             "contextmenu 5 5\n"
                             "snapshot " +
                                 dir.file("none.png") +
                                 " menu\n"
                                 "key down\n"
                                 "snapshot " +
                                 dir.file("first.png") +
                                 " menu\n"
                                 "key end\n"
                                 "snapshot " +
                                 dir.file("last.png") +
                                 " menu\n"
                                 "key esc\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const uint32_t highlight = 0x808080; // SYSCLR_MENUHILITEBGND
    Picture none, first, last;
    ASSERT_TRUE(ReadPng(dir.file("none.png"), none));
    ASSERT_TRUE(ReadPng(dir.file("first.png"), first));
    ASSERT_TRUE(ReadPng(dir.file("last.png"), last));
    // Eight rows of items between 3-pel pads, a 6-pel separator above the bar's five: the left
    // end of each row's middle line, inside the frame.
    const int rowCy = (none.cy - 6 - 6) / 8;
    // Items from index 3 on lie below the separator and so 6 pels lower. With rows of 18, item 3
    // is probed at 3 + 54 + 6 + 9 = 72 from the top. Column 2 is left of the item text, so a
    // letter cannot hide the row's colour.
    auto rowShown = [&](const Picture &p, int item) {
        return p.atTop(2, 3 + item * rowCy + (item >= 3 ? 6 : 0) + rowCy / 2) == highlight;
    };
    for (int item = 0; item < 8; ++item) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(rowShown(none, item));
        EXPECT_EQ(rowShown(first, item), item == 0);
        EXPECT_EQ(rowShown(last, item), item == 7);
    }
}

// The display is only 200 pels wide and the menu is opened at x 190, so it cannot extend to the
// right of the pointer as usual. Only its x gives way: y is still one pel above the pointer, 10 +
// 1.
TEST(HostBarUiMenu, StaysInsideTheMonitorAtItsRightEdge) {
    TempDir dir;
    BarRun r = Scenario(dir, "display 200 300 24\n"
                             "widget WIDTH=195;HEIGHT=20\n"
                             "contextmenu 190 10\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto menus = Events(r.log, "menu");
    // The run ends with the menu open, and that logs no close event, so the opening is the only
    // one.
    ASSERT_EQ(menus.size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(Num(menus[0], "x") + Num(menus[0], "cx"), 200) << "moved left to the edge";
    EXPECT_EQ(Num(menus[0], "y"), 11);
}

TEST(HostBarUiMenu, PropertiesCallsTheSettingsEntry) {
    TempDir dir;
    // "menu properties" chooses the item by its name, without keys. The --bar option names the
    // file in which the bar keeps its widgets, and it is read back after the run to see what the
    // settings entry changed.
    BarRun r = Scenario(dir,
                        "widget WIDTH=60;HEIGHT=20\n"
                        "contextmenu 5 5\n"
                        "menu properties\n"
                        "end\n",
                        {"--bar", dir.file("bar")});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto settings = Events(r.log, "settings");
    ASSERT_EQ(settings.size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(settings[0]["widget"], "0");
    EXPECT_EQ(settings[0]["result"], std::to_string(HOSTTEST_SETTINGS_RESULT));
    EXPECT_NE(ReadFile(dir.file("bar")).find("CHANGED=1;"), std::string::npos)
        << "the entry stored its string";
}

TEST(HostBarUiMenu, RemoveAsksFirstAndDropsTheWidgetFromTheBarFile) {
    TempDir dir;
    // The same request is made twice, refused and then granted. The second contextmenu on @1 also
    // depends on the refusal: it needs widget 1 to be still there after "no".
    BarRun r = Scenario(dir,
                        "widget WIDTH=60;HEIGHT=20;KEEP=1\n"
                        "widget WIDTH=30;HEIGHT=20;GOES=1\n"
                        "answer no\n"
                        "@1 contextmenu 5 5\n"
                        "menu remove\n"
                        "answer yes\n"
                        "@1 contextmenu 5 5\n"
                        "menu remove\n",
                        {"--bar", dir.file("bar")});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto boxes = Events(r.log, "msgbox");
    ASSERT_EQ(boxes.size(), 2u) << DumpLog(r.log);
    EXPECT_EQ(boxes[0]["answer"], "no");
    EXPECT_EQ(boxes[1]["answer"], "yes");
    EXPECT_NE(boxes[0]["text"].find("Remove the widget"), std::string::npos);
    // The low four bits of a PM message box style select the set of buttons. The mask drops the
    // other flags, such as the icon and the default button, which this check leaves open.
    EXPECT_EQ(Num(boxes[0], "style") & 0x000F, MB_YESNO) << "the buttons of the style";
    auto destroys = Events(r.log, "destroy");
    ASSERT_FALSE(destroys.empty());
    // The end of the bar destroys widgets too, so the list holds more than the removal. The
    // removed widget has to come first in it.
    EXPECT_EQ(destroys[0]["widget"], "1") << "only after yes";
    const std::string bar = ReadFile(dir.file("bar"));
    EXPECT_NE(bar.find("KEEP=1"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("GOES=1"), std::string::npos) << bar;
}

// The box names the widget that goes by its title (escapes undone), the class's title when it
// has none: with several widgets of one class the user can tell which one it is.
TEST(HostBarUiMenu, RemoveNamesTheWidgetByItsTitle) {
    // A raw semicolon would end the TITLE value, so the first setup writes it as %3B and the box
    // must show it as ";". An empty TITLE must behave like a missing one and fall back to the
    // class's title.
    struct Case {
        const char *setup;
        const char *named;
    } cases[] = {
        {"TITLE=CPU%3B load;", "Remove the widget CPU; load from the bar?"},
        {"TITLE=;", "Remove the widget Host test widget from the bar?"},
        {"", "Remove the widget Host test widget from the bar?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        TempDir dir;
        // Widget 0 gets a title of its own, so a box that named the wrong widget would read
        // "Other" and fail.
        BarRun r = Scenario(dir, "widget WIDTH=60;HEIGHT=20;TITLE=Other;\n"
                                 "widget WIDTH=30;HEIGHT=20;" +
                                     std::string(c.setup) +
                                     "\n"
                                     "answer no\n"
                                     "@1 contextmenu 5 5\n"
                                     "menu remove\n");
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        auto boxes = Events(r.log, "msgbox");
        ASSERT_EQ(boxes.size(), 1u) << DumpLog(r.log);
        // rfind with position 0 can match only at the start of the string, so this tests for a
        // prefix. The box may go on with more text after the question.
        EXPECT_EQ(boxes[0]["text"].rfind(c.named, 0), 0u) << boxes[0]["text"];
    }
}

// The Remove box held open and answered from the keyboard: Enter presses the button with the
// focus (No, the default, until Tab, Backtab or an arrow moves it), Space too, Escape is No.
TEST(HostBarUiMenu, TheRemoveBoxAnswersTheKeyboard) {
    // The keys are appended to the scenario as they stand, so every entry must consist of whole
    // lines and end with a line break. Left and then right leads from No to Yes and back, which
    // makes the answer "no" again.
    struct Case {
        const char *keys;
        const char *answer;
    } cases[] = {
        {"key enter\n", "no"},
        {"key tab\nkey enter\n", "yes"},
        {"key backtab\nkey space\n", "yes"},
        {"key left\nkey right\nkey enter\n", "no"},
        {"key esc\n", "no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        TempDir dir;
        // "answer hold" leaves the box open instead of answering it, so the key lines that follow
        // reach the box itself.
        BarRun r = Scenario(dir, std::string("widget WIDTH=60;HEIGHT=20;TITLE=Other;\n"
                                             "widget WIDTH=30;HEIGHT=20;TITLE=Goes;\n"
                                             "answer hold\n"
                                             "@1 contextmenu 5 5\n"
                                             "menu remove\n") +
                                     c.keys);
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        auto boxes = Events(r.log, "msgbox");
        ASSERT_EQ(boxes.size(), 1u) << DumpLog(r.log);
        EXPECT_EQ(boxes[0]["answer"], c.answer);
        auto destroys = Events(r.log, "destroy");
        ASSERT_FALSE(destroys.empty());
        // The two truth values are compared, so both directions are checked. After "yes" the first
        // widget destroyed is 1; after "no" the destroys come from the end of the bar, and the
        // first must be another widget.
        EXPECT_EQ(destroys[0]["widget"] == "1", std::string(c.answer) == "yes")
            << "removed only after yes";
    }
}

// ---- the help window ---------------------------------------------------------------------

TEST(HostBarUiHelp, WrapsToTheWindowAndScrollingStopsAtBothEnds) {
    // `lines` starts at 0 and is filled in by the loop, so that the wrapped line counts of the two
    // displays can be compared after it. The loop variable must therefore be a non-const
    // reference; a copy would lose the counts.
    struct Case {
        const char *display;
        int lines;
    } cases[] = {{"1024 768 24", 0}, {"260 400 24", 0}};
    for (Case &c : cases) {
        TempDir dir;
        BarRun r = Scenario(dir, std::string("display ") + c.display + "\n" +
                                     "widget ONDBLCLK=help;PANEL=2000;WIDTH=60;HEIGHT=20\n"
                                     "dblclick 5 5\n"
                                     "snapshot " +
                                     dir.file("help.png") +
                                     " help\n"
                                     "key up\n"
                                     "key pagedown\n"
                                     "key end\n"
                                     "key down\n"
                                     "wheel down 2\n"
                                     "key home\n"
                                     "wheel up\n"
                                     "wheel down\n");
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        auto win = Events(r.log, "help-window");
        // Opening, nine scrolling steps and closing make eleven events. "wheel down 2" counts as
        // two steps, and a step that cannot move any further is still logged, with its top
        // unchanged.
        ASSERT_EQ(win.size(), 11u) << DumpLog(r.log);
        EXPECT_EQ(win[0]["action"], "open");
        EXPECT_EQ(win[0]["title"], "Long panel with links");
        EXPECT_GE(Num(win[0], "y"), 20) << "clear of the 20-pel bar";
        const int lines = Num(win[0], "lines"), visible = Num(win[0], "visible");
        c.lines = lines;
        ASSERT_GT(lines, visible) << "the panel needs scrolling";
        // The largest possible top line, at which the final line stands at the bottom of the
        // window. A page is one line less than the visible ones, and min holds it at this limit:
        // 40 lines with 15 visible give last 25 and a page down to 14, but with 30 visible last is
        // 10 and the page stops there.
        const int last = lines - visible;
        // up, page down, end, down, wheel down twice, home, wheel up, wheel down, closed at exit
        const int tops[] = {0, 0, std::min(visible - 1, last), last, last, last, last, 0, 0, 1, 1};
        for (size_t i = 0; i < win.size(); ++i)
            EXPECT_EQ(Num(win[i], "top"), tops[i]) << c.display << " event " << i;
        // No text in the right margin, left of the 16-pel scroll bar inside the 1-pel frame:
        // the lines end inside the window.
        Picture pic;
        ASSERT_TRUE(ReadPng(dir.file("help.png"), pic));
        EXPECT_EQ(pic.cx, Num(win[0], "cx"));
        // These are the 8 columns directly left of the scroll bar. In a picture 440 pels wide they
        // are x 415 to 422. Rows count from the bottom, so stopping 40 short of the height keeps
        // the window's header out of the scan.
        for (int x = pic.cx - 1 - 16 - 8; x < pic.cx - 1 - 16; ++x)
            for (int y = 1; y < pic.cy - 40; ++y)
                ASSERT_EQ(pic.at(x, y), 0xFFFFFFu) << c.display << ": text at " << x << "," << y;
    }
    EXPECT_GT(cases[1].lines, cases[0].lines) << "a narrower window wraps into more lines";
}

TEST(HostBarUiHelp, TheScrollBarsArrowsScrollALineAndItsTrackAPage) {
    // The test runs the bar twice with the same opening lines. The first run only reports where
    // the help window lies and how many lines it shows; the second clicks at points computed from
    // that, which works because the same setup puts the window in the same place.
    const std::string open = "widget ONDBLCLK=help;PANEL=2000;WIDTH=60;HEIGHT=20\n"
                             "dblclick 5 5\n";
    TempDir first;
    BarRun r = Scenario(first, open + "snapshot " + first.file("help.png") + " help\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto win = Events(r.log, "help-window");
    ASSERT_FALSE(win.empty()) << DumpLog(r.log);
    // The bar lies at the desktop's origin: its coordinates are the desktop's.
    const int x = Num(win[0], "x"), y = Num(win[0], "y"), cx = Num(win[0], "cx"),
              cy = Num(win[0], "cy");
    const int lines = Num(win[0], "lines"), visible = Num(win[0], "visible");
    // At least three lines of scrolling are needed, so that two clicks on the down arrow can reach
    // top 2 without being stopped by the end of the text.
    ASSERT_GT(lines, visible + 2);
    const int page = visible - 1, last = lines - visible;
    // The bar: 16 pels wide inside the right frame pel, from the 16-pel size grip in the
    // corner up to the 24-pel header; its arrows 16 pels high.
    const int barX = x + cx - 1 - 8;
    // Both points are the centres of the arrows. With y 244 and a height of 300, the up arrow is
    // met at 244 + 300 - 24 - 8 = 512 and the down arrow at 244 + 1 + 16 + 8 = 269.
    const int upY = y + cy - 24 - 8, downY = y + 1 + 16 + 8;
    // The two points lie 2 pels inside the ends of the track, just past the arrows. Being so close
    // to the ends, each is free of the thumb when the thumb is at the opposite end.
    const int trackLow = y + 1 + 32 + 2, trackHigh = y + cy - 24 - 16 - 2;
    Picture pic;
    ASSERT_TRUE(ReadPng(first.file("help.png"), pic));
    // Picture coordinates start at the window's own corner, so the window's y is taken off again.
    // The text is at its top here, with the thumb at the upper end, so the lower end shows bare
    // track.
    EXPECT_EQ(pic.at(cx - 1 - 8, trackLow - y), 0xC0C0C0u) << "the track (SYSCLR_SCROLLBAR)";
    EXPECT_EQ(pic.at(cx - 1 - 16, 1 + 16 + 8), 0xFFFFFFu) << "the down arrow's light left edge";
    // The grip's innermost ridge starts 5 pels left of the frame, a pel above the grip's
    // bottom row.
    EXPECT_EQ(pic.at(cx - 1 - 5, 2), 0x808080u) << "the grip's first ridge";
    EXPECT_EQ(pic.at(cx - 1 - 6, 2), 0xFFFFFFu) << "its light side";
    EXPECT_EQ(pic.at(cx - 1 - 5, 1), 0xC0C0C0u) << "the grip's bottom row";
    // Formats a point as the scenario's pointer and press lines expect it, with a blank between x
    // and y.
    auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    TempDir dir;
    r = Scenario(dir, open + "pointer " + at(barX, downY) + "\n" + "press " + at(barX, downY) +
                          "\n" +                                  // a line down
                          "press " + at(barX, downY) + "\n" +     // another
                          "press " + at(barX, upY) + "\n" +       // a line up
                          "press " + at(barX, trackLow) + "\n" +  // below the thumb: a page
                          "press " + at(barX, trackLow) + "\n" +  // on the thumb now: nothing
                          "press " + at(barX, trackHigh) + "\n" + // above the thumb: a page up
                          "press " + at(x + cx / 2, y + cy - 6) + "\n" + // the header: nothing
                          "press " + at(barX, y + 8) + "\n"); // the grip, not dragged: nothing
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto pointer = Events(r.log, "pointer");
    ASSERT_EQ(pointer.size(), 1u);
    EXPECT_EQ(pointer[0]["window"], "help") << "the point is not on the help window";
    win = Events(r.log, "help-window");
    std::vector<int> tops;
    // Only scroll events are collected. The presses on the thumb, the header and the grip must add
    // none, so eight presses leave five entries.
    for (const LogEvent &e : win)
        if (e["action"] == "scroll")
            tops.push_back(Num(e, "top"));
    // This must hold for the second press at trackLow to land on the thumb. If one page did not
    // reach the end, that press would scroll by another page and the expected list would be wrong.
    ASSERT_GT(1 + page, last) << "a page from line 1 reaches the end: the thumb is at the bottom";
    ASSERT_EQ(win.back()["action"], "close");
    EXPECT_EQ(Num(win.back(), "x"), x) << "a click is no drag";
    EXPECT_EQ(Num(win.back(), "y"), y);
    EXPECT_EQ(Num(win.back(), "cx"), cx);
    EXPECT_EQ(Num(win.back(), "cy"), cy);
    // With 30 lines and 20 visible, page is 19 and last is 10, so the tops are 1, 2, 1, 10, 0. The
    // check above makes last no greater than page, so the page up ends at 0.
    EXPECT_EQ(tops, (std::vector<int>{1, 2, 1, last, std::max(last - page, 0)}))
        << "lines " << lines << " visible " << visible;
}

TEST(HostBarUiHelp, LinksAreFollowedAndBackEscapeCloses) {
    TempDir dir;
    // Tab, Tab and Backtab come back to link 0, and Enter follows it to panel 2001, whose own link
    // leads to 2000 again. That makes a history of two steps, which the two Backspaces undo one by
    // one before Escape closes the window.
    BarRun r = Scenario(dir, "widget ONDBLCLK=help;PANEL=2000;WIDTH=60;HEIGHT=20\n"
                             "dblclick 5 5\n"
                             "key tab\n"
                             "key tab\n"
                             "key backtab\n"
                             "key enter\n"
                             "key tab\n"
                             "key enter\n"
                             "key backspace\n"
                             "key backspace\n"
                             "key esc\n"
                             "snapshot " +
                                 dir.file("gone.png") + " help\n");
    // The failing status is the result wanted here. The snapshot after Escape asks for a window
    // that must no longer exist, and the run reports this as an error; the events logged before it
    // are still checked below.
    EXPECT_EQ(r.result.status, 1) << "no help window is left to picture";
    EXPECT_NE(r.result.err.find("no help window is open"), std::string::npos) << r.result.err;
    auto win = Events(r.log, "help-window");
    std::vector<std::string> got;
    // The link field is the index of the selected link, -1 for none. Every change of panel resets
    // it, and going back does not restore the earlier selection.
    for (const LogEvent &e : win)
        got.push_back(e["action"] + " " + e["panel"] + " " + e["link"]);
    EXPECT_EQ(got, (std::vector<std::string>{"open 2000 -1", "select 2000 0", "select 2000 1",
                                             "select 2000 0", "link 2001 -1", "select 2001 0",
                                             "link 2000 -1", "back 2001 -1", "back 2000 -1",
                                             "close 2000 -1"}))
        << DumpLog(r.log);
    EXPECT_EQ(win[4]["title"], "Second panel");
}

TEST(HostBarUiHelp, AClickOnALinkFollowsIt) {
    TempDir dir;
    // The window's place on a 1024 x 768 display above a 20-pel bar (checked below); the
    // presses go down the first text line's left end until one meets the link.
    std::string s = "widget ONDBLCLK=help;PANEL=2002;WIDTH=60;HEIGHT=20\ndblclick 5 5\n";
    // The window's top is at 244 + 300 = 544, so the presses go from 20 to 44 pels below it, one
    // pel at a time, and 11 pels right of its left edge. The exact height of the text line need
    // not be known this way.
    for (int y = 524; y >= 500; --y)
        s += "press 303 " + std::to_string(y) + "\n";
    BarRun r = Scenario(dir, s);
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto win = Events(r.log, "help-window");
    ASSERT_GE(win.size(), 2u) << DumpLog(r.log);
    // The presses use fixed coordinates, so they are valid only while the window is placed here.
    // If the layout changes, these checks fail first and point to the coordinates, not to the
    // links.
    ASSERT_EQ(win[0]["x"], "292");
    ASSERT_EQ(win[0]["y"], "244");
    ASSERT_EQ(win[0]["cy"], "300");
    int links = 0;
    for (const LogEvent &e : win)
        if (e["action"] == "link") {
            ++links;
            EXPECT_EQ(e["panel"], "2001");
        }
    // The presses left over after the link was followed land on panel 2001 at the same place and
    // must not follow anything more.
    EXPECT_EQ(links, 1) << "one press meets the link; the panel it shows has none there";
}

TEST(HostBarUiHelp, OneWindowRaisedForAnotherPanel) {
    TempDir dir;
    // The page down moves the first panel away from its top, so that a top of 0 after the second
    // double-click shows a reset and not a position never changed. The setup line changes the
    // panel of the same widget while the help window stays open.
    BarRun r = Scenario(dir, "widget ONDBLCLK=help;PANEL=2000;WIDTH=60;HEIGHT=20\n"
                             "dblclick 5 5\n"
                             "key pagedown\n"
                             "setup ONDBLCLK=help;PANEL=2001;WIDTH=60;HEIGHT=20\n"
                             "dblclick 5 5\n"
                             "key esc\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto win = Events(r.log, "help-window");
    // The four events are the opening, the page down, the raising and the closing. A second window
    // would log another open in place of the raise.
    ASSERT_EQ(win.size(), 4u) << DumpLog(r.log);
    EXPECT_EQ(win[0]["action"], "open");
    EXPECT_EQ(win[2]["action"], "raise");
    EXPECT_EQ(win[2]["panel"], "2001");
    EXPECT_EQ(win[2]["top"], "0") << "a new panel starts at its top";
    EXPECT_EQ(win[2]["x"], win[0]["x"]) << "the same window, where it was";
    EXPECT_EQ(win[3]["action"], "close") << "the keyboard is with the raised window";
}

// ---- dragging a widget's edge ------------------------------------------------------------

TEST(HostBarUiDrag, EdgeShowsTheSizingPointerAndADragResizesAndSaves) {
    TempDir dir;
    // Widget 0 covers x 0 to 39 and widget 1 x 40 to 69. The pointer at 38 is on the sizeable
    // edge, while 40 is already in the fixed widget. The first drag moves the edge by 42 pels,
    // from a width of 40 to 82. The last one asks for 82 - 131 = -49 and is held at 8.
    BarRun r = Scenario(dir,
                        "widget SIZEABLE=1;WIDTH=40;HEIGHT=20;BG=FF0000\n"
                        "widget WIDTH=30;HEIGHT=20;BG=00FF00\n"
                        "pointer 20 10\n"
                        "pointer 38 10\n"
                        "pointer 40 10\n" // the second widget, fixed: no edge there
                        "pointer 68 10\n"
                        "drag 38 80\n"
                        "snapshot " +
                            dir.file("bar.png") +
                            "\n"
                            "drag 68 120\n" // the fixed widget's edge does not move
                            "drag 81 -50\n",
                        {"--bar", dir.file("bar")});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto pointers = Events(r.log, "pointer");
    ASSERT_GE(pointers.size(), 4u) << DumpLog(r.log);
    const char *shapes[] = {"1", "8", "1", "1"}; // SPTR_ARROW, SPTR_SIZEWE
    // Only the first four pointer events are compared, as they belong to the four pointer lines;
    // the drags that follow may log more.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(pointers[i]["shape"], shapes[i]) << "pointer " << i;
    auto drags = Events(r.log, "drag");
    // The two drags on the sizeable edge log two events each, the second being the end with the
    // final width. The drag from 68 to 120 logs none, so index 3 is the end of the last drag.
    ASSERT_EQ(drags.size(), 4u) << DumpLog(r.log);
    EXPECT_EQ(drags[1]["action"], "end");
    EXPECT_EQ(drags[1]["cx"], "82") << "the edge follows the pointer";
    EXPECT_EQ(drags[3]["cx"], "8") << "held at the smallest width";
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("bar.png"), pic));
    // The bar is now 82 + 30 = 112 pels wide. Columns 81 and 82 are the last of the first widget
    // and the first of the second, so their colours show that the second was moved along with the
    // edge.
    EXPECT_EQ(pic.cx, 112) << "laid out again";
    EXPECT_EQ(pic.at(81, 10), 0xFF0000u);
    EXPECT_EQ(pic.at(82, 10), 0x00FF00u);
    const std::string bar = ReadFile(dir.file("bar"));
    // Saving drops the old WIDTH=40 from its place and puts the new value at the end of the setup
    // string, which is why the order differs from the scenario's. The width is 8, from the last
    // drag, and the fixed widget's line is stored exactly as it was given.
    EXPECT_NE(bar.find("SIZEABLE=1;HEIGHT=20;BG=FF0000;WIDTH=8;"), std::string::npos) << bar;
    EXPECT_NE(bar.find("widget HostTest WIDTH=30;HEIGHT=20;BG=00FF00\n"), std::string::npos) << bar;
}

} // namespace
