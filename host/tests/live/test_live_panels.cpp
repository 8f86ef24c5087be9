// test_live_panels.cpp: the recipes of docs/panels.md in the real programs. kymobar exports one
// widget whose picture stays fixed; conky (under Xvfb), xfce4-panel with the generic monitor
// (under Xvfb, in a D-Bus session of its own) and Waybar (under a headless sway, as an
// unprivileged user) are configured with the recipe's text, and their screens are searched
// for the pels of 0.png. Each is skipped with a message where its program cannot start.
#include "../wayland/sway.h"
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kymotest;

namespace {

constexpr uid_t kNobody = 65534;

// The text of the fenced block of docs/panels.md that follows the heading `section` and holds
// `marker`; empty when there is none.
std::string Recipe(const std::string &section, const std::string &marker) {
    const std::string doc = ReadFile(PANELS_DOC);
    size_t at = doc.find("\n## " + section);
    while (at != std::string::npos) {
        const size_t open = doc.find("```", at);
        if (open == std::string::npos)
            return "";
        const size_t body = doc.find('\n', open) + 1;
        const size_t close = doc.find("```", body);
        if (close == std::string::npos)
            return "";
        std::string block = doc.substr(body, close - body);
        if (block.find(marker) != std::string::npos)
            return block;
        at = close + 3;
    }
    return "";
}

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A child in a process group of its own (so that what it starts ends with it), its output in
// `log`; as `uid` when that is not ours.
class Child {
  public:
    bool Start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               const std::string &log, uid_t uid = getuid()) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            for (const std::string &e : env)
                putenv(const_cast<char *>(e.c_str()));
            (void)!std::freopen(log.c_str(), "w", stderr);
            (void)!std::freopen(log.c_str(), "a", stdout);
            std::vector<std::string> all;
            if (uid != getuid())
                all = {"setpriv", "--reuid=" + std::to_string(uid),
                       "--regid=" + std::to_string(uid), "--clear-groups"};
            all.insert(all.end(), argv.begin(), argv.end());
            std::vector<char *> args;
            for (std::string &a : all)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (pid_ > 0)
            setpgid(pid_, pid_);
        return pid_ > 0;
    }
    bool Running() { return pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == 0; }
    void Stop() {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGTERM);
        if (!livetest::WaitUntil([&] { return waitpid(pid_, &status_, WNOHANG) != 0; }, 5000)) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        kill(-pid_, SIGKILL); // what it started and left behind
        pid_ = -1;
    }
    ~Child() { Stop(); }

  private:
    int pid_ = -1;
    int status_ = 0;
};

// Where the picture's pels are in a screen of cx x cy pels, every pel equal; nullopt if nowhere.
std::optional<std::pair<int, int>> Find(const std::vector<uint32_t> &screen, int cx, int cy,
                                        const Picture &pic) {
    if (screen.size() != size_t(cx) * size_t(cy))
        return std::nullopt;
    for (int y = 0; y + pic.cy <= cy; ++y)
        for (int x = 0; x + pic.cx <= cx; ++x) {
            bool same = true;
            for (int r = 0; same && r < pic.cy; ++r)
                for (int c = 0; same && c < pic.cx; ++c)
                    same = screen[size_t(y + r) * size_t(cx) + size_t(x + c)] ==
                           pic.pels[size_t(r) * size_t(pic.cx) + size_t(c)];
            if (same)
                return std::make_pair(x, y);
        }
    return std::nullopt;
}

// The export of one widget that does not change (its script sets constants; its next run is
// a minute away), in a folder that every user may read: the panels of the Wayland test run as
// nobody.
class PanelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        chmod(dir_.path().c_str(), 0755);
        exp_ = dir_.file("exp");
        // Forty samples of two series, then the bar ends: its last files stay.
        dir_.write("bar", "widget RexxKymr WIDTH=120;HEIGHT=24;REFRESH=100;TITLE=CPU load;"
                          "SCRIPT=" +
                              EscapeSetupText("parse var kymr.user n; if n = '' then n = 0;"
                                              " n = n + 1; kymr.user = n; kymr.1 = n * 37 // 100;"
                                              " kymr.2 = n * 11 // 100;"
                                              " kymr.text = 'CPU' kymr.1'% <&>'") +
                              ";\n");
        Result r = RunBar({"--headless", "--plugins", QUAVLET_PLUGIN_DIR, "--log", dir_.file("log"),
                           "--bar", dir_.file("bar"), "--export", exp_, "--duration", "4000"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(ReadPng(exp_ + "/0.png", png_)) << "no 0.png";
        ASSERT_EQ(png_.cx, 120);
        ASSERT_EQ(png_.cy, 24);
        std::set<uint32_t> colours(png_.pels.begin(), png_.pels.end());
        ASSERT_GE(colours.size(), 5u) << "a picture that a search cannot miss-place";
    }

    std::string Log(const std::string &name) { return ReadFile(dir_.file(name)); }

    TempDir dir_;
    std::string exp_;
    Picture png_;
};

