// test_live_ui.cpp: the bar's own user interface on a virtual X server, with the real module,
// interpreter and scripts: the tooltip on hover and its update in place, the widget menu from
// button 3 and its Properties, the Help of a failing script's box (which stays open) and the
// window manager's close of that box, dragging a sizeable widget's edge and the sizing cursor
// over it, the settings dialog's copy and paste through X's CLIPBOARD selection with another
// program (a large text, an owner of older targets only, an owner that never answers).
#include "clipowner.h"
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"
#include "xserver.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kymotest;
using namespace livetest;

namespace {

xcb_atom_t AtomOf(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// What another program pastes from the CLIPBOARD selection (as UTF8_STRING); empty when
// nobody answers within two seconds.
std::string ReadClipboard(const VirtualDisplay &x) {
    xcb_connection_t *c = xcb_connect(x.Name().c_str(), nullptr);
    std::string text;
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return text;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t prop = AtomOf(c, "KYMO_TEST_PASTE");
    xcb_convert_selection(c, w, AtomOf(c, "CLIPBOARD"), AtomOf(c, "UTF8_STRING"), prop,
                          XCB_CURRENT_TIME);
    xcb_flush(c);
    bool answered = false;
    WaitUntil(
        [&] {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
                answered = answered || (ev->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
                std::free(ev);
            }
            return answered;
        },
        2000);
    if (answered) {
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 1, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
        if (p)
            text.assign(static_cast<const char *>(xcb_get_property_value(p)),
                        size_t(xcb_get_property_value_length(p)));
        std::free(p);
    }
    xcb_disconnect(c);
    return text;
}

// Another program that copied `text`: it owns the CLIPBOARD selection and answers requests
// from a thread of its own until it is destroyed.
class ClipboardOwner {
  public:
    // Everything Answer uses (the connection, the window, both atoms) is set before the thread
    // starts, so those members need no lock. If the connection fails, no thread is started and the
    // object owns no selection.
    ClipboardOwner(const VirtualDisplay &x, std::string text) : text_(std::move(text)) {
        c_ = xcb_connect(x.Name().c_str(), nullptr);
        if (xcb_connection_has_error(c_))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        w_ = xcb_generate_id(c_);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY; // its destruction ends Answer
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w_, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        utf8_ = AtomOf(c_, "UTF8_STRING");
        targets_ = AtomOf(c_, "TARGETS");
        xcb_set_selection_owner(c_, w_, AtomOf(c_, "CLIPBOARD"), XCB_CURRENT_TIME);
        // A round trip: when its reply is here, the server has carried out the ownership request
        // before it. A paste the test triggers right after the constructor therefore asks this
        // object and not the previous owner.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        answering_ = std::thread([this] { Answer(); });
    }
    // Destroying the window sends Answer a DestroyNotify, which wakes it from its blocking wait
    // and ends its loop. The flush has to come before the join, or the request could stay in the
    // buffer and the join would wait forever. The connection is closed last because the thread
    // reads from it until then.
    ~ClipboardOwner() {
        if (answering_.joinable()) {
            xcb_destroy_window(c_, w_);
            xcb_flush(c_);
            answering_.join();
        }
        xcb_disconnect(c_);
    }
    int Requests() const { return requests_; }

  private:
    // Runs on the object's own thread. It ends at the DestroyNotify of its window, or when
    // xcb_wait_for_event returns null because the connection broke.
    void Answer() {
        while (xcb_generic_event_t *ev = xcb_wait_for_event(c_)) {
            const uint8_t type = ev->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST) {
                auto *e = reinterpret_cast<xcb_selection_request_event_t *>(ev);
                // The reply repeats the request's selection, target and time so that the asker can
                // match it to what it asked for.
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = e->time;
                n.requestor = e->requestor;
                n.selection = e->selection;
                n.target = e->target;
                n.property = e->property;
                // A program may ask for TARGETS first to learn which formats are offered, and
                // fetch the text with a second request. One paste can therefore count as two in
                // requests_.
                if (e->target == targets_) {
                    const xcb_atom_t list[] = {targets_, utf8_};
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, e->requestor, e->property,
                                        XCB_ATOM_ATOM, 32, 2, list);
                } else if (e->target == utf8_ || e->target == XCB_ATOM_STRING) {
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, e->requestor, e->property,
                                        e->target, 8, uint32_t(text_.size()), text_.data());
                } else {
                    // By the X selection convention, a property of None tells the asker that this
                    // target cannot be had.
                    n.property = XCB_ATOM_NONE;
                }
                xcb_send_event(c_, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&n));
                xcb_flush(c_);
                ++requests_;
            }
            std::free(ev);
            if (type == XCB_DESTROY_NOTIFY)
                break;
        }
    }

    std::string text_;
    xcb_connection_t *c_ = nullptr;
    xcb_window_t w_ = 0;
    xcb_atom_t utf8_ = 0, targets_ = 0;
    std::thread answering_;
    // Atomic because Answer counts on its thread while the test reads the count through Requests.
    std::atomic<int> requests_{0};
};

// Another program whose window holds the X keyboard focus, as a terminal does on a desktop;
// it counts the key presses that reach it.
class FocusedProgram {
  public:
    explicit FocusedProgram(const VirtualDisplay &x) {
        c_ = xcb_connect(x.Name().c_str(), nullptr);
        if (xcb_connection_has_error(c_))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        w_ = xcb_generate_id(c_);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w_, root, 600, 100, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_map_window(c_, w_);
        Sync();
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w_, XCB_CURRENT_TIME);
        Sync();
    }
    ~FocusedProgram() { xcb_disconnect(c_); }
    bool HasFocus() {
        xcb_get_input_focus_reply_t *r =
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const bool has = r && r->focus == w_;
        std::free(r);
        return has;
    }
    int KeyPresses() {
        Sync();
        while (xcb_generic_event_t *ev = xcb_poll_for_event(c_)) {
            presses_ += (ev->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(ev);
        }
        return presses_;
    }

  private:
    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    xcb_connection_t *c_ = nullptr;
    xcb_window_t w_ = 0;
    int presses_ = 0;
};

