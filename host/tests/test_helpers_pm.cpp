// test_helpers_pm.cpp: the bar's helpers and protocols in-process, on the headless window
// system: graphics helpers by their pels, window helpers, the timer set, the exception handler,
// help, and a widget class of the test's own for notifications and messages both ways.
#include "hoststate.h"
#include "hostui.h"
#include "runner.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace host;

namespace {

// An address whose every access faults: a page without access rights.
volatile int *FaultAddress() {
    // The static maps the page on the first call; later calls return the same address, so repeated
    // faults hit the same page.
    static void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int *>(page);
}

// ---- a recording window class -------------------------------------------------------------

struct Seen {
    ULONG msg;
    // For WM_CONTROL this is the whole parameter, sender id in the low half and notification code
    // in the high half, so tests compare it with MAKEULONG(id, code). Timers and presentation
    // parameters leave their id here, creation and destruction 0.
    ULONG mp1;
    std::string text; // mp2 as text for setup changes, tooltip text answers
};
// One list for all windows of the class, in order of arrival. SetUp empties it, and tests clear it
// again before a step whose messages they count.
std::vector<Seen> Messages;
// RecordProc hands out a pointer into this string, so it has to outlive the call. A test that
// changes it or WantedSize puts the old value back, since later tests share both.
std::string TipAnswer = "tip text";
SIZEL WantedSize{25, 9};

// Serves two kinds of windows: widgets made by CreateWidget, whose HostWidget is kept in the
// window's pointer, and plain windows from NewWindow, for which that pointer is null. Anything
// that uses hw must allow for null.
MRESULT EXPENTRY RecordProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PHostWidget hw = static_cast<PHostWidget>(WinQueryWindowPtr(hwnd, QWL_USER));
    switch (msg) {
    case WM_CREATE:
        // The pointer read at the top isn't set yet during creation. The control data arrives in
        // mp1 and is stored for the messages that follow.
        WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp1));
        hw = static_cast<PHostWidget>(PVOIDFROMMP(mp1));
        Messages.push_back({msg, 0, hw && hw->pcszSetupString ? hw->pcszSetupString : "<none>"});
        return 0;
    case WM_CONTROL: {
        Seen s{msg, LONGFROMMP(mp1), ""};
        // The size goes out through mp2, and TRUE tells the host that it was filled in. This
        // returns early, as the other notifications answer 0.
        if (SHORT1FROMMP(mp1) == HOST_ID_HOST && SHORT2FROMMP(mp1) == HOSTN_QUERYSIZE) {
            *static_cast<PSIZEL>(PVOIDFROMMP(mp2)) = WantedSize;
            Messages.push_back(s);
            return MRFROMLONG(TRUE);
        }
        if (SHORT2FROMMP(mp1) == HOSTN_SETUPCHANGED && SHORT1FROMMP(mp1) == HOST_ID_HOST)
            s.text = static_cast<const char *>(PVOIDFROMMP(mp2));
        // This one comes from the tooltip's id, not the host's. idFrom is recorded as text so that
        // a test can check which tool the request names, and the answer points to TipAnswer
        // without a copy.
        if (SHORT2FROMMP(mp1) == HOSTTTN_NEEDTEXT && SHORT1FROMMP(mp1) == HOST_ID_TOOLTIP) {
            PHostToolTipText ttt = static_cast<PHostToolTipText>(PVOIDFROMMP(mp2));
            s.text = std::to_string(ttt->idFrom);
            ttt->ulFormat = HOST_TOOLTIP_FORMAT_TEXT;
            ttt->pszText = TipAnswer.c_str();
        }
        Messages.push_back(s);
        return 0;
    }
    case WM_TIMER:
    case WM_PRESPARAMCHANGED:
        Messages.push_back({msg, LONGFROMMP(mp1), ""});
        return 0;
    case WM_DESTROY:
        Messages.push_back({msg, 0, ""});
        // A widget passes its end on to the procedure that the host gave it. A plain window has
        // none and falls through to WinDefWindowProc.
        if (hw)
            return hw->pfnwpDefWidgetProc(hwnd, msg, mp1, mp2);
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Both values must match exactly; each comparison adds 1 or 0.
size_t Count(ULONG msg, ULONG mp1) {
    size_t n = 0;
    for (const Seen &s : Messages)
        n += s.msg == msg && s.mp1 == mp1;
    return n;
}

