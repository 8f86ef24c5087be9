// test_bar_scenarios.cpp: kymobar run as a program with the test plug-in HOSTTEST (and the
// failing HOSTBAD): command line, module loading, layout, setup strings, notifications and
// messages in both directions, tooltip, message boxes, help, beeps, faults, settings, the bar
// file across a kill, signals, and the log for each event.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"
#include "plugin/testwidget.h"
#include <chrono>

#include <gtest/gtest.h>
#include <kymohost.h>

#include <sys/stat.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kymotest;

namespace {

using BarRun = ScenarioRun;

// Fills in the test plug-in directory, so that a test states just its scenario lines; extra
// carries further command-line options such as --bar or --hide-helper. The returned run holds the
// process result (status and standard error are what the tests read) and the events of its log.
BarRun Scenario(const TempDir &dir, const std::string &scenario,
                const std::vector<std::string> &extra = {}) {
    return RunScenario(dir, TEST_PLUGIN_DIR, scenario, extra);
}

// The pels of a PNG file, top row first, 0x00RRGGBB.

// ---- command line -------------------------------------------------------------------------

TEST(HostBarCli, HelpPrintsUsageAndExitsZero) {
    // Help is asked for on purpose, so the usage text belongs on standard output with status 0,
    // unlike a mistake, whose message goes to standard error.
    Result r = RunBar({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: kymobar"), std::string::npos);
    EXPECT_NE(r.out.find("--hide-helper NAME"), std::string::npos);
}

// The expected pieces start with a newline and two blanks, so they match only at the start of an
// indented line and not inside a description. The snapshot piece also ends with a newline, which
// pins its whole line.
TEST(HostBarCli, ScenarioHelpListsTheCommandsAndExitsZero) {
    Result r = RunBar({"--scenario-help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char *line : {"\n  widget SETUP ", "\n  [@N] resize CX CY ", "\n  text ID \"TEXT\" ",
                             "\n  snapshot FILE [bar|help|menu|tooltip|box]\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
}

// One faulty command line. The message is a piece to be found in standard error, not the full
// text, so paths and prefixes around it may vary.
struct BadRun {
    std::vector<std::string> args;
    int status;
    const char *message;
};

// Status 2 stands for a mistake in the options themselves, status 1 for a file that cannot be read
// or whose contents fail. The table holds both kinds, so a change that merges the two shows up
// here.
TEST(HostBarCli, MistakesGiveAMessageAndAnErrorStatus) {
    TempDir dir;
    dir.write("bad.txt", "widget\n\n  bogus 3\n");
    dir.write("runtime.txt", "widget\n@7 tick\n");
    // A bar file must name the class of each widget, whereas a scenario may say just "widget"; the
    // same line that starts the other two files is therefore an error here.
    dir.write("bar", "widget\n");
    const BadRun cases[] = {
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"--duration", "soon"}, 2, "number of milliseconds"},
        {{"--headless", "--hide-helper", "noSuchHelper"}, 2, "'noSuchHelper' is not one of"},
        {{"--headless", dir.file("missing.rexx")}, 1, "cannot read"},
        {{"--headless", "--scenario", dir.file("missing.txt")}, 1, "cannot read"},
        {{"--headless", "--scenario", dir.file("bad.txt")}, 1, "line 3: unknown command 'bogus'"},
        {{"--headless", "--plugins", TEST_PLUGIN_DIR, "--scenario", dir.file("runtime.txt")},
         1,
         "scenario line 2: there is no widget 7"},
        {{"--headless", "--bar", dir.file("bar")}, 1, ":1: widget needs a class"},
    };
    for (const BadRun &c : cases) {
        Result r = RunBar(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err;
    }
}

// ---- modules -----------------------------------------------------------------------------

TEST(HostBarModules, InitAndClassEventsAndFailedModuleSkipped) {
    // HOSTBAD is expected first in the log and HOSTTEST second. A module that refuses to start is
    // logged with result 0 and its own error text, then passed over, so the run still ends with
    // status 0.
    TempDir dir;
    BarRun r = Scenario(dir, "widget\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto inits = Events(r.log, "init");
    ASSERT_EQ(inits.size(), 2u) << DumpLog(r.log);
    EXPECT_NE(inits[0]["module"].find("HOSTBAD.DLL"), std::string::npos);
    EXPECT_EQ(inits[0]["result"], "0");
    EXPECT_EQ(inits[0]["error"], "HOSTBAD refuses to start.");
    EXPECT_NE(inits[1]["module"].find("HOSTTEST.DLL"), std::string::npos);
    EXPECT_EQ(inits[1]["result"], "1");
    EXPECT_EQ(inits[1]["error"], "");
    // A single class event is expected, since the module that refused contributes no class. The
    // values are compared as text because log fields are read back as strings, numbers included.
    auto classes = Events(r.log, "class");
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0]["pmclass"], "HostTestWidget");
    EXPECT_EQ(classes[0]["class"], "HostTest");
    EXPECT_EQ(classes[0]["title"], "Host test widget");
    EXPECT_EQ(classes[0]["flags"], std::to_string(HOSTCLASSF_HAVESETTINGS));
    EXPECT_NE(r.result.err.find("HOSTBAD refuses to start."), std::string::npos);
    // Uninit is called only for a module whose init succeeded; the refused HOSTBAD must not get
    // one, which is why the count is one and not two.
    auto uninit = Events(r.log, "uninit");
    ASSERT_EQ(uninit.size(), 1u);
    EXPECT_NE(uninit[0]["module"].find("HOSTTEST.DLL"), std::string::npos);
}

TEST(HostBarModules, HiddenHelperFailsTheModule) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget\n", {"--hide-helper", "winhCenterWindow"});
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find("scenario line 1: no widget class is loaded"), std::string::npos)
        << r.result.err;
    auto inits = Events(r.log, "init");
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[1]["result"], "0");
    EXPECT_EQ(inits[1]["error"], "Import winhCenterWindow failed.");
    EXPECT_TRUE(Events(r.log, "class").empty());
}

// ---- layout ------------------------------------------------------------------------------