class LiveUi : public ::testing::Test {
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
    }
    bool StartLive(const std::string &widgets, bool waitForBar = true,
                   std::vector<std::string> extra = {}) {
        dir_.write("live.bar", "barflags 2\nframecolors 808080 FFFFFF\n" + widgets);
        std::vector<std::string> args{"--bar", dir_.file("live.bar"), "--log", dir_.file("log")};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = StartBar(args, dir_);
        return !waitForBar || WaitUntil([&] { return !Bar().empty(); }, 10000);
    }
    // The bar's frame; the override-redirect popups (tooltip, menu); the other top-level
    // windows (boxes, dialogs, help).
    std::vector<XWin> Bar() {
        return Select([](const XWin &w) { return !w.overrideRedirect && w.name == "kymobar"; });
    }
    std::vector<XWin> Popups() {
        return Select([](const XWin &w) { return w.overrideRedirect; });
    }
    std::vector<XWin> Tops() {
        return Select([](const XWin &w) { return !w.overrideRedirect && w.name != "kymobar"; });
    }
    std::vector<XWin> Select(bool (*wanted)(const XWin &)) {
        std::vector<XWin> list;
        for (const XWin &w : x_.BarWindows())
            if (wanted(w))
                list.push_back(w);
        return list;
    }
    std::vector<LogEvent> Log(const std::string &ev) {
        return Events(ReadLog(dir_.file("log")), ev);
    }
    void Press(int button, int x, int y) {
        x_.MoveTo(x, y);
        x_.Button(button, true);
        x_.Button(button, false, 20);
    }
    void Type(const std::vector<uint32_t> &keys) {
        for (uint32_t k : keys) {
            x_.Key(k, true);
            x_.Key(k, false);
        }
    }
    std::string Saved(const char *key) {
        const std::string bar = ReadFile(dir_.file("live.bar"));
        const size_t at = bar.find(std::string(key) + "=");
        return at == std::string::npos ? "" : bar.substr(at, bar.find(';', at) - at);
    }
    // Clicks at a point of the settings dialog given in its units (325 x 195, origin
    // bottom-left).
    void ClickInDialog(const XWin &d, int dux, int duy) {
        Press(1, d.x + dux * d.cx / 325, d.y + d.cy - duy * d.cy / 195);
    }
    // The end of the script editor's text, a new line, and "kymr.2 = 77"; then Apply.
    void TypeScriptAndApply(const XWin &d) {
        ClickInDialog(d, 120, 100);
        Type({XKB_KEY_Return, XKB_KEY_k, XKB_KEY_y, XKB_KEY_m, XKB_KEY_r, XKB_KEY_period, XKB_KEY_2,
              XKB_KEY_space, XKB_KEY_equal, XKB_KEY_space, XKB_KEY_7, XKB_KEY_7});
        ClickInDialog(d, 69, 11);
    }

    VirtualDisplay x_;
    TempDir dir_;
    // -1 until StartLive has run; TearDown kills nothing unless this is above zero.
    int pid_ = -1;
};

// ---- the tooltip -------------------------------------------------------------------------

TEST_F(LiveUi, HoverShowsTheScriptsTooltipBesideTheWidgetAndATickChangesItInPlace) {
    const char counting[] = "if datatype(kymr.user, 'W') then n = kymr.user + 1\n"
                            "else n = 1\n"
                            "kymr.user = n\n"
                            "kymr.1 = 30\n"
                            "kymr.tooltip = 'Run' n\n";
    ASSERT_TRUE(
        StartLive(TestWidget("kymr.1 = 50\n", 60000, 100) + TestWidget(counting, 500, 100)));
    const XWin bar = Bar()[0];
    const int px = bar.x + 150, py = bar.y + 12;
    x_.MoveTo(px, py);
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 3000)) << "no tooltip window";
    const XWin tip = Popups()[0];
    EXPECT_EQ(x_.AtomNames(tip.xid, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_TOOLTIP"});
    // Beside the widget, above the bottom bar, never under the pointer, inside the monitor.
    EXPECT_LE(tip.y + tip.cy, bar.y);
    EXPECT_FALSE(px >= tip.x && px < tip.x + tip.cx && py >= tip.y && py < tip.y + tip.cy);
    EXPECT_GE(tip.x, 0);
    EXPECT_GE(tip.y, 0);
    EXPECT_LE(tip.x + tip.cx, 1024);
    EXPECT_EQ(tip.x, bar.x + 100) << "at the widget's left edge";
    std::vector<LogEvent> tips = Log("tooltip");
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips[0]["widget"], "1");
    EXPECT_EQ(tips[0]["text"].rfind("Run ", 0), 0u) << tips[0]["text"];

    // Watch the window from here on: an update must neither unmap nor map it again.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_.Conn(), tip.xid, XCB_CW_EVENT_MASK, &mask);
    x_.Sync();
    const std::vector<uint32_t> before = x_.Pels(tip.x, tip.y, tip.cx, tip.cy);
    const size_t requested = Log("tooltip").size();
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const LogEvent &e : Log("tooltip"))
                if (e["source"] == "update" && e["text"] != tips[0]["text"])
                    return true;
            return false;
        },
        3000))
        << "no update reached the tooltip";
    EXPECT_GT(Log("tooltip").size(), requested);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<XWin> now = Popups();
            return now.size() == 1 && now[0].xid == tip.xid &&
                   x_.Pels(now[0].x, now[0].y, now[0].cx, now[0].cy) != before;
        },
        3000))
        << "the text shown did not change in the same window";
    int unmaps = 0, maps = 0;
    while (xcb_generic_event_t *ev = xcb_poll_for_event(x_.Conn())) {
        const uint8_t type = ev->response_type & 0x7F;
        if (type == XCB_UNMAP_NOTIFY &&
            reinterpret_cast<xcb_unmap_notify_event_t *>(ev)->window == tip.xid)
            ++unmaps;
        if (type == XCB_MAP_NOTIFY &&
            reinterpret_cast<xcb_map_notify_event_t *>(ev)->window == tip.xid)
            ++maps;
        std::free(ev);
    }
    EXPECT_EQ(unmaps, 0);
    EXPECT_EQ(maps, 0);

    // Leaving the widget hides it.
    x_.MoveTo(500, 300);
    EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); }, 3000)) << "leaving left it open";
}

TEST_F(LiveUi, UnderATopBarTheTooltipOpensBelowIt) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 50\nkymr.tooltip = 'below'\n", 60000, 100), true,
                          {"--position", "top"}));
    const XWin bar = Bar()[0];
    ASSERT_EQ(bar.y, 0);
    const int px = bar.x + 50, py = bar.y + 20;
    x_.MoveTo(px, py);
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 3000)) << "no tooltip window";
    const XWin tip = Popups()[0];
    EXPECT_GE(tip.y, bar.y + bar.cy);
    EXPECT_LT(tip.y + tip.cy, 768);
    EXPECT_FALSE(px >= tip.x && px < tip.x + tip.cx && py >= tip.y && py < tip.y + tip.cy);
    std::vector<LogEvent> tips = Log("tooltip");
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips[0]["text"], "below");
    // A press on the widget hides it.
    x_.Button(1, true);
    x_.Button(1, false, 20);
    EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); }, 3000)) << "a press left it open";
}

// ---- the widget menu ---------------------------------------------------------------------

TEST_F(LiveUi, ButtonThreeOpensTheMenuThatEscapeAndAClickElsewhereClose) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    const XWin bar = Bar()[0];
    Press(3, bar.x + 20, bar.y + 12);
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 3000)) << "no menu window";
    const XWin menu = Popups()[0];
    EXPECT_EQ(x_.AtomNames(menu.xid, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
    EXPECT_LE(menu.y + menu.cy, bar.y + 12) << "opens upward over a bottom bar";
    EXPECT_GE(menu.y, 0);
    Type({XKB_KEY_Escape});
    EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); }, 3000)) << "Escape left it open";

    Press(3, bar.x + 20, bar.y + 12);
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 3000));
    Press(1, 600, 300);
    EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); }, 3000)) << "a click elsewhere left it";
    std::vector<std::string> items;
    WaitUntil(
        [&] {
            items.clear();
            for (const LogEvent &e : Log("menu"))
                if (e["action"] == "close")
                    items.push_back(e["item"]);
            return items.size() == 2;
        },
        2000);
    EXPECT_EQ(items, (std::vector<std::string>{"escape", "click elsewhere"}));
    EXPECT_TRUE(Tops().empty()) << "closing the menu opened something";
}