// The name is that of the window class registered in SetUpTestSuite, so that widgets of this class
// get RecordProc as their window procedure.
HostWidgetClass RecordClass = {"HostRecordWidget", 0, "Record", "Recording widget", 0, nullptr};

class HostPm : public ::testing::Test {
  protected:
    // The host, its message queue and its windows are made once and live on through the tests. A
    // test therefore has to destroy its own windows and undo what it changes in the host.
    static void SetUpTestSuite() {
        Host &h = TheHost();
        // A host that already has its anchor block is left as it is, so a repeated run of the
        // suite doesn't create the windows twice.
        if (h.hab != NULLHANDLE)
            return;
        // The backend has to be chosen before WinInitialize, which starts the window system on it.
        DrvSelectBackend(DRV_BACKEND_HEADLESS);
        h.hab = WinInitialize(0);
        h.hmq = WinCreateMsgQueue(h.hab, 0);
        std::string error;
        ASSERT_TRUE(CreateBarWindows(error)) << error;
        ASSERT_TRUE(WinRegisterClass(h.hab, "HostRecordWidget", RecordProc, 0, sizeof(PVOID)));
        // Puts the host's own driver callbacks in place. Tests that swap in a message box
        // procedure call this again to get them back.
        InstallDriverProcs(nullptr);
    }
    void SetUp() override { Messages.clear(); }
    HWND NewWindow(HWND parent, ULONG id, LONG cx = 100, LONG cy = 50) {
        return WinCreateWindow(parent, "HostRecordWidget", "", WS_VISIBLE, 0, 0, cx, cy, NULLHANDLE,
                               HWND_TOP, id, nullptr, nullptr);
    }
};

// ---- graphics helpers -----------------------------------------------------------------------

TEST_F(HostPm, XBitmapBoxAndFramePels) {
    PHostMemoryBitmap bmp = gpihCreateXBitmap(TheHost().hab, 20, 10);
    ASSERT_NE(bmp, nullptr);
    EXPECT_NE(bmp->hdcMem, NULLHANDLE);
    EXPECT_NE(bmp->hpsMem, NULLHANDLE);
    EXPECT_NE(bmp->hbm, NULLHANDLE);
    EXPECT_EQ(bmp->szl.cx, 20);
    EXPECT_EQ(bmp->szl.cy, 10);
    HPS hps = bmp->hpsMem;
    RECTL all{0, 0, 19, 9};
    GpiSetColor(hps, 0x000000);
    gpihBox(hps, DRO_FILL, &all);
    // Both corners belong to the box: (5,6) is filled, while (6,6) and (5,7), one pel further,
    // stay black. A rectangle that left out its right and top edge would fail at (5,6).
    RECTL box{2, 2, 5, 6};
    GpiSetColor(hps, 0x123456); // RGB already: the bitmap's space was switched
    EXPECT_EQ(gpihBox(hps, DRO_FILL, &box), GPI_OK);
    struct Pel {
        LONG x, y;
        LONG rgb;
    } boxPels[] = {{2, 2, 0x123456}, {5, 6, 0x123456}, {6, 6, 0}, {1, 2, 0}, {5, 7, 0}};
    for (const Pel &p : boxPels) {
        POINTL pt{p.x, p.y};
        EXPECT_EQ(GpiQueryPel(hps, &pt), p.rgb) << p.x << "," << p.y;
    }
    // A third colour, used by neither edge of the frame, so that the check after the call can tell
    // a restored colour from a leftover one.
    GpiSetColor(hps, 0x0000FF);
    gpihDraw3DFrame(hps, &all, 2, 0xFFFFFF, 0x808080);
    EXPECT_EQ(GpiQueryColor(hps), 0x0000FF) << "colour restored";
    // Width 2 covers pels 0 and 1 from each side. Where a light and a dark edge meet, at (19,9)
    // and (0,0), the dark one wins. The box pel at (2,2) is the first inside the frame and keeps
    // its colour.
    Pel framePels[] = {
        {0, 5, 0xFFFFFF},  {1, 5, 0xFFFFFF},  {10, 9, 0xFFFFFF}, {10, 8, 0xFFFFFF}, // left, top
        {19, 5, 0x808080}, {18, 5, 0x808080}, {10, 0, 0x808080}, {10, 1, 0x808080}, // right, bottom
        {0, 9, 0xFFFFFF},  {19, 0, 0x808080}, {19, 9, 0x808080}, {0, 0, 0x808080},  // corners
        {2, 2, 0x123456},  {10, 5, 0},                                              // inside
    };
    for (const Pel &p : framePels) {
        POINTL pt{p.x, p.y};
        EXPECT_EQ(GpiQueryPel(hps, &pt), p.rgb) << p.x << "," << p.y;
    }
    // Takes the address of the pointer and sets it to null, which makes the second call below
    // harmless.
    gpihDestroyXBitmap(&bmp);
    EXPECT_EQ(bmp, nullptr);
    gpihDestroyXBitmap(&bmp); // a null pointer is fine
    gpihDestroyXBitmap(nullptr);
    EXPECT_EQ(gpihCreateXBitmap(TheHost().hab, 0, 10), nullptr);
    EXPECT_EQ(gpihCreateXBitmap(TheHost().hab, 10, -1), nullptr);
}