TEST(HostBarLayout, SideBySideNoGapsTallestDecides) {
    TempDir dir;
    // The three widths add up to 30 + 50 + 20 = 100 and the greatest height is 16, so the snapshot
    // must be 100 by 16. Each widget paints its own colour, so the borders between them can be
    // read from the picture.
    BarRun r = Scenario(dir, "widget WIDTH=30;HEIGHT=10;BG=FF0000;\n"
                             "widget WIDTH=50;HEIGHT=16;BG=00FF00;\n"
                             "widget WIDTH=20;HEIGHT=5;BG=0000FF;\n"
                             "snapshot " +
                                 dir.file("bar.png") + "\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto sizes = Events(r.log, "size");
    ASSERT_EQ(sizes.size(), 3u) << DumpLog(r.log);
    EXPECT_EQ(sizes[0]["widget"], "0");
    EXPECT_EQ(sizes[0]["cx"], "30");
    EXPECT_EQ(sizes[1]["cy"], "16");
    EXPECT_EQ(sizes[2]["cx"], "20");
    ASSERT_EQ(Events(r.log, "snapshot").size(), 1u);
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("bar.png"), pic));
    EXPECT_EQ(pic.cx, 100);
    EXPECT_EQ(pic.cy, 16);
    // The widgets cover columns 0 to 29, 30 to 79 and 80 to 99. Samples on both sides of a border,
    // such as 29 and 30, catch a gap or an overlap of a single pel.
    struct Pel {
        int x, y;
        uint32_t rgb;
    } pels[] = {{0, 0, 0xFF0000},   {29, 9, 0xFF0000}, {30, 0, 0x00FF00},
                {79, 15, 0x00FF00}, {80, 0, 0x0000FF}, {99, 4, 0x0000FF}};
    for (const Pel &p : pels)
        EXPECT_EQ(pic.at(p.x, p.y), p.rgb) << p.x << "," << p.y;
    // A shorter widget is not stretched to the bar's height: the first fills rows 0 to 9, so row
    // 12 is outside it, and the third fills rows 0 to 4, so row 8 is outside it.
    EXPECT_NE(pic.at(0, 12), 0xFF0000u) << "first widget is 10 high";
    EXPECT_NE(pic.at(99, 8), 0x0000FFu) << "third widget is 5 high";
}

// Size answers beyond PM's coordinates are cut to 0..32767, so that the sum of the widths
// cannot overflow however large the answers are.
TEST(HostBarLayout, HugeAndNegativeSizeAnswersAreCut) {
    TempDir dir;
    // The answers cover both ends in each direction: the greatest 32-bit value becomes 32767, and
    // -7 and -1 become 0. The cut widths add up to 3 * 32767 + 0 = 98301, while the uncut ones
    // would overflow an int at the second widget.
    BarRun r = Scenario(dir, "widget WIDTH=2147483647;HEIGHT=2147483647;\n"
                             "widget WIDTH=2147483647;HEIGHT=-7;\n"
                             "widget WIDTH=-1;HEIGHT=5;\n"
                             "widget WIDTH=2147483647;HEIGHT=3;\n"
                             "snapshot " +
                                 dir.file("bar.png") + "\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto sizes = Events(r.log, "size");
    ASSERT_EQ(sizes.size(), 4u) << DumpLog(r.log);
    const char *expected[][2] = {{"32767", "32767"}, {"32767", "0"}, {"0", "5"}, {"32767", "3"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sizes[i]["cx"], expected[i][0]) << i;
        EXPECT_EQ(sizes[i]["cy"], expected[i][1]) << i;
    }
    // The undefined-behaviour sanitizer prints "runtime error" for a signed overflow and by
    // default lets the program go on, so the exit status alone would not show it. In a build
    // without the sanitizer the earlier size checks carry the test.
    EXPECT_EQ(r.result.err.find("runtime error"), std::string::npos) << r.result.err;
}

// The snapshot stands before the refused resize because a failing line ends the scenario; the
// picture of the first, accepted resize is on disk by then.
TEST(HostBarLayout, ResizeSizeableWidgetAndRefuseFixed) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget SIZEABLE=1;WIDTH=30;\n"
                             "widget WIDTH=10;\n"
                             "@0 resize 60 12\n"
                             "snapshot " +
                                 dir.file("bar.png") +
                                 "\n"
                                 "@1 resize 20 12\n");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find("scenario line 5: widget 1 is not sizeable"), std::string::npos);
    // The widget itself answers the resize by saving its new width in its setup string. The last
    // save is compared, so that saves made during creation do not matter.
    auto saves = Events(r.log, "save-setup");
    ASSERT_FALSE(saves.empty()) << DumpLog(r.log);
    EXPECT_EQ(saves.back()["setup"], "SIZEABLE=1;WIDTH=60;");
    auto sizes = Events(r.log, "size");
    ASSERT_GE(sizes.size(), 3u);
    EXPECT_EQ(sizes.back()["widget"], "0");
    EXPECT_EQ(sizes.back()["cx"], "60");
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("bar.png"), pic));
    // The bar follows the resize: 60 for the widened widget plus 10 for the fixed one.
    EXPECT_EQ(pic.cx, 70);
}

// ---- setup strings and notifications --------------------------------------------------------

