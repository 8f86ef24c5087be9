// test_live_bar.cpp: kymobar as a live bar on a virtual X server: the dock and its strut, its
// pels against the headless picture, double-clicks through XTEST, message boxes as windows,
// signals, a server that goes away, a window manager's work area and several monitors.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"
#include "xserver.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kymotest;
using namespace livetest;

namespace {

// A missing file counts as 0 lines, so a test can poll for output that a script has not written
// yet.
size_t Lines(const std::string &path) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

class LiveBar : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!x_.StartDesktop(why))
            GTEST_SKIP() << "no virtual X server: " << why;
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        StopWindowManager();
    }

    // Starts jwm on the display, without its own tray (so that only the bar reserves space);
    // false when it does not come up (it sets the work area once it runs).
    bool StartWindowManager() {
        dir_.write("jwmrc", "<?xml version=\"1.0\"?>\n<JWM></JWM>\n");
        const std::string config = dir_.file("jwmrc");
        std::vector<char *> argv{const_cast<char *>("jwm"), const_cast<char *>("-f"),
                                 const_cast<char *>(config.c_str()), nullptr};
        wm_ = fork();
        if (wm_ == 0) {
            execvp("jwm", argv.data());
            _exit(127);
        }
        if (WaitUntil([&] { return WorkHeight() > 0; }, 5000))
            return true;
        StopWindowManager();
        return false;
    }
    void StopWindowManager() {
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
        }
        wm_ = -1;
    }
    int WorkHeight() {
        std::vector<uint32_t> area = x_.Cardinals(x_.Root(), "_NET_WORKAREA");
        return area.size() >= 4 ? int(area[3]) : -1;
    }

    // Starts the live bar on the bar file holding `widgets`; waits until its window shows.
    bool StartLive(const std::string &widgets, std::vector<std::string> extra = {},
                   bool waitForBar = true) {
        // The headless comparison writes the same two lines before its widgets; they must stay
        // alike or the pictures would differ.
        dir_.write("live.bar", "barflags 2\nframecolors 808080 FFFFFF\n" + widgets);
        std::vector<std::string> args{"--bar", dir_.file("live.bar"), "--log", dir_.file("log")};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = StartBar(args, dir_);
        // Without waitForBar the result is true with nothing checked, so the caller must wait for
        // what it needs.
        return !waitForBar || WaitUntil([&] { return !Bar().empty(); }, 10000);
    }
    std::vector<XWin> Bar() {
        std::vector<XWin> bars;
        for (const XWin &w : x_.BarWindows())
            if (w.name == "kymobar")
                bars.push_back(w);
        return bars;
    }
    // Every managed window that is not the bar itself: message boxes and the settings dialog.
    // Override-redirect windows are left out.
    std::vector<XWin> Boxes() {
        std::vector<XWin> boxes;
        for (const XWin &w : x_.BarWindows())
            if (w.name != "kymobar" && !w.overrideRedirect)
                boxes.push_back(w);
        return boxes;
    }
    int EndBar(int sig) {
        kill(pid_, sig);
        const int st = WaitBar(pid_);
        // The pid has been reaped and the system may give it to another process, so TearDown must
        // not signal it.
        pid_ = -1;
        return st;
    }
    void Click(int x, int y, uint32_t delay = 0) {
        x_.MoveTo(x, y);
        // The delay comes before the press; the release follows 20 ms later.
        x_.Button(1, true, delay);
        x_.Button(1, false, 20);
    }

    VirtualDisplay x_;
    TempDir dir_;
    int pid_ = -1;
    int wm_ = -1; // the window manager's pid
};

// Sets the same values at every run, so a widget with this script keeps its picture for as long as
// a test looks at it.
const char kSteady[] = "kymr.1 = 40\nkymr.2 = 20\nkymr.text = 'Hello'\n";