// A frame of one colour takes one poly-line a ring; its pels are those of the two-colour frame
// with both colours alike (its edges' union, taken from two frames that each mark one pair of
// edges), also for rectangles of one column, one row or one pel, and the space's colour and
// position are left as the two-colour frame leaves them.
TEST_F(HostPm, Draw3DFrameOfOneColourIsTheRingOfTheTwoColourFrame) {
    // Each further ring lies one pel inside the last. In the last case width 6 is more than ten
    // rows can hold: the fifth ring takes rows 4 and 5, and a sixth would run from row 5 down to
    // row 4. The one-row case with width 2 runs out after its first ring.
    const struct {
        RECTL rect;
        USHORT width;
    } cases[] = {{{0, 0, 19, 9}, 1}, {{0, 0, 19, 9}, 2}, {{3, 2, 11, 6}, 3}, {{4, 4, 4, 8}, 1},
                 {{2, 5, 12, 5}, 2}, {{6, 3, 6, 3}, 1},  {{0, 0, 19, 9}, 6}};
    for (const auto &c : cases) {
        PHostMemoryBitmap one = gpihCreateXBitmap(TheHost().hab, 20, 10);
        PHostMemoryBitmap two = gpihCreateXBitmap(TheHost().hab, 20, 10);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        RECTL all{0, 0, 19, 9};
        for (PHostMemoryBitmap b : {one, two}) {
            GpiSetColor(b->hpsMem, 0x000000);
            gpihBox(b->hpsMem, DRO_FILL, &all);
            GpiSetColor(b->hpsMem, 0x0000FF);
        }
        RECTL r = c.rect;
        gpihDraw3DFrame(one->hpsMem, &r, c.width, 0x336699, 0x336699);
        // Here the colour marks the left and top edges; the third bitmap below swaps the two
        // colours and marks the right and bottom ones. A corner such as (0,0), where the dark edge
        // covers the light one, then shows up in the third bitmap.
        gpihDraw3DFrame(two->hpsMem, &r, c.width, 0x336699, 0x010101);
        PHostMemoryBitmap right = gpihCreateXBitmap(TheHost().hab, 20, 10);
        ASSERT_NE(right, nullptr);
        GpiSetColor(right->hpsMem, 0x000000);
        gpihBox(right->hpsMem, DRO_FILL, &all);
        gpihDraw3DFrame(right->hpsMem, &r, c.width, 0x010101, 0x336699);
        EXPECT_EQ(GpiQueryColor(one->hpsMem), 0x0000FF);
        // The two start values differ, so the positions can't come out equal just because a query
        // left its variable untouched.
        POINTL atOne{-1, -1}, atTwo{-2, -2};
        GpiQueryCurrentPosition(one->hpsMem, &atOne);
        GpiQueryCurrentPosition(two->hpsMem, &atTwo);
        EXPECT_EQ(atOne.x, atTwo.x);
        EXPECT_EQ(atOne.y, atTwo.y);
        for (LONG y = 0; y < 10; ++y)
            for (LONG x = 0; x < 20; ++x) {
                POINTL pt{x, y};
                const LONG a = GpiQueryPel(two->hpsMem, &pt), b = GpiQueryPel(right->hpsMem, &pt);
                // In the two-colour frames a pel of the ring has 0x336699 in one of them.
                const LONG expected = a == 0x336699 || b == 0x336699 ? 0x336699 : 0x000000;
                EXPECT_EQ(GpiQueryPel(one->hpsMem, &pt), expected)
                    << "rect " << c.rect.xLeft << "," << c.rect.yBottom << "," << c.rect.xRight
                    << "," << c.rect.yTop << " width " << c.width << " at " << x << "," << y;
            }
        gpihDestroyXBitmap(&one);
        gpihDestroyXBitmap(&two);
        gpihDestroyXBitmap(&right);
    }
}