// The open menu holds the pointer for itself, from the moment it shows, and lets it go when it
// closes: every time it opens again.
TEST_F(LiveUi, TheOpenMenuHoldsThePointerAndLetsItGoWhenItCloses) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    const XWin bar = Bar()[0];
    EXPECT_FALSE(x_.PointerHeldByAnother()) << "held before any menu";
    for (int round = 0; round < 3; round++) {
        Press(3, bar.x + 20, bar.y + 12);
        ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 3000)) << "round " << round;
        // The button's release (taken 20 ms after its press) ends the press's own hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(x_.PointerHeldByAnother()) << "the open menu does not hold it, round " << round;
        Type({XKB_KEY_Escape});
        ASSERT_TRUE(WaitUntil([&] { return Popups().empty(); }, 3000)) << "round " << round;
        EXPECT_TRUE(WaitUntil([&] { return !x_.PointerHeldByAnother(); }, 3000))
            << "still held after the menu closed, round " << round;
    }
}

// While another program has the keyboard focus, the open menu holds the keyboard as well as
// the pointer, so that its keys reach it (an arrow and Enter, or a mnemonic letter), and lets
// both go when it closes.
struct KeyChooseCase {
    const char *what;
    std::vector<uint32_t> keys;
    const char *item;
};

void PrintTo(const KeyChooseCase &c, std::ostream *os) {
    *os << c.what;
}

class LiveMenuKeys : public LiveUi, public ::testing::WithParamInterface<KeyChooseCase> {};

TEST_P(LiveMenuKeys, TheOpenMenuTakesTheKeysFromTheProgramThatHasTheFocus) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    FocusedProgram other(x_);
    ASSERT_TRUE(other.HasFocus());
    EXPECT_FALSE(x_.KeyboardHeldByAnother()) << "held before any menu";
    const XWin bar = Bar()[0];
    Press(3, bar.x + 20, bar.y + 12);
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 3000)) << "no menu window";
    EXPECT_TRUE(WaitUntil([&] { return x_.KeyboardHeldByAnother(); }, 3000))
        << "the open menu does not hold the keyboard";
    Type(GetParam().keys);
    EXPECT_TRUE(WaitUntil([&] { return Popups().empty(); }, 3000)) << "the keys left it open";
    EXPECT_EQ(other.KeyPresses(), 0) << "the menu's keys went to the focused program";
    std::vector<std::string> chosen;
    WaitUntil(
        [&] {
            chosen.clear();
            for (const LogEvent &e : Log("menu"))
                if (e["action"] == "choose")
                    chosen.push_back(e["item"]);
            return !chosen.empty();
        },
        3000);
    EXPECT_EQ(chosen, std::vector<std::string>{GetParam().item});
    EXPECT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "the item opened nothing";
    EXPECT_TRUE(WaitUntil([&] { return !x_.KeyboardHeldByAnother(); }, 3000))
        << "still held after the menu closed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveMenuKeys,
    ::testing::Values(
        KeyChooseCase{"DownAndReturn", {XKB_KEY_Down, XKB_KEY_Return}, "properties"},
        KeyChooseCase{"HomeDownAndReturn", {XKB_KEY_Home, XKB_KEY_Down, XKB_KEY_Return}, "help"},
        KeyChooseCase{"Mnemonic", {XKB_KEY_p}, "properties"},
        KeyChooseCase{"MnemonicOfHelp", {XKB_KEY_h}, "help"}),
    [](const ::testing::TestParamInfo<KeyChooseCase> &i) { return std::string(i.param.what); });

// `what` becomes part of the test's name through the generator at the instantiation, so it may
// hold letters and digits but no spaces.
struct ChooseCase {
    const char *what;
    bool byKey;
};

void PrintTo(const ChooseCase &c, std::ostream *os) {
    *os << c.what;
}

class LiveMenuProperties : public LiveUi, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(LiveMenuProperties, OpensTheSettingsDialogWhoseApplyStoresTheScript) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    const XWin bar = Bar()[0];
    Press(3, bar.x + 20, bar.y + 12);
    ASSERT_TRUE(WaitUntil([&] { return !Popups().empty(); }, 3000)) << "no menu window";
    const XWin menu = Popups()[0];
    if (GetParam().byKey)
        Type({XKB_KEY_Home, XKB_KEY_Return}); // Properties is the first item
    else
        Press(1, menu.x + menu.cx / 2, menu.y + 3 + 6); // inside the first item's row
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no settings dialog";
    EXPECT_TRUE(Popups().empty()) << "the menu stayed open";
    const XWin d = Tops()[0];
    EXPECT_EQ(d.name, "REXX Kymo - Settings");
    EXPECT_EQ(x_.Cardinals(d.xid, "WM_TRANSIENT_FOR"), std::vector<uint32_t>{bar.xid});
    TypeScriptAndApply(d);
    EXPECT_TRUE(
        WaitUntil([&] { return Saved("SCRIPT").find("kymr.2 %3D 77") != std::string::npos; }, 3000))
        << Saved("SCRIPT");
    EXPECT_NE(Saved("SCRIPT").find("kymr.1 %3D 40"), std::string::npos) << Saved("SCRIPT");
    Type({XKB_KEY_Escape});
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "Escape left it open";
    std::vector<LogEvent> chosen;
    for (const LogEvent &e : Log("menu"))
        if (e["action"] == "choose")
            chosen.push_back(e);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]["item"], "properties");
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveMenuProperties,
                         ::testing::Values(ChooseCase{"ByKey", true}, ChooseCase{"ByClick", false}),
                         [](const ::testing::TestParamInfo<ChooseCase> &i) {
                             return std::string(i.param.what);
                         });

// ---- the clipboard through X's CLIPBOARD selection ----------------------------------------

TEST_F(LiveUi, TheSettingsDialogCopiesToAndPastesFromOtherPrograms) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100), true, {"--settings", "0"}));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no settings dialog";
    const XWin d = Tops()[0];
    // The refresh interval's entry field (below its group's title): all of it selected and
    // copied with Ctrl+C.
    ClickInDialog(d, 269, 161);
    Type({XKB_KEY_End});
    x_.Key(XKB_KEY_Shift_L, true);
    Type({XKB_KEY_Home});
    x_.Key(XKB_KEY_Shift_L, false);
    x_.Key(XKB_KEY_Control_L, true);
    Type({XKB_KEY_c});
    x_.Key(XKB_KEY_Control_L, false);
    std::string copied;
    EXPECT_TRUE(WaitUntil(
        [&] {
            copied = ReadClipboard(x_);
            return copied == "60000";
        },
        3000))
        << "another program pasted '" << copied << "'";

    // Another program copies; Ctrl+V in the script editor and Apply store its text.
    ClipboardOwner other(x_, "kymr.3 = 12");
    ClickInDialog(d, 120, 100);
    Type({XKB_KEY_Return});
    x_.Key(XKB_KEY_Control_L, true);
    Type({XKB_KEY_v});
    x_.Key(XKB_KEY_Control_L, false);
    // The paste lands when the other program's answer comes: Apply after it has answered.
    ASSERT_TRUE(WaitUntil([&] { return other.Requests() >= 1; }, 3000)) << "never asked";
    ClickInDialog(d, 69, 11); // Apply
    EXPECT_TRUE(
        WaitUntil([&] { return Saved("SCRIPT").find("kymr.3 %3D 12") != std::string::npos; }, 3000))
        << Saved("SCRIPT");
    EXPECT_GE(other.Requests(), 1);
    EXPECT_NE(Saved("SCRIPT").find("kymr.1 %3D 40"), std::string::npos) << Saved("SCRIPT");
}