TEST_F(LiveBar, DocksAtTheBottomOfThePrimaryMonitorWithItsStrut) {
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 60000, 100) + TestWidget(kSteady, 60000, 80)));
    const XWin bar = Bar()[0];
    EXPECT_EQ(bar.x, 0);
    EXPECT_EQ(bar.y, 768 - 24);
    EXPECT_EQ(bar.cx, 180);
    EXPECT_EQ(bar.cy, 24);
    EXPECT_FALSE(bar.overrideRedirect);
    EXPECT_EQ(x_.AtomNames(bar.xid, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DOCK"});
    const std::vector<std::string> state = x_.AtomNames(bar.xid, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_STICKY"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
    EXPECT_EQ(x_.Cardinals(bar.xid, "_NET_WM_DESKTOP"), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(x_.Cardinals(bar.xid, "_NET_WM_STRUT_PARTIAL"),
              (std::vector<uint32_t>{0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 1023}));
    EXPECT_EQ(x_.Cardinals(bar.xid, "_NET_WM_STRUT"), (std::vector<uint32_t>{0, 0, 0, 24}));
}

TEST_F(LiveBar, TopPositionAndFillComeFromTheBarFileOrTheCommandLine) {
    ASSERT_TRUE(StartLive("fill\n" + TestWidget(kSteady, 60000, 100), {"--position", "top"}));
    const XWin bar = Bar()[0];
    EXPECT_EQ(bar.y, 0);
    EXPECT_EQ(bar.cx, 1024);
    EXPECT_EQ(x_.Cardinals(bar.xid, "_NET_WM_STRUT_PARTIAL"),
              (std::vector<uint32_t>{0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0}));
    // The run's position is not written into the bar file; its own settings stay.
    const std::string saved = ReadFile(dir_.file("live.bar"));
    EXPECT_EQ(saved.find("position"), std::string::npos);
    EXPECT_NE(saved.find("\nfill\n"), std::string::npos);
}

TEST_F(LiveBar, NamedMonitorOfTheOverrideReservesUpToTheRootsEdge) {
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 60000, 100),
                          {"--monitors", "A:640x768+0+0,B:384x480+640+0", "--monitor", "B"}));
    const XWin bar = Bar()[0];
    EXPECT_EQ(bar.x, 640);
    EXPECT_EQ(bar.y, 480 - 24);
    EXPECT_EQ(x_.Cardinals(bar.xid, "_NET_WM_STRUT_PARTIAL"),
              (std::vector<uint32_t>{0, 0, 0, 768 - 456, 0, 0, 0, 0, 0, 0, 640, 1023}));
}

TEST_F(LiveBar, PelsOnTheServerEqualTheHeadlessSnapshot) {
    const std::string widgets = TestWidget(kSteady, 60000, 100) + TestWidget(kSteady, 60000, 80);
    dir_.write("headless.bar", "barflags 2\nframecolors 808080 FFFFFF\n" + widgets);
    Result r = RunBar({"--headless", "--bar", dir_.file("headless.bar"), "--duration", "1500",
                       "--snapshot", dir_.file("headless.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture headlessPicture;
    ASSERT_TRUE(ReadPng(dir_.file("headless.png"), headlessPicture));
    const int cx = headlessPicture.cx, cy = headlessPicture.cy;
    const std::vector<uint32_t> &expected = headlessPicture.pels;
    ASSERT_EQ(cx, 180);
    ASSERT_EQ(cy, 24);
    ASSERT_TRUE(StartLive(widgets));
    const XWin bar = Bar()[0];
    std::vector<uint32_t> shown;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shown = x_.Pels(bar.x, bar.y, cx, cy);
            return shown == expected;
        },
        5000));
    size_t differ = 0;
    for (size_t i = 0; i < shown.size() && i < expected.size(); ++i)
        differ += shown[i] != expected[i];
    EXPECT_EQ(differ, 0u);
}

// The uploads a pmwin trace names, each from "x11: upload" on.
std::vector<std::string> Uploads(const std::string &trace) {
    std::vector<std::string> uploads;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("x11: upload ");
        if (at != std::string::npos)
            uploads.push_back(line.substr(at));
    }
    return uploads;
}

