// test_live_loop.cpp: the window manager's message loop on the live display, in-process against
// a virtual X server: events that libxcb read during a round trip, the wake-up of a waiting
// loop, exposures answered from the screen, the window manager's close, timers on the wall
// clock.
#include "xserver.h"

#include <os2.h>
#include <pmdriver.h>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace livetest;

namespace {

// Drives the window system's live backend in-process and checks it from outside, through the
// virtual X server's own connection and screen. The fixture points DISPLAY at that server and
// shows one window, which its procedure fills with a single colour; a test then injects input or X
// requests and runs the message loop. Tests bound their waits with a timer whose message ends the
// loop run, so an event that does not arrive gives a failed check, not a hang. The paint counter
// is shared by the whole process, so it means something only as a difference between two readings.
int paints = 0;

MRESULT EXPENTRY LoopProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        ++paints;
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        // Switches the presentation space to RGB, so that 0x3366CC below is a colour and not a
        // colour index; the screen checks look for this same value.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        WinFillRect(hps, &r, 0x3366CC);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A steady clock, so setting the system time cannot disturb a measurement. Only differences
// between two calls have a meaning.
uint64_t Ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

class LiveLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!x_.Start({"-screen", "0", "1024x768x24"}, why))
            GTEST_SKIP() << "no virtual X server: " << why;
        // 200 x 50 at 100,100 from the bottom: X rows 618..667.
        ASSERT_NO_FATAL_FAILURE(OpenWindowOn(x_, "loop", 100, 100, 200, 50));
        // Index 0 exists: OpenWindowOn has waited until the server listed a window. The tests use
        // this id to address the window as a foreign X client.
        xid_ = x_.BarWindows()[0].xid;
    }
    // Starts the window system on display x and shows one window of the test's class there.
    void OpenWindowOn(VirtualDisplay &x, const char *title, LONG left, LONG bottom, LONG cx,
                      LONG cy) {
        // Comes before the window system starts, since that connects to the display named at that
        // moment; the 1 replaces a value left by an earlier test.
        setenv("DISPLAY", x.Name().c_str(), 1);
        ASSERT_TRUE(DrvSelectBackend(DRV_BACKEND_LIVE));
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        // CS_MOVENOTIFY is what makes PM send WM_MOVE, which the test of a foreign client's move
        // counts.
        ASSERT_TRUE(WinRegisterClass(hab_, "LiveLoop", LoopProc, CS_MOVENOTIFY, 0));
        hwnd_ = WinCreateWindow(HWND_DESKTOP, "LiveLoop", title, WS_VISIBLE, left, bottom, cx, cy,
                                NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(hwnd_, NULLHANDLE);
        // The wait below only asks the X server and does not run the loop, so pending work and
        // buffered requests have to go out first.
        DrvProcessPending();
        DrvFlushWindow(hwnd_);
        ASSERT_TRUE(WaitUntil([&] { return !x.BarWindows().empty(); }, 5000))
            << "no window on display " << x.Name();
    }
    void TearDown() override {
        // GoogleTest calls this after a skipped or failed SetUp too, and one test ends the window
        // system itself; in both cases a null hab_ means there is nothing to end. The queue goes
        // before its anchor block.
        if (hab_) {
            WinDestroyMsgQueue(hmq_);
            WinTerminate(hab_);
        }
    }
    // The next message for the window (WM_PAINT dispatched on the way); 0 when the loop ended.
    ULONG NextFor(const std::vector<ULONG> &wanted) {
        QMSG q;
        // Blocks until a message comes, so callers include WM_TIMER in the wanted list unless they
        // expect the loop to end.
        while (WinGetMsg(hab_, &q, NULLHANDLE, 0, 0)) {
            for (ULONG m : wanted)
                if (q.msg == m)
                    return m;
            // Reached only by messages nobody asked for. A wanted one is returned undispatched, so
            // the window procedure does not see it.
            WinDispatchMsg(hab_, &q);
        }
        return 0;
    }

    VirtualDisplay x_;
    HAB hab_ = NULLHANDLE;
    HMQ hmq_ = NULLHANDLE;
    HWND hwnd_ = NULLHANDLE;
    xcb_window_t xid_ = 0;
};