// ---- Help from a failing script's box ------------------------------------------------------

struct HelpCase {
    const char *what;
    bool byKey; // F1, or a click on the box's Help button
};

void PrintTo(const HelpCase &c, std::ostream *os) {
    *os << c.what;
}

class LiveBoxHelp : public LiveUi, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(LiveBoxHelp, ShowsTheHelpPanelAsAWindowNamedByItsTitle) {
    const std::string ticks = dir_.file("ticks");
    const std::string ticking =
        "call lineout '" + ticks + "', 'x'\ncall lineout '" + ticks + "'\nkymr.1 = 10\n";
    ASSERT_TRUE(
        StartLive(TestWidget(ticking, 500, 80) + TestWidget("kymr.1 = (\n", 500, 80), false));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no message box";
    const XWin box = Tops()[0];
    if (GetParam().byKey) {
        x_.MoveTo(box.x + box.cx / 2, box.y + box.cy / 2);
        Type({XKB_KEY_F1});
    } else {
        // OK (50 pels) and Help (50 pels), 11 pels in and 8 apart, rows 7..28 from the bottom.
        Press(1, box.x + 11 + 50 + 8 + 25, box.y + box.cy - 18);
    }
    std::vector<XWin> helpWindows;
    ASSERT_TRUE(WaitUntil(
        [&] {
            helpWindows.clear();
            for (const XWin &w : Tops())
                if (w.name != "Test")
                    helpWindows.push_back(w);
            return !helpWindows.empty();
        },
        5000))
        << "no help window";
    std::vector<LogEvent> shown = Log("help-window");
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown[0]["title"].empty());
    EXPECT_EQ(helpWindows[0].name, shown[0]["title"]) << "WM_NAME is the panel's title";
    EXPECT_NE(shown[0]["library"].find("QUAVLET.HLP"), std::string::npos) << shown[0]["library"];
    auto showing = [&](xcb_window_t xid) {
        for (const XWin &w : Tops())
            if (w.xid == xid)
                return true;
        return false;
    };
    EXPECT_TRUE(showing(box.xid)) << "Help closed the box: its message is gone";
    // The other widget still ticks while the box and the help window are open.
    const size_t before = ReadFile(ticks).size();
    // Two more runs ("x" and a line end each) while both stay open.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(ticks).size() >= before + 4; }, 10000))
        << "the other widget stopped";
    // Escape closes the help window, Enter then the box.
    x_.MoveTo(helpWindows[0].x + helpWindows[0].cx / 2, helpWindows[0].y + helpWindows[0].cy / 2);
    Type({XKB_KEY_Escape});
    EXPECT_TRUE(WaitUntil([&] { return !showing(helpWindows[0].xid); }, 3000))
        << "Escape left the help window open";
    x_.MoveTo(box.x + box.cx / 2, box.y + box.cy / 2);
    Type({XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "Enter left the box open";
    std::vector<std::string> answers;
    WaitUntil(
        [&] {
            answers.clear();
            for (const LogEvent &e : Log("msgbox"))
                answers.push_back(e["answer"]);
            return !answers.empty();
        },
        2000);
    EXPECT_EQ(answers, std::vector<std::string>{"ok"});
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveBoxHelp,
                         ::testing::Values(HelpCase{"F1", true}, HelpCase{"HelpButton", false}),
                         [](const ::testing::TestParamInfo<HelpCase> &i) {
                             return std::string(i.param.what);
                         });

// A widget whose first run fails at start: the bar shows (both widgets laid out) while its box
// is open; the box shows its whole text wrapped and its icon; Tab moves the focus to Help and
// on round to OK, whose Return answers; the stopped widget then wears its red frame.
TEST_F(LiveUi, AStartBoxComesOverAShownBarAndAnswersTheKeyboard) {
    ASSERT_TRUE(StartLive(
        TestWidget("kymr.1 = 10\n", 500, 80) + TestWidget("kymr.1 = (\n", 500, 80), false));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no message box";
    ASSERT_TRUE(WaitUntil([&] { return !Bar().empty(); }, 3000)) << "the bar waits for the box";
    EXPECT_EQ(Bar()[0].cx, 160) << "both widgets are laid out";
    const XWin box = Tops()[0];
    // The pels of the box: text below its first line (title 20, 8 to the text, one line), the
    // blue disc of the information icon.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<uint32_t> pels = x_.Pels(box.x, box.y, box.cx, box.cy);
            int below = 0, blue = 0;
            for (int y = 1 + 20 + 8 + 20; y < box.cy - 36; ++y)
                for (int x = 52; x < box.cx - 1; ++x)
                    below += pels[size_t(y * box.cx + x)] == 0x000000;
            for (int y = 1 + 20 + 8; y < 1 + 20 + 8 + 32; ++y)
                for (int x = 11; x < 43; ++x)
                    blue += pels[size_t(y * box.cx + x)] == 0x1050C0;
            return below > 100 && blue > 300;
        },
        3000))
        << "the box does not show its whole text and its icon";
    // The focus frame: left of OK (x 10) at first, left of Help (x 68) after Tab.
    auto framedAt = [&](int x) {
        return x_.Pels(box.x + x, box.y + box.cy - 1 - 12, 1, 1)[0] == 0x000000;
    };
    EXPECT_TRUE(WaitUntil([&] { return framedAt(10) && !framedAt(68); }, 2000));
    x_.MoveTo(box.x + box.cx / 2, box.y + box.cy / 2);
    Type({XKB_KEY_Tab});
    EXPECT_TRUE(WaitUntil([&] { return framedAt(68) && !framedAt(10); }, 2000))
        << "Tab left the focus on OK";
    Type({XKB_KEY_Tab, XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "Return left the box open";
    std::vector<std::string> answers;
    WaitUntil(
        [&] {
            answers.clear();
            for (const LogEvent &e : Log("msgbox"))
                answers.push_back(e["answer"]);
            return !answers.empty();
        },
        2000);
    EXPECT_EQ(answers, std::vector<std::string>{"ok"});
    // The stopped widget (x 80..159 of the bar) is framed red, the other one is not.
    const XWin bar = Bar()[0];
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<uint32_t> p = x_.Pels(bar.x, bar.y, bar.cx, bar.cy);
            auto at = [&](int x, int yFromTop) { return p[size_t(yFromTop * bar.cx + x)]; };
            return at(80, 10) == 0xFF0000 && at(159, 10) == 0xFF0000 && at(120, 0) == 0xFF0000 &&
                   at(120, bar.cy - 1) == 0xFF0000 && at(0, 10) != 0xFF0000 &&
                   at(79, 10) != 0xFF0000;
        },
        3000))
        << "no red frame around the stopped widget";
}