TEST_F(LiveBar, ATickUploadsOnlyItsWidgetsRectangle) {
    setenv("KYMO_TRACE", "pmwin", 1);
    const std::string ticking = "kymr.1 = random(0, 100)\nkymr.text = time('S')\n";
    const bool started = StartLive(TestWidget(kSteady, 60000, 100) + TestWidget(ticking, 200, 80));
    unsetenv("KYMO_TRACE");
    ASSERT_TRUE(started);
    // The start's uploads (the map, the first paints) are over once the ticking widget has
    // uploaded its own rectangle a second time, at its first tick; a loaded machine takes
    // longer to get there.
    const auto ticked = [&] {
        int own = 0;
        for (const std::string &u : Uploads(ReadFile(dir_.file("err"))))
            own += u.find(" 100,0 80x24") != std::string::npos;
        return own >= 2;
    };
    ASSERT_TRUE(WaitUntil(ticked, 10000)) << ReadFile(dir_.file("err"));
    const std::string before = ReadFile(dir_.file("err"));
    // Three more ticks at the shortest interval, 500 ms, however long they take.
    const auto since = [&] { return Uploads(ReadFile(dir_.file("err")).substr(before.size())); };
    EXPECT_TRUE(WaitUntil([&] { return since().size() >= 3; }, 10000));
    int uploads = 0;
    for (const std::string &u : since()) {
        unsigned xid = 0;
        long x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(u.c_str(), "x11: upload 0x%x %ld,%ld %ldx%ld", &xid, &x, &y, &w, &h),
                  5)
            << u;
        EXPECT_GE(x, 100) << u; // the second widget only, never the whole bar
        EXPECT_LE(x + w, 180) << u;
        ++uploads;
    }
    EXPECT_GE(uploads, 3);
}

// One double-click attempt and its expected outcome. flags is compared only when runs is true.
struct ClickCase {
    const char *what;
    uint32_t secondDelayMs; // before the second press
    int secondDx;           // pels from the first press
    bool shift;
    bool runs;
    int flags;
};

void PrintTo(const ClickCase &c, std::ostream *os) {
    *os << c.what;
}

class LiveDoubleClick : public LiveBar, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LiveDoubleClick, RunsTheScriptByPmsRule) {
    const ClickCase c = GetParam();
    const std::string clicks = dir_.file("clicks");
    const std::string dbl = "parse arg x, y, keys, .\ncall lineout '" + clicks +
                            "', x y keys\ncall lineout '" + clicks + "'\n";
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 60000, 100, "DBLCLK=" + EscapeSetupText(dbl) + ";")));
    const XWin bar = Bar()[0];
    const int y = bar.y + 12; // 11 pels above the widget's bottom row
    if (c.shift)
        x_.Key(XKB_KEY_Shift_L, true);
    Click(bar.x + 25, y);
    x_.MoveTo(bar.x + 25 + c.secondDx, y);
    x_.Button(1, true, c.secondDelayMs);
    x_.Button(1, false, 20);
    if (c.shift)
        x_.Key(XKB_KEY_Shift_L, false);
    const bool ran = WaitUntil([&] { return Lines(clicks) > 0; }, c.runs ? 5000 : 1500);
    ASSERT_EQ(ran, c.runs) << c.what;
    if (!c.runs)
        return;
    int px = -1, py = -1, flags = -1;
    ASSERT_EQ(std::sscanf(ReadFile(clicks).c_str(), "%d %d %d", &px, &py, &flags), 3);
    EXPECT_EQ(px, 25 + c.secondDx);
    EXPECT_NEAR(py, 46, 1); // 11 of 24 rows
    EXPECT_EQ(flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveDoubleClick,
                         ::testing::Values(ClickCase{"quick and near", 80, 0, false, true, 0},
                                           ClickCase{"Shift held", 80, 2, true, true, 8},
                                           ClickCase{"too slow", 700, 0, false, false, 0},
                                           ClickCase{"too far", 80, 10, false, false, 0}),
                         [](const ::testing::TestParamInfo<ClickCase> &i) {
                             std::string n = i.param.what;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST_F(LiveBar, AFailingScriptsBoxIsAWindowThatEnterClosesWhileOthersTick) {
    const std::string ticks = dir_.file("ticks");
    const std::string ticking =
        "call lineout '" + ticks + "', 'x'\ncall lineout '" + ticks + "'\nkymr.1 = 10\n";
    // The second widget's first run fails while the bar starts: the box opens at once.
    ASSERT_TRUE(
        StartLive(TestWidget(ticking, 500, 80) + TestWidget("kymr.1 = (\n", 500, 80), {}, false));
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().empty(); }, 5000)) << "no message box";
    const XWin box = Boxes()[0];
    EXPECT_EQ(box.name, "Test"); // the widget's title
    // Centred on the monitor.
    EXPECT_NEAR(box.x + box.cx / 2, 512, 2);
    EXPECT_NEAR(box.y + box.cy / 2, 384, 2);
    const size_t before = Lines(ticks);
    EXPECT_TRUE(WaitUntil([&] { return Lines(ticks) >= before + 2; }, 10000))
        << "the other widget stopped while the box was open";
    x_.MoveTo(box.x + box.cx / 2, box.y + box.cy / 2);
    x_.Key(XKB_KEY_Return, true);
    x_.Key(XKB_KEY_Return, false);
    EXPECT_TRUE(WaitUntil([&] { return Boxes().empty(); }, 3000)) << "Enter left the box open";
    bool answered = false;
    WaitUntil(
        [&] {
            for (const LogEvent &e : Events(ReadLog(dir_.file("log")), "msgbox"))
                answered = answered || e["answer"] == "ok";
            return answered;
        },
        2000);
    EXPECT_TRUE(answered);
}