TEST(HostBarSetup, SetupChangeNotifiesWidgetAndWidgetPostsRecalc) {
    // Follows one change through both directions: the host logs the new string and notifies the
    // widget, the widget restarts its timer and posts a recalc, and the host answers that by
    // asking for the size again.
    TempDir dir;
    BarRun r = Scenario(dir, "widget WIDTH=30;\nsetup WIDTH=45;TIMER=250;\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto sets = Events(r.log, "set-setup");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]["widget"], "0");
    EXPECT_EQ(sets[0]["setup"], "WIDTH=45;TIMER=250;");
    // The recalc must arrive as a posted message, logged with its number and both parameters. One
    // post is expected for the single setup line, and none from the creation of the widget.
    auto posts = Events(r.log, "post");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["msg"], std::to_string(HOSTM_RECALC));
    EXPECT_EQ(posts[0]["mp1"], "9");
    EXPECT_EQ(posts[0]["mp2"], "0");
    auto starts = Events(r.log, "timer-start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["id"], "1");
    EXPECT_EQ(starts[0]["ms"], "250");
    auto sizes = Events(r.log, "size");
    // The first size event comes from creation with 30, the second from the recalc with 45. A host
    // that ignored the message would leave just the first.
    ASSERT_EQ(sizes.size(), 2u) << "the recalc re-queries the size";
    EXPECT_EQ(sizes[1]["cx"], "45");
}

TEST(HostBarTimer, TickDeliversTicksAndDestroyStopsTimer) {
    TempDir dir;
    // With ONTICK=recalc each delivered tick shows up as one post, so "tick 3" must give three.
    // The explicit destroy comes before the end of the scenario, and the counts of one below show
    // that the end does not destroy the widget or stop its timer a second time.
    BarRun r = Scenario(dir, "widget TIMER=250;ONTICK=recalc;\ntick 3\ndestroy\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(Events(r.log, "post").size(), 3u) << DumpLog(r.log);
    auto stops = Events(r.log, "timer-stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["widget"], "0");
    EXPECT_EQ(stops[0]["stopped"], "true");
    auto destroys = Events(r.log, "destroy");
    ASSERT_EQ(destroys.size(), 1u);
    EXPECT_EQ(destroys[0]["widget"], "0");
}

TEST(HostBarTimer, RealTimeRunKeepsPaceWithTheWallClock) {
    TempDir dir;
    dir.write("bar", "widget HostTest TIMER=100;ONTICK=recalc;\n");
    // The clock is read before the process starts, so start-up time is included. Only a lower
    // bound is checked: a loaded machine may take longer, but a run that skipped through its time
    // would come in under 600 ms.
    const auto start = std::chrono::steady_clock::now();
    Result r = RunBar({"--headless", "--realtime", "--duration", "600", "--plugins",
                       TEST_PLUGIN_DIR, "--bar", dir.file("bar"), "--log", dir.file("log")});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(elapsed, std::chrono::milliseconds(600));
    // One tick every 100 ms of the 600.
    EXPECT_EQ(Events(ReadLog(dir.file("log")), "post").size(), 6u);
}

TEST(HostBarTooltip, RequestShownUpdatesHidden) {
    TempDir dir;
    // The widget sends a new tooltip text at each tick, but the log shows text only while the
    // tooltip is up. Tick 1 precedes "show" and tick 4 follows "hide", so neither leaves an event;
    // ticks 2 and 3 do.
    BarRun r = Scenario(dir, "widget TOOLTIP=Hello \"you\";TIMER=100;ONTICK=tipupdate;\n"
                             "tick\n"
                             "tooltip show\n"
                             "tick 2\n"
                             "tooltip hide\n"
                             "tick\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto tips = Events(r.log, "tooltip");
    ASSERT_EQ(tips.size(), 3u) << DumpLog(r.log);
    // The quotes in the text must come through the scenario line, the setup string and the log
    // unharmed. The source tells the text fetched when the tooltip opens from a text the widget
    // sends while it is open.
    EXPECT_EQ(tips[0]["text"], "Hello \"you\"");
    EXPECT_EQ(tips[0]["source"], "request");
    EXPECT_EQ(tips[1]["text"], "tick 2");
    EXPECT_EQ(tips[1]["source"], "update");
    EXPECT_EQ(tips[2]["text"], "tick 3");
    EXPECT_EQ(tips[2]["widget"], "0");
}

// Each dropped parameter makes the widget save its setup once, so the saves follow the order of
// the scenario lines: background, foreground, font. Pieces of the strings are searched for, since
// the rest of the string grows from save to save.
TEST(HostBarPresParam, DroppedParametersReachWidgetAndComeBackAsSetup) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget X=1;\n"
                             "presparam background 112233\n"
                             "presparam foreground 445566\n"
                             "presparam font 12.Courier Bold\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto saves = Events(r.log, "save-setup");
    ASSERT_EQ(saves.size(), 3u) << DumpLog(r.log);
    EXPECT_NE(saves[0]["setup"].find("PP=3;"), std::string::npos);
    EXPECT_NE(saves[0]["setup"].find("BGPP=112233;"), std::string::npos);
    EXPECT_NE(saves[1]["setup"].find("PP=1;FG=445566;"), std::string::npos);
    EXPECT_NE(saves[2]["setup"].find("PP=15;"), std::string::npos);
    EXPECT_NE(saves[2]["setup"].find("PPFONT=12.Courier Bold;"), std::string::npos);
}

// The clicks go to widget 1 first and widget 0 second, so events that were logged by position in
// the bar instead of by the addressed widget would come out swapped.
TEST(HostBarInput, DoubleClickPositionAndKeys) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget WIDTH=40;\nwidget WIDTH=40;\n"
                             "@1 dblclick 5 6 shift ctrl\n@0 dblclick 0 0\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto saves = Events(r.log, "save-setup");
    ASSERT_EQ(saves.size(), 2u) << DumpLog(r.log);
    EXPECT_EQ(saves[0]["widget"], "1");
    // The widget writes down the position and key flags it received. With shift and ctrl held the
    // flags are PM's KC_SHIFT and KC_CTRL together, 8 + 16 = 24; the plain click below gives 0.
    EXPECT_EQ(saves[0]["setup"], "WIDTH=40;CLICK=5,6,24;");
    EXPECT_EQ(saves[1]["widget"], "0");
    EXPECT_EQ(saves[1]["setup"], "WIDTH=40;CLICK=0,0,0;");
}

// ---- message boxes, help, beeps, faults ---------------------------------------------------

TEST(HostBarMsgBox, AnsweredOkHelpAndHeld) {
    // Opens three boxes in one run: the first gets the default answer OK, the second the prepared
    // answer help, and the third is held open until "box ok". While it is held the dblclick line
    // does not wait, so the scenario goes on inside the box's modal loop.
    TempDir dir;
    BarRun r = Scenario(dir, "widget ONDBLCLK=msgbox;\n"
                             "dblclick 1 1\n"
                             "answer help\n"
                             "dblclick 1 1\n"
                             "answer hold\n"
                             "dblclick 1 1\n"
                             "setup ONDBLCLK=msgbox;SEEN=inside;\n"
                             "box ok\n"
                             "setup AFTER=1;\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto boxes = Events(r.log, "msgbox");
    ASSERT_EQ(boxes.size(), 3u) << DumpLog(r.log);
    EXPECT_EQ(boxes[0]["widget"], "0");
    EXPECT_EQ(boxes[0]["id"], std::to_string(HOSTTEST_BOX_ID));
    EXPECT_EQ(boxes[0]["title"], "HostTest box");
    EXPECT_EQ(boxes[0]["text"], "Something \"happened\".");
    // The style is logged as the number the widget passed, so it is compared with the same PM
    // flags put together.
    EXPECT_EQ(boxes[0]["style"], std::to_string(MB_OK | MB_INFORMATION | MB_HELP | MB_MOVEABLE));
    EXPECT_EQ(boxes[0]["answer"], "ok");
    EXPECT_EQ(boxes[1]["answer"], "help");
    EXPECT_EQ(boxes[2]["answer"], "ok");
    // The line after the held box's dblclick ran while the box was open.
    size_t inside = 0, box3 = 0, after = 0;
    // A msgbox event carries the answer, so it is written when the box closes, not when it opens.
    // The later of several matches wins, which leaves box3 at the third box. The expected order is
    // therefore: setup inside the box, box closed, setup after it.
    for (size_t i = 0; i < r.log.size(); ++i) {
        if (r.log[i]["ev"] == "set-setup" &&
            r.log[i]["setup"].find("SEEN=inside") != std::string::npos)
            inside = i;
        if (r.log[i]["ev"] == "set-setup" && r.log[i]["setup"] == "AFTER=1;")
            after = i;
        if (r.log[i]["ev"] == "msgbox")
            box3 = i;
    }
    EXPECT_LT(inside, box3);
    EXPECT_LT(box3, after);
}

// A widget whose message box is open is still in the middle of its own code, so destroying it
// there is an error that ends the scenario. The clean-up afterwards has to close the box first and
// destroy the widget second, each exactly once.
TEST(HostBarMsgBox, DestroyInsideAHeldBoxIsRefused) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget ONDBLCLK=msgbox;\nanswer hold\ndblclick 1 1\ndestroy\n");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find("scenario line 4: destroy is not allowed while a message box"),
              std::string::npos)
        << r.result.err;
    auto boxes = Events(r.log, "msgbox");
    ASSERT_EQ(boxes.size(), 1u) << "the box closes as by OK";
    EXPECT_EQ(boxes[0]["answer"], "ok");
    EXPECT_EQ(Events(r.log, "destroy").size(), 1u) << "destroyed at the end, after the box";
}

// The answer needs a box that "answer hold" has left open; with none the line is a scenario error
// and not silently passed over.
TEST(HostBarMsgBox, BoxWithoutHeldBoxIsAnError) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget\nbox ok\n");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find("scenario line 2: no message box is held open"), std::string::npos);
}