// Under a window manager (jwm) the box that opens at start takes the keyboard: Return, typed
// with the pointer elsewhere, answers it. FIXME: under openbox started just before the bar, the
// bar's windows are at times not found mapped at all (also before the boxes changed); not
// covered here until that is understood.
class LiveBoxUnderWm : public LiveUi, public ::testing::WithParamInterface<const char *> {};

TEST_P(LiveBoxUnderWm, TheBoxTakesTheKeyboard) {
    dir_.write("jwmrc", "<?xml version=\"1.0\"?>\n<JWM></JWM>\n");
    const std::string config = dir_.file("jwmrc");
    const std::string name = GetParam();
    std::vector<char *> argv{const_cast<char *>(name.c_str())};
    if (name == "jwm") {
        argv.push_back(const_cast<char *>("-f"));
        argv.push_back(const_cast<char *>(config.c_str()));
    }
    argv.push_back(nullptr);
    const int wm = fork();
    if (wm == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    auto managed = [&] { return !x_.Cardinals(x_.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); };
    if (!WaitUntil(managed, 5000)) {
        kill(wm, SIGTERM);
        waitpid(wm, nullptr, 0);
        GTEST_SKIP() << "no window manager (" << name << ") started; tools/setup installs it";
    }
    x_.MoveTo(5, 5);
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = (\n", 500, 80), false));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no message box";
    const xcb_window_t box = Tops()[0].xid;
    auto focused = [&] {
        xcb_get_input_focus_reply_t *f =
            xcb_get_input_focus_reply(x_.Conn(), xcb_get_input_focus(x_.Conn()), nullptr);
        const bool on = f && f->focus == box;
        std::free(f);
        return on;
    };
    EXPECT_TRUE(WaitUntil(focused, 3000)) << "the box does not have the keyboard";
    Type({XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "Return did not reach the box";
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Wm, LiveBoxUnderWm, ::testing::Values("jwm"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param);
                         });

TEST_F(LiveUi, TheWindowManagersCloseEndsAScriptsBoxAsEscapeDoes) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = (\n", 500, 80), false));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no message box";
    const XWin box = Tops()[0];
    xcb_connection_t *c = x_.Conn();
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = box.xid;
    ev.type = AtomOf(c, "WM_PROTOCOLS");
    ev.data.data32[0] = AtomOf(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, box.xid, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    x_.Sync();
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "the close left the box open";
    std::vector<std::string> answers;
    WaitUntil(
        [&] {
            answers.clear();
            for (const LogEvent &e : Log("msgbox"))
                answers.push_back(e["answer"]);
            return !answers.empty();
        },
        2000);
    EXPECT_EQ(answers, std::vector<std::string>{"ok"}) << "the box's only button";
    EXPECT_FALSE(Bar().empty()) << "the bar went with the box";
}

TEST_F(LiveUi, TheHelpWindowIsUndecoratedTakesItsNewTitleAndScrollsByItsBar) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = (\n", 60000, 80), false));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no message box";
    const XWin box = Tops()[0];
    EXPECT_EQ(x_.Cardinals(box.xid, "_MOTIF_WM_HINTS"), (std::vector<uint32_t>{2, 0, 0, 0, 0}))
        << "the box asks for no decoration";
    x_.MoveTo(box.x + box.cx / 2, box.y + box.cy / 2);
    Type({XKB_KEY_F1});
    XWin help;
    auto find = [&] {
        for (const XWin &w : Tops())
            if (w.xid != box.xid) {
                help = w;
                return true;
            }
        return false;
    };
    ASSERT_TRUE(WaitUntil(find, 5000)) << "no help window";
    EXPECT_EQ(help.name, "Kymo script error");
    EXPECT_EQ(x_.Cardinals(help.xid, "_MOTIF_WM_HINTS"), (std::vector<uint32_t>{2, 0, 0, 0, 0}));
    const std::vector<uint32_t> hints = x_.Cardinals(help.xid, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_EQ(hints[5], 120u) << "its least width";
    EXPECT_EQ(hints[6], 60u) << "its least height";
    // Its first link leads to the settings panel: the X window takes that panel's title.
    x_.MoveTo(help.x + help.cx / 2, help.y + help.cy / 2);
    Type({XKB_KEY_Tab, XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil([&] { return find() && help.name == "REXX Kymo - Settings"; }, 3000))
        << "the X window is still named " << help.name;
    auto last = [&] {
        std::vector<LogEvent> e = Log("help-window");
        return e.empty() ? LogEvent{} : e.back();
    };
    ASSERT_TRUE(WaitUntil([&] { return last()["action"] == "link"; }, 3000));
    const int lines = std::stoi(last()["lines"]), visible = std::stoi(last()["visible"]);
    ASSERT_GT(lines, visible + 3) << "the settings panel needs scrolling";
    // The thumb, at the track's top (below the 24-pel header and the 16-pel up arrow), dragged
    // to the bar's bottom: the end of the text.
    const int barX = help.x + help.cx - 1 - 8;
    x_.MoveTo(barX, help.y + 24 + 16 + 3);
    x_.Button(1, true);
    for (int i = 1; i <= 10; ++i)
        x_.MoveTo(barX, help.y + 24 + 16 + 3 + i * help.cy / 10);
    EXPECT_TRUE(WaitUntil([&] { return last()["top"] == std::to_string(lines - visible); }, 3000))
        << "the thumb's drag left the top at " << last()["top"];
    x_.Button(1, false);
    // The up arrow, held: it repeats, a line each time.
    x_.MoveTo(barX, help.y + 24 + 8);
    x_.Button(1, true);
    EXPECT_TRUE(WaitUntil([&] { return std::stoi(last()["top"]) <= lines - visible - 4; }, 3000))
        << "the held arrow stopped at " << last()["top"];
    x_.Button(1, false);
    // A drag of the header moves the window.
    const XWin before = help;
    x_.MoveTo(before.x + before.cx / 2, before.y + 10);
    x_.Button(1, true);
    for (int i = 1; i <= 10; ++i)
        x_.MoveTo(before.x + before.cx / 2 - 5 * i, before.y + 10 + 3 * i);
    EXPECT_TRUE(WaitUntil(
        [&] { return find() && help.x == before.x - 50 && help.y == before.y + 30; }, 3000))
        << "from " << before.x << "," << before.y << " to " << help.x << "," << help.y;
    x_.Button(1, false);
    // The move has ended once the bar lets the pointer go; a press before that is the move's.
    EXPECT_TRUE(WaitUntil([&] { return !x_.PointerHeldByAnother(); }, 3000));
    // A drag of the size grip in the corner below the scroll bar sizes it: wider and higher.
    const XWin moved = help;
    x_.MoveTo(moved.x + moved.cx - 1 - 8, moved.y + moved.cy - 1 - 8);
    x_.Button(1, true);
    for (int i = 1; i <= 10; ++i)
        x_.MoveTo(moved.x + moved.cx - 1 - 8 + 6 * i, moved.y + moved.cy - 1 - 8 + 4 * i);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return find() && help.x == moved.x && help.y == moved.y && help.cx == moved.cx + 60 &&
                   help.cy == moved.cy + 40;
        },
        3000))
        << "now " << help.cx << " x " << help.cy << " at " << help.x << "," << help.y;
    x_.Button(1, false);
}

// ---- dragging a sizeable widget's edge -----------------------------------------------------

TEST_F(LiveUi, DraggingTheRightEdgeResizesTheWidgetAndSavesItsWidth) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100, "SIZEABLE=1;") +
                          TestWidget("kymr.1 = 90\nkymr.text = 'Fixed'\n", 60000, 60)));
    const XWin bar = Bar()[0];
    ASSERT_EQ(bar.cx, 160);
    const int y = bar.y + 12;
    std::vector<uint32_t> fixed;
    ASSERT_TRUE(WaitUntil(
        [&] {
            fixed = x_.Pels(bar.x + 100, bar.y, 60, 24);
            return !fixed.empty() && fixed != x_.Pels(bar.x, bar.y, 60, 24);
        },
        3000));
    x_.MoveTo(bar.x + 50, y);
    const std::vector<uint32_t> arrow = CursorImage(x_.Conn());
    ASSERT_FALSE(arrow.empty()) << "no XFixes cursor image";
    x_.MoveTo(bar.x + 98, y);
    EXPECT_TRUE(WaitUntil([&] { return CursorImage(x_.Conn()) != arrow; }, 2000))
        << "the cursor over the edge is not the sizing one";
    x_.Button(1, true);
    x_.MoveTo(bar.x + 120, y);
    x_.MoveTo(bar.x + 140, y);
    x_.Button(1, false, 20);
    EXPECT_TRUE(WaitUntil([&] { return !Bar().empty() && Bar()[0].cx == 202; }, 3000))
        << (Bar().empty() ? -1 : Bar()[0].cx);
    EXPECT_TRUE(WaitUntil([&] { return Saved("WIDTH") == "WIDTH=142"; }, 3000))
        << ReadFile(dir_.file("live.bar"));
    // The fixed widget moved right by the same amount and shows what it showed.
    EXPECT_TRUE(WaitUntil([&] { return x_.Pels(bar.x + 142, bar.y, 60, 24) == fixed; }, 3000))
        << "the fixed widget is not where the new width ends";
    // Away from the edge the arrow is back. The pointer moves on a pel at a time while it waits,
    // as a hand does: a loaded machine may still be handling the release when the first move
    // comes.
    int step = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            x_.MoveTo(bar.x + 50 + (step++ % 2), y);
            return CursorImage(x_.Conn()) == arrow;
        },
        4000));
}

