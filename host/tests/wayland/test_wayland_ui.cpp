// test_wayland_ui.cpp: the bar's own user interface under a headless sway, driven by a virtual
// pointer and by wtype's keys: the widget menu (a popup with a grab) by click and by key, its
// Properties whose typed script Apply stores in the bar file, the tooltip where the host's rule
// places it, PM's double-click rule on the events' own times, a held key's repeat, copy and
// paste with other programs (wl-copy, wl-paste).
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"
#include "kymotest/wait.h"
#include "sway.h"
#include "vpointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

const char kBarHead[] = "barflags 2\nframecolors 808080 FFFFFF\n";
constexpr int kBarTop = 768 - 24; // the bottom bar's top row in the layout

// Runs wtype with the arguments ("-k Escape", "text"); true when it succeeded. Each run is a
// new virtual keyboard: its first key would come with the keyboard's enter, as a key held
// already (state, not a press), so it waits 100 ms first and between the keys.
bool Wtype(const std::string &args) {
    return std::system(("wtype -s 100 " + args + " 2>/dev/null").c_str()) == 0;
}

class WaylandUi : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!sway_.Start(why))
            GTEST_SKIP() << "no headless sway: " << why;
        if (std::system("command -v wtype >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "wtype is not installed";
        ASSERT_TRUE(pointer_.Open(1024, 768, why)) << why;
        // The compositor's background, away from the pointer (grim shows the cursor).
        pointer_.MoveTo(600, 300);
        const std::vector<uint32_t> corner = sway_.Pels(1000, 20, 1, 1);
        ASSERT_EQ(corner.size(), 1u) << "grim took no picture";
        background_ = corner[0];
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        sway_.Stop();
    }
    bool StartLive(const std::string &widgets, std::vector<std::string> extra = {}) {
        dir_.write("live.bar", kBarHead + widgets);
        std::vector<std::string> args{"--bar", dir_.file("live.bar"), "--log", dir_.file("log")};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = StartBar(args, dir_);
        return WaitUntil([&] { return sway_.Workspace().cy == 768 - 24; }, 10000);
    }
    std::vector<LogEvent> Log(const std::string &name) {
        return Events(ReadLog(dir_.file("log")), name);
    }
    // The last event `name` whose action is `action`; false while there is none.
    bool Last(const std::string &name, const std::string &action, LogEvent &out) {
        bool found = false;
        for (const LogEvent &e : Log(name))
            if (e["action"] == action) {
                out = e;
                found = true;
            }
        return found;
    }
    size_t Count(const std::string &name, const std::string &action) {
        size_t n = 0;
        for (const LogEvent &e : Log(name))
            n += e["action"] == action;
        return n;
    }
    // The rectangle of a PM window's log event (desktop coordinates, y up) in the layout.
    static Rect LayoutRect(const LogEvent &e) {
        const int x = std::stoi(e["x"]), y = std::stoi(e["y"]);
        const int cx = std::stoi(e["cx"]), cy = std::stoi(e["cy"]);
        return Rect{x, 768 - y - cy, cx, cy};
    }
    // How many pels of the rectangle show the compositor's background.
    size_t BackgroundPels(const Rect &r) {
        size_t n = 0;
        for (uint32_t p : sway_.Pels(r.x, r.y, r.cx, r.cy))
            n += p == background_;
        return n;
    }
    std::string Saved(const char *key) {
        const std::string bar = ReadFile(dir_.file("live.bar"));
        const size_t at = bar.find(std::string(key) + "=");
        return at == std::string::npos ? "" : bar.substr(at, bar.find(';', at) - at);
    }
    // The settings dialog's place in the layout (a floating toplevel of app_id kymobar).
    Rect Dialog() {
        const std::string tree = sway_.Msg("-t get_tree");
        const size_t app = tree.find("\"app_id\": \"kymobar\"");
        if (app == std::string::npos)
            return Rect{-1, -1, -1, -1};
        const size_t node = tree.rfind("\"rect\"", app);
        auto number = [&](const char *key) {
            const size_t at = tree.find(std::string("\"") + key + "\"", node);
            return std::atoi(tree.c_str() + tree.find(':', at) + 1);
        };
        return Rect{number("x"), number("y"), number("width"), number("height")};
    }
    // A click at a point of the settings dialog given in its units (325 x 195, origin
    // bottom-left).
    void ClickInDialog(const Rect &d, int dux, int duy) {
        pointer_.Click(VirtualPointer::kLeft, d.x + dux * d.cx / 325,
                       d.y + d.cy - duy * d.cy / 195);
    }
    // Typed keys and a pasted text reach the dialog their own way and the pointer another: a
    // click on Apply may overtake them on a loaded machine. Applies again until the stored
    // script holds `part`, or the deadline passes.
    bool ApplyUntilTheScriptHolds(const Rect &d, const std::string &part, int timeoutMs) {
        return WaitUntil(
            [&] {
                ClickInDialog(d, 69, 11); // Apply
                return WaitUntil([&] { return Saved("SCRIPT").find(part) != std::string::npos; },
                                 700);
            },
            timeoutMs);
    }

    HeadlessSway sway_;
    VirtualPointer pointer_;
    TempDir dir_;
    int pid_ = -1;
    uint32_t background_ = 0;
};

