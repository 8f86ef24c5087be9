// test_wayland_cursor.cpp: the pointer's shape under a headless sway: over the bar the cursor
// is the cursor theme's (XCURSOR_THEME, XCURSOR_PATH, XCURSOR_SIZE) arrow, over a sizeable
// widget's right edge its west-east sizing arrow, each at the bar's scale; grim -c shoots the
// cursor with the screen, and the pels around the pointer are checked against the image read
// from the theme's own file. The theme is Debian's adwaita-icon-theme, whose arrow at 24 sway
// shows of its own (changing sway's seat theme while it runs leaves grim without any cursor on
// sway 1.7): a bar that sets no cursor is told by the sizing arrow, and by the arrow at 32.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"
#include "kymotest/wait.h"
#include "sway.h"
#include "vpointer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace kymotest;
using namespace wltest;

namespace {

const char kBarHead[] = "barflags 2\nframecolors 808080 FFFFFF\n";
const char kThemes[] = "/usr/share/icons";
const char kTheme[] = "Adwaita";
constexpr int kBarTop = 768 - 24; // the bottom bar's top row in the layout

// One image of an Xcursor file: ARGB pels (premultiplied), top row first.
struct CursorImage {
    int cx = 0, cy = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> argb;
};

uint32_t Le32(const std::string &d, size_t at) {
    if (at + 4 > d.size())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(d.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The first image of nominal size `size` in the theme's file for the cursor `name`; empty
// when the file has none.
CursorImage ReadCursor(const std::string &name, int size) {
    std::ifstream in(std::string(kThemes) + "/" + kTheme + "/cursors/" + name, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CursorImage image;
    if (d.size() < 16 || d.compare(0, 4, "Xcur") != 0)
        return image;
    const uint32_t entries = Le32(d, 12);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t toc = Le32(d, 4) + size_t(i) * 12;
        if (Le32(d, toc) != 0xfffd0002u || Le32(d, toc + 4) != uint32_t(size))
            continue;
        const size_t at = Le32(d, toc + 8);
        image.cx = int(Le32(d, at + 16));
        image.cy = int(Le32(d, at + 20));
        image.hotX = int(Le32(d, at + 24));
        image.hotY = int(Le32(d, at + 28));
        const size_t pels = size_t(image.cx) * size_t(image.cy);
        if (at + 36 + pels * 4 > d.size())
            return CursorImage{};
        for (size_t p = 0; p < pels; ++p)
            image.argb.push_back(Le32(d, at + 36 + p * 4));
        return image;
    }
    return image;
}

struct CursorCase {
    const char *what;
    int scale;        // the output's
    const char *size; // XCURSOR_SIZE for the bar; "" leaves it unset (24)
    int logicalSize;  // the size it asks for, in logical units
};

void PrintTo(const CursorCase &c, std::ostream *os) {
    *os << c.what;
}

class WaylandCursor : public ::testing::TestWithParam<CursorCase> {
  protected:
    void SetUp() override {
        std::string why;
        if (!sway_.Start(why))
            GTEST_SKIP() << "no headless sway: " << why;
        ASSERT_TRUE(pointer_.Open(1024, 768, why)) << why;
        pointer_.MoveTo(600, 300);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitBar(pid_);
        }
        sway_.Stop();
        unsetenv("XCURSOR_THEME");
        unsetenv("XCURSOR_PATH");
        unsetenv("XCURSOR_SIZE");
    }
    bool StartLive(const std::string &widgets) {
        setenv("XCURSOR_THEME", kTheme, 1);
        setenv("XCURSOR_PATH", kThemes, 1);
        if (*GetParam().size)
            setenv("XCURSOR_SIZE", GetParam().size, 1);
        else
            unsetenv("XCURSOR_SIZE");
        dir_.write("live.bar", kBarHead + widgets);
        pid_ = StartBar({"--bar", dir_.file("live.bar"), "--log", dir_.file("log")}, dir_);
        return WaitUntil([&] { return sway_.Workspace().cy == 768 - 24; }, 10000);
    }
    // grim -c's picture (the cursor in it) of the layout's rows from `top` to the bottom
    // across its whole width, at `scale` pels a unit.
    Picture Shot(int top, int scale) {
        const std::string file = dir_.file("shot.png");
        unlink(file.c_str());
        const std::string cmd = "grim -c -s " + std::to_string(scale) + " -g '0," +
                                std::to_string(top) + " 1024x" + std::to_string(768 - top) + "' '" +
                                file + "' 2>/dev/null";
        Picture shot;
        if (std::system(cmd.c_str()) != 0 || !ReadPng(file, shot))
            return Picture{};
        return shot;
    }
    // How many of the image's opaque pels the screen shows at the pointer (x, y) as the
    // compositor places it: the hotspot is given in logical units (the image's pels over the
    // scale), and the image is drawn at `scale` screen pels a unit.
    static size_t Matching(const Picture &shot, int top, int scale, const CursorImage &image, int x,
                           int y, size_t &opaque) {
        const int left = x * scale - image.hotX / scale * scale;
        const int up = (y - top) * scale - image.hotY / scale * scale;
        size_t n = 0;
        opaque = 0;
        for (int row = 0; row < image.cy; ++row)
            for (int col = 0; col < image.cx; ++col) {
                const uint32_t p = image.argb[size_t(row) * size_t(image.cx) + size_t(col)];
                if (p >> 24 != 0xFF || !shot.contains(left + col, up + row))
                    continue;
                ++opaque;
                n += shot.atTop(left + col, up + row) == (p & 0xFFFFFF);
            }
        return n;
    }
    // True when, within the deadline, the screen shows `shown` at the pointer pel for pel
    // (every opaque pel of it that is on the screen) while `other` is not shown so.
    bool Shows(const CursorImage &shown, const CursorImage &other, int x, int y,
               std::string &seen) {
        const int scale = GetParam().scale, top = 700;
        return WaitUntil(
            [&] {
                const Picture shot = Shot(top, scale);
                if (shot.cx == 0) {
                    seen = "grim took no picture";
                    return false;
                }
                size_t opaque = 0, otherOpaque = 0;
                const size_t n = Matching(shot, top, scale, shown, x, y, opaque);
                const size_t m = Matching(shot, top, scale, other, x, y, otherOpaque);
                seen = std::to_string(n) + " of " + std::to_string(opaque) +
                       " opaque pels match, " + std::to_string(m) + " of " +
                       std::to_string(otherOpaque) + " of the other";
                return opaque > 20 && n == opaque && m < otherOpaque;
            },
            4000);
    }

    HeadlessSway sway_;
    VirtualPointer pointer_;
    TempDir dir_;
    int pid_ = -1;
};

TEST_P(WaylandCursor, TheBarShowsTheThemesArrowAndOverASizeableEdgeItsSizingArrow) {
    const CursorCase &c = GetParam();
    if (c.scale != 1)
        sway_.Msg("output HEADLESS-1 mode " + std::to_string(1024 * c.scale) + "x" +
                  std::to_string(768 * c.scale) + " scale " + std::to_string(c.scale));
    const int pels = c.logicalSize * c.scale;
    const CursorImage arrow = ReadCursor("left_ptr", pels);
    const CursorImage sizing = ReadCursor("sb_h_double_arrow", pels);
    ASSERT_FALSE(arrow.argb.empty()) << "no " << kTheme << " left_ptr of size " << pels << " in "
                                     << kThemes << " (adwaita-icon-theme)";
    ASSERT_FALSE(sizing.argb.empty()) << "no sb_h_double_arrow of size " << pels;
    // A sizeable widget 100 units wide (the last 3 pels of its right edge size it) and a fixed
    // one; widget sizes are pels, a unit holds `scale` of them.
    auto widget = [&](int width, const char *more) {
        return "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" +
               EscapeSetupText("kymr.1 = 40\n") +
               ";TITLE=Test;REFRESH=60000;HEIGHT=" + std::to_string(24 * c.scale) +
               ";WIDTH=" + std::to_string(width * c.scale) + ";" + more + "\n";
    };
    ASSERT_TRUE(StartLive(widget(100, "SIZEABLE=1;") + widget(60, "")));
    const int y = kBarTop + 2, edge = 99;
    std::string seen;

    pointer_.MoveTo(50, y);
    EXPECT_TRUE(Shows(arrow, sizing, 50, y, seen)) << "over the widget: " << seen;
    pointer_.MoveTo(edge, y);
    EXPECT_TRUE(Shows(sizing, arrow, edge, y, seen)) << "over the sizeable edge: " << seen;
    // Away from the edge the arrow again, on the fixed widget and back on the sizeable one.
    pointer_.MoveTo(130, y);
    EXPECT_TRUE(Shows(arrow, sizing, 130, y, seen)) << "over the fixed widget: " << seen;
    pointer_.MoveTo(20, y);
    EXPECT_TRUE(Shows(arrow, sizing, 20, y, seen)) << "back over the widget: " << seen;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, WaylandCursor, ::testing::Values(
    CursorCase{"TheDefaultSize", 1, "", 24},
    CursorCase{"TheSizeOfXcursorSize", 1, "32", 32},
    CursorCase{"TwiceTheSizeAtScaleTwo", 2, "", 24}));
// clang-format on

} // namespace
