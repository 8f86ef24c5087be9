// test_wayland_keyboard.cpp: the bar's keyboard on a layer shell without on-demand keys (v3,
// as KDE Plasma 5.27 offers; sway's v4 bound as v3 here): the bar leaves the workspace's focus
// alone, takes the keyboard while its menu is open (the menu answers keys) and gives it back
// when the menu closes, whichever way it closes.
#include "livebar.h"
#include "vpointer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

constexpr int kBarTop = 768 - 24; // the bottom bar's top row in the layout

class WaylandKeyboardV3 : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!sway_.Start(why))
            GTEST_SKIP() << "no headless sway: " << why;
        if (std::system("command -v wtype >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "wtype is not installed";
        ASSERT_TRUE(pointer_.Open(1024, 768, why)) << why;
        pointer_.MoveTo(600, 300);
        setenv("KYMO_TEST_LAYER_SHELL_VERSION", "3", 1);
        setenv("KYMO_TRACE", "pmwin", 1);
    }
    void TearDown() override {
        unsetenv("KYMO_TEST_LAYER_SHELL_VERSION");
        unsetenv("KYMO_TRACE");
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        sway_.Stop();
    }
    bool StartLive(const std::string &widgets) {
        dir_.write("live.bar", kBarHead + widgets);
        pid_ = StartBar({"--bar", dir_.file("live.bar"), "--log", dir_.file("log")}, dir_);
        return WaitUntil([&] { return sway_.Workspace().cy == 768 - 24; }, 10000);
    }
    size_t Count(const std::string &action) {
        size_t n = 0;
        for (const LogEvent &e : Events(ReadLog(dir_.file("log")), "menu"))
            n += e["action"] == action;
        return n;
    }
    std::string Err() { return ReadFile(dir_.file("err")); }

    HeadlessSway sway_;
    VirtualPointer pointer_;
    TempDir dir_;
    int pid_ = -1;
};

struct CloseCase {
    const char *what;
    bool byKey;       // Escape, else a click elsewhere
    const char *item; // the menu's close event
};

void PrintTo(const CloseCase &c, std::ostream *os) {
    *os << c.what;
}

class WaylandKeyboardV3Close : public WaylandKeyboardV3,
                               public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WaylandKeyboardV3Close, TheMenuTakesKeysAndTheWorkspaceGetsTheFocusBack) {
    const CloseCase c = GetParam();
    const long before = FocusedNode(sway_);
    ASSERT_NE(before, -1) << "nothing has the focus before the bar";
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100))) << Err();
    ASSERT_NE(Err().find("layer shell v3"), std::string::npos) << Err();
    // Docked, the bar leaves the focus where it was.
    EXPECT_EQ(FocusedNode(sway_), before);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        pointer_.Click(VirtualPointer::kRight, 20, kBarTop + 12);
        ASSERT_TRUE(WaitUntil([&] { return Count("open") == size_t(round); }, 3000)) << "no menu";
        // The bar holds the keyboard while its menu is open.
        EXPECT_TRUE(WaitUntil([&] { return FocusedNode(sway_) == -1; }, 3000))
            << "the workspace kept the keyboard";
        if (c.byKey) {
            // Down and up again move the selection (the menu answers keys); Escape closes it.
            ASSERT_TRUE(Wtype("-k Down -k Up -k Escape"));
        } else {
            pointer_.Click(VirtualPointer::kLeft, 600, 300);
        }
        ASSERT_TRUE(WaitUntil([&] { return Count("close") == size_t(round); }, 3000))
            << "the menu stayed open\n"
            << Err();
        EXPECT_TRUE(WaitUntil([&] { return FocusedNode(sway_) == before; }, 3000))
            << "the focus did not come back: " << FocusedNode(sway_);
    }
    std::string items;
    for (const LogEvent &e : Events(ReadLog(dir_.file("log")), "menu"))
        if (e["action"] == "close")
            items += e["item"] + ";";
    EXPECT_EQ(items, std::string(c.item) + ";" + c.item + ";");
}

INSTANTIATE_TEST_SUITE_P(Cases, WaylandKeyboardV3Close,
                         ::testing::Values(CloseCase{"ByEscape", true, "escape"},
                                           CloseCase{"ByClickElsewhere", false, "click elsewhere"}),
                         [](const ::testing::TestParamInfo<CloseCase> &i) {
                             return std::string(i.param.what);
                         });

TEST_F(WaylandKeyboardV3, AMenuItemChosenByKeyOpensItsDialog) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100))) << Err();
    pointer_.Click(VirtualPointer::kRight, 20, kBarTop + 12);
    ASSERT_TRUE(WaitUntil([&] { return Count("open") == 1; }, 3000)) << "no menu";
    ASSERT_TRUE(Wtype("-k Home -k Return")); // Properties is the first item
    ASSERT_TRUE(WaitUntil([&] { return Count("choose") == 1; }, 3000)) << Err();
    // The settings dialog, a toplevel of its own, has the keyboard then.
    long dialog = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string tree = sway_.Msg("-t get_tree");
            const size_t app = tree.find("\"app_id\": \"kymobar\"");
            const size_t id = app == std::string::npos ? app : tree.rfind("\"id\":", app);
            dialog = id == std::string::npos ? -1 : std::atol(tree.c_str() + id + 5);
            return dialog != -1 && FocusedNode(sway_) == dialog;
        },
        5000))
        << "dialog " << dialog << ", focus on " << FocusedNode(sway_);
}

} // namespace
