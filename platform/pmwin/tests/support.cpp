// support.cpp: the logging window class, the sequence comparison and the fixture.
#include "support.h"

#include <algorithm>
#include <cstdio>

namespace pmwintest {

// Gives the tests windows that record their messages, and a way to check that record. Both classes
// share LogProc, which adds a message to the one log behind TheLog and then passes it to a handler
// set with OnMessage or to the default procedure. SequenceIs walks the log against a table of
// steps and words the first difference with the Describe functions. Log, filter and handlers are
// process-wide, so the fixture resets them before and after each test.
const char kLogClass[] = "PmwinTestLog";
const char kLogSyncClass[] = "PmwinTestLogSync";

namespace {

// Keyed by window and message; a NULLHANDLE window stands for all logging windows. Being a local
// static, the map exists from the first use on, whatever the order of static initialisation.
std::map<std::pair<HWND, ULONG>, Handler> &Handlers() {
    static std::map<std::pair<HWND, ULONG>, Handler> h;
    return h;
}

// Logging comes first, so a message is on record even if its handler destroys the window, and
// messages sent from inside the handler follow it in the log. The filter affects only the log: a
// message it leaves out still reaches its handler.
MRESULT EXPENTRY LogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (TheLog().Wants(msg))
        TheLog().Add(Logged{hwnd, msg, reinterpret_cast<uintptr_t>(mp1),
                            reinterpret_cast<uintptr_t>(mp2), DrvQueryClock()});
    auto &h = Handlers();
    auto it = h.find({hwnd, msg});
    // A handler for this very window wins over the one for all windows; the two are never both
    // called.
    if (it == h.end())
        it = h.find({NULLHANDLE, msg});
    if (it != h.end()) {
        // Calling through the map entry would destroy the running function object, captures
        // included, if the handler called OnMessage for its own key or ClearHandlers.
        Handler copy = it->second; // the handler may replace itself
        return copy(hwnd, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Shows the window as its index in the test's list, the same numbering the steps use, or as "?"
// when the test didn't name it.
std::string Describe(const Logged &l, std::span<const HWND> wins) {
    char buf[160];
    auto it = std::find(wins.begin(), wins.end(), l.hwnd);
    std::string who = it == wins.end() ? "?" : std::to_string(it - wins.begin());
    std::snprintf(buf, sizeof buf, "win %s (%08lX) %s mp1 0x%lx mp2 0x%lx", who.c_str(),
                  static_cast<unsigned long>(l.hwnd), MsgName(l.msg).c_str(),
                  static_cast<unsigned long>(l.mp1), static_cast<unsigned long>(l.mp2));
    return buf;
}

std::string Describe(const Step &s) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "win %d %s mp1 %s mp2 %s", s.win, MsgName(s.msg).c_str(),
                  (s.check & kMp1) ? std::to_string(s.mp1).c_str() : "any",
                  (s.check & kMp2) ? std::to_string(s.mp2).c_str() : "any");
    return buf;
}

} // namespace

// Messages without an entry come out as a hex number, so a failure text still tells them apart.
std::string MsgName(ULONG msg) {
    static const std::map<ULONG, const char *> names = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SHOW, "WM_SHOW"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ADJUSTWINDOWPOS, "WM_ADJUSTWINDOWPOS"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_HELP, "WM_HELP"},
        {WM_PAINT, "WM_PAINT"},
        {WM_TIMER, "WM_TIMER"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_PRESPARAMCHANGED, "WM_PRESPARAMCHANGED"},
        {WM_CONTROL, "WM_CONTROL"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_BUTTON1DOWN, "WM_BUTTON1DOWN"},
        {WM_BUTTON1UP, "WM_BUTTON1UP"},
        {WM_BUTTON1DBLCLK, "WM_BUTTON1DBLCLK"},
        {WM_CHAR, "WM_CHAR"},
        {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"},
        {WM_USER, "WM_USER"},
    };
    auto it = names.find(msg);
    if (it != names.end())
        return it->second;
    char buf[32];
    std::snprintf(buf, sizeof buf, "msg 0x%04lx", static_cast<unsigned long>(msg));
    return buf;
}

bool Log::Wants(ULONG msg) const {
    return only_.empty() || std::find(only_.begin(), only_.end(), msg) != only_.end();
}