TEST_F(LiveBar, SigtermEndsABarThatTicksOnceAMinuteWithinASecond) {
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 60000, 100)));
    usleep(300 * 1000);
    const auto start = std::chrono::steady_clock::now();
    const int st = EndBar(SIGTERM);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_EQ(st, 0);
    EXPECT_LT(ms, 1000);
    EXPECT_NE(ReadFile(dir_.file("live.bar")).find("widget RexxKymr"), std::string::npos);
}

// Voluntary context switches of every thread of a process: each is a wait (poll, futex, read)
// that slept and came back, i.e. a wake-up.
long WakeUps(int pid) {
    long sum = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &t : std::filesystem::directory_iterator(tasks)) {
        std::ifstream in(t.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sum += std::atol(line.c_str() + line.find(':') + 1);
    }
    return sum;
}

// Waits until the process has not woken for quietMs (the start's exposures and first runs are
// over); false when it keeps waking until the deadline.
bool Settled(int pid, int quietMs, int timeoutMs) {
    long last = WakeUps(pid);
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            const long now = WakeUps(pid);
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(quietMs);
        },
        timeoutMs);
}

// A bar whose only timer is minutes away sleeps: none of its threads wakes while nothing is due
// (no periodic timeout in the loop, no chores timer). One wake-up is allowed for what no test
// controls (the X server's own traffic).
TEST_F(LiveBar, AnIdleBarDoesNotWakeUp) {
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 600000, 100)));
    ASSERT_TRUE(Settled(pid_, 500, 10000)) << "the bar keeps waking after its start";
    const long before = WakeUps(pid_);
    usleep(3000 * 1000); // the span measured: nothing is due in it
    const long woken = WakeUps(pid_) - before;
    EXPECT_LE(woken, 1) << "wake-ups in 3 s of an idle bar";
    EXPECT_EQ(EndBar(SIGTERM), 0);
}

// SIGUSR1 wakes the sleeping loop, which prints the figures at once and runs on.
TEST_F(LiveBar, SigusrOneWakesTheIdleBarToPrintItsFigures) {
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 600000, 100)));
    ASSERT_TRUE(Settled(pid_, 300, 10000));
    const auto start = std::chrono::steady_clock::now();
    kill(pid_, SIGUSR1);
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(dir_.file("err")).find("run-time figures") != std::string::npos; },
        5000))
        << ReadFile(dir_.file("err"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the bar ended";
    EXPECT_EQ(EndBar(SIGTERM), 0);
}

TEST_F(LiveBar, AServerThatGoesAwayEndsTheBarWithItsBarFileIntact) {
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 60000, 100)));
    x_.Stop();
    const int st = WaitBar(pid_);
    pid_ = -1;
    EXPECT_EQ(st, 1);
    EXPECT_NE(ReadFile(dir_.file("err")).find("connection to the X display has broken"),
              std::string::npos)
        << ReadFile(dir_.file("err"));
    const std::string saved = ReadFile(dir_.file("live.bar"));
    EXPECT_NE(saved.find("widget RexxKymr"), std::string::npos);
    EXPECT_NE(saved.find("REFRESH=60000"), std::string::npos);
    const std::vector<LogEvent> log = ReadLog(dir_.file("log"));
    EXPECT_FALSE(Events(log, "uninit").empty()) << "modules were not told";
}

TEST_F(LiveBar, AWindowManagersWorkAreaShrinksByTheBarsHeight) {
    if (!StartWindowManager())
        GTEST_SKIP() << "no window manager (jwm) started; tools/setup installs it";
    EXPECT_TRUE(WaitUntil([&] { return WorkHeight() == 768; }, 5000)) << WorkHeight();
    const bool started = StartLive(TestWidget(kSteady, 60000, 100));
    EXPECT_TRUE(started);
    EXPECT_TRUE(WaitUntil([&] { return WorkHeight() == 768 - 24; }, 10000))
        << "work area " << WorkHeight();
    if (started) {
        const XWin bar = Bar()[0];
        EXPECT_EQ(bar.y, 768 - 24);
    }
}