TEST_F(WaylandUi, ButtonTwoOpensTheMenuAsAPopupThatEscapeAndAClickElsewhereClose) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    pointer_.Click(VirtualPointer::kRight, 20, kBarTop + 12);
    LogEvent open;
    ASSERT_TRUE(WaitUntil([&] { return Last("menu", "open", open); }, 3000)) << "no menu";
    const Rect placed = LayoutRect(open);
    EXPECT_LE(placed.y + placed.cy, kBarTop + 12) << "opens upward over a bottom bar";
    // Its part above the bar (below, the bar's own pels).
    const Rect menu{placed.x, placed.y, placed.cx, std::min(placed.cy, kBarTop - placed.y)};
    ASSERT_GT(menu.cy, 0);
    // Shown where PM put it: the background has gone from its rectangle (but for a pel or
    // two of its frame that may share the background's grey).
    const size_t all = size_t(menu.cx) * size_t(menu.cy);
    EXPECT_TRUE(WaitUntil([&] { return BackgroundPels(menu) < all / 20; }, 3000))
        << BackgroundPels(menu) << " background pels in the menu's rectangle";
    EXPECT_EQ(BackgroundPels(Rect{menu.x - 1, menu.y, 1, menu.cy}), size_t(menu.cy))
        << "pels left of the menu";
    // The click gave the bar the keyboard (on demand): Escape goes to the menu.
    ASSERT_TRUE(Wtype("-k Escape"));
    EXPECT_TRUE(WaitUntil([&] { return Count("menu", "close") == 1; }, 3000))
        << "Escape left it open\n"
        << ReadFile(dir_.file("err"));
    EXPECT_TRUE(WaitUntil([&] { return BackgroundPels(menu) == all; }, 3000))
        << "the popup stayed on the screen";

    pointer_.Click(VirtualPointer::kRight, 20, kBarTop + 12);
    ASSERT_TRUE(WaitUntil([&] { return Count("menu", "open") == 2; }, 3000));
    ASSERT_TRUE(WaitUntil([&] { return BackgroundPels(menu) < all / 20; }, 3000));
    pointer_.Click(VirtualPointer::kLeft, 600, 300);
    ASSERT_TRUE(WaitUntil([&] { return Count("menu", "close") == 2; }, 3000))
        << "a click elsewhere left it open";
    std::vector<std::string> items;
    for (const LogEvent &e : Log("menu"))
        if (e["action"] == "close")
            items.push_back(e["item"]);
    EXPECT_EQ(items, (std::vector<std::string>{"escape", "click elsewhere"}));
}