TEST_F(LiveLoop, AnEventReadDuringARoundTripIsHandledWithoutFurtherTraffic) {
    // A point inside the window, which covers X columns 100..299 and rows 618..667.
    x_.MoveTo(150, 640);
    x_.Button(1, true);
    x_.Button(1, false);
    // The server has sent the events; a round trip of the bar's own connection reads them into
    // libxcb's queue, where polling the socket does not see them.
    DrvFlushWindow(hwnd_);
    // The way out on failure: an event left in libxcb's queue would let this timer win after three
    // seconds, and both checks below would fail.
    WinStartTimer(hab_, hwnd_, 1, 3000);
    const uint64_t start = Ms();
    EXPECT_EQ(NextFor({WM_BUTTON1DOWN, WM_TIMER}), ULONG(WM_BUTTON1DOWN));
    EXPECT_LT(Ms() - start, 1000u);
}

TEST_F(LiveLoop, DrvWakeUpEndsAWaitingLoopAtOnce) {
    // A minute is far beyond the limit checked below, so only the wake-up can end the wait in
    // time.
    WinStartTimer(hab_, hwnd_, 1, 60000);
    std::thread waker([] {
        // Gives the loop time to enter its wait, so that the wake-up meets a loop that is really
        // blocked.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        DrvWakeUp();
    });
    const uint64_t start = Ms();
    // 0 means WinGetMsg reported the end of the loop, not that a timer message came.
    EXPECT_EQ(NextFor({WM_TIMER}), 0u);
    const uint64_t took = Ms() - start;
    waker.join();
    // Shows that the loop did wait. The bound is below 200 because the thread may begin its sleep
    // before the start time is read.
    EXPECT_GE(took, 150u);
    EXPECT_LT(took, 1000u);
}

TEST_F(LiveLoop, TimersRunOnTheWallClock) {
    WinStartTimer(hab_, hwnd_, 1, 100);
    const uint64_t start = Ms();
    int ticks = 0;
    while (Ms() - start < 1000 && NextFor({WM_TIMER}) == WM_TIMER)
        ++ticks;
    // A period of 100 ms gives about ten ticks in a second. Time is checked only before each wait,
    // so a wait begun just before the limit can still add an eleventh.
    EXPECT_GE(ticks, 8);
    EXPECT_LE(ticks, 11);
}

TEST_F(LiveLoop, AnExposureIsAnsweredFromTheScreenWithoutAPaint) {
    ASSERT_TRUE(WaitUntil(
        [&] { return x_.Pels(150, 640, 1, 1) == std::vector<uint32_t>{0x3366CC}; }, 3000));
    // Read after the window's colour is on the screen, so the first paint is not counted as an
    // answer to the exposure.
    const int before = paints;
    // Another client's window covers ours, then goes.
    xcb_connection_t *c = x_.Conn();
    const xcb_window_t cover = xcb_generate_id(c);
    // The values follow the order of the mask bits: background pixel first, then
    // override-redirect, which keeps a window manager from placing the window.
    const uint32_t values[] = {0xFF0000, 1};
    // Covers columns 90..389 and rows 600..699, and so the whole of our window.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, x_.Root(), 90, 600, 300, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    x_.Sync();
    // Makes sure our window is really hidden; otherwise removing the cover would expose nothing
    // and the test would prove nothing.
    EXPECT_EQ(x_.Pels(150, 640, 1, 1), std::vector<uint32_t>{0xFF0000});
    xcb_destroy_window(c, cover);
    x_.Sync();
    WinStartTimer(hab_, hwnd_, 1, 300);
    NextFor({WM_TIMER}); // the loop handles the exposure meanwhile
    EXPECT_EQ(x_.Pels(150, 640, 1, 1), std::vector<uint32_t>{0x3366CC});
    // Checks all 10000 pels, since a partly restored window could still pass the single-pel check.
    EXPECT_EQ(x_.Pels(100, 618, 200, 50), std::vector<uint32_t>(200 * 50, 0x3366CC));
    EXPECT_EQ(paints, before) << "the exposure sent WM_PAINT again";
}

struct KeyCase {
    const char *what;
    std::vector<uint32_t> hold; // keysyms held down around the key
    uint32_t key;
    // The expected WM_CHAR: flags is the low word of mp1, ch the low and vk the high word of mp2.
    USHORT ch, vk, flags;
};