// ---- other programs' clipboards that are large, old or silent ---------------------------

// The settings dialog's script editor and other programs' texts: 2 MB (in INCR pieces) read
// whole and refused by the editor's limit as any over-long text, never the bar's older copy
// in its place; an owner that offers only text/plain pasted right.
TEST_F(LiveUi, TheScriptEditorTakesLargeAndOldStyleClipboards) {
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100), true, {"--settings", "0"}));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no settings dialog";
    const XWin d = Tops()[0];
    // The bar's own copy first: the refresh interval's text.
    ClickInDialog(d, 269, 161);
    Type({XKB_KEY_End});
    x_.Key(XKB_KEY_Shift_L, true);
    Type({XKB_KEY_Home});
    x_.Key(XKB_KEY_Shift_L, false);
    x_.Key(XKB_KEY_Control_L, true);
    Type({XKB_KEY_c});
    x_.Key(XKB_KEY_Control_L, false);
    std::string copied;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadSelection(x_.Name(), "UTF8_STRING", copied, nullptr, nullptr, 1000) &&
                   copied == "60000";
        },
        3000));
    {
        ForeignClipboard big(x_.Name(), std::string(2 << 20, 'x'), {{"UTF8_STRING"}, 64 << 10});
        ASSERT_TRUE(big.Owns());
        ClickInDialog(d, 120, 100);
        x_.Key(XKB_KEY_Control_L, true);
        Type({XKB_KEY_v});
        x_.Key(XKB_KEY_Control_L, false);
        // Every piece taken, the empty last one too.
        EXPECT_TRUE(WaitUntil([&] { return big.PiecesSent() == 33; }, 8000)) << big.PiecesSent();
        ClickInDialog(d, 69, 11); // Apply
        // Apply stores the editor's text, its line ends as CR LF: the script it had, no paste.
        std::string script;
        EXPECT_TRUE(WaitUntil(
            [&] {
                script = Saved("SCRIPT");
                return !script.empty() && script != "SCRIPT=kymr.1 %3D 40%0A";
            },
            3000))
            << "Apply stored nothing";
        EXPECT_EQ(script, "SCRIPT=kymr.1 %3D 40%0D%0A")
            << "the editor took a paste: " << script.substr(0, 80) << "...";
    }
    ForeignClipboard plain(x_.Name(), "kymr.3 = 12", {{"text/plain"}});
    ASSERT_TRUE(plain.Owns());
    ClickInDialog(d, 120, 100);
    Type({XKB_KEY_Return});
    x_.Key(XKB_KEY_Control_L, true);
    Type({XKB_KEY_v});
    x_.Key(XKB_KEY_Control_L, false);
    // Asked for each target in turn; Apply once the one it offers has been answered.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !plain.Asked().empty() && plain.Asked().back() == "text/plain" &&
                   plain.Requests() == int(plain.Asked().size());
        },
        3000))
        << [&] {
               std::string asked;
               for (const std::string &t : plain.Asked())
                   asked += t + " ";
               return "asked for: " + asked + "; answered " + std::to_string(plain.Requests());
           }();
    ClickInDialog(d, 69, 11); // Apply
    EXPECT_TRUE(
        WaitUntil([&] { return Saved("SCRIPT").find("kymr.3 %3D 12") != std::string::npos; }, 3000))
        << Saved("SCRIPT");
    EXPECT_EQ(Saved("SCRIPT").find("60000"), std::string::npos) << Saved("SCRIPT");
    EXPECT_EQ(plain.Asked().back(), "text/plain");
}

