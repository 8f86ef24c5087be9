// test_bar_menu.cpp: the bar managed from the bar, run as kymobar with the REXX Kymo module:
// its menu (add, move, remove, bar properties, close), the handle of an empty bar, the
// `background` key, and the bar file followed while the bar runs (outside edits, SIGUSR2).
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace kymotest;

namespace {

ScenarioRun Kymo(const TempDir &dir, const std::string &scenario) {
    return RunScenario(dir, QUAVLET_PLUGIN_DIR, scenario, {"--bar", dir.file("bar")});
}

// Replaces the file as editors do: a new file renamed over it.
void EditByRename(const TempDir &dir, const std::string &text) {
    dir.write("bar.new", text);
    ASSERT_EQ(std::rename(dir.file("bar.new").c_str(), dir.file("bar").c_str()), 0);
}

size_t Count(const std::vector<LogEvent> &log, const std::string &ev) {
    return Events(log, ev).size();
}

} // namespace

// From an empty bar (a 24 x 24 handle with the menu) two widgets are added, each with its
// settings dialog at once; the second is moved left; both are removed; the bar file follows
// each step, and the bar is a handle again.
TEST(HostBarMenu, AddMoveAndRemoveFromTheMenuWithTheBarFileFollowing) {
    TempDir dir;
    const std::string snap = dir.file("handle.png"), last = dir.file("last.png");
    ScenarioRun r = Kymo(dir, "snapshot " + snap +
                                  " bar\n"
                                  "barmenu 5 5\n"
                                  "menu add\n"
                                  "text 1004 \"First\"\n"
                                  "click 1\n"
                                  "end\n"
                                  "barmenu 5 5\n"
                                  "menu add\n"
                                  "text 1004 \"Second\"\n"
                                  "click 1\n"
                                  "end\n"
                                  "@1 contextmenu 5 5\n"
                                  "menu left\n"
                                  "answer yes\n"
                                  "@0 contextmenu 5 5\n"
                                  "menu remove\n"
                                  "@1 contextmenu 5 5\n"
                                  "menu remove\n"
                                  "snapshot " +
                                  last + " bar\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err << DumpLog(r.log);
    EXPECT_EQ(Count(r.log, "settings"), 2u) << "each new widget opens its settings dialog";
    auto moves = Events(r.log, "move");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["widget"], "1");
    EXPECT_EQ(Count(r.log, "destroy"), 2u);
    EXPECT_TRUE(WidgetTitles(ReadFile(dir.file("bar"))).empty()) << ReadFile(dir.file("bar"));
    for (const std::string &file : {snap, last}) {
        Picture pic;
        ASSERT_TRUE(ReadPng(file, pic)) << file;
        EXPECT_EQ(pic.cx, 24);
        EXPECT_EQ(pic.cy, 24);
        EXPECT_EQ(pic.at(12, 12), 0xC0C0C0u) << "the handle in the bar's background";
        EXPECT_EQ(pic.at(12, 23), 0xFFFFFFu) << "framed: light above";
        EXPECT_EQ(pic.at(12, 0), 0x808080u) << "framed: dark below";
    }
}