TEST_F(HostPm, SwitchToRgbMakesColoursRgb) {
    PHostMemoryBitmap bmp = gpihCreateXBitmap(TheHost().hab, 4, 4);
    ASSERT_NE(bmp, nullptr);
    // gpihCreateXBitmap has switched this space already, as the box test above relies on, so this
    // checks that switching once more succeeds and leaves colours as RGB.
    EXPECT_TRUE(gpihSwitchToRGB(bmp->hpsMem));
    GpiSetColor(bmp->hpsMem, 0xFF8000);
    RECTL r{0, 0, 3, 3};
    gpihBox(bmp->hpsMem, DRO_FILL, &r);
    POINTL pt{1, 1};
    EXPECT_EQ(GpiQueryPel(bmp->hpsMem, &pt), 0xFF8000);
    gpihDestroyXBitmap(&bmp);
}

// ---- window helpers -------------------------------------------------------------------------

TEST_F(HostPm, PresColorOwnInheritedAndFallbacks) {
    HWND parent = NewWindow(HWND_DESKTOP, 1);
    HWND child = NewWindow(parent, 2, 10, 10);
    ASSERT_NE(child, NULLHANDLE);
    // Neither window has a colour yet, so the fallback decides: an RGB value comes back as it is,
    // a SYSCLR_ index is first looked up as a system colour.
    EXPECT_EQ(winhQueryPresColor(child, PP_BACKGROUNDCOLOR, FALSE, 0x010203), 0x010203);
    EXPECT_EQ(winhQueryPresColor(child, PP_BACKGROUNDCOLOR, FALSE, SYSCLR_DIALOGBACKGROUND),
              WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
    LONG rgb = 0xA0B0C0;
    WinSetPresParam(parent, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
    // The colour is now set on the parent alone. With FALSE the child ignores it and takes the
    // fallback, with TRUE it inherits it.
    EXPECT_EQ(winhQueryPresColor(child, PP_BACKGROUNDCOLOR, FALSE, 0x010203), 0x010203);
    EXPECT_EQ(winhQueryPresColor(child, PP_BACKGROUNDCOLOR, TRUE, 0x010203), 0xA0B0C0);
    rgb = 0x102030;
    WinSetPresParam(child, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
    EXPECT_EQ(winhQueryPresColor(child, PP_BACKGROUNDCOLOR, FALSE, 0x010203), 0x102030);
    // Destroying the parent takes the child with it.
    WinDestroyWindow(parent);
}

TEST_F(HostPm, WindowFontRoundTripNotifies) {
    HWND hwnd = NewWindow(HWND_DESKTOP, 3);
    EXPECT_EQ(winhQueryWindowFont(hwnd), nullptr);
    // Drops the messages of the window's creation, so that the count below is about the font call
    // alone.
    Messages.clear();
    EXPECT_TRUE(winhSetWindowFont(hwnd, "12.Courier Bold"));
    EXPECT_EQ(Count(WM_PRESPARAMCHANGED, PP_FONTNAMESIZE), 1u);
    // The returned string belongs to the caller, who gives it back with winhFree.
    PSZ font = winhQueryWindowFont(hwnd);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font, "12.Courier Bold");
    winhFree(font);
    // A null font name stands for the default font, which is then set on the window like any
    // other.
    EXPECT_TRUE(winhSetWindowFont(hwnd, nullptr));
    font = winhQueryWindowFont(hwnd);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font, cmnQueryDefaultFont());
    EXPECT_STREQ(cmnQueryDefaultFont(), "9.WarpSans");
    winhFree(font);
    WinDestroyWindow(hwnd);
}

TEST_F(HostPm, CenterWindowInParent) {
    HWND hwnd = NewWindow(HWND_DESKTOP, 4, 100, 50);
    RECTL desk;
    WinQueryWindowRect(HWND_DESKTOP, &desk);
    EXPECT_TRUE(winhCenterWindow(hwnd));
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    // The window starts at 0,0 and half of the free room goes to each side: on a desktop 1024
    // wide, (1024 - 100) / 2 = 462. The width stays as it was.
    EXPECT_EQ(swp.x, (desk.xRight - 100) / 2);
    EXPECT_EQ(swp.y, (desk.yTop - 50) / 2);
    EXPECT_EQ(swp.cx, 100);
    WinDestroyWindow(hwnd);
}

TEST_F(HostPm, ControlsFontOnlyInIdRange) {
    HWND dlg = NewWindow(HWND_DESKTOP, 5);
    // The ids sit on the edges of the range: 1 and 10000 are its ends and get the font, 10001 is
    // just past it. The dialog's own id, 5, lies in the range too, yet it stays without a font
    // because just its children are set.
    HWND a = NewWindow(dlg, 1, 5, 5), b = NewWindow(dlg, 10000, 5, 5),
         c = NewWindow(dlg, 10001, 5, 5);
    cmnSetControlsFont(dlg, 1, 10000);
    for (HWND hwnd : {a, b}) {
        PSZ font = winhQueryWindowFont(hwnd);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font, "9.WarpSans");
        winhFree(font);
    }
    EXPECT_EQ(winhQueryWindowFont(c), nullptr);
    EXPECT_EQ(winhQueryWindowFont(dlg), nullptr);
    WinDestroyWindow(dlg);
}