// --settings N for a widget the bar does not have as a window (no such widget, or one of a class
// that is not loaded, kept for the bar file only) is said on standard error; no dialog opens and
// the bar runs on until a signal ends it as usual.
TEST_F(LiveBar, SettingsOfAWidgetWithoutAWindowAreSaidAndTheBarRunsOn) {
    const struct {
        const char *what;
        std::string widgets;
        const char *index;
        const char *said;
    } cases[] = {
        {"no such widget", TestWidget(kSteady, 60000, 100), "3",
         "--settings: there is no widget 3"},
        {"class not loaded", "widget Absent A=1;\n" + TestWidget(kSteady, 60000, 100), "0",
         "--settings: there is no widget 0"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(StartLive(c.widgets, {"--settings", c.index})) << c.what;
        EXPECT_TRUE(WaitUntil(
            [&] { return ReadFile(dir_.file("err")).find(c.said) != std::string::npos; }, 5000))
            << c.what << ": " << ReadFile(dir_.file("err"));
        EXPECT_TRUE(Boxes().empty()) << c.what << ": a window beside the bar";
        EXPECT_EQ(Bar().size(), 1u) << c.what;
        EXPECT_EQ(EndBar(SIGTERM), 0) << c.what << ": " << ReadFile(dir_.file("err"));
        const std::vector<LogEvent> log = ReadLog(dir_.file("log"));
        EXPECT_TRUE(Events(log, "settings").empty()) << c.what << ":\n" << DumpLog(log);
        EXPECT_EQ(Events(log, "signal").size(), 1u) << c.what << ":\n" << DumpLog(log);
    }
}

// The settings dialog of the first widget, opened with --settings: typing into the script
// field and Apply store the new setup string; Escape and the window manager's close cancel.
class LiveSettings : public LiveBar {
  protected:
    bool OpenDialog() {
        if (!StartLive(TestWidget("kymr.1 = 40\n", 60000, 100), {"--settings", "0"}))
            return false;
        return WaitUntil([&] { return !Boxes().empty(); }, 5000);
    }
    XWin Dialog() { return Boxes()[0]; }
    // Clicks at a point given in the dialog's units (325 x 195, origin bottom-left).
    void ClickAt(const XWin &d, int dux, int duy) {
        Click(d.x + dux * d.cx / 325, d.y + d.cy - duy * d.cy / 195);
    }
    void Type(const std::vector<uint32_t> &keys) {
        for (uint32_t k : keys) {
            x_.Key(k, true);
            x_.Key(k, false);
        }
    }
    std::string SavedScript() {
        const std::string bar = ReadFile(dir_.file("live.bar"));
        const size_t at = bar.find("SCRIPT=");
        return at == std::string::npos ? "" : bar.substr(at, bar.find(';', at) - at);
    }
    void TypeIntoScript(const XWin &d) {
        ClickAt(d, 120, 100); // the script editor, below its text: the end of it
        Type({XKB_KEY_Return, XKB_KEY_k, XKB_KEY_y, XKB_KEY_m, XKB_KEY_r, XKB_KEY_period, XKB_KEY_2,
              XKB_KEY_space, XKB_KEY_equal, XKB_KEY_space, XKB_KEY_7, XKB_KEY_7});
    }
};

TEST_F(LiveSettings, TypingAndApplyStoreTheScriptInTheBarFile) {
    ASSERT_TRUE(OpenDialog());
    const XWin d = Dialog();
    EXPECT_EQ(d.name, "REXX Kymo - Settings");
    EXPECT_NEAR(d.x + d.cx / 2, 512, 2); // centred on the bar's monitor
    EXPECT_EQ(x_.Cardinals(d.xid, "WM_TRANSIENT_FOR"), std::vector<uint32_t>{Bar()[0].xid});
    TypeIntoScript(d);
    ClickAt(d, 69, 11); // Apply
    EXPECT_TRUE(
        WaitUntil([&] { return SavedScript().find("kymr.2 %3D 77") != std::string::npos; }, 3000))
        << SavedScript();
    EXPECT_NE(SavedScript().find("kymr.1 %3D 40"), std::string::npos) << SavedScript();
    x_.Key(XKB_KEY_Escape, true);
    x_.Key(XKB_KEY_Escape, false);
    EXPECT_TRUE(WaitUntil([&] { return Boxes().empty(); }, 3000)) << "Escape left it open";
}

// Return in the refresh field presses OK, the dialog's default button, and the typed value is
// stored. The keyboard alone gets there: the focus starts in the title field, and Tab goes on
// through the two buttons to the refresh field, whose text it selects. Also under a window
// manager, which decides where the keyboard focus goes.
class LiveSettingsKeys : public LiveSettings, public ::testing::WithParamInterface<bool> {};

TEST_P(LiveSettingsKeys, ReturnInTheRefreshFieldPressesOk) {
    if (GetParam() && !StartWindowManager())
        GTEST_SKIP() << "no window manager (jwm) started; tools/setup installs it";
    ASSERT_TRUE(OpenDialog());
    // Keys typed before the dialog has the keyboard go elsewhere.
    ASSERT_TRUE(WaitUntil([&] { return x_.InputFocus() == Dialog().xid; }, 5000))
        << "the dialog never got the keyboard focus";
    Type({XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_3, XKB_KEY_0, XKB_KEY_0, XKB_KEY_0,
          XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil([&] { return Boxes().empty(); }, 3000)) << "Return left it open";
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(dir_.file("live.bar")).find("REFRESH=3000;") != std::string::npos; },
        3000))
        << ReadFile(dir_.file("live.bar"));
    const std::string bar = ReadFile(dir_.file("live.bar"));
    EXPECT_NE(bar.find("TITLE=Test;"), std::string::npos) << "Tab went into the title";
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveSettingsKeys, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "UnderJwm" : "Bare");
                         });

