// test_live_frames.cpp: dialogs on the live display under real window managers (none, jwm,
// openbox), in-process against a virtual X server: the OS/2 title bar is the only one (Motif
// hints ask for no decoration, the pels above the window are the root's), fixed-size windows
// carry fixed size hints, a drag of the title bar moves the window (openbox moves it through
// _NET_WM_MOVERESIZE, jwm and no window manager leave it to us), and a new window text renames
// the X window.
#include "xserver.h"

#include <os2.h>
#include <pmdriver.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace livetest;

namespace {

const LONG kLeft = 300, kBottom = 300, kCx = 240, kCy = 120; // X rows 348..467

// A window that may be sized, from 100 x 60 to 900 x 700; a press anywhere in it sizes it by
// its right and bottom edges.
MRESULT EXPENTRY SizeableProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN)
        return WinSendMsg(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_RIGHT | TF_BOTTOM), MPVOID);
    if (msg == WM_QUERYTRACKINFO) {
        auto *ti = static_cast<PTRACKINFO>(PVOIDFROMMP(mp2));
        ti->ptlMinTrackSize = POINTL{100, 60};
        ti->ptlMaxTrackSize = POINTL{900, 700};
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string TextProperty(VirtualDisplay &x, xcb_window_t w, const char *name) {
    xcb_connection_t *c = x.Conn();
    xcb_intern_atom_reply_t *a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = a ? a->atom : 0;
    std::free(a);
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string s;
    if (r)
        s.assign(static_cast<const char *>(xcb_get_property_value(r)),
                 size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return s;
}

class LiveFrames : public ::testing::TestWithParam<const char *> {
  protected:
    void SetUp() override {
        std::string why;
        if (!x_.Start({"-screen", "0", "1024x768x24"}, why))
            GTEST_SKIP() << "no virtual X server: " << why;
        const std::string wm = GetParam();
        if (wm != "none" && !StartWindowManager(wm))
            GTEST_SKIP() << "no window manager (" << wm << ") started; tools/setup installs it";
        setenv("DISPLAY", x_.Name().c_str(), 1);
        ASSERT_TRUE(DrvSelectBackend(DRV_BACKEND_LIVE));
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        // What the root shows where the window's title bar and a window manager's would be.
        above_ = x_.Pels(kLeft, 768 - kBottom - kCy - 12, kCx, 12);
    }
    void TearDown() override {
        if (hab_) {
            WinDestroyMsgQueue(hmq_);
            WinTerminate(hab_);
        }
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
        }
        unlink(config_.c_str());
    }
    bool StartWindowManager(const std::string &wm) {
        std::vector<std::string> args{wm};
        if (wm == "jwm") {
            // No tray of its own, so that only the windows of the test are on the screen.
            char path[] = "/tmp/kymo-jwmrc-XXXXXX";
            const int fd = mkstemp(path);
            if (fd < 0)
                return false;
            close(fd);
            config_ = path;
            std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<JWM></JWM>\n";
            args = {"jwm", "-f", config_};
        }
        wm_ = fork();
        if (wm_ == 0) {
            setenv("DISPLAY", x_.Name().c_str(), 1);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::vector<char *> argv;
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        // Ready once it has computed the work area and has shown a window of ours: a window
        // mapped while openbox was still starting (after its work area) was at times never
        // shown, so the probe is mapped anew until one is.
        return WaitUntil([&] { return x_.Cardinals(x_.Root(), "_NET_WORKAREA").size() >= 4; },
                         5000) &&
               ShowsAWindow();
    }
    bool ShowsAWindow() {
        xcb_connection_t *c = x_.Conn();
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, x_.Root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        bool shown = false;
        for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
            xcb_flush(c);
            shown = WaitUntil(
                [&] {
                    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
                        c, xcb_get_window_attributes(c, probe), nullptr);
                    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                    std::free(a);
                    return viewable;
                },
                250);
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        return shown;
    }
    // A dialog frame (border, title bar, system menu) shown with the dialog role.
    HWND OpenDialog(const char *title) {
        FRAMECDATA fcd{10, FCF_TITLEBAR | FCF_SYSMENU, 0, 0};
        HWND f = WinCreateWindow(HWND_DESKTOP, WC_FRAME, title, FS_DLGBORDER, kLeft, kBottom, kCx,
                                 kCy, NULLHANDLE, HWND_TOP, 1, &fcd, nullptr);
        if (f == NULLHANDLE)
            return f;
        DrvSetWindowRole(f, DRV_ROLE_DIALOG);
        WinShowWindow(f, TRUE);
        return f;
    }
    // Runs the message loop (a 10 ms timer keeps it turning) until done() holds or timeoutMs.
    bool Pump(HWND hwnd, const std::function<bool()> &done, int timeoutMs) {
        WinStartTimer(hab_, hwnd, 0x7E00, 10);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        QMSG q;
        bool ok = done();
        while (!ok && std::chrono::steady_clock::now() < end &&
               WinGetMsg(hab_, &q, NULLHANDLE, 0, 0)) {
            WinDispatchMsg(hab_, &q);
            ok = done();
        }
        WinStopTimer(hab_, hwnd, 0x7E00);
        return ok;
    }
    std::string Dump() {
        std::string out;
        for (const XWin &w : x_.BarWindows())
            out += " [" + w.name + " " + std::to_string(w.x) + "," + std::to_string(w.y) + "]";
        return out;
    }
    XWin Shown(const std::string &title) {
        for (const XWin &w : x_.BarWindows())
            if (w.name == title)
                return w;
        return XWin{};
    }

    VirtualDisplay x_;
    HAB hab_ = NULLHANDLE;
    HMQ hmq_ = NULLHANDLE;
    int wm_ = -1;
    std::string config_;
    std::vector<uint32_t> above_;
};

TEST_P(LiveFrames, TheDialogsOwnTitleBarIsTheOnlyOne) {
    HWND f = OpenDialog("Only title");
    ASSERT_NE(f, NULLHANDLE);
    ASSERT_TRUE(Pump(
        f, [&] { return Shown("Only title").xid != 0; }, 5000))
        << "not shown";
    XWin d = Shown("Only title");
    EXPECT_EQ(x_.Cardinals(d.xid, "_MOTIF_WM_HINTS"), (std::vector<uint32_t>{2, 0, 0, 0, 0}));
    // Where the window asked to be, as large as it asked: nothing of a window manager's above.
    EXPECT_TRUE(Pump(
        f,
        [&] {
            d = Shown("Only title");
            return d.x == kLeft && d.y == 768 - kBottom - kCy;
        },
        3000))
        << "at " << d.x << "," << d.y;
    EXPECT_EQ(d.cx, kCx);
    EXPECT_EQ(d.cy, kCy);
    const std::vector<uint32_t> frame = x_.Cardinals(d.xid, "_NET_FRAME_EXTENTS");
    if (frame.size() == 4) {
        EXPECT_LT(frame[2], 4u) << "a window manager's title bar of " << frame[2] << " pels";
    }
    DrvProcessPending(); // its paint
    DrvFlushWindow(f);
    EXPECT_EQ(x_.Pels(kLeft, 768 - kBottom - kCy - 12, kCx, 8),
              std::vector<uint32_t>(above_.begin(), above_.begin() + kCx * 8))
        << "something was drawn above the dialog";
    // Its first rows are its own title bar (SYSCLR_ACTIVETITLE, right of the text), not the
    // root.
    const std::vector<uint32_t> title = x_.Pels(d.x + kCx - 10, d.y + 8, 1, 1);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0], uint32_t(WinQuerySysColor(HWND_DESKTOP, SYSCLR_ACTIVETITLE, 0)) & 0xFFFFFF);
}