// ---- timer set --------------------------------------------------------------------------------

TEST_F(HostPm, TimerSetStartsAndStops) {
    HWND hwnd = NewWindow(HWND_DESKTOP, 6);
    PVOID set = TheHost().globals.pvXTimerSet;
    ASSERT_EQ(set, &TheHost().timers);
    EXPECT_EQ(tmrStartXTimer(set, hwnd, 1, 100), 1);
    // With a period of 100 the timer is due at 100, 200 and 300, so 350 gives three messages. They
    // reach the window when DrvProcessPending runs, not when the clock moves.
    DrvAdvanceClock(350);
    DrvProcessPending();
    EXPECT_EQ(Count(WM_TIMER, 1), 3u);
    EXPECT_TRUE(tmrStopXTimer(set, hwnd, 1));
    DrvAdvanceClock(300);
    DrvProcessPending();
    EXPECT_EQ(Count(WM_TIMER, 1), 3u);
    // Any address that isn't the host's timer set has to be refused, here that of a plain int: 0
    // for the start, FALSE for the stop.
    int other = 0;
    EXPECT_EQ(tmrStartXTimer(&other, hwnd, 1, 100), 0) << "not the host's timer set";
    EXPECT_FALSE(tmrStopXTimer(&other, hwnd, 1));
    WinDestroyWindow(hwnd);
}

// ---- exception handler, help --------------------------------------------------------------------

TEST_F(HostPm, ExceptionHandlerResumesAtJumpPoint) {
    for (int round = 0; round < 2; ++round) { // a second fault works as well as the first
        HostExceptionRecord rec;
        std::memset(&rec, 0, sizeof rec);
        // The handler finds the jump point through this record, so the handler is entered before
        // the record is registered, and setjmp must have run before the fault.
        rec.RegRec2.ExceptionHandler = excHandlerLoud;
        ASSERT_EQ(DosSetExceptionHandler(&rec.RegRec2), 0u);
        volatile int resumed = 0;
        // setjmp first returns 0 and the write faults; the handler jumps back here with a value
        // other than 0, and the other branch runs. Jumping out of a signal handler can leave the
        // signal blocked, and then a second fault would end the process, which is why there are
        // two rounds.
        if (setjmp(rec.jmpThread) == 0) {
            volatile int *p = FaultAddress();
            *p = 42;
        } else {
            resumed = 1;
        }
        // The record lies on the stack, so it must be unregistered before this round ends.
        DosUnsetExceptionHandler(&rec.RegRec2);
        EXPECT_EQ(resumed, 1) << round;
    }
}

TEST_F(HostPm, DisplayHelpFindsPanel) {
    char path[] = "/tmp/hosthelpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << ":panel 1000 First\n:panel 1002 Second one\n";
    // Panel 1002 is in the file. The calls after it fail for one reason each: a panel number that
    // isn't there, a file that doesn't exist, and no file name.
    EXPECT_TRUE(ctrDisplayHelp(&TheHost().globals, path, 1002));
    EXPECT_FALSE(ctrDisplayHelp(&TheHost().globals, path, 1001));
    EXPECT_FALSE(ctrDisplayHelp(&TheHost().globals, "/nonexistent/x.HLP", 1000));
    EXPECT_FALSE(ctrDisplayHelp(&TheHost().globals, nullptr, 1000));
    unlink(path);
}