TEST_F(LiveLoop, KeysBecomeWmCharForTheFocusWindow) {
    // KC_CHAR is set exactly where ch is not 0, and KC_VIRTUALKEY exactly where vk is not 0. Ctrl
    // and Alt leave the letter as it is: Ctrl+C expects 'c', not a control code.
    const KeyCase cases[] = {
        {"letter", {}, XKB_KEY_a, 'a', 0, KC_CHAR},
        {"Shift letter", {XKB_KEY_Shift_L}, XKB_KEY_a, 'A', 0, KC_CHAR | KC_SHIFT},
        {"digit", {}, XKB_KEY_7, '7', 0, KC_CHAR},
        {"Ctrl letter", {XKB_KEY_Control_L}, XKB_KEY_c, 'c', 0, KC_CHAR | KC_CTRL},
        {"Alt letter", {XKB_KEY_Alt_L}, XKB_KEY_x, 'x', 0, KC_CHAR | KC_ALT},
        {"Tab", {}, XKB_KEY_Tab, '\t', VK_TAB, KC_CHAR | KC_VIRTUALKEY},
        {"Shift Tab", {XKB_KEY_Shift_L}, XKB_KEY_Tab, 0, VK_BACKTAB, KC_VIRTUALKEY | KC_SHIFT},
        {"Enter", {}, XKB_KEY_Return, '\r', VK_NEWLINE, KC_CHAR | KC_VIRTUALKEY},
        {"Escape", {}, XKB_KEY_Escape, 0x1B, VK_ESC, KC_CHAR | KC_VIRTUALKEY},
        {"Backspace", {}, XKB_KEY_BackSpace, 0x08, VK_BACKSPACE, KC_CHAR | KC_VIRTUALKEY},
        {"Delete", {}, XKB_KEY_Delete, 0, VK_DELETE, KC_VIRTUALKEY},
        {"Insert", {}, XKB_KEY_Insert, 0, VK_INSERT, KC_VIRTUALKEY},
        {"Home", {}, XKB_KEY_Home, 0, VK_HOME, KC_VIRTUALKEY},
        {"End", {}, XKB_KEY_End, 0, VK_END, KC_VIRTUALKEY},
        {"Left", {}, XKB_KEY_Left, 0, VK_LEFT, KC_VIRTUALKEY},
        {"Up", {}, XKB_KEY_Up, 0, VK_UP, KC_VIRTUALKEY},
        {"space", {}, XKB_KEY_space, ' ', VK_SPACE, KC_CHAR | KC_VIRTUALKEY},
    };
    WinSetFocus(HWND_DESKTOP, hwnd_);
    x_.MoveTo(150, 640); // keys go to the window under the pointer without a window manager
    for (const KeyCase &c : cases) {
        // The modifiers go down first and up last, so the key is both pressed and released while
        // they are held. All of it is sent before the loop runs.
        for (uint32_t k : c.hold)
            x_.Key(k, true);
        x_.Key(c.key, true);
        x_.Key(c.key, false);
        for (uint32_t k : c.hold)
            x_.Key(k, false);
        WinStartTimer(hab_, hwnd_, 1, 3000);
        QMSG q{};
        bool got = false;
        // Takes the first WM_CHAR that is not a modifier's. A message left over from one case
        // would be taken for the next and fail its checks.
        while (!got && WinGetMsg(hab_, &q, NULLHANDLE, 0, 0)) {
            const USHORT vk = SHORT2FROMMP(q.mp2);
            if (q.msg == WM_CHAR && (vk == VK_SHIFT || vk == VK_CTRL || vk == VK_ALT))
                continue; // the modifier's own press, as PM reports it
            if (q.msg == WM_CHAR || q.msg == WM_TIMER)
                got = true;
            else
                WinDispatchMsg(hab_, &q);
        }
        // Otherwise a late tick could end the next case's wait before its key arrives.
        WinStopTimer(hab_, hwnd_, 1);
        // Fatal, because after a timeout q holds the timer message and the fields compared below
        // would mean nothing.
        ASSERT_EQ(q.msg, ULONG(WM_CHAR)) << c.what;
        EXPECT_EQ(q.hwnd, hwnd_) << c.what;
        EXPECT_EQ(SHORT1FROMMP(q.mp1), c.flags) << c.what;
        EXPECT_EQ(SHORT1FROMMP(q.mp2), c.ch) << c.what;
        EXPECT_EQ(SHORT2FROMMP(q.mp2), c.vk) << c.what;
    }
}

TEST_F(LiveLoop, WinSetPointerChangesTheCursorOverTheWindows) {
    x_.MoveTo(150, 640);
    // The baseline is read from the server, so the test needs no knowledge of what the arrow looks
    // like, only that the image changes and comes back.
    const std::vector<uint32_t> arrow = CursorImage(x_.Conn());
    ASSERT_FALSE(arrow.empty());
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), HPOINTER(SPTR_ARROW));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE)));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), HPOINTER(SPTR_SIZEWE));
    DrvFlushWindow(hwnd_); // the requests reach the server
    EXPECT_TRUE(WaitUntil([&] { return CursorImage(x_.Conn()) != arrow; }, 2000));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE)));
    DrvFlushWindow(hwnd_);
    EXPECT_TRUE(WaitUntil([&] { return CursorImage(x_.Conn()) == arrow; }, 2000));
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 999)) << "no such pointer";
}