// A keyboard coming and going (each wtype run is a virtual one) leaves the pointer as it was:
// a click the compositor sent before the bar read of the change still reaches the bar. The
// bar is stopped while the keyboard comes and goes and the click is made, so that all of it
// waits in its queue in that order.
TEST_F(WaylandUi, AClickRightAfterAKeyboardCameAndWentIsNotLost) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    pointer_.MoveTo(20, kBarTop + 12);
    ASSERT_EQ(kill(pid_, SIGSTOP), 0);
    const bool typed = Wtype("-M shift -m shift");
    pointer_.Click(VirtualPointer::kRight, 20, kBarTop + 12);
    ASSERT_EQ(kill(pid_, SIGCONT), 0);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(WaitUntil([&] { return Count("menu", "open") == 1; }, 3000))
        << "the click did not reach the bar\n"
        << ReadFile(dir_.file("err"));
}

struct ChooseCase {
    const char *what;
    bool byKey;
};

void PrintTo(const ChooseCase &c, std::ostream *os) {
    *os << c.what;
}

class WaylandProperties : public WaylandUi, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(WaylandProperties, OpenTheSettingsDialogWhoseTypedScriptApplyStores) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    pointer_.Click(VirtualPointer::kRight, 20, kBarTop + 12);
    LogEvent open;
    ASSERT_TRUE(WaitUntil([&] { return Last("menu", "open", open); }, 3000)) << "no menu";
    const Rect menu = LayoutRect(open);
    ASSERT_TRUE(WaitUntil([&] { return Count("menu", "open") == 1; }, 3000));
    if (GetParam().byKey)
        ASSERT_TRUE(Wtype("-k Home -s 100 -k Return")); // Properties is the first item
    else
        pointer_.Click(VirtualPointer::kLeft, menu.x + menu.cx / 2, menu.y + 3 + 6);
    Rect d;
    ASSERT_TRUE(WaitUntil([&] { return (d = Dialog()).cx > 0; }, 5000)) << "no settings dialog";
    LogEvent chosen;
    ASSERT_TRUE(Last("menu", "choose", chosen));
    EXPECT_EQ(chosen["item"], "properties");
    // The end of the script editor's text, a new line and a line typed; then Apply.
    ASSERT_TRUE(WaitUntil([&] { return BackgroundPels(d) < size_t(d.cx) * d.cy / 20; }, 3000))
        << "not painted";
    ClickInDialog(d, 120, 100);
    ASSERT_TRUE(Wtype("-k End -s 100 -k Return"));
    ASSERT_TRUE(Wtype("-d 50 'kymr.2 = 77'"));
    EXPECT_TRUE(ApplyUntilTheScriptHolds(d, "kymr.2 %3D 77", 10000)) << Saved("SCRIPT");
    EXPECT_NE(Saved("SCRIPT").find("kymr.1 %3D 40"), std::string::npos) << Saved("SCRIPT");
    ASSERT_TRUE(Wtype("-k Escape"));
    EXPECT_TRUE(WaitUntil([&] { return Dialog().cx < 0; }, 3000)) << "Escape left it open";
}

INSTANTIATE_TEST_SUITE_P(Cases, WaylandProperties,
                         ::testing::Values(ChooseCase{"ByKey", true}, ChooseCase{"ByClick", false}),
                         [](const ::testing::TestParamInfo<ChooseCase> &i) {
                             return std::string(i.param.what);
                         });

