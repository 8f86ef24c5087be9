// support.cpp: the dialog tests' fixture, recording procedure, idle driver and helpers.
#include "support.h"

#include <cstring>
#include <deque>
#include <sstream>

namespace dlgtest {

namespace {

// This state is shared by the idle procedure, the dialog procedure and the fixture, and it
// outlives a single test, so SetUp and TearDown both reset it.
Handler TheHandler;
std::deque<std::function<void()>> PendingSteps;
int Calls = 0;

// Runs one queued step per call. TRUE tells the driver to carry on, FALSE that nothing is left.
// The step is moved out and popped before it runs, so it may itself queue or clear steps without
// destroying the function being executed.
BOOL EXPENTRY Idle(PVOID) {
    ++Calls;
    if (PendingSteps.empty())
        return FALSE;
    auto step = std::move(PendingSteps.front());
    PendingSteps.pop_front();
    step();
    return TRUE;
}

const char kPlainClass[] = "DialogTestPlain";

} // namespace

// Returned by reference so that tests can clear the record. A message that arrives later may
// reallocate the vector, so references to entries should not be kept across calls that send
// messages.
std::vector<Msg> &Received() {
    static std::vector<Msg> list;
    return list;
}

// Returns copies in order of arrival. A message number given twice in msgs would list its messages
// twice.
std::vector<Msg> Only(std::initializer_list<ULONG> msgs) {
    std::vector<Msg> out;
    for (const Msg &m : Received())
        for (ULONG want : msgs)
            if (m.msg == want)
                out.push_back(m);
    return out;
}

// The hex setting stays on for the parameters too: message 0x20 with mp1 16 and mp2 0 reads
// "0x20(10,0) ".
std::string Describe(const std::vector<Msg> &msgs) {
    std::ostringstream out;
    for (const Msg &m : msgs)
        out << "0x" << std::hex << m.msg << "(" << m.mp1 << "," << m.mp2 << ") ";
    return out.str();
}

void OnMessage(Handler h) {
    TheHandler = std::move(h);
}

// Records first, so messages that the handler answers are logged as well, and nested ones follow
// the message that caused them. A value from the handler is the final result; nullopt passes the
// message on to WinDefDlgProc.
MRESULT EXPENTRY RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Received().push_back(
        Msg{hwnd, msg, reinterpret_cast<uintptr_t>(mp1), reinterpret_cast<uintptr_t>(mp2)});
    if (TheHandler)
        if (auto r = TheHandler(hwnd, msg, mp1, mp2))
            return *r;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The message queue needs the anchor block, and windows need the queue, so the order is fixed. The
// shared state is reset before Idle is installed, so no step from an earlier test can run.
void DialogTest::SetUp() {
    hab_ = WinInitialize(0);
    ASSERT_NE(hab_, NULLHANDLE);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    ASSERT_NE(hmq_, NULLHANDLE);
    WinRegisterClass(hab_, kPlainClass, WinDefWindowProc, 0, 4);
    Received().clear();
    TheHandler = nullptr;
    PendingSteps.clear();
    Calls = 0;
    DrvSetIdleProc(Idle, nullptr);
}

void DialogTest::TearDown() {
    DrvSetIdleProc(nullptr, nullptr);
    TheHandler = nullptr;
    // Steps that never ran may hold references to locals of the finished test body, so they are
    // dropped, not run.
    PendingSteps.clear();
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
}

HWND DialogTest::Load(ULONG id, PVOID param, HWND owner) {
    return WinLoadDlg(HWND_DESKTOP, owner, RecordingDlgProc, NULLHANDLE, id, param);
}

// Appends to what is already queued. A test that runs several dialogs calls ClearSteps in between
// where a step may be left over, such as a "still open" failure.
void DialogTest::Steps(std::vector<std::function<void()>> steps) {
    for (auto &s : steps)
        PendingSteps.push_back(std::move(s));
}

void DialogTest::ClearSteps() {
    PendingSteps.clear();
    Calls = 0;
}

int DialogTest::IdleCalls() const {
    return Calls;
}

HWND PlainWindow(HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style) {
    return WinCreateWindow(parent, kPlainClass, "", style, x, y, cx, cy, NULLHANDLE, HWND_TOP, 0,
                           nullptr, nullptr);
}

POINTL CenterOf(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    POINTL pt{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    return pt;
}

// Takes window coordinates. Pending work is finished first, then press and release are queued
// together and processed as one click.
void ClickAt(HWND hwnd, LONG x, LONG y) {
    POINTL pt{x, y};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    DrvProcessPending();
    DrvPostMouse(WM_BUTTON1DOWN, pt.x, pt.y, 0);
    DrvPostMouse(WM_BUTTON1UP, pt.x, pt.y, 0);
    DrvProcessPending();
}

void Click(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    ClickAt(hwnd, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
}

void Key(USHORT vk, USHORT ch, ULONG fs) {
    // The flags follow from the arguments: VK_TAB with a tab character sets KC_VIRTUALKEY and
    // KC_CHAR, VK_ESC alone just KC_VIRTUALKEY, and 'c' with KC_ALT gives KC_ALT and KC_CHAR.
    DrvPostChar(ch, vk, fs | (vk ? KC_VIRTUALKEY : 0) | (ch ? KC_CHAR : 0));
    DrvProcessPending();
}

void Type(const std::string &text) {
    for (char c : text) {
        if (c == '\n')
            Key(VK_NEWLINE, '\r');
        else
            Key(0, static_cast<unsigned char>(c));
    }
}

ULONG PelAt(LONG x, LONG y) {
    DrvProcessPending();
    HPS hps = WinGetPS(HWND_DESKTOP);
    // Switches the presentation space to RGB, so the pel comes back as a colour value and not as
    // an index.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    POINTL pt{x, y};
    LONG pel = GpiQueryPel(hps, &pt);
    WinReleasePS(hps);
    return static_cast<ULONG>(pel);
}

// The rectangle is in window coordinates and excludes its top and right edges: (0, 0) to (10, 10)
// covers 100 pels. Pels are read from the desktop, so whatever covers the window is counted too.
int CountPels(HWND hwnd, RECTL r, ULONG rgb) {
    DrvProcessPending();
    POINTL o{0, 0};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &o, 1);
    HPS hps = WinGetPS(HWND_DESKTOP);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    int n = 0;
    for (LONG y = r.yBottom; y < r.yTop; ++y)
        for (LONG x = r.xLeft; x < r.xRight; ++x) {
            POINTL pt{o.x + x, o.y + y};
            if (static_cast<ULONG>(GpiQueryPel(hps, &pt)) == rgb)
                ++n;
        }
    WinReleasePS(hps);
    return n;
}

Units UnitsOf(const char *font) {
    HWND w = PlainWindow(HWND_DESKTOP, 0, 0, 10, 10, 0);
    if (font)
        WinSetPresParam(w, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(font) + 1),
                        const_cast<char *>(font));
    HPS hps = WinGetPS(w);
    LONG sum = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        char pair[2] = {c, static_cast<char>(c - 'a' + 'A')};
        for (char &ch : pair) {
            POINTL box[TXTBOX_COUNT];
            GpiQueryTextBox(hps, 1, &ch, TXTBOX_COUNT, box);
            sum += box[TXTBOX_CONCAT].x;
        }
    }
    CHAR m = 'M';
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, 1, &m, TXTBOX_COUNT, box);
    WinReleasePS(hps);
    WinDestroyWindow(w);
    Units u;
    // Average width of the 52 letters, rounded to nearest by adding half the divisor: a sum of 389
    // gives 7, a sum of 390 gives 8.
    u.cw = (sum + 26) / 52;
    u.ch = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y;
    return u;
}

std::string TextOf(HWND hwnd) {
    LONG n = WinQueryWindowTextLength(hwnd);
    std::vector<char> buffer(static_cast<size_t>(n) + 1, '\0');
    WinQueryWindowText(hwnd, static_cast<LONG>(buffer.size()), buffer.data());
    return buffer.data();
}

} // namespace dlgtest