TEST(HostBarHelp, PanelTitleFromTheLibrary) {
    TempDir dir;
    // The second setup line repeats ONDBLCLK=help because a setup replaces the whole string; PANEL
    // alone would take away the action of the double click.
    BarRun r = Scenario(dir, "widget ONDBLCLK=help;PANEL=1001;\ndblclick 1 1\n"
                             "setup ONDBLCLK=help;PANEL=1234;\ndblclick 1 1\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto helps = Events(r.log, "help");
    ASSERT_EQ(helps.size(), 2u);
    EXPECT_NE(helps[0]["library"].find("HOSTTEST.HLP"), std::string::npos);
    EXPECT_EQ(helps[0]["panel"], "1001");
    // The title is read out of the help library by panel number. Its quotes and backslash check
    // the escaping of the log on the way there and back.
    EXPECT_EQ(helps[0]["title"], "Test widget \"quoted\" \\ title");
    EXPECT_EQ(helps[1]["panel"], "1234");
    // An unknown panel does not end the run with an error: the event is still logged, with a null
    // title, which reads back as the text "null", and the reason in its error field.
    EXPECT_EQ(helps[1]["title"], "null");
    EXPECT_EQ(helps[1]["error"], "no such panel");
}

// The setup line between the two clicks changes what a double click does, so one widget shows both
// events. The status stays 0, since a fault inside a plug-in must not bring down the bar.
TEST(HostBarEvents, BeepAndFaultReported) {
    TempDir dir;
    BarRun r =
        Scenario(dir, "widget ONDBLCLK=beep;\ndblclick 1 1\nsetup ONDBLCLK=fault;\ndblclick 1 1\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto beeps = Events(r.log, "beep");
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0]["hz"], "440");
    EXPECT_EQ(beeps[0]["ms"], "50");
    auto faults = Events(r.log, "fault");
    ASSERT_EQ(faults.size(), 1u) << DumpLog(r.log);
    // C0000005 is the exception code of an access violation, logged as hexadecimal digits without
    // a prefix.
    EXPECT_EQ(faults[0]["exception"], "C0000005");
    EXPECT_NE(faults[0]["text"].find("access violation"), std::string::npos);
    auto saves = Events(r.log, "save-setup");
    ASSERT_FALSE(saves.empty());
    // The widget saves this mark after the fault, which shows that control came back to its code
    // and that it can still call the host. The fault is also told to the user on standard error,
    // not just in the log.
    EXPECT_NE(saves.back()["setup"].find("FAULT=resumed;"), std::string::npos);
    EXPECT_NE(r.result.err.find("fault in a plug-in"), std::string::npos);
}

// The checks run inside the widget, through the helper functions it resolved from the host. It can
// hand back a result only through its setup string, so that string is printed when the test fails.
TEST(HostBarHelpers, WidgetSelfTestThroughResolvedHelpers) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget ONDBLCLK=selftest;\ndblclick 1 1\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto saves = Events(r.log, "save-setup");
    ASSERT_EQ(saves.size(), 2u) << DumpLog(r.log); // the click, then the self test
    EXPECT_NE(saves[1]["setup"].find("SELFTEST=ok;"), std::string::npos) << saves[1]["setup"];
}

// ---- settings ------------------------------------------------------------------------------