constexpr int kScreenCx = 400, kScreenCy = 200;

// conky's recipe as written, its folder our export's.
TEST_F(PanelsTest, ConkyShowsThePngPelForPel) {
    if (!OnPath("conky"))
        GTEST_SKIP() << "conky is not installed (tools/setup installs conky-std)";
    const std::string recipe = Recipe("conky", "${image");
    ASSERT_NE(recipe, "") << "docs/panels.md has no conky block";
    dir_.write("conky.conf", ReplaceAll(recipe, "~/.cache/kymo", exp_));
    livetest::VirtualDisplay x;
    std::string why;
    if (!x.Start(
            {"-screen", "0", std::to_string(kScreenCx) + "x" + std::to_string(kScreenCy) + "x24"},
            why))
        GTEST_SKIP() << "no virtual X server: " << why;
    Child conky;
    ASSERT_TRUE(conky.Start({"conky", "-c", dir_.file("conky.conf")},
                            {"DISPLAY=" + x.Name(), "HOME=" + dir_.path()},
                            dir_.file("conky.log")));
    std::optional<std::pair<int, int>> at;
    const bool shown = livetest::WaitUntil(
        [&] {
            at = Find(x.Pels(0, 0, kScreenCx, kScreenCy), kScreenCx, kScreenCy, png_);
            return at.has_value() || !conky.Running();
        },
        20000);
    if (!at && !conky.Running() && Log("conky.log").find("can't open display") != std::string::npos)
        GTEST_SKIP() << "conky cannot start: " << Log("conky.log");
    ASSERT_TRUE(shown && at) << "0.png's pels are nowhere on conky's screen; conky says:\n"
                             << Log("conky.log");
    RecordProperty("at", std::to_string(at->first) + "," + std::to_string(at->second));
}

// The generic monitor with the recipe's settings (command `cat FOLDER/0.genmon`, no label,
// period 1 s) in an xfce4-panel of one item at the top of the screen.
TEST_F(PanelsTest, GenmonShowsThePngPelForPel) {
    for (const char *p : {"xfce4-panel", "dbus-run-session"})
        if (!OnPath(p))
            GTEST_SKIP() << p << " is not installed (tools/setup installs xfce4-panel, "
                         << "xfce4-genmon-plugin and dbus-daemon)";
    if (access(GENMON_PLUGIN, R_OK) != 0)
        GTEST_SKIP() << "the generic monitor is not installed (" << GENMON_PLUGIN
                     << "; tools/setup installs xfce4-genmon-plugin)";
    const std::string doc = ReadFile(PANELS_DOC);
    ASSERT_NE(doc.find("- Command: `cat /home/YOU/.cache/kymo/0.genmon`"), std::string::npos);
    ASSERT_NE(doc.find("- Label: off"), std::string::npos);
    ASSERT_NE(doc.find("- Period (s): 1"), std::string::npos);
    const std::string config = dir_.file("config");
    ASSERT_EQ(std::system(("mkdir -p '" + config + "/xfce4/panel' '" + config +
                           "/xfce4/xfconf/xfce-perchannel-xml'")
                              .c_str()),
              0);
    dir_.write("config/xfce4/panel/genmon-1.rc", "Command=cat " + exp_ +
                                                     "/0.genmon\nUseLabel=0\nText=\n"
                                                     "UpdatePeriod=1000\nFont=(default)\n");
    dir_.write("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
               R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="length" type="uint" value="100"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="genmon"/>
  </property>
</channel>
)");
    livetest::VirtualDisplay x;
    std::string why;
    if (!x.Start(
            {"-screen", "0", std::to_string(kScreenCx) + "x" + std::to_string(kScreenCy) + "x24"},
            why))
        GTEST_SKIP() << "no virtual X server: " << why;
    Child panel;
    ASSERT_TRUE(panel.Start({"dbus-run-session", "--", "xfce4-panel", "--disable-wm-check"},
                            {"DISPLAY=" + x.Name(), "HOME=" + dir_.path(),
                             "XDG_CONFIG_HOME=" + config, "XDG_CACHE_HOME=" + dir_.file("cache"),
                             "XDG_DATA_HOME=" + dir_.file("data"), "NO_AT_BRIDGE=1"},
                            dir_.file("panel.log")));
    std::optional<std::pair<int, int>> at;
    const bool shown = livetest::WaitUntil(
        [&] {
            at = Find(x.Pels(0, 0, kScreenCx, kScreenCy), kScreenCx, kScreenCy, png_);
            return at.has_value() || !panel.Running();
        },
        30000);
    if (!at && !panel.Running())
        GTEST_SKIP() << "xfce4-panel cannot start: " << Log("panel.log");
    ASSERT_TRUE(shown && at) << "0.png's pels are nowhere on the panel; xfce4-panel says:\n"
                             << Log("panel.log");
    EXPECT_LT(at->second, 32) << "in the panel at the top";
    RecordProperty("at", std::to_string(at->first) + "," + std::to_string(at->second));
}