// The file after each step: a scenario per step, each starting from the file the last left.
TEST(HostBarMenu, TheBarFileFollowsEachStep) {
    TempDir dir;
    ScenarioRun r = Kymo(dir, "barmenu 5 5\nmenu add\ntext 1004 \"A\"\nclick 1\nend\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(WidgetTitles(ReadFile(dir.file("bar"))), (std::vector<std::string>{"A"}));
    EXPECT_NE(ReadFile(dir.file("bar")).find("HEIGHT=24;"), std::string::npos)
        << "the first widget of an empty bar is as high as its handle\n"
        << ReadFile(dir.file("bar"));
    r = Kymo(dir, "barmenu 5 5\nmenu add\ntext 1004 \"B\"\nclick 1\nend\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(WidgetTitles(ReadFile(dir.file("bar"))), (std::vector<std::string>{"A", "B"}));
    // Move right at the right end and Move left at the left end are greyed: a click does nothing.
    r = Kymo(dir, "@1 contextmenu 5 5\nmenu right\nkey esc\n@0 contextmenu 5 5\nmenu left\n"
                  "key esc\n@0 contextmenu 5 5\nmenu right\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(Count(r.log, "move"), 1u) << DumpLog(r.log);
    EXPECT_EQ(WidgetTitles(ReadFile(dir.file("bar"))), (std::vector<std::string>{"B", "A"}));
}

// Bar properties: position, background colour written to the file; a colour that is not
// RRGGBB keeps the dialog open with a box.
TEST(HostBarMenu, BarPropertiesAreAppliedAndWritten) {
    TempDir dir;
    const std::string snap = dir.file("bg.png");
    ScenarioRun r = Kymo(dir, "barmenu 5 5\nmenu bar\ntext 2004 \"12345\"\nclick 1\n"
                              "text 2004 \"102030\"\nclick 2001\nclick 2003\nclick 1\nend\n"
                              "snapshot " +
                                  snap + " bar\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err << DumpLog(r.log);
    EXPECT_EQ(Count(r.log, "msgbox"), 1u) << "the bad colour is said";
    const std::string file = ReadFile(dir.file("bar"));
    EXPECT_NE(file.find("\nposition top\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nbackground 102030\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nfill\n"), std::string::npos) << file;
    Picture pic;
    ASSERT_TRUE(ReadPng(snap, pic));
    EXPECT_EQ(pic.at(12, 12), 0x102030u);
}

// `background` in the bar file paints the bar's free part; Close bar ends the bar as SIGTERM.
TEST(HostBarMenu, BackgroundKeyAndCloseBar) {
    TempDir dir;
    dir.write("bar", "background 3A5F0B\n");
    const std::string snap = dir.file("bg.png");
    ScenarioRun r = Kymo(dir, "snapshot " + snap + " bar\nbarmenu 5 5\nmenu close\nbarmenu 5 5\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto signals = Events(r.log, "signal");
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0]["signal"], "SIGTERM");
    EXPECT_EQ(Count(r.log, "menu"), 2u) << "nothing runs after Close bar";
    Picture pic;
    ASSERT_TRUE(ReadPng(snap, pic));
    EXPECT_EQ(pic.at(12, 12), 0x3A5F0Bu);
    EXPECT_NE(ReadFile(dir.file("bar")).find("background 3A5F0B"), std::string::npos);
}

// An edit made while the bar runs is applied (a widget added, one changed, the background) and
// kept; a broken edit is reported once and changes nothing; SIGUSR2 reads the file again.
TEST(HostBarMenu, OutsideEditsAreAppliedKeptAndABrokenOneReportedOnce) {
    TempDir dir;
    dir.write("bar", "widget RexxKymr TITLE=A;WIDTH=30;HEIGHT=20;\n");
    const int pid =
        StartBar({"--headless", "--realtime", "--duration", "20000", "--plugins",
                  QUAVLET_PLUGIN_DIR, "--bar", dir.file("bar"), "--log", dir.file("log")},
                 dir);
    ASSERT_GT(pid, 0);
    auto has = [&](const std::string &ev, size_t n) {
        return Count(ReadLog(dir.file("log")), ev) >= n;
    };
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(dir.file("bar")).find("FONT=") != std::string::npos; }, 10000))
        << "the start write";
    const std::string edited = "background 112233\n"
                               "widget RexxKymr TITLE=A;WIDTH=35;HEIGHT=20;\n"
                               "widget RexxKymr TITLE=B;WIDTH=40;HEIGHT=20;\n";
    EditByRename(dir, edited);
    EXPECT_TRUE(WaitUntil([&] { return has("reread", 1); }, 10000)) << "the edit was not read";
    // The widgets may then save their full setup strings (the bar writes the merged file):
    // the next edit comes once the file has stayed the same for half a second.
    std::string seen = ReadFile(dir.file("bar"));
    auto since = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string now = ReadFile(dir.file("bar"));
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
        },
        10000));
    EXPECT_NE(ReadFile(dir.file("bar")).find("background 112233"), std::string::npos);
    EditByRename(dir, "widget\n");
    EXPECT_TRUE(WaitUntil([&] { return has("error", 1); }, 10000));
    kill(pid, SIGUSR2); // the same broken file: not reported again
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dir.write("bar", edited + "widget RexxKymr TITLE=C;WIDTH=10;HEIGHT=20;\n"); // in place
    EXPECT_TRUE(WaitUntil([&] { return has("reread", 2); }, 10000));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
    auto log = ReadLog(dir.file("log"));
    EXPECT_EQ(Count(log, "error"), 1u) << DumpLog(log);
    std::vector<std::string> created;
    for (const LogEvent &e : Events(log, "size"))
        if (std::find(created.begin(), created.end(), e["widget"]) == created.end())
            created.push_back(e["widget"]);
    EXPECT_EQ(created.size(), 3u) << "A kept, B and C made: " << DumpLog(log);
    const std::string file = ReadFile(dir.file("bar"));
    EXPECT_EQ(WidgetTitles(file), (std::vector<std::string>{"A", "B", "C"})) << file;
    EXPECT_NE(file.find("background 112233"), std::string::npos) << "the edit is kept: " << file;
    EXPECT_NE(file.find("WIDTH=35"), std::string::npos) << file;
}