TEST_F(LiveSettings, AsksForNoDecorationAndKeepsItsSize) {
    ASSERT_TRUE(OpenDialog());
    const XWin d = Dialog();
    EXPECT_EQ(x_.Cardinals(d.xid, "_MOTIF_WM_HINTS"), (std::vector<uint32_t>{2, 0, 0, 0, 0}));
    const std::vector<uint32_t> hints = x_.Cardinals(d.xid, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_EQ(hints[0] & 48u, 48u) << "PMinSize and PMaxSize";
    EXPECT_EQ(
        (std::vector<uint32_t>(hints.begin() + 5, hints.begin() + 9)),
        (std::vector<uint32_t>{uint32_t(d.cx), uint32_t(d.cy), uint32_t(d.cx), uint32_t(d.cy)}));
}

TEST_F(LiveSettings, OpensCentredOnTheBarsMonitor) {
    ASSERT_TRUE(StartLive(
        TestWidget("kymr.1 = 40\n", 60000, 100),
        {"--settings", "0", "--monitors", "A:640x768+0+0,B:384x480+640+0", "--monitor", "B"}));
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().empty(); }, 5000));
    const XWin d = Dialog();
    EXPECT_NEAR(d.x + d.cx / 2, 640 + 384 / 2, 2);
    EXPECT_NEAR(d.y + d.cy / 2, 480 / 2, 2);
}

TEST_F(LiveSettings, EscapeCancelsWhatWasTyped) {
    ASSERT_TRUE(OpenDialog());
    // Taken before typing, so the comparison at the end shows that the file's script is unchanged.
    const std::string before = SavedScript();
    TypeIntoScript(Dialog());
    x_.Key(XKB_KEY_Escape, true);
    x_.Key(XKB_KEY_Escape, false);
    EXPECT_TRUE(WaitUntil([&] { return Boxes().empty(); }, 3000)) << "Escape left it open";
    EXPECT_EQ(SavedScript(), before);
}

TEST_F(LiveSettings, TheWindowManagersCloseCancels) {
    ASSERT_TRUE(OpenDialog());
    const std::string before = SavedScript();
    const XWin d = Dialog();
    TypeIntoScript(d);
    xcb_connection_t *c = x_.Conn();
    auto atom = [&](const char *name) {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = d.xid;
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    xcb_send_event(c, 0, d.xid, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    x_.Sync();
    EXPECT_TRUE(WaitUntil([&] { return Boxes().empty(); }, 3000)) << "the close left it open";
    EXPECT_EQ(SavedScript(), before);
    EXPECT_TRUE(
        WaitUntil([&] { return !Events(ReadLog(dir_.file("log")), "settings").empty(); }, 2000))
        << "the dialog did not end";
}

TEST_F(LiveBar, FollowsTheScreenWhenRandrResizesIt) {
    ASSERT_TRUE(StartLive(TestWidget(kSteady, 60000, 100)));
    // xrandr complains that the output stays larger, and makes the screen smaller all the same.
    const std::string cmd = "DISPLAY=" + x_.Name() + " xrandr --fb 800x600 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 127 * 256)
        GTEST_SKIP() << "no xrandr (tools/setup installs x11-xserver-utils)";
    EXPECT_TRUE(WaitUntil([&] { return !Bar().empty() && Bar()[0].y == 600 - 24; }, 5000))
        << (Bar().empty() ? -1 : Bar()[0].y);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return x_.Cardinals(Bar()[0].xid, "_NET_WM_STRUT_PARTIAL") ==
                   std::vector<uint32_t>{0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 799};
        },
        3000));
}