// Ten presses of Ctrl+V while another program holds the clipboard and never answers: the
// other widget keeps ticking, no gap above one REFRESH.
TEST_F(LiveUi, AClipboardOwnerThatNeverAnswersLeavesTheWidgetsTicking) {
    const std::string ticks = dir_.file("ticks");
    const std::string ticking =
        "call lineout '" + ticks + "', 'x'\ncall lineout '" + ticks + "'\nkymr.1 = 10\n";
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100) + TestWidget(ticking, 500, 80),
                          true, {"--settings", "0"}));
    ASSERT_TRUE(WaitUntil([&] { return !Tops().empty(); }, 5000)) << "no settings dialog";
    const XWin d = Tops()[0];
    ForeignClipboard silent(x_.Name(), "never", {{"UTF8_STRING"}, 0, true});
    ASSERT_TRUE(silent.Owns());
    ClickInDialog(d, 120, 100);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(ticks).size() >= 2; }, 3000)) << "no tick";
    x_.Key(XKB_KEY_Control_L, true);
    for (int i = 0; i < 10; ++i)
        Type({XKB_KEY_v});
    x_.Key(XKB_KEY_Control_L, false);
    x_.Sync();
    // Each tick adds two bytes ("x" and a line end); note when each one shows.
    std::vector<std::chrono::steady_clock::time_point> seen{std::chrono::steady_clock::now()};
    size_t size = ReadFile(ticks).size();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000);
    while (std::chrono::steady_clock::now() < end) {
        usleep(20 * 1000);
        const size_t now = ReadFile(ticks).size();
        if (now != size)
            seen.push_back(std::chrono::steady_clock::now());
        size = now;
    }
    seen.push_back(std::chrono::steady_clock::now());
    long gap = 0;
    for (size_t i = 1; i < seen.size(); ++i)
        gap = std::max<long>(
            gap, long(std::chrono::duration_cast<std::chrono::milliseconds>(seen[i] - seen[i - 1])
                          .count()));
    RecordProperty("longest_tick_gap_ms", int(gap));
    EXPECT_LT(gap, 1000) << "the widget stood still (REFRESH 500)";
    EXPECT_GE(seen.size(), 7u) << "too few ticks in 4 s";
    EXPECT_TRUE(WaitUntil([&] { return silent.Requests() >= 1; }, 2000));
    EXPECT_EQ(silent.Requests(), 1) << "a press while one waited asked again";
}

// ---- the desktop's scale ------------------------------------------------------------------