TEST_P(LiveFrames, AFixedSizeDialogHasFixedSizeHintsAndASizeableWindowItsLimits) {
    HWND f = OpenDialog("Fixed");
    ASSERT_NE(f, NULLHANDLE);
    ASSERT_TRUE(WinRegisterClass(hab_, "Sizeable", SizeableProc, 0, 0));
    // No window text: its X window is named "kymobar".
    HWND s = WinCreateWindow(HWND_DESKTOP, "Sizeable", "", 0, 20, 20, 200, 150, NULLHANDLE,
                             HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(s, NULLHANDLE);
    DrvSetWindowRole(s, DRV_ROLE_DIALOG);
    WinShowWindow(s, TRUE);
    ASSERT_TRUE(Pump(
        f, [&] { return Shown("Fixed").xid && Shown("kymobar").xid; }, 5000));
    // WM_SIZE_HINTS: flags, x, y, width, height, min width, min height, max width, max height.
    const std::vector<uint32_t> fixed = x_.Cardinals(Shown("Fixed").xid, "WM_NORMAL_HINTS");
    ASSERT_GE(fixed.size(), 9u);
    EXPECT_EQ(fixed[0] & 48u, 48u) << "PMinSize and PMaxSize";
    EXPECT_EQ((std::vector<uint32_t>(fixed.begin() + 5, fixed.begin() + 9)),
              (std::vector<uint32_t>{uint32_t(kCx), uint32_t(kCy), uint32_t(kCx), uint32_t(kCy)}));
    const std::vector<uint32_t> sized = x_.Cardinals(Shown("kymobar").xid, "WM_NORMAL_HINTS");
    ASSERT_GE(sized.size(), 9u);
    EXPECT_EQ((std::vector<uint32_t>(sized.begin() + 5, sized.begin() + 9)),
              (std::vector<uint32_t>{100, 60, 900, 700}));
}

TEST_P(LiveFrames, ADragOfTheTitleBarMovesTheWindow) {
    HWND f = OpenDialog("Drag me");
    ASSERT_NE(f, NULLHANDLE);
    XWin d;
    ASSERT_TRUE(Pump(
        f,
        [&] {
            d = Shown("Drag me");
            return d.x == kLeft && d.y == 768 - kBottom - kCy;
        },
        5000))
        << "not shown where it asked: " << d.x << "," << d.y;
    const int fromX = d.x + kCx / 2, fromY = d.y + 8; // the middle of the title bar
    x_.MoveTo(fromX, fromY);
    x_.Button(1, true);
    Pump(
        f, [] { return false; }, 100);
    // Ten steps, 80 pels right and 50 down in all, the loop turning between them.
    for (int i = 1; i <= 10; ++i) {
        x_.MoveTo(fromX + 8 * i, fromY + 5 * i);
        Pump(
            f, [] { return false; }, 30);
    }
    const bool moved = Pump(
        f,
        [&] {
            d = Shown("Drag me");
            return d.x == kLeft + 80 && d.y == 768 - kBottom - kCy + 50;
        },
        3000);
    x_.Button(1, false);
    EXPECT_TRUE(moved) << "at " << d.x << "," << d.y;
    // PM knows the new place too (its y runs upwards).
    SWP swp{};
    EXPECT_TRUE(Pump(
        f,
        [&] {
            WinQueryWindowPos(f, &swp);
            return swp.x == kLeft + 80 && swp.y == kBottom - 50;
        },
        3000))
        << "PM has it at " << swp.x << "," << swp.y;
    // A move after the release leaves it where it is.
    x_.MoveTo(fromX + 200, fromY + 100);
    Pump(
        f, [] { return false; }, 200);
    d = Shown("Drag me");
    EXPECT_EQ(d.x, kLeft + 80);
    EXPECT_EQ(d.y, 768 - kBottom - kCy + 50);
}

TEST_P(LiveFrames, ADragOfASizeGripSizesTheWindowWithinItsLimits) {
    ASSERT_TRUE(WinRegisterClass(hab_, "Sizeable", SizeableProc, 0, 0));
    HWND s = WinCreateWindow(HWND_DESKTOP, "Sizeable", "Size me", 0, kLeft, kBottom, kCx, kCy,
                             NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(s, NULLHANDLE);
    DrvSetWindowRole(s, DRV_ROLE_DIALOG);
    WinShowWindow(s, TRUE);
    XWin d;
    // Without text of its own its X window is named "kymobar".
    ASSERT_TRUE(Pump(
        s,
        [&] {
            d = Shown("kymobar");
            return d.x == kLeft && d.y == 768 - kBottom - kCy;
        },
        5000))
        << "not shown where it asked: " << d.x << "," << d.y;
    const int fromX = d.x + kCx - 4, fromY = d.y + kCy - 4; // near the bottom-right corner
    x_.MoveTo(fromX, fromY);
    x_.Button(1, true);
    Pump(
        s, [] { return false; }, 100);
    for (int i = 1; i <= 10; ++i) {
        x_.MoveTo(fromX + 9 * i, fromY + 4 * i);
        Pump(
            s, [] { return false; }, 30);
    }
    const bool sized = Pump(
        s,
        [&] {
            d = Shown("kymobar");
            return d.cx == kCx + 90 && d.cy == kCy + 40;
        },
        3000);
    x_.Button(1, false);
    EXPECT_TRUE(sized) << d.cx << " x " << d.cy;
    EXPECT_EQ(d.x, kLeft) << "the left edge stays";
    EXPECT_EQ(d.y, 768 - kBottom - kCy) << "the top edge stays";
    SWP swp{};
    EXPECT_TRUE(Pump(
        s,
        [&] {
            WinQueryWindowPos(s, &swp);
            return swp.cx == kCx + 90 && swp.cy == kCy + 40;
        },
        3000))
        << "PM has it " << swp.cx << " x " << swp.cy;
    EXPECT_EQ(swp.y, kBottom - 40) << "PM's bottom edge went down";
    // Far up and left: no smaller than its least size, 100 x 60. (A window manager's drag is
    // over once it lets go of the pointer.)
    EXPECT_TRUE(Pump(
        s, [&] { return !x_.PointerHeldByAnother(); }, 3000));
    const int cornerX = d.x + d.cx - 4, cornerY = d.y + d.cy - 4;
    x_.MoveTo(cornerX, cornerY);
    x_.Button(1, true);
    Pump(
        s, [] { return false; }, 100);
    for (int i = 1; i <= 10; ++i) {
        x_.MoveTo(cornerX - 30 * i, cornerY - 20 * i);
        Pump(
            s, [] { return false; }, 30);
    }
    const bool least = Pump(
        s,
        [&] {
            d = Shown("kymobar");
            return d.cx == 100 && d.cy == 60;
        },
        3000);
    x_.Button(1, false);
    EXPECT_TRUE(least) << d.cx << " x " << d.cy;
    EXPECT_EQ(d.x, kLeft);
}

TEST_P(LiveFrames, ANewWindowTextRenamesTheXWindow) {
    HWND f = OpenDialog("First");
    ASSERT_NE(f, NULLHANDLE);
    XWin d;
    ASSERT_TRUE(Pump(
        f,
        [&] {
            d = Shown("First");
            return d.x == kLeft && d.y == 768 - kBottom - kCy;
        },
        5000));
    // Renamed by the call itself: no event of the display is handled in between (a window
    // manager's configure would give a chance to notice the new text otherwise).
    ASSERT_TRUE(WinSetWindowText(f, "Second panel"));
    DrvFlushWindow(f); // and the requests have reached the server
    EXPECT_EQ(TextProperty(x_, d.xid, "WM_NAME"), "Second panel");
    EXPECT_EQ(TextProperty(x_, d.xid, "_NET_WM_NAME"), "Second panel");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, LiveFrames, ::testing::Values("none", "jwm", "openbox"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param);
                         });

} // namespace