TEST_F(HostPm, HostWindowsHaveTheirRolesAndTheHelpWindowItsTitle) {
    Host &h = TheHost();
    EXPECT_EQ(DrvQueryWindowRole(h.hwndTooltip), static_cast<ULONG>(DRV_ROLE_TOOLTIP));
    char path[] = "/tmp/hosthelpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << ":panel 7 The title\ntext\n:panel 8 Another\nmore\n";
    ASSERT_TRUE(ctrDisplayHelp(&h.globals, path, 7));
    HWND help = HelpWindow();
    ASSERT_NE(help, NULLHANDLE);
    EXPECT_EQ(DrvQueryWindowRole(help), static_cast<ULONG>(DRV_ROLE_DIALOG));
    // The window's parent must be the desktop itself, not the bar.
    EXPECT_EQ(WinQueryWindow(help, QW_PARENT), WinQueryDesktopWindow(h.hab, NULLHANDLE))
        << "a top-level window";
    char text[32] = "";
    EXPECT_EQ(WinQueryWindowText(help, sizeof text, text), 9);
    EXPECT_STREQ(text, "The title");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), help);
    // A second request while the window is open keeps the handle and changes the title, so callers
    // needn't close it first.
    ASSERT_TRUE(ctrDisplayHelp(&h.globals, path, 8));
    EXPECT_EQ(HelpWindow(), help) << "one help window, refilled";
    WinQueryWindowText(help, sizeof text, text);
    EXPECT_STREQ(text, "Another");
    CloseHelpWindow();
    EXPECT_EQ(HelpWindow(), NULLHANDLE);
    // Closing destroys the window; it isn't just hidden.
    EXPECT_FALSE(WinIsWindow(h.hab, help));
    unlink(path);
}

TEST_F(HostPm, WidgetMenuTakesKeyboardAndPointerWhileOpen) {
    WidgetRec *w = CreateWidget(&RecordClass, "Record", "");
    ASSERT_NE(w, nullptr);
    OpenWidgetMenu(*w, POINTL{5, 5});
    ASSERT_TRUE(WidgetMenuOpen());
    HWND menu = WidgetMenuWindow();
    EXPECT_EQ(DrvQueryWindowRole(menu), static_cast<ULONG>(DRV_ROLE_MENU));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), menu);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), menu);
    EXPECT_TRUE(WinIsWindowVisible(menu));
    RECTL item;
    ASSERT_TRUE(WidgetMenuItemRect(MenuItem::Remove, item));
    // The origin is at the bottom left, so yTop above yBottom means that the item has a height.
    EXPECT_GT(item.yTop, item.yBottom);
    DestroyWidget(*w); // its menu goes with it
    EXPECT_FALSE(WidgetMenuOpen());
    // If the capture outlived the widget, the pointer would stay tied to a menu that nobody can
    // see.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    EXPECT_FALSE(WinIsWindowVisible(menu));
}

TEST_F(HostPm, TooltipStaysInsideTheMonitorOfItsWidget) {
    Host &h = TheHost();
    WantedSize = SIZEL{100, 20};
    WidgetRec *a = CreateWidget(&RecordClass, "Record", "");
    WidgetRec *b = CreateWidget(&RecordClass, "Record", "");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Two monitors side by side; the second widget (x 100..200) lies on the first one.
    DRVMONITOR mons[2] = {{{0, 0, 220, 768}, "LEFT", TRUE}, {{220, 0, 1024, 768}, "RIGHT", FALSE}};
    ASSERT_TRUE(DrvSetMonitors(mons, 2));
    TipAnswer = "a tooltip text long enough to reach past the first monitor's right edge";
    ShowTooltip(*b);
    SWP swp{};
    WinQueryWindowPos(h.hwndTooltip, &swp);
    EXPECT_TRUE(WinIsWindowVisible(h.hwndTooltip));
    // The widget begins at 100 and the left monitor ends at 220, which leaves 120. A narrower
    // tooltip would fit without being moved, and the next check would prove nothing.
    ASSERT_GT(swp.cx, 120) << "wider than the room right of the widget";
    EXPECT_EQ(swp.x + swp.cx, 220) << "moved left to the left monitor's edge";
    EXPECT_GE(swp.x, 0);
    EXPECT_EQ(swp.y, 22) << "above the bar";
    HideTooltip();
    EXPECT_FALSE(WinIsWindowVisible(h.hwndTooltip));
    // Undoes the two monitors, and the lines below the text and the size, because later tests use
    // the same host and globals.
    DrvSetMonitors(nullptr, 0);
    TipAnswer = "tip text";
    WantedSize = SIZEL{25, 9};
    DestroyWidget(*a);
    DestroyWidget(*b);
}