TEST_F(LiveLoop, AMoveByAnotherClientReachesPm) {
    int moves = 0, sizes = 0;
    // The procedure below must convert to a plain function pointer, so it cannot capture; it
    // reaches the counters through these statics.
    static int *movesSeen, *sizesSeen;
    movesSeen = &moves;
    sizesSeen = &sizes;
    WinSubclassWindow(hwnd_, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_MOVE)
            ++*movesSeen;
        if (msg == WM_SIZE)
            ++*sizesSeen;
        return LoopProc(hwnd, msg, mp1, mp2);
    });
    // As a window manager would: X 300,200, 240 x 60 is PM 300, 768 - 260.
    const uint32_t v[] = {300, 200, 240, 60};
    xcb_configure_window(x_.Conn(), xid_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         v);
    x_.Sync();
    SWP swp{};
    EXPECT_TRUE(WaitUntil(
        [&] {
            // WaitUntil does not run the message loop itself. Each try therefore pumps it for
            // about 50 ms, or the server's notice of the change would stay unread.
            WinStartTimer(hab_, hwnd_, 1, 50);
            NextFor({WM_TIMER});
            WinQueryWindowPos(hwnd_, &swp);
            return swp.x == 300 && swp.y == 768 - 260;
        },
        3000))
        << swp.x << "," << swp.y;
    EXPECT_EQ(swp.cx, 240);
    EXPECT_EQ(swp.cy, 60);
    EXPECT_GE(moves, 1);
    EXPECT_GE(sizes, 1);
}