TEST(HostBarSettings, EntryCalledWithHandleAndResultLogged) {
    TempDir dir;
    // "settings" calls the module's settings entry for the addressed widget, and "end" closes the
    // block of lines that belong to it. The second widget is there to show that the handle leads
    // to widget 0 and that B=2 stays untouched.
    BarRun r = Scenario(dir, "widget A=1;\nwidget B=2;\n@0 settings\nend\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto sets = Events(r.log, "set-setup");
    ASSERT_EQ(sets.size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(sets[0]["widget"], "0");
    EXPECT_EQ(sets[0]["setup"], "A=1;CHANGED=1;");
    auto helps = Events(r.log, "help");
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0]["title"], "Test widget settings");
    auto settings = Events(r.log, "settings");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0]["widget"], "0");
    EXPECT_EQ(settings[0]["result"], std::to_string(HOSTTEST_SETTINGS_RESULT));
    // A string changed from the settings entry takes the same way as one from a "setup" line: the
    // widget is notified and posts its recalc.
    EXPECT_EQ(Events(r.log, "post").size(), 1u) << "the widget followed the new string";
}

TEST(HostBarSettings, LinesRunInsideTheEntrysModalLoop) {
    TempDir dir;
    // With SETTINGS=window the entry stays in a modal loop, and the lines up to "end" are played
    // into it. The dialog notes each message it gets and stores the notes as GOT when it closes,
    // so the order of delivery can be checked as one string.
    BarRun r = Scenario(dir, "widget SETTINGS=window;\n"
                             "settings\n"
                             "click 101\n"
                             "type 102 \"ab\"\n"
                             "key esc\n"
                             "color 101 123456\n"
                             "wait 250\n"
                             "snapshot " +
                                 dir.file("dlg.png") +
                                 "\n"
                                 "close\n"
                                 "end\n"
                                 "settings\n"
                                 "focus 101\n"
                                 "end\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto sets = Events(r.log, "set-setup");
    ASSERT_EQ(sets.size(), 2u) << DumpLog(r.log);
    // Line by line: the click gives down and up on 101; typing moves the focus to 102 and sends a
    // and b; esc goes to 102, which still has the focus; the colour arrives at 101; two ticks fall
    // into the 250 ms; then close.
    EXPECT_EQ(sets[0]["setup"], "SETTINGS=window;GOT=down101,up101,focus102,char102:a,char102:b,"
                                "esc102,pp101:123456,tick,tick,close;");
    // The second dialog adds its notes to the string the first one left, so cutting off the length
    // of the first string leaves only the new part. The 2 in cmd2 is DID_CANCEL, the command sent
    // because no "close" line stood before "end".
    EXPECT_EQ(sets[1]["setup"].substr(sets[0]["setup"].size()), "GOT=focus101,cmd2;")
        << "a dialog still open at end gets Cancel";
    auto settings = Events(r.log, "settings");
    ASSERT_EQ(settings.size(), 2u);
    // The entry's own return value is logged, so the two ways out can be told apart: one result
    // for a closed window, DID_CANCEL for the cancelled one.
    EXPECT_EQ(settings[0]["result"], std::to_string(HOSTTEST_CLOSED_RESULT));
    EXPECT_EQ(settings[1]["result"], std::to_string(DID_CANCEL));
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("dlg.png"), pic));
    EXPECT_EQ(pic.cx, 200);
    EXPECT_EQ(pic.cy, 100);
}

TEST(HostBarSettings, LineAfterClosedDialogIsAnError) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget\nsettings\nwait 100\nend\n");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(
        r.result.err.find(
            "scenario line 3: the settings dialog of line 2 is closed (the entry returned 7)"),
        std::string::npos)
        << r.result.err;
}

// ---- bar file, scripts, display settings ----------------------------------------------------