std::vector<std::string> BoxTexts;
// Takes the place of the message box: it keeps the text for the test and answers yes, so nothing
// waits for a user.
ULONG EXPENTRY AnswerYes(PVOID, PDRVMSGBOXINFO info) {
    BoxTexts.push_back(info->pszText);
    return MBID_YES;
}

TEST_F(HostPm, WidgetMenuLetterChoosesItsItem) {
    WidgetRec *w = CreateWidget(&RecordClass, "Record", "");
    ASSERT_NE(w, nullptr);
    OpenWidgetMenu(*w, POINTL{5, 5});
    BoxTexts.clear();
    DrvSetMsgBoxProc(AnswerYes, nullptr);
    DrvPostChar('h', 0, KC_CHAR); // Help is greyed: this class gives no help library
    DrvProcessPending();
    EXPECT_TRUE(WidgetMenuOpen());
    DrvPostChar('R', 0, KC_CHAR);
    DrvProcessPending();
    // The host's procedures come back before the first ASSERT, since a failed one leaves the test
    // and would keep AnswerYes in place for the next.
    InstallDriverProcs(nullptr);
    EXPECT_FALSE(WidgetMenuOpen());
    ASSERT_EQ(BoxTexts.size(), 1u);
    EXPECT_NE(BoxTexts[0].find("Remove the widget Recording widget"), std::string::npos)
        << BoxTexts[0];
    // The record is still read after the widget's removal, so it has to outlive its window.
    // Nothing is left here to destroy.
    EXPECT_FALSE(w->alive) << "removed after yes";
}