size_t Log::Count(HWND hwnd, ULONG msg) const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [&](const Logged &l) { return l.hwnd == hwnd && l.msg == msg; }));
}

Log &TheLog() {
    static Log log;
    return log;
}

// Replaces an earlier handler for the same window and message. What a handler captures by
// reference must live until it is replaced or cleared.
void OnMessage(HWND hwnd, ULONG msg, Handler h) {
    Handlers()[{hwnd, msg}] = std::move(h);
}

void ClearHandlers() {
    Handlers().clear();
}

::testing::AssertionResult SequenceIs(std::span<const Step> expected, std::span<const HWND> wins) {
    const auto &got = TheLog().Entries();
    // Runs to the longer of the two, so a missing or an extra message fails as well: with three
    // steps expected and two logged, step 2 reports that the log ended.
    for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        if (i >= got.size())
            return ::testing::AssertionFailure()
                   << "step " << i << ": expected " << Describe(expected[i]) << ", log ended";
        if (i >= expected.size())
            return ::testing::AssertionFailure()
                   << "step " << i << ": got " << Describe(got[i], wins) << ", expected the end";
        const Step &e = expected[i];
        const Logged &g = got[i];
        // The range check on win comes before the indexing; a step naming a window outside the
        // list counts as a difference. Parameters are compared only where their flag is set.
        bool same = e.win >= 0 && static_cast<size_t>(e.win) < wins.size() &&
                    g.hwnd == wins[static_cast<size_t>(e.win)] && g.msg == e.msg &&
                    (!(e.check & kMp1) || g.mp1 == e.mp1) && (!(e.check & kMp2) || g.mp2 == e.mp2);
        if (!same)
            return ::testing::AssertionFailure()
                   << "step " << i << ": got " << Describe(g, wins) << ", expected " << Describe(e);
    }
    return ::testing::AssertionSuccess();
}

// The display is set before WinInitialize so that the window manager opens on 320 x 240. The log
// is cleared last, which leaves out whatever opening recorded.
void PmwinTest::SetUp() {
    DrvSetIdleProc(nullptr, nullptr);
    DrvSetMsgBoxProc(nullptr, nullptr);
    DrvSetMsgBoxDoneProc(nullptr, nullptr);
    ASSERT_TRUE(DrvSetDisplay(320, 240, 24));
    hab_ = WinInitialize(0);
    ASSERT_NE(hab_, NULLHANDLE);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    ASSERT_NE(hmq_, NULLHANDLE);
    ASSERT_TRUE(WinRegisterClass(hab_, kLogClass, LogProc, 0, 8));
    ASSERT_TRUE(WinRegisterClass(hab_, kLogSyncClass, LogProc, CS_SYNCPAINT, 8));
    TheLog().Clear();
    TheLog().Only({});
    ClearHandlers();
}

void PmwinTest::TearDown() {
    // Must come before the queue goes: handlers may refer to locals of a test body that has
    // already returned, and windows can still get messages while they are destroyed.
    ClearHandlers();
    // The handles are tested because TearDown also runs when an ASSERT in SetUp gave up halfway.
    if (hmq_)
        WinDestroyMsgQueue(hmq_);
    if (hab_)
        WinTerminate(hab_);
    DrvSetIdleProc(nullptr, nullptr);
    DrvSetMsgBoxProc(nullptr, nullptr);
    DrvSetMsgBoxDoneProc(nullptr, nullptr);
    TheLog().Clear();
    TheLog().Only({});
}

HWND PmwinTest::Make(LONG x, LONG y, LONG cx, LONG cy, HWND parent, ULONG style, ULONG id,
                     const char *cls, PVOID ctl, HWND owner) {
    return WinCreateWindow(parent, cls, "", style, x, y, cx, cy, owner, HWND_TOP, id, ctl, nullptr);
}

ULONG PelOf(HWND hwnd, LONG x, LONG y) {
    HPS hps = WinGetPS(hwnd);
    // This value lies outside the 24-bit RGB range, so it can't pass for a colour.
    if (!hps)
        return 0xFFFFFFFF;
    // Switches the presentation space to RGB, so that GpiQueryPel gives a 0xRRGGBB value and not a
    // colour index.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    POINTL pt{x, y};
    LONG v = GpiQueryPel(hps, &pt);
    WinReleasePS(hps);
    return static_cast<ULONG>(v);
}

} // namespace pmwintest