// Waybar at the top of a headless sway, as nobody, with the recipe's image module alone and
// then with the recipe's custom module beside it.
class WaybarTest : public PanelsTest {
  protected:
    // Starts Waybar with the modules in `modules` and the recipe's blocks; false with `why`.
    // `escape` false takes "escape": true out of the custom module's block.
    bool StartWaybar(Child &bar, const std::string &modules, const std::string &name,
                     std::string &why, bool escape = true) {
        std::string blocks = Recipe("Waybar", "\"image/kymo-cpu\"") + ",\n" +
                             Recipe("Waybar", "\"custom/kymo-cpu\"");
        blocks = ReplaceAll(blocks, "/home/YOU/.cache/kymo", exp_);
        if (!escape)
            blocks = ReplaceAll(blocks, "\"escape\": true,", "");
        dir_.write(name + ".json", "{\n\"layer\": \"top\", \"position\": \"top\", \"height\": 30,\n"
                                   "\"modules-left\": [" +
                                       modules + "],\n" + blocks + "}\n");
        return bar.Start({"waybar", "-c", dir_.file(name + ".json")},
                         {"XDG_RUNTIME_DIR=" + std::string(std::getenv("XDG_RUNTIME_DIR")),
                          "WAYLAND_DISPLAY=" + std::string(std::getenv("WAYLAND_DISPLAY")),
                          "HOME=" + dir_.path(), "XDG_CONFIG_HOME=" + dir_.file("none")},
                         dir_.file(name + ".log"), getuid() == 0 ? kNobody : getuid()) ||
               (why = "cannot start waybar", false);
    }
};

TEST_F(WaybarTest, ImageModuleShowsThePngAndTheCustomModuleItsText) {
    if (!OnPath("waybar"))
        GTEST_SKIP() << "waybar is not installed (tools/setup installs it)";
    ASSERT_NE(Recipe("Waybar", "\"image/kymo-cpu\""), "") << "docs/panels.md: no image block";
    ASSERT_NE(Recipe("Waybar", "\"custom/kymo-cpu\""), "") << "docs/panels.md: no custom block";
    wltest::HeadlessSway sway;
    std::string why;
    if (!sway.Start(why))
        GTEST_SKIP() << "no headless sway: " << why;
    constexpr int cx = 1024, cy = 768;
    // The image alone, then image and text: the text's pels are right of the picture.
    std::optional<std::pair<int, int>> alone, beside;
    std::vector<uint32_t> withoutText, withText;
    {
        Child bar;
        ASSERT_TRUE(StartWaybar(bar, "\"image/kymo-cpu\"", "image", why)) << why;
        const bool shown = livetest::WaitUntil(
            [&] {
                withoutText = sway.Pels(0, 0, cx, cy);
                alone = Find(withoutText, cx, cy, png_);
                return alone.has_value() || !bar.Running();
            },
            30000);
        if (!alone && !bar.Running())
            GTEST_SKIP() << "waybar cannot start: " << Log("image.log");
        ASSERT_TRUE(shown && alone) << "0.png's pels are nowhere in Waybar; it says:\n"
                                    << Log("image.log");
        EXPECT_LT(alone->second, 30) << "in the bar at the top";
        RecordProperty("alone", std::to_string(alone->first) + "," + std::to_string(alone->second));
    }
    // The widget's text holds `<` and `&`: with the recipe's "escape": true it shows, without
    // it Waybar takes the text for broken markup and shows nothing.
    auto textBeside = [&](const std::string &name, bool escape, bool &text) {
        Child bar;
        ASSERT_TRUE(StartWaybar(bar, "\"image/kymo-cpu\", \"custom/kymo-cpu\"", name, why, escape))
            << why;
        auto differs = [&] {
            for (int y = 0; y < 30; ++y)
                for (int x = beside->first + png_.cx; x < beside->first + png_.cx + 200; ++x)
                    if (withText[size_t(y) * cx + size_t(x)] !=
                        withoutText[size_t(y) * cx + size_t(x)])
                        return true;
            return false;
        };
        // Waybar reads 0.json at its start and each second: three seconds see it twice.
        text = livetest::WaitUntil(
            [&] {
                withText = sway.Pels(0, 0, cx, cy);
                beside = Find(withText, cx, cy, png_);
                return (beside.has_value() && differs()) || !bar.Running();
            },
            escape ? 30000 : 3000);
        ASSERT_TRUE(bar.Running()) << Log(name + ".log");
        ASSERT_TRUE(beside.has_value())
            << "0.png's pels are nowhere beside the text; waybar says:\n"
            << Log(name + ".log");
    };
    bool text = false;
    textBeside("both", true, text);
    EXPECT_TRUE(text) << "no text beside the picture (0.json: " << ReadFile(exp_ + "/0.json")
                      << "); waybar says:\n"
                      << Log("both.log");
    textBeside("unescaped", false, text);
    EXPECT_FALSE(text) << "without \"escape\": true the text of 0.json shows all the same";
}

} // namespace