TEST_F(WaylandUi, HoverShowsTheTooltipPopupWhereTheHostPlacesIt) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 50\n", 60000, 100) +
                          TestWidget("kymr.1 = 30\nkymr.tooltip = 'Second'\n", 60000, 100)));
    const int px = 150, py = kBarTop + 12;
    pointer_.MoveTo(px - 5, py);
    pointer_.MoveTo(px, py);
    LogEvent shown;
    ASSERT_TRUE(WaitUntil([&] { return Last("tooltip-window", "show", shown); }, 4000))
        << "no tooltip";
    const Rect tip = LayoutRect(shown);
    // The host's rule: at the widget's left edge, above the bottom bar, never under the
    // pointer, inside the output; the popup lands there pel for pel.
    EXPECT_EQ(tip.x, 100);
    EXPECT_LE(tip.y + tip.cy, kBarTop);
    EXPECT_GE(tip.y, 0);
    EXPECT_FALSE(px >= tip.x && px < tip.x + tip.cx && py >= tip.y && py < tip.y + tip.cy);
    EXPECT_TRUE(WaitUntil([&] { return BackgroundPels(tip) == 0; }, 3000))
        << BackgroundPels(tip) << " background pels in the tooltip's rectangle";
    // Just outside it, the background.
    EXPECT_EQ(BackgroundPels(Rect{tip.x - 1, tip.y, 1, tip.cy}), size_t(tip.cy));
    EXPECT_EQ(BackgroundPels(Rect{tip.x, tip.y - 1, tip.cx, 1}), size_t(tip.cx));
    // Leaving the bar hides it.
    pointer_.MoveTo(600, 300);
    EXPECT_TRUE(WaitUntil([&] { return BackgroundPels(tip) == size_t(tip.cx) * tip.cy; }, 3000))
        << "leaving left it open";
}

TEST_F(WaylandUi, AHeldKeyRepeatsAtTheCompositorsRateAndStopsWhenReleased) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100), {"--settings", "0"}));
    Rect d;
    ASSERT_TRUE(WaitUntil([&] { return (d = Dialog()).cx > 0; }, 5000)) << "no settings dialog";
    ASSERT_TRUE(WaitUntil([&] { return BackgroundPels(d) < size_t(d.cx) * d.cy / 20; }, 3000));
    ClickInDialog(d, 120, 100);
    // sway repeats 25 keys a second after 600 ms: held 1.2 s, about 15 more; released, no
    // more come (the repeat is the client's own).
    ASSERT_TRUE(Wtype("-k End -s 100 -k Return -s 100 -P x -s 1200 -p x -s 600"));
    ClickInDialog(d, 69, 11);
    std::string script;
    ASSERT_TRUE(
        WaitUntil([&] { return (script = Saved("SCRIPT")).find("xx") != std::string::npos; }, 5000))
        << script;
    const size_t first = script.find('x'), last = script.rfind('x');
    const size_t held = last - first + 1;
    EXPECT_EQ(script.substr(first, held), std::string(held, 'x'));
    EXPECT_GE(held, 6u) << script;
    EXPECT_LE(held, 26u) << script; // never stopped: 30 and more
}