// This class has no settings entry and no help library: Properties and Help are greyed, and
// every movement key lands on Remove, the one item left.
// The widget of a class without settings or help: of its own items only Remove is enabled; of
// the bar's, Bar properties and Close bar (Add is greyed: no REXX Kymo class; Move left and right
// at the ends). The keys pass over the greyed ones.
TEST_F(HostPm, WidgetMenuKeysPassOverGreyedItems) {
    // Each list must end on Remove. Three times up goes from nothing chosen to Close bar, Bar
    // properties and Remove; End chooses Close bar itself, so two steps up are enough.
    const std::vector<std::vector<USHORT>> cases = {
        {VK_DOWN},
        {VK_HOME},
        {VK_UP, VK_UP, VK_UP},
        {VK_END, VK_UP, VK_UP},
        {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, // Remove, Bar properties, Close bar, Remove
    };
    for (const auto &keys : cases) {
        SCOPED_TRACE(keys.size());
        WidgetRec *w = CreateWidget(&RecordClass, "Record", "");
        ASSERT_NE(w, nullptr);
        OpenWidgetMenu(*w, POINTL{5, 5});
        BoxTexts.clear();
        DrvSetMsgBoxProc(AnswerYes, nullptr);
        for (USHORT vk : keys)
            DrvPostChar(0, vk, 0);
        DrvPostChar('\r', VK_NEWLINE, 0);
        DrvProcessPending();
        InstallDriverProcs(nullptr);
        EXPECT_FALSE(WidgetMenuOpen());
        // Remove asks before it acts, so one box shows that Enter reached it.
        EXPECT_EQ(BoxTexts.size(), 1u) << "Enter did not choose Remove";
        // When the keys missed Remove the widget is still there, and it is destroyed so that the
        // next case starts without it.
        if (w->alive)
            DestroyWidget(*w);
    }
}

// ---- a widget of the test's own class
// ------------------------------------------------------------

TEST_F(HostPm, WidgetNotificationsAndMessagesBothWays) {
    Host &h = TheHost();
    WidgetRec *w = CreateWidget(&RecordClass, "Record", "A=1;");
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(Messages.empty());
    // Creation comes before the size query, so the widget has its setup string before it is asked
    // how large it wants to be.
    EXPECT_EQ(Messages[0].msg, static_cast<ULONG>(WM_CREATE));
    EXPECT_EQ(Messages[0].text, "A=1;");
    EXPECT_EQ(w->hw.pGlobals, &h.globals);
    EXPECT_EQ(w->hw.hwndWidget, w->hwnd);
    EXPECT_NE(w->hw.pfnwpDefWidgetProc, nullptr);
    EXPECT_EQ(Count(WM_CONTROL, MAKEULONG(HOST_ID_HOST, HOSTN_QUERYSIZE)), 1u);
    SWP swp;
    WinQueryWindowPos(w->hwnd, &swp);
    EXPECT_EQ(swp.cx, 25);
    EXPECT_EQ(swp.cy, 9);
    WinQueryWindowPos(h.hwndBar, &swp);
    EXPECT_GE(swp.cx, 25);

    // Host -> widget: a new setup string.
    LHANDLE handle = SettingsHandleOf(*w);
    EXPECT_TRUE(ctrSetSetupString(handle, "B=2;"));
    EXPECT_EQ(w->setup, "B=2;");
    // The notification is the last message, and w->setup has the new string as well: the host
    // stores it and tells the widget.
    ASSERT_EQ(Messages.back().mp1, MAKEULONG(HOST_ID_HOST, HOSTN_SETUPCHANGED));
    EXPECT_EQ(Messages.back().text, "B=2;");
    // A handle of 0 and one that belongs to no widget are both refused.
    EXPECT_FALSE(ctrSetSetupString(0, "C=3;"));
    EXPECT_FALSE(ctrSetSetupString(handle + 1000, "C=3;"));

    // Widget -> host: save setup, recalc.
    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(h.hwndBar, HOSTM_SAVESETUP, MPFROMHWND(w->hwnd), MPFROMP("D=4;"))),
        static_cast<ULONG>(TRUE));
    EXPECT_EQ(w->setup, "D=4;");
    // The widget reads its setup through this pointer, so it has to follow the stored string;
    // after a save the old address may no longer be valid.
    EXPECT_STREQ(w->hw.pcszSetupString, "D=4;");
    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(h.hwndBar, HOSTM_SAVESETUP, MPFROMHWND(12345), MPFROMP("E=5;"))),
        static_cast<ULONG>(FALSE));
    // A new wish changes nothing by itself. The host asks again on HOSTM_RECALC, which is posted
    // here and so takes effect in DrvProcessPending, with exactly one more size query.
    WantedSize = {40, 11};
    size_t before = Count(WM_CONTROL, MAKEULONG(HOST_ID_HOST, HOSTN_QUERYSIZE));
    WinPostMsg(h.hwndBar, HOSTM_RECALC, MPFROMLONG(9), MPVOID);
    DrvProcessPending();
    EXPECT_EQ(Count(WM_CONTROL, MAKEULONG(HOST_ID_HOST, HOSTN_QUERYSIZE)), before + 1);
    WinQueryWindowPos(w->hwnd, &swp);
    EXPECT_EQ(swp.cx, 40);

    // Tooltip: text request, shown, update, hidden.
    Messages.clear();
    ShowTooltip(*w);
    // Two messages in this order: the text is asked for first and the show notice follows, so the
    // widget has answered before it hears that its tooltip is up.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0].mp1, MAKEULONG(HOST_ID_TOOLTIP, HOSTTTN_NEEDTEXT));
    EXPECT_EQ(Messages[0].text, "7001");
    EXPECT_EQ(Messages[1].mp1, MAKEULONG(HOST_ID_TOOLTIP, HOSTTTN_SHOW));
    EXPECT_EQ(h.tooltipText, "tip text");
    EXPECT_TRUE(WinIsWindowVisible(h.hwndTooltip));
    // Sent through the handle in the globals, which is how a widget reaches the tooltip window.
    // The text changes while the tooltip is shown.
    WinSendMsg(h.globals.hwndTooltip, HOSTM_TOOLTIPUPDATE, MPFROMP("new tip"), MPVOID);
    EXPECT_EQ(h.tooltipText, "new tip");
    HideTooltip();
    EXPECT_EQ(Messages.back().mp1, MAKEULONG(HOST_ID_TOOLTIP, HOSTTTN_POP));
    EXPECT_FALSE(WinIsWindowVisible(h.hwndTooltip));

    DestroyWidget(*w);
    EXPECT_EQ(Messages.back().msg, static_cast<ULONG>(WM_DESTROY));
    EXPECT_FALSE(w->alive);
    // The handle was good until the widget was destroyed. A caller that still has it gets FALSE.
    EXPECT_FALSE(ctrSetSetupString(handle, "F=6;")) << "no widget behind the handle any more";
    WantedSize = {25, 9};
}

} // namespace