TEST(HostBarFile, SetupStringSurvivesAKill) {
    TempDir dir;
    // The byte E4 lies outside ASCII and must reach the bar file and come back unchanged.
    // ONTICK=hang stops the widget in its first tick, so the process cannot reach its normal end,
    // where it could still write files.
    dir.write("s.txt", "widget TOOLTIP=first;\n"
                       "setup TOOLTIP=second \xe4;TIMER=100;ONTICK=hang;\n"
                       "tick\n");
    int pid = StartBar({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"),
                        "--scenario", dir.file("s.txt"), "--log", dir.file("log")},
                       dir);
    ASSERT_GT(pid, 0);
    bool hanging = false;
    // Waits at most 200 * 25 ms = 5 seconds. The log is read again each time, since the bar writes
    // it from another process.
    for (int i = 0; i < 200 && !hanging; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // The timer starts in the widget's notification, after the bar file was written.
        hanging = !Events(ReadLog(dir.file("log")), "timer-start").empty();
    }
    // Gives the bar time to go on from the timer start to the tick that hangs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // SIGKILL cannot be caught, so no clean-up runs and the string must already be in the file.
    // The result of the wait is checked only after the kill, so a failed wait does not leave a
    // hanging process behind.
    kill(pid, SIGKILL);
    EXPECT_EQ(WaitBar(pid), 128 + SIGKILL);
    ASSERT_TRUE(hanging);
    std::string bar = ReadFile(dir.file("bar"));
    EXPECT_NE(bar.find("widget HostTest TOOLTIP=second \xe4;TIMER=100;ONTICK=hang;\n"),
              std::string::npos)
        << bar;

    // A second run creates its widget from the bar file alone. Its string still says ONTICK=hang,
    // but the scenario has no tick, so the tooltip can be asked for.
    BarRun r = Scenario(dir, "tooltip show\n", {"--bar", dir.file("bar")});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto tips = Events(r.log, "tooltip");
    ASSERT_EQ(tips.size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(tips[0]["text"], "second \xe4");
}

TEST(HostBarFile, ScriptFilesBecomeWidgetsAndDisplaySettingsAreKept) {
    TempDir dir;
    // The script holds the characters that would break a setup string: the semicolon ends a value,
    // the equals sign ends a key, the percent sign starts an escape, and CR LF would end the line
    // of the bar file. They come back as %3B, %3D, %25 and %0D%0A.
    dir.write("a.rexx", "say 1; x = 50%\r\n");
    dir.write("s.txt",
              "barflags 2\nframecolors FF0000 00FF00\nsnapshot " + dir.file("bar.png") + "\n");
    Result r = RunBar({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"),
                       "--scenario", dir.file("s.txt"), dir.file("a.rexx")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bar = ReadFile(dir.file("bar"));
    EXPECT_NE(bar.find("barflags 2\n"), std::string::npos) << bar;
    EXPECT_NE(bar.find("framecolors FF0000 00FF00\n"), std::string::npos) << bar;
    EXPECT_NE(bar.find("widget HostTest SCRIPT=say 1%3B x %3D 50%25%0D%0A;HEIGHT=24;\n"),
              std::string::npos)
        << bar;
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("bar.png"), pic));
    // The frame is drawn within the widget's area and adds nothing to the size of the picture.
    ASSERT_EQ(pic.cx, 40);
    ASSERT_EQ(pic.cy, 24) << "the bar's usual height";
    // The edges take the two colours in the manner of a raised border: left and top the first,
    // right and bottom the second. Row 23 is named the top and row 0 the bottom, so y counts
    // upward as in PM.
    EXPECT_EQ(pic.at(0, 5), 0xFF0000u) << "left edge in the first frame colour";
    EXPECT_EQ(pic.at(10, 23), 0xFF0000u) << "top edge in the first frame colour";
    EXPECT_EQ(pic.at(39, 5), 0x00FF00u) << "right edge in the second frame colour";
    EXPECT_EQ(pic.at(10, 0), 0x00FF00u) << "bottom edge in the second frame colour";
    EXPECT_EQ(pic.at(10, 5), 0x0000FFu) << "inside the widget's own colour";
}

// A script file's widget of the module is as high as the bar's widgets so far, 24 pels (the
// example bar's height, grown with the bar's scale) when it has none, and keeps that height in
// the bar file.
TEST(HostBarFile, ScriptFileWidgetsTakeTheBarsUsualHeight) {
    struct Case {
        const char *name;
        const char *barWidgets; // the bar file's widget lines
        int height;             // the script widget's
        const char *scale;      // --scale ("" for none)
    };
    // The tallest widget decides, so 30 and 16 give 30. The scale applies only to the default, 24
    // * 2 = 48; a height taken from existing widgets is used as it is, which leaves 16 at scale 2.
    const Case cases[] = {
        {"no other widget", "", 24, ""},
        {"no other widget, at scale 2", "", 48, "2"},
        {"widgets of 30 and 16 pels",
         "widget RexxKymr HEIGHT=30;WIDTH=20;\nwidget RexxKymr HEIGHT=16;\n", 30, ""},
        {"widgets of 16 pels", "widget RexxKymr HEIGHT=16;WIDTH=20;\n", 16, ""},
        {"widgets of 16 pels, at scale 2: theirs", "widget RexxKymr HEIGHT=16;WIDTH=20;\n", 16,
         "2"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        dir.write("my.rexx", "kymr.text = 'Hello'\nkymr.1 = 50\n");
        dir.write("bar", c.barWidgets);
        dir.write("s.txt", "snapshot " + dir.file("bar.png") + "\n");
        std::vector<std::string> args{"--headless",       "--plugins",
                                      QUAVLET_PLUGIN_DIR, "--bar",
                                      dir.file("bar"),    "--log",
                                      dir.file("log"),    "--scenario",
                                      dir.file("s.txt"),  dir.file("my.rexx")};
        // The option and its value go in together at the front, which leaves the script file as
        // the last argument.
        if (*c.scale)
            args.insert(args.begin(), {"--scale", c.scale});
        Result r = RunBar(args);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::vector<LogEvent> sizes = Events(ReadLog(dir.file("log")), "size");
        ASSERT_FALSE(sizes.empty()) << c.name;
        const LogEvent &last = sizes.back(); // the script's widget comes last
        EXPECT_EQ(last["cy"], std::to_string(c.height)) << c.name;
        EXPECT_EQ(last["cx"], "100") << c.name << ": the module's default width";
        Picture pic;
        ASSERT_TRUE(ReadPng(dir.file("bar.png"), pic)) << c.name;
        // No widget is taller than the one made from the script, so its height is also the height
        // of the whole bar.
        EXPECT_EQ(pic.cy, c.height) << c.name << ": the bar is as high as the script widget";
        const std::string bar = ReadFile(dir.file("bar"));
        EXPECT_NE(bar.find("HEIGHT=" + std::to_string(c.height) + ";"), std::string::npos)
            << c.name << ": " << bar;
    }
}

TEST(HostBarLog, EveryByteOfASetupStringSurvivesTheLog) {
    TempDir dir;
    // Collects the 252 byte values that a setup value can hold in a scenario: a line break would
    // end the scenario line, a semicolon would end the value, and NUL would end the C string.
    // Quotes, backslashes, control bytes and bytes above 127 are all included.
    std::string odd = "T=";
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r' && b != ';')
            odd += static_cast<char>(b);
    odd += ";";
    BarRun r = Scenario(dir, "widget\nsetup " + odd + "\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto sets = Events(r.log, "set-setup");
    ASSERT_EQ(sets.size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(sets[0]["setup"], odd);
    // The log reader marks a line it cannot parse as an event named <malformed>, so this shows
    // that the odd bytes broke no other line either.
    for (const LogEvent &e : r.log)
        EXPECT_NE(e["ev"], "<malformed>") << e["line"];
}

// ---- signals -------------------------------------------------------------------------------

TEST(HostBarSignals, TermIntHupEndTheBarCleanly) {
    // Each signal gets a new directory and a new process, so log counts of one refer to that
    // signal alone.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir;
        // The advance runs through 4000000000 ms of simulated time with a tick every 1000 ms, four
        // million ticks, so the bar is still busy when the signal comes. The signal has to be
        // noticed in the middle of a scenario line, not only between lines.
        dir.write("s.txt", "widget TIMER=1000;\nadvance 4000000000\n");
        int pid = StartBar({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"),
                            "--scenario", dir.file("s.txt"), "--log", dir.file("log")},
                           dir);
        ASSERT_GT(pid, 0);
        bool running = false;
        // The start of the timer shows that the widget exists and the bar is past its start-up; a
        // signal sent earlier could meet a process that has not yet set its handlers.
        for (int i = 0; i < 200 && !running; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            running = !Events(ReadLog(dir.file("log")), "timer-start").empty();
        }
        ASSERT_TRUE(running);
        kill(pid, sig);
        // Status 0 means that the bar caught the signal and ended by itself; death by the signal
        // would give 128 plus its number. The events below then show the full way out: one signal,
        // one destroy, one uninit, and the bar file kept.
        EXPECT_EQ(WaitBar(pid), 0) << "signal " << sig << ": " << ReadFile(dir.file("err"));
        auto log = ReadLog(dir.file("log"));
        auto signals = Events(log, "signal");
        ASSERT_EQ(signals.size(), 1u) << sig;
        EXPECT_EQ(Events(log, "destroy").size(), 1u) << sig;
        EXPECT_EQ(Events(log, "uninit").size(), 1u) << sig;
        EXPECT_NE(ReadFile(dir.file("bar")).find("widget HostTest TIMER=1000;"), std::string::npos);
    }
}

// A handler put in place inside a widget's tick (as the interpreter does after a fault) is
// replaced by the bar's when the widget calls a timer helper, so a signal right after it
// still ends the bar.
TEST(HostBarSignals, HandlersTakenBackAtTheTimerHelpers) {
    // The test sends no signal itself: the widget's tick puts the foreign handler in place and the
    // signal follows from inside the process. All the test can do is wait for the bar to end.
    TempDir dir;
    dir.write("s.txt", "widget TIMER=100;ONTICK=foreignsignal;\nadvance 4000000000\n");
    int pid = StartBar({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"),
                        "--scenario", dir.file("s.txt"), "--log", dir.file("log")},
                       dir);
    ASSERT_GT(pid, 0);
    int status = -1;
    // Polls without blocking for at most 5 seconds, since a lost signal would leave the bar
    // running through its long advance. A status of -1 means it has not ended; a death by signal
    // is turned into 128 plus the number, so SIGTERM would read 143.
    for (int i = 0; i < 200 && status < 0; ++i) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The process was not collected by the loop in this case, so it is killed and waited for here
    // before the test fails; otherwise it would outlive the test.
    if (status < 0) {
        kill(pid, SIGKILL);
        WaitBar(pid);
        FAIL() << "the signal was lost to the widget's handler";
    }
    EXPECT_EQ(status, 0) << ReadFile(dir.file("err"));
    auto log = ReadLog(dir.file("log"));
    ASSERT_EQ(Events(log, "signal").size(), 1u) << DumpLog(log);
    EXPECT_EQ(Events(log, "signal")[0]["signal"], "SIGTERM");
    EXPECT_EQ(Events(log, "uninit").size(), 1u);
}

// A widget's script that never ends does not keep the bar from ending: the signal halts it,
// quietly: its caller gets the result of a skipped run (0), not REXX error 4 to report.
TEST(HostBarSignals, SignalEndsTheBarWhileAScriptLoops) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir;
        dir.write("s.txt", "widget TIMER=100;ONTICK=loop;\nadvance 4000000000\n");
        int pid = StartBar({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"),
                            "--scenario", dir.file("s.txt"), "--log", dir.file("log")},
                           dir);
        ASSERT_GT(pid, 0);
        bool looping = false;
        // Generous bounds: a loaded machine (sanitizers, parallel tests) can be slow to start.
        for (int i = 0; i < 800 && !looping; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            looping = ReadFile(dir.file("log")).find("LOOPING=1;") != std::string::npos;
        }
        ASSERT_TRUE(looping);
        // The mark is saved before the endless loop is entered, so a short pause lets the script
        // get into it; the signal is meant to meet the interpreter at work.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(pid, sig);
        int status = -1;
        // The same polling as for the timer helpers, with the longer bound: a script that is not
        // halted would make a blocking wait last for ever.
        for (int i = 0; i < 800 && status < 0; ++i) {
            int st = 0;
            if (waitpid(pid, &st, WNOHANG) == pid)
                status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (status < 0) {
            kill(pid, SIGKILL);
            WaitBar(pid);
            FAIL() << "signal " << sig << ": the bar did not end while the script looped";
        }
        EXPECT_EQ(status, 0) << "signal " << sig << ": " << ReadFile(dir.file("err"));
        auto log = ReadLog(dir.file("log"));
        ASSERT_EQ(Events(log, "signal").size(), 1u) << sig;
        bool ended = false, error = false;
        // The widget saves what the interpreter call returned as LOOP. A 0 shows that the call
        // came back to the widget, and a negative value would mean that the halt was handed on as
        // an error.
        for (const LogEvent &e : Events(log, "save-setup")) {
            ended = ended || e["setup"].find("LOOP=0;") != std::string::npos;
            error = error || e["setup"].find("LOOP=-") != std::string::npos;
        }
        EXPECT_TRUE(ended) << "the interpreter call returns, as a skipped run\n" << DumpLog(log);
        EXPECT_FALSE(error) << DumpLog(log);
        // The log keeps what the widget is not told: the halt with its reason and the
        // interpreter's own result, -4, while the caller was given 0.
        ASSERT_EQ(Events(log, "halt").size(), 1u) << DumpLog(log);
        EXPECT_EQ(Events(log, "halt")[0]["reason"], "shutdown");
        EXPECT_EQ(Events(log, "halt")[0]["result"], "-4") << "the interpreter's own result";
        EXPECT_EQ(ReadFile(dir.file("err")).find("Error 4"), std::string::npos)
            << ReadFile(dir.file("err"));
        EXPECT_EQ(Events(log, "destroy").size(), 1u) << sig;
        EXPECT_EQ(Events(log, "uninit").size(), 1u) << sig;
    }
}

} // namespace

namespace {

TEST(HostBarWidgets, RefusedCreationIsReportedAndHasNoWindow) {
    TempDir dir;
    BarRun r = Scenario(dir, "widget REFUSE=1;\nwidget WIDTH=20;\n@0 tick\n");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_NE(r.result.err.find("widget 0 of class HostTest refused to be created"),
              std::string::npos)
        << r.result.err;
    EXPECT_NE(r.result.err.find("scenario line 3: widget 0 has no window"), std::string::npos);
    auto sizes = Events(r.log, "size");
    ASSERT_EQ(sizes.size(), 1u) << "only the second widget is in the bar";
    EXPECT_EQ(sizes[0]["widget"], "1");
}

TEST(HostBarWidgets, MoveWithoutSizeAndDisplayChange) {
    TempDir dir;
    // The display line changes the screen under a live widget; the snapshot after it shows that
    // the bar can still be drawn.
    BarRun r = Scenario(dir, "widget SIZEABLE=1;WIDTH=20;\n"
                             "move 5 0\n"
                             "display 640 480 8\n"
                             "snapshot " +
                                 dir.file("bar.png") + "\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // The move changes no width: the widget saves nothing beyond its first sizing.
    EXPECT_EQ(Events(r.log, "save-setup").size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(Events(r.log, "snapshot").size(), 1u);
}

TEST(HostBarTimedRun, DurationTicksAndSnapshotAtTheEnd) {
    TempDir dir;
    // Within 1000 ms the 300 ms timer fires at 300, 600 and 900; the next tick at 1200 lies
    // outside, so three posts are expected. No scenario is needed: the duration alone moves the
    // time on.
    dir.write("bar", "widget HostTest TIMER=300;ONTICK=recalc;WIDTH=33;\n");
    Result r =
        RunBar({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"), "--duration",
                "1000", "--snapshot", dir.file("end.png"), "--log", dir.file("log")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto log = ReadLog(dir.file("log"));
    EXPECT_EQ(Events(log, "post").size(), 3u) << DumpLog(log);
    auto snaps = Events(log, "snapshot");
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0]["file"], dir.file("end.png"));
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("end.png"), pic));
    EXPECT_EQ(pic.cx, 33);
    // The snapshot is taken while the widget still exists, and the last event in the log is the
    // uninit of the module, so nothing is logged after the modules are let go.
    EXPECT_EQ(log.back()["ev"], "uninit");
}

// A setup string is a C string: what follows a NUL byte is neither shown to the widget nor kept.
TEST(HostBarFile, SetupEndsAtANulByte) {
    TempDir dir;
    BarRun r =
        Scenario(dir, std::string("widget WIDTH=33;\0WIDTH=77;\n", 27), {"--bar", dir.file("bar")});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto sizes = Events(r.log, "size");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0]["cx"], "33");
    std::string bar = ReadFile(dir.file("bar"));
    EXPECT_NE(bar.find("widget HostTest WIDTH=33;\n"), std::string::npos) << bar;
    // Looks for the written-out escape, a backslash followed by x00: the NUL must not reach the
    // file in that form either.
    EXPECT_EQ(bar.find("\\x00"), std::string::npos) << bar;
}