// A bar wider than its monitor says so once, and every widget stays reachable: the bar's menu
// lists those beyond the monitor's edge, and choosing one opens that widget's menu inside the
// monitor, from which its settings open.
TEST(HostBarMenu, WidgetsBeyondTheMonitorsEdgeAreReachableFromTheMenu) {
    struct Case {
        const char *name;
        int nth;    // the nth hidden widget
        int widget; // its index
    };
    const Case cases[] = {{"the first hidden widget", 0, 10}, {"the last one", 19, 29}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string bar;
        for (int i = 0; i < 30; ++i) // 3000 pels on the 1024 of the headless monitor
            bar += "widget RexxKymr TITLE=W" + std::to_string(i) + ";WIDTH=100;HEIGHT=20;" +
                   (i == 0 ? "SIZEABLE=1;" : "") + "\n";
        dir.write("bar", bar);
        ScenarioRun r = Kymo(dir, "@0 resize 101 20\nbarmenu 5 5\nmenu hidden " +
                                      std::to_string(c.nth) + "\nmenu properties\nend\n");
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        const std::vector<LogEvent> overflow = Events(r.log, "overflow");
        ASSERT_EQ(overflow.size(), 1u) << "said once, though the bar was laid out again";
        EXPECT_EQ(overflow[0]["hidden"], "20");
        EXPECT_EQ(overflow[0]["monitor_cx"], "1024");
        size_t said = 0;
        for (size_t at = r.result.err.find("wider than its monitor"); at != std::string::npos;
             at = r.result.err.find("wider than its monitor", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << r.result.err;
        bool opened = false, settings = false;
        for (const LogEvent &e : r.log) {
            if (e["ev"] == "menu" && e["action"] == "open" &&
                e["widget"] == std::to_string(c.widget)) {
                opened = true;
                EXPECT_LE(std::stol(e["x"]) + std::stol(e["cx"]), 1024) << "inside the monitor";
                EXPECT_GE(std::stol(e["x"]), 0);
            }
            settings =
                settings || (e["ev"] == "settings" && e["widget"] == std::to_string(c.widget));
        }
        EXPECT_TRUE(opened) << DumpLog(r.log);
        EXPECT_TRUE(settings) << "the hidden widget's settings opened\n" << DumpLog(r.log);
    }
}