// A top bar that fills its monitor docks anew when the screen shrinks: still at the top, as
// wide as the new screen, its strut with it.
TEST_F(LiveBar, ATopFillBarDocksAnewWhenRandrResizesTheScreen) {
    ASSERT_TRUE(StartLive("position top\nfill\n" + TestWidget(kSteady, 60000, 100)));
    ASSERT_TRUE(WaitUntil([&] { return !Bar().empty() && Bar()[0].cx == 1024; }, 5000));
    EXPECT_EQ(Bar()[0].y, 0);
    const std::string cmd = "DISPLAY=" + x_.Name() + " xrandr --fb 800x600 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 127 * 256)
        GTEST_SKIP() << "no xrandr (tools/setup installs x11-xserver-utils)";
    EXPECT_TRUE(
        WaitUntil([&] { return !Bar().empty() && Bar()[0].y == 0 && Bar()[0].cx == 800; }, 5000))
        << (Bar().empty() ? std::string("no bar")
                          : std::to_string(Bar()[0].y) + " " + std::to_string(Bar()[0].cx));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return x_.Cardinals(Bar()[0].xid, "_NET_WM_STRUT_PARTIAL") ==
                   std::vector<uint32_t>{0, 0, 24, 0, 0, 0, 0, 0, 0, 799, 0, 0};
        },
        3000));
}

// Two heads that Xinerama reports (Xephyr inside the virtual server), RandR knowing one.
TEST_F(LiveBar, XineramaHeadsAreTheMonitors) {
    VirtualDisplay heads;
    std::string why;
    if (!heads.Start({"-screen", "640x768+0+0", "-screen", "384x480+640+0", "+xinerama"}, why,
                     "Xephyr", x_.Name()))
        GTEST_SKIP() << "no nested X server: " << why;
    setenv("DISPLAY", heads.Name().c_str(), 1);
    struct Case {
        std::vector<std::string> args;
        int x, y;
        std::vector<uint32_t> strut;
    };
    const Case cases[] = {
        {{}, 0, 744, {0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 639}},
        {{"--monitor", "XINERAMA-1"}, 640, 456, {0, 0, 0, 312, 0, 0, 0, 0, 0, 0, 640, 1023}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        dir.write("x.bar",
                  "barflags 2\nframecolors 808080 FFFFFF\n" + TestWidget(kSteady, 60000, 100));
        std::vector<std::string> args{"--bar", dir.file("x.bar")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        pid_ = StartBar(args, dir);
        std::vector<XWin> bars;
        EXPECT_TRUE(WaitUntil(
            [&] {
                bars.clear();
                for (const XWin &w : heads.BarWindows())
                    if (w.name == "kymobar")
                        bars.push_back(w);
                return !bars.empty();
            },
            10000));
        if (!bars.empty()) {
            EXPECT_EQ(bars[0].x, c.x);
            EXPECT_EQ(bars[0].y, c.y);
            EXPECT_EQ(heads.Cardinals(bars[0].xid, "_NET_WM_STRUT_PARTIAL"), c.strut);
        }
        EndBar(SIGTERM);
    }
}

// Needs no server, so it stands outside the fixture. RunBar returns only when the bar has ended,
// which lets the same test try a missing DISPLAY and then one that names no server.
TEST(LiveBarWithoutDisplay, ExitsWithAClearMessage) {
    TempDir dir;
    unsetenv("DISPLAY");
    Result r = RunBar({"--duration", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    setenv("DISPLAY", ":65000", 1); // a display that is not there
    r = RunBar({"--duration", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open display :65000"), std::string::npos) << r.err;
}

} // namespace