TEST(HostBarFile, UnknownClassKeptInTheBarFile) {
    TempDir dir;
    // The unknown class stands first, so its line has to be kept in its place and not moved behind
    // the loaded widget. The setup line makes the bar write the file anew, which is when an
    // unloaded widget could get lost.
    dir.write("bar", "widget Elsewhere K=1;\nwidget HostTest WIDTH=10;\n");
    BarRun r = Scenario(dir, "setup WIDTH=12;\n", {"--bar", dir.file("bar")});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // An unknown class is reported but does not end the run, so a bar file can be used while one
    // of its modules is absent.
    EXPECT_NE(r.result.err.find("no widget class Elsewhere is loaded"), std::string::npos);
    std::string bar = ReadFile(dir.file("bar"));
    EXPECT_NE(bar.find("widget Elsewhere K=1;\nwidget HostTest WIDTH=12;\n"), std::string::npos)
        << bar;
}

} // namespace

// --check reads a bar file as a start would and says what is wrong with its line number: a
// malformed line, a widget whose class no module has; a good file exits 0. No script runs and
// the file stays as it was; -c names the bar file as --bar does.
TEST(HostBarFile, CheckSaysWhatIsWrongWithLineNumbersAndChangesNothing) {
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> args; // FILE stands for the bar file's path
        int status;
        std::vector<std::string> said; // on standard error (FILE replaced), or standard output
    };
    // A script that would leave a file behind if it ran (RAN: its path).
    const std::string script = "SCRIPT=" + EscapeSetupText("call lineout 'RAN', 'x'") + ";";
    const Case cases[] = {
        // clang-format off
        {"good", "barflags 0\nwidget RexxKymr TITLE=a;" + script + "\n", {"--check", "FILE"}, 0,
         {"FILE: good, 1 widget"}},
        {"good, named by -c", "widget RexxKymr TITLE=a;" + script + "\n", {"-c", "FILE", "--check"},
         0, {"FILE: good, 1 widget"}},
        {"a malformed line", "framecolors 808080 FFFFFF\nbarflags x\n", {"--check", "FILE"}, 1,
         {"FILE:2: barflags needs one number"}},
        {"unknown classes", "widget RexxKymr TITLE=a;\n\n  widget NoSuch TITLE=b;\nwidget Other\n",
         {"--check", "FILE"}, 1,
         {"FILE:3: no module of " QUAVLET_PLUGIN_DIR " has the widget class NoSuch",
          "FILE:4: no module of " QUAVLET_PLUGIN_DIR " has the widget class Other"}},
        {"missing", "", {"--check", "FILE.missing"}, 1, {"cannot read 'FILE.missing'"}},
        // clang-format on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("bar");
        std::string text = c.text;
        // The path takes the place of RAN after the script was escaped, so it goes into the setup
        // string as it is. A case without a script has no RAN and is left alone.
        if (const size_t at = text.find("RAN"); at != std::string::npos)
            text.replace(at, 3, dir.file("ran"));
        // An empty text stands for the case without a bar file, so none is written.
        if (!text.empty())
            dir.write("bar", text);
        std::vector<std::string> args{"--plugins", QUAVLET_PLUGIN_DIR};
        for (std::string a : c.args) {
            // Only an argument that begins with FILE is replaced, so options pass unchanged, and
            // FILE.missing becomes the path with .missing added, a file that does not exist.
            if (a.rfind("FILE", 0) == 0)
                a.replace(0, 4, path);
            args.push_back(a);
        }
        Result r = RunBar(args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        for (std::string said : c.said) {
            // Each expected text must contain FILE: with none, find gives npos and replace throws.
            // Both output streams are searched together, since a good file is reported on standard
            // output and mistakes on standard error.
            said.replace(said.find("FILE"), 4, path);
            EXPECT_NE((r.out + r.err).find(said), std::string::npos)
                << "expected: " << said << "\ngot: " << r.out << r.err;
        }
        if (!text.empty()) {
            EXPECT_EQ(ReadFile(path), text) << "the bar file is not written";
        }
        struct stat st;
        // A stat that fails means that the script's output file does not exist, so checking the
        // bar file did not run the script.
        EXPECT_NE(stat(dir.file("ran").c_str(), &st), 0) << "a script ran";
    }
}
