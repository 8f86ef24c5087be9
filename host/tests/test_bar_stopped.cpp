// test_bar_stopped.cpp: kymobar with the real module and interpreter and a script that fails:
// the module's error box as the user sees it (the whole text, wrapped, with its icon), and the
// stopped widget's cue (a red frame, the interpreter's message in its tooltip) until its script
// changes.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"

#include <gtest/gtest.h>

using namespace kymotest;

namespace {

using BarRun = ScenarioRun;

BarRun Scenario(const TempDir &dir, const std::string &scenario,
                const std::vector<std::string> &extra = {}) {
    return RunScenario(dir, QUAVLET_PLUGIN_DIR, scenario, extra);
}

std::string Widget(const std::string &script, const std::string &more = "") {
    return "widget RexxKymr BGNDCOL=C0C0C0;SCRIPT=" + EscapeSetupText(script) +
           ";REFRESH=1000;HEIGHT=20;WIDTH=60;" + more + "\n";
}

const char kUnmatched[] = "/* fails */\nx = (\n";
const uint32_t kRed = 0xFF0000;

int Count(const Picture &pic, uint32_t rgb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1 && y < pic.cy; ++y)
        for (int x = x0; x < x1 && x < pic.cx; ++x)
            n += pic.at(x, y) == rgb;
    return n;
}

// The script-error box held open: its later sentences are drawn below the first line of text
// (title bar 20 pels, 8 pels to the text, lines under 20 pels), the information icon left of
// the text.
TEST(HostBarStopped, TheErrorBoxShowsItsWholeTextAndItsIcon) {
    TempDir dir;
    BarRun r = Scenario(dir, Widget("kymr.1 = 1", "TITLE=Good;") + "answer hold\n" +
                                 Widget(kUnmatched, "TITLE=CPU;") + "snapshot " +
                                 dir.file("box.png") + " box\nbox ok\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto boxes = Events(r.log, "msgbox");
    ASSERT_EQ(boxes.size(), 1u) << DumpLog(r.log);
    EXPECT_NE(
        boxes[0]["text"].find("The gauge is stopped.  To restart it, you must fix the script."),
        std::string::npos)
        << "the module's text, character for character";
    Picture box;
    ASSERT_TRUE(ReadPng(dir.file("box.png"), box));
    const int textTop = box.cy - 1 - 20 - 8;
    const int below = Count(box, 0x000000, 52, 36, box.cx - 1, textTop - 20);
    EXPECT_GT(below, 100) << "the second and third sentences are drawn below the first line";
    const int icon = Count(box, 0x1050C0, 11, textTop - 32, 43, textTop);
    EXPECT_GT(icon, 300) << "the blue disc of the information icon";
    EXPECT_LE(box.cx, 1024 / 2) << "at most half the display wide";
}

// The stopped widget gets a red frame along its edge and its tooltip the interpreter's message
// with the line; the widget beside it gets neither. A new script that runs ends both.
TEST(HostBarStopped, AStoppedWidgetShowsWhyUntilItsScriptChanges) {
    TempDir dir;
    BarRun r =
        Scenario(dir, Widget("kymr.1 = 1", "TITLE=Good;") + Widget(kUnmatched, "TITLE=CPU;") +
                          "snapshot " + dir.file("stopped.png") +
                          "\n"
                          "tooltip show\n"
                          "tooltip hide\n"
                          "setup BGNDCOL=C0C0C0;SCRIPT=kymr.1 %3D 5;REFRESH=1000;HEIGHT=20;"
                          "WIDTH=60;TITLE=CPU;\n"
                          "snapshot " +
                          dir.file("resumed.png") +
                          "\n"
                          "tooltip show\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto stopped = Events(r.log, "stopped");
    ASSERT_EQ(stopped.size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(stopped[0]["widget"], "1");
    EXPECT_EQ(stopped[0]["message"].rfind("Error 36 running ", 0), 0u) << stopped[0]["message"];
    EXPECT_NE(stopped[0]["message"].find("line 2: Unmatched \"(\""), std::string::npos)
        << stopped[0]["message"];
    EXPECT_EQ(Events(r.log, "resumed").size(), 1u) << DumpLog(r.log);

    Picture before, after;
    ASSERT_TRUE(ReadPng(dir.file("stopped.png"), before));
    ASSERT_TRUE(ReadPng(dir.file("resumed.png"), after));
    ASSERT_EQ(before.cx, 120);
    // Widget 1 spans x 60..119: its four edges are red, its inside and widget 0 are not.
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(before.at(60, y), kRed) << "left edge, y " << y;
        EXPECT_EQ(before.at(119, y), kRed) << "right edge, y " << y;
    }
    for (int x = 60; x < 120; ++x) {
        EXPECT_EQ(before.at(x, 0), kRed) << "bottom edge, x " << x;
        EXPECT_EQ(before.at(x, 19), kRed) << "top edge, x " << x;
    }
    EXPECT_EQ(Count(before, kRed, 61, 1, 119, 19), 0) << "only the edge";
    EXPECT_EQ(Count(before, kRed, 0, 0, 60, 20), 0) << "the good widget has no frame";
    EXPECT_EQ(Count(after, kRed, 0, 0, 120, 20), 0) << "the new script ended the cue";

    auto windows = Events(r.log, "tooltip-window");
    std::vector<LogEvent> shows;
    for (const LogEvent &e : windows)
        if (e["action"] == "show")
            shows.push_back(e);
    ASSERT_EQ(shows.size(), 2u) << DumpLog(r.log);
    EXPECT_EQ(shows[0]["shown"].rfind("CPU\nStopped: Error 36 running ", 0), 0u)
        << shows[0]["shown"];
    EXPECT_NE(shows[0]["shown"].find("line 2: Unmatched"), std::string::npos);
    EXPECT_EQ(shows[1]["shown"], "CPU") << "the widget's own tooltip once it runs again";
}

// A failing double-click script shows its box but does not stop the widget: no cue. A halted
// sampling run stops it with the interpreter's message of error 4.
TEST(HostBarStopped, OnlyASamplingRunThatFailsStopsTheWidget) {
    TempDir dir;
    BarRun r = Scenario(dir,
                        Widget("kymr.1 = 1", "TITLE=D;DBLCLK=" + EscapeSetupText("x = (") + ";") +
                            "dblclick 5 5\n" + Widget("do forever; nop; end", "TITLE=Loop;"),
                        {"--script-limit", "100"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto stopped = Events(r.log, "stopped");
    ASSERT_EQ(stopped.size(), 1u) << DumpLog(r.log);
    EXPECT_EQ(stopped[0]["widget"], "1");
    EXPECT_EQ(stopped[0]["message"].rfind("Error 4 running ", 0), 0u) << stopped[0]["message"];
    EXPECT_GE(Events(r.log, "msgbox").size(), 2u) << "both boxes came";
}

} // namespace