// Sets the screen's X resources as a desktop does, through xrdb; false when it cannot run.
bool MergeResources(const std::string &display, const std::string &text, const TempDir &dir) {
    dir.write("resources", text);
    const std::string file = dir.file("resources");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execlp("xrdb", "xrdb", "-merge", file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class LiveScale : public LiveUi {
  protected:
    // The menu's height after a press of button 3 on the bar's first widget; 0 when none
    // opened.
    int MenuHeight() {
        const XWin bar = Bar()[0];
        Press(3, bar.x + 20, bar.y + 12);
        if (!WaitUntil([&] { return !Popups().empty(); }, 3000))
            return 0;
        return Popups()[0].cy;
    }
};

TEST_F(LiveScale, AtXftDpi192TheBarRunsAtScaleTwo) {
    ASSERT_TRUE(MergeResources(x_.Name(), "Xft.dpi: 192\nXft.antialias: 1\n", dir_))
        << "xrdb cannot set the screen's resources";
    ASSERT_TRUE(StartLive(TestWidget("kymr.1 = 40\n", 60000, 100)));
    ASSERT_TRUE(WaitUntil([&] { return !Log("scale").empty(); }, 3000)) << "no scale told";
    const LogEvent said = Log("scale")[0];
    EXPECT_EQ(said["scale"], "2");
    EXPECT_EQ(said["from"], "desktop");
    const XWin bar = Bar()[0];
    EXPECT_EQ(bar.cy, 24) << "the widget's HEIGHT is its own pels";
    const int cy = MenuHeight();
    // About 156 pels at scale 1 (the widget's three items, a separator and the bar's five
    // items of the 96-dpi font, and the paddings).
    EXPECT_GE(cy, 290) << "the menu's font and paddings at 192 dpi";
    EXPECT_LE(cy, 330);
}

TEST_F(LiveScale, TheBarFilesScaleAndTheCommandLineWinOverTheDesktop) {
    ASSERT_TRUE(MergeResources(x_.Name(), "Xft.dpi: 192\n", dir_));
    ASSERT_TRUE(StartLive("scale 1\n" + TestWidget("kymr.1 = 40\n", 60000, 100)));
    const int one = MenuHeight();
    EXPECT_GE(one, 140);
    EXPECT_LE(one, 170) << "scale 1 of the bar file";
    EXPECT_TRUE(Log("scale").empty()) << "nothing said at scale 1";
    kill(pid_, SIGTERM);
    WaitBar(pid_);
    pid_ = -1;
    ASSERT_TRUE(
        StartLive("scale 1\n" + TestWidget("kymr.1 = 40\n", 60000, 100), true, {"--scale", "1.5"}));
    ASSERT_TRUE(WaitUntil([&] { return !Log("scale").empty(); }, 3000));
    EXPECT_EQ(Log("scale")[0]["scale"], "1.5");
    EXPECT_EQ(Log("scale")[0]["from"], "option");
    const int half = MenuHeight();
    EXPECT_GE(half, 215);
    EXPECT_LE(half, 255);
    EXPECT_NE(ReadFile(dir_.file("live.bar")).find("scale 1\n"), std::string::npos)
        << "the run's scale is not written into the bar file";
}

// ---- the bar managed from its own menu, under a window manager ----------------------------

class LiveBarMenuUnderWm : public LiveUi {
  protected:
    void TearDown() override {
        LiveUi::TearDown();
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
        }
    }
    // Starts jwm on the display (without its own tray); false when it does not come up.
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
        return WaitUntil(
            [&] { return !x_.Cardinals(x_.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }, 5000);
    }
    std::vector<std::string> FileWidgetTitles() {
        return WidgetTitles(ReadFile(dir_.file("live.bar")));
    }
    // Whether the bar's size on the screen comes to cx x cy.
    bool BarIs(int cx, int cy) {
        return WaitUntil(
            [&] {
                const std::vector<XWin> b = Bar();
                return b.size() == 1 && b[0].cx == cx && b[0].cy == cy;
            },
            5000);
    }
    int BarCx() {
        const std::vector<XWin> b = Bar();
        return b.size() == 1 ? b[0].cx : -1;
    }
    // Button 3 at a point of the bar (from its left edge, in the middle of its height); the
    // menu window that opens, which holds the keyboard.
    bool OpenMenuAt(int dx, XWin &menu) {
        const XWin bar = Bar().at(0);
        Press(3, bar.x + dx, bar.y + bar.cy / 2);
        // Its X window once it is where the bar put it (the last menu it logged as open): read
        // as soon as it shows, its place may not be its last yet.
        if (!WaitUntil(
                [&] {
                    const std::vector<XWin> popups = Popups();
                    LogEvent open;
                    for (const LogEvent &e : Log("menu"))
                        if (e["action"] == "open")
                            open = e;
                    if (popups.size() != 1 || !open.has("cx"))
                        return false;
                    menu = popups[0];
                    const int cy = std::stoi(open["cy"]);
                    return menu.x == std::stoi(open["x"]) && menu.cx == std::stoi(open["cx"]) &&
                           menu.cy == cy && menu.y == 768 - std::stoi(open["y"]) - cy;
                },
                3000))
            return false;
        return WaitUntil([&] { return x_.InputFocus() == menu.xid || x_.KeyboardHeldByAnother(); },
                         3000);
    }
    // A click in the middle of the menu's nth row (0 the first), `separators` of them above it;
    // the row's height follows from the menu's height and its number of rows.
    void ClickRow(const XWin &menu, int rows, int nth, int separators) {
        const int pad = 3, separator = 6;
        const int row = (menu.cy - 2 * pad - separators * separator) / rows;
        Press(1, menu.x + menu.cx / 2, menu.y + pad + nth * row + separators * separator + row / 2);
    }
    // The one top-level window named `name` once it shows and has the keyboard.
    bool Focused(const std::string &name, XWin &w) {
        return WaitUntil(
            [&] {
                for (const XWin &t : Tops())
                    if (t.name == name) {
                        w = t;
                        return x_.InputFocus() == t.xid;
                    }
                return false;
            },
            5000);
    }
    // The settings dialog's title field has the focus when it opens: all of it replaced.
    void TypeTitle(const std::vector<uint32_t> &letters) {
        Type({XKB_KEY_End});
        x_.Key(XKB_KEY_Shift_L, true);
        Type({XKB_KEY_Home});
        x_.Key(XKB_KEY_Shift_L, false);
        x_.Key(XKB_KEY_Shift_L, true);
        Type({letters[0]});
        x_.Key(XKB_KEY_Shift_L, false);
        Type(std::vector<uint32_t>(letters.begin() + 1, letters.end()));
    }
    std::vector<std::string> Chosen() {
        std::vector<std::string> items;
        for (const LogEvent &e : Log("menu"))
            if (e["action"] == "choose")
                items.push_back(e["item"] + "@" + (e["window"] == "bar" ? "bar" : e["widget"]));
        return items;
    }

    int wm_ = -1;
};

// From an empty bar (its 24 x 24 handle) two widgets are added from the menu, each through its
// settings dialog; the second is moved left by the keyboard; both are removed through the Yes
// of their boxes; the bar file follows each step and the bar is the handle again.
TEST_F(LiveBarMenuUnderWm, WidgetsAddedMovedAndRemovedFromTheMenuWithTheBarFileFollowing) {
    if (!StartWindowManager())
        GTEST_SKIP() << "no window manager (jwm) started; tools/setup installs it";
    ASSERT_TRUE(StartLive(""));
    ASSERT_TRUE(BarIs(24, 24)) << "no handle: " << BarCx();
    const xcb_window_t bar = Bar()[0].xid;

    // The handle's menu (the bar's three items): Add by a click on it.
    XWin menu;
    ASSERT_TRUE(OpenMenuAt(12, menu)) << "no menu with the keyboard on the handle";
    ClickRow(menu, 3, 0, 0);
    XWin dialog;
    ASSERT_TRUE(Focused("REXX Kymo - Settings", dialog)) << "no settings dialog with the keyboard";
    EXPECT_TRUE(Popups().empty()) << "the menu stayed open";
    EXPECT_EQ(x_.Cardinals(dialog.xid, "WM_TRANSIENT_FOR"), std::vector<uint32_t>{bar});
    TypeTitle({XKB_KEY_f, XKB_KEY_i, XKB_KEY_r, XKB_KEY_s, XKB_KEY_t});
    ClickInDialog(dialog, 26, 11); // OK
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "OK left the dialog open";
    EXPECT_TRUE(
        WaitUntil([&] { return FileWidgetTitles() == std::vector<std::string>{"First"}; }, 5000))
        << ReadFile(dir_.file("live.bar"));
    ASSERT_TRUE(WaitUntil([&] { return BarCx() > 24; }, 3000)) << "the bar did not grow";
    const int one = BarCx();

    // The widget's menu: Add (below the separator, its fourth row) by a click.
    ASSERT_TRUE(OpenMenuAt(5, menu)) << "no menu on the widget";
    ClickRow(menu, 8, 3, 1);
    ASSERT_TRUE(Focused("REXX Kymo - Settings", dialog)) << "no second settings dialog";
    TypeTitle({XKB_KEY_s, XKB_KEY_e, XKB_KEY_c, XKB_KEY_o, XKB_KEY_n, XKB_KEY_d});
    // Tab passes the two buttons on to the refresh field, where Return presses OK.
    Type({XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "Return left the dialog open";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FileWidgetTitles() == std::vector<std::string>{"First", "Second"};
        },
        5000))
        << ReadFile(dir_.file("live.bar"));
    ASSERT_TRUE(WaitUntil([&] { return BarCx() == 2 * one; }, 3000))
        << "the bar is " << BarCx() << " wide with two widgets of " << one;
    const int two = BarCx();

    // The second widget's menu: End (Close bar), Up (Bar properties), Up passes the greyed Move
    // right to Move left, Return.
    ASSERT_TRUE(OpenMenuAt(one + 5, menu)) << "no menu on the second widget";
    Type({XKB_KEY_End, XKB_KEY_Up, XKB_KEY_Up, XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FileWidgetTitles() == std::vector<std::string>{"Second", "First"};
        },
        5000))
        << ReadFile(dir_.file("live.bar"));
    EXPECT_EQ(BarCx(), two);

    // Remove by its mnemonic; the box's default is No: Left moves to Yes, Return answers.
    ASSERT_TRUE(OpenMenuAt(5, menu)) << "no menu on the moved widget";
    Type({XKB_KEY_r});
    XWin box;
    ASSERT_TRUE(Focused("Remove widget", box)) << "no box with the keyboard";
    Type({XKB_KEY_Left, XKB_KEY_Return});
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "Return left the box open";
    EXPECT_TRUE(
        WaitUntil([&] { return FileWidgetTitles() == std::vector<std::string>{"First"}; }, 5000))
        << ReadFile(dir_.file("live.bar"));
    EXPECT_TRUE(WaitUntil([&] { return BarCx() == one; }, 3000)) << BarCx() << " not " << one;

    // Remove by a click on its row; Yes by a click (the first button, 11 pels in, rows 7..28
    // from the box's bottom).
    ASSERT_TRUE(OpenMenuAt(5, menu)) << "no menu on the last widget";
    ClickRow(menu, 8, 2, 0);
    ASSERT_TRUE(Focused("Remove widget", box)) << "no second box";
    Press(1, box.x + 11 + 25, box.y + box.cy - 18);
    EXPECT_TRUE(WaitUntil([&] { return Tops().empty(); }, 3000)) << "the click left the box open";
    EXPECT_TRUE(WaitUntil([&] { return FileWidgetTitles().empty(); }, 5000))
        << ReadFile(dir_.file("live.bar"));
    EXPECT_TRUE(BarIs(24, 24)) << "not the handle again: " << BarCx();

    EXPECT_EQ(Chosen(),
              (std::vector<std::string>{"add@bar", "add@0", "left@1", "remove@1", "remove@0"}));
    std::vector<std::string> answers;
    for (const LogEvent &e : Log("msgbox"))
        answers.push_back(e["answer"]);
    EXPECT_EQ(answers, (std::vector<std::string>{"yes", "yes"}));
    EXPECT_EQ(Log("settings").size(), 2u);
    EXPECT_EQ(Log("move").size(), 1u);
    EXPECT_EQ(Log("destroy").size(), 2u);
}

} // namespace