// What another program pastes (wl-paste -n); empty when it gets nothing.
std::string Paste() {
    std::string out;
    if (FILE *p = popen("timeout 3 wl-paste -n 2>/dev/null", "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(WaylandUi, TheSettingsDialogCopiesToAndPastesFromOtherPrograms) {
    if (std::system("command -v wl-copy >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "wl-clipboard is not installed";
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100), {"--settings", "0"}));
    Rect d;
    ASSERT_TRUE(WaitUntil([&] { return (d = Dialog()).cx > 0; }, 5000)) << "no settings dialog";
    ASSERT_TRUE(WaitUntil([&] { return BackgroundPels(d) < size_t(d.cx) * d.cy / 20; }, 3000));
    // The refresh interval's entry field: all of it selected and copied with Ctrl+C.
    ClickInDialog(d, 269, 161);
    ASSERT_TRUE(Wtype("-k End -s 100 -M shift -k Home -m shift -s 100 -M ctrl -k c -m ctrl"));
    std::string copied;
    EXPECT_TRUE(WaitUntil([&] { return (copied = Paste()) == "60000"; }, 3000))
        << "another program pasted '" << copied << "'";

    // Another program copies; Ctrl+V in the script editor and Apply store its text.
    const int copier = fork();
    if (copier == 0) {
        execlp("wl-copy", "wl-copy", "--foreground", "kymr.3 = 12", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(copier, 0);
    ASSERT_TRUE(WaitUntil([&] { return Paste() == "kymr.3 = 12"; }, 3000)) << "wl-copy failed";
    ClickInDialog(d, 120, 100);
    ASSERT_TRUE(Wtype("-k End -s 100 -k Return -s 100 -M ctrl -k v -m ctrl"));
    EXPECT_TRUE(ApplyUntilTheScriptHolds(d, "kymr.3 %3D 12", 10000)) << Saved("SCRIPT");
    EXPECT_NE(Saved("SCRIPT").find("kymr.1 %3D 40"), std::string::npos) << Saved("SCRIPT");
    kill(copier, SIGTERM);
    WaitBar(copier);
}

struct ClickCase {
    const char *what;
    uint32_t secondDelayMs; // before the second press
    int secondDx;           // pels from the first press
    bool runs;
};

void PrintTo(const ClickCase &c, std::ostream *os) {
    *os << c.what;
}

class WaylandDoubleClick : public WaylandUi, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(WaylandDoubleClick, RunsTheScriptByPmsRule) {
    const ClickCase c = GetParam();
    const std::string clicks = dir_.file("clicks");
    const std::string dbl = "parse arg x, y, keys, .\ncall lineout '" + clicks +
                            "', x y keys\ncall lineout '" + clicks + "'\n";
    ASSERT_TRUE(
        StartLive(TestWidget("kymr.1 = 40\n", 60000, 100, "DBLCLK=" + EscapeSetupText(dbl) + ";")));
    const int y = kBarTop + 12; // 11 pels above the widget's bottom row
    pointer_.MoveTo(25, y);
    pointer_.Button(VirtualPointer::kLeft, true);
    pointer_.Elapse(20);
    pointer_.Button(VirtualPointer::kLeft, false);
    pointer_.Elapse(c.secondDelayMs - 20);
    pointer_.MoveTo(25 + c.secondDx, y);
    pointer_.Button(VirtualPointer::kLeft, true);
    pointer_.Elapse(20);
    pointer_.Button(VirtualPointer::kLeft, false);
    const bool ran = WaitUntil([&] { return !ReadFile(clicks).empty(); }, c.runs ? 5000 : 1500);
    ASSERT_EQ(ran, c.runs) << c.what;
    if (!c.runs)
        return;
    int px = -1, py = -1, flags = -1;
    ASSERT_EQ(std::sscanf(ReadFile(clicks).c_str(), "%d %d %d", &px, &py, &flags), 3);
    EXPECT_EQ(px, 25 + c.secondDx);
    EXPECT_NEAR(py, 46, 1); // 11 of 24 rows, in hundredths of the height
    EXPECT_EQ(flags, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaylandDoubleClick,
                         ::testing::Values(ClickCase{"QuickAndNear", 80, 2, true},
                                           ClickCase{"TooSlow", 700, 0, false},
                                           ClickCase{"TooFar", 80, 10, false}),
                         [](const ::testing::TestParamInfo<ClickCase> &i) {
                             return std::string(i.param.what);
                         });

} // namespace

// Near the output's right edge the compositor slides the tooltip and the menu left, and flips
// the menu of a top bar below the pointer, from the anchor the host asked for: they land where
// the window manager's own rule (the X11 and headless place) puts them, pel for pel.
struct EdgeCase {
    const char *name;
    const char *position;
    int barY; // the bar's top row in the layout
};

void PrintTo(const EdgeCase &c, std::ostream *os) {
    *os << c.name;
}

class WaylandEdge : public WaylandUi, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(WaylandEdge, TheTooltipAndTheMenuLandWhereTheRulePutsThem) {
    const EdgeCase &c = GetParam();
    ASSERT_TRUE(StartLive(std::string("position ") + c.position + "\n" +
                          TestWidget("kymr.1 = 50\n", 60000, 924) +
                          TestWidget("kymr.1 = 30\nkymr.tooltip = 'A tooltip wider than its "
                                     "widget'\n",
                                     60000, 100)));
    // The tooltip of the last widget (x 924..1024) is slid left into the output.
    const int px = 1000, py = c.barY + 12;
    pointer_.MoveTo(px - 5, py);
    pointer_.MoveTo(px, py);
    LogEvent shown;
    ASSERT_TRUE(WaitUntil([&] { return Last("tooltip-window", "show", shown); }, 4000))
        << "no tooltip";
    const Rect tip = LayoutRect(shown);
    EXPECT_EQ(tip.x + tip.cx, 1024) << "the rule slides it to the right edge";
    EXPECT_LT(tip.x, 924);
    if (c.barY == 0)
        EXPECT_EQ(tip.y, 24 + 2) << "below a top bar";
    else
        EXPECT_EQ(tip.y + tip.cy, kBarTop - 2) << "above a bottom bar";
    EXPECT_TRUE(WaitUntil([&] { return BackgroundPels(tip) == 0; }, 3000))
        << BackgroundPels(tip) << " background pels in the tooltip's rectangle";
    EXPECT_EQ(BackgroundPels(Rect{tip.x - 1, tip.y, 1, tip.cy}), size_t(tip.cy))
        << "pels left of the tooltip";
    pointer_.MoveTo(600, 300);
    ASSERT_TRUE(WaitUntil([&] { return BackgroundPels(tip) == size_t(tip.cx) * tip.cy; }, 3000))
        << "leaving left it open";

    // The menu at the pointer, 10 pels from the edge: slid left; a top bar's flipped below.
    pointer_.Click(VirtualPointer::kRight, 1014, py);
    LogEvent open;
    ASSERT_TRUE(WaitUntil([&] { return Last("menu", "open", open); }, 3000)) << "no menu";
    const Rect placed = LayoutRect(open);
    EXPECT_EQ(placed.x + placed.cx, 1024);
    if (c.barY == 0)
        EXPECT_EQ(placed.y, py + 1) << "below the pointer's pel";
    else
        EXPECT_EQ(placed.y + placed.cy, py) << "above the pointer's pel";
    // Its part off the bar.
    const Rect menu = c.barY == 0 ? Rect{placed.x, 24, placed.cx, placed.y + placed.cy - 24}
                                  : Rect{placed.x, placed.y, placed.cx, kBarTop - placed.y};
    ASSERT_GT(menu.cy, 0);
    const size_t all = size_t(menu.cx) * size_t(menu.cy);
    EXPECT_TRUE(WaitUntil([&] { return BackgroundPels(menu) < all / 20; }, 3000))
        << BackgroundPels(menu) << " background pels in the menu's rectangle";
    EXPECT_EQ(BackgroundPels(Rect{menu.x - 1, menu.y, 1, menu.cy}), size_t(menu.cy))
        << "pels left of the menu";
    const int beyond = c.barY == 0 ? placed.y + placed.cy : placed.y - 1;
    EXPECT_EQ(BackgroundPels(Rect{menu.x, beyond, menu.cx, 1}), size_t(menu.cx))
        << "pels beyond the menu's far edge";
    ASSERT_TRUE(Wtype("-k Escape"));
    ASSERT_TRUE(WaitUntil([&] { return Count("menu", "close") == 1; }, 3000));
}

INSTANTIATE_TEST_SUITE_P(NearTheRightEdge, WaylandEdge,
                         ::testing::Values(EdgeCase{"BottomBar", "bottom", kBarTop},
                                           EdgeCase{"TopBar", "top", 0}),
                         [](const ::testing::TestParamInfo<EdgeCase> &i) {
                             return std::string(i.param.name);
                         });