// Creates the atom if the server does not know it yet, and gives 0 when the request fails. The
// reply belongs to the caller, hence the free.
xcb_atom_t AtomOf(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

void CopyToClipboard(HAB hab, const char *text) {
    PVOID block = nullptr;
    ASSERT_EQ(DosAllocMem(&block, ULONG(strlen(text) + 1), PAG_COMMIT | PAG_READ | PAG_WRITE),
              ULONG(NO_ERROR));
    strcpy(static_cast<char *>(block), text);
    ASSERT_TRUE(WinOpenClipbrd(hab));
    // Drops what an earlier copy left, so the new text is all the clipboard holds.
    WinEmptyClipbrd(hab);
    // The block is not freed here: once handed over with CFI_POINTER it belongs to the clipboard.
    ASSERT_TRUE(WinSetClipbrdData(hab, block, CF_TEXT, CFI_POINTER));
    WinCloseClipbrd(hab);
}

TEST_F(LiveLoop, ACopyOwnsTheClipboardSelectionAndAnswersOtherPrograms) {
    CopyToClipboard(hab_, "copied text");
    xcb_connection_t *c = x_.Conn();
    const xcb_atom_t clipboard = AtomOf(c, "CLIPBOARD"), utf8 = AtomOf(c, "UTF8_STRING"),
                     prop = AtomOf(c, "TEST_PASTE");
    xcb_get_selection_owner_reply_t *o =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    ASSERT_TRUE(o);
    EXPECT_NE(o->owner, xcb_window_t(XCB_WINDOW_NONE));
    free(o);
    // Another program pastes: it asks, the bar's loop answers.
    const xcb_window_t w = xcb_generate_id(c);
    // Never mapped; it only gives the answer a window on which the property can be stored.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, x_.Root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(c, w, clipboard, utf8, prop, XCB_CURRENT_TIME);
    x_.Sync();
    // The request reaches the bar as an X event, so its loop has to run before an answer can
    // exist.
    WinStartTimer(hab_, hwnd_, 1, 300);
    NextFor({WM_TIMER});
    bool notified = false;
    WaitUntil(
        [&] {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
                // The top bit marks events sent by another client, as a selection's answer is:
                // 0x9F & 0x7F gives 0x1F, XCB_SELECTION_NOTIFY.
                notified = notified || (ev->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
                free(ev);
            }
            return notified;
        },
        2000);
    ASSERT_TRUE(notified);
    xcb_get_property_reply_t *p = xcb_get_property_reply(
        c, xcb_get_property(c, 1, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    ASSERT_TRUE(p);
    // Property data has no terminating NUL, so the string is built from the reported length.
    EXPECT_EQ(std::string(static_cast<const char *>(xcb_get_property_value(p)),
                          size_t(xcb_get_property_value_length(p))),
              "copied text");
    free(p);
}

TEST_F(LiveLoop, APasteReadsTheSelectionOfAnotherProgram) {
    CopyToClipboard(hab_, "own text");
    // Another program copies: it owns the selection and answers from a thread of its own.
    xcb_connection_t *other = xcb_connect(x_.Name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_atom_t clipboard = AtomOf(other, "CLIPBOARD");
    const xcb_window_t owner = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, owner, x_.Root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(other, owner, clipboard, XCB_CURRENT_TIME);
    // A round trip: once the reply is here, the server has processed the change of owner, and the
    // paste below cannot find the old one.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    // Answers a single request and then ends, which lets the join below return.
    std::thread answer([&] {
        while (xcb_generic_event_t *ev = xcb_wait_for_event(other)) {
            // Kept in a variable because the event is freed before the loop decides whether to
            // stop.
            const bool request = (ev->response_type & 0x7F) == XCB_SELECTION_REQUEST;
            if (request) {
                auto *e = reinterpret_cast<xcb_selection_request_event_t *>(ev);
                const char text[] = "from another program";
                // Written before the notification, since the requestor reads the property as soon
                // as it is notified. The size leaves out the NUL: 20 bytes.
                xcb_change_property(other, XCB_PROP_MODE_REPLACE, e->requestor, e->property,
                                    e->target, 8, sizeof text - 1, text);
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.requestor = e->requestor;
                n.selection = e->selection;
                n.target = e->target;
                n.property = e->property;
                xcb_send_event(other, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&n));
                // xcb only buffers requests; without the flush the answer might never leave this
                // connection.
                xcb_flush(other);
            }
            free(ev);
            if (request)
                break;
        }
    });
    // The paste does not wait for the other program: nothing at first (not the bar's own
    // older text), and its text once the loop has taken the answer.
    auto query = [&] {
        EXPECT_TRUE(WinOpenClipbrd(hab_));
        const PVOID data = WinQueryClipbrdData(hab_, CF_TEXT);
        // Copied while the clipboard is still open, as the pointer is not to be used after closing
        // it. No data gives an empty string.
        std::string text = data ? static_cast<const char *>(data) : "";
        WinCloseClipbrd(hab_);
        return text;
    };
    std::string pasted = query();
    EXPECT_EQ(pasted, "");
    WinStartTimer(hab_, hwnd_, 1, 50);
    // Each round runs the loop until a tick and then asks again, ending at the first text that is
    // not empty or after three seconds.
    for (const uint64_t end = Ms() + 3000; pasted.empty() && Ms() < end; pasted = query())
        NextFor({WM_TIMER});
    WinStopTimer(hab_, hwnd_, 1);
    // The thread uses the connection, so it must have ended before the disconnect.
    answer.join();
    xcb_disconnect(other);
    EXPECT_EQ(pasted, "from another program");
}

TEST_F(LiveLoop, TheWindowManagersCloseBecomesWmClose) {
    xcb_connection_t *c = x_.Conn();
    auto atom = [&](const char *name) {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xid_;
    ev.type = atom("WM_PROTOCOLS");
    // In a WM_PROTOCOLS message the first data word names the protocol, here the request to close.
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is the bar.
    xcb_send_event(c, 0, xid_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    x_.Sync();
    WinStartTimer(hab_, hwnd_, 1, 3000);
    EXPECT_EQ(NextFor({WM_CLOSE, WM_TIMER}), ULONG(WM_CLOSE));
}

// A window system ended and started again in the same process connects to the display named
// then, and its loop waits again although the one before was woken up to end.
TEST_F(LiveLoop, AStartAfterAnEndConnectsAnewAndWaitsAgain) {
    // The wake-up comes before the loop waits, so it has to be remembered for the next WinGetMsg
    // to end at once. No timer is running to help.
    DrvWakeUp();
    EXPECT_EQ(NextFor({WM_TIMER}), 0u) << "the woken loop goes on";
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    // Keeps TearDown from ending the window system a second time if an assertion below fails
    // before a new one starts.
    hab_ = NULLHANDLE;
    x_.Stop(); // the first display is gone

    VirtualDisplay second;
    std::string why;
    ASSERT_TRUE(second.Start({"-screen", "0", "800x600x24"}, why)) << why;
    ASSERT_NO_FATAL_FAILURE(OpenWindowOn(second, "again", 10, 10, 120, 40));
    // The size differs from the first display's 1024 x 768, so values kept from the old connection
    // would show.
    SWP desk{};
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    EXPECT_EQ(desk.cx, 800);
    EXPECT_EQ(desk.cy, 600);
    WinStartTimer(hab_, hwnd_, 1, 50);
    EXPECT_EQ(NextFor({WM_TIMER}), ULONG(WM_TIMER)) << "the new loop does not wait";
    // Done here and not left to TearDown, because `second` is a local and its server is gone by
    // the time TearDown runs.
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    hab_ = NULLHANDLE;
}

} // namespace
