// anchor.cpp: anchor blocks and message queues, the last-error slot, the process-wide state, and
// the trace channel. The first WinInitialize of the process opens the display and makes the
// desktop; the last WinTerminate tears every window, class, timer and hook down again.
#include "wm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pmwin {

// Each thread has at most one anchor block and each anchor at most one message queue, both held as
// handles that are looked up again on use. A thread calls WinInitialize, then WinCreateMsgQueue
// with the handle it got; its final WinTerminate undoes both. The count of live anchors decides
// when the window manager opens and closes. Fail leaves an error in the calling thread's anchor,
// where WinGetLastError picks it up.
State g_state;
DriverConfig g_driver;

namespace {
const Backend *standIn = nullptr; // SetStandInDisplay's table
} // namespace

void SetStandInDisplay(const Backend *table) {
    standIn = table;
}

const Backend &Display() {
    if (standIn)
        return *standIn;
    if (Driver().backend == DRV_BACKEND_LIVE)
        if (const Backend *live = LiveBackend())
            return *live;
    return HeadlessBackend();
}

bool TraceOn() {
    // Worked out once, so later changes of the variable have no effect. Items must match whole,
    // blanks included: "x,pmwin" turns tracing on, "x, pmwin" does not.
    static const bool on = [] {
        const char *env = std::getenv("KYMO_TRACE");
        if (!env)
            return false;
        std::string list = env;
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            std::string item = list.substr(start, end - start);
            if (item == "pmwin" || item == "all")
                return true;
            start = end + 1;
        }
        return false;
    }();
    return on;
}

void TraceLine(const char *fmt, ...) {
    std::fprintf(stderr, "pmwin: ");
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    std::fputc('\n', stderr);
}

namespace {
thread_local HAB threadHab = 0;
thread_local int threadInitCount = 0;
} // namespace

Anchor *CurrentAnchor() {
    return threadHab ? S().anchors.Get(threadHab) : nullptr;
}

Queue *CurrentQueue() {
    Anchor *a = CurrentAnchor();
    return a && a->hmq ? S().queues.Get(a->hmq) : nullptr;
}

Queue *QueueOf(HMQ hmq) {
    if (hmq == HMQ_CURRENT)
        return CurrentQueue();
    return S().queues.Get(hmq);
}

Anchor *AnchorOf(HAB hab) {
    return S().anchors.Get(hab);
}

bool Initialized() {
    return S().anchorsAlive > 0;
}

// Returns false so that a BOOL function can report and leave in one statement. The code goes in
// the low word and the severity in the high one: 0x1039 is kept as 0x00041039. On a thread without
// an anchor the error is only traced.
bool Fail(ERRORID err) {
    if (Anchor *a = CurrentAnchor())
        a->lastError = MAKEULONG(err, 4 /* severity: error */);
    PMWIN_TRACE("error 0x%04lx", static_cast<unsigned long>(err));
    return false;
}

uint64_t Now() {
    return Display().now();
}

namespace {

void OpenWindowManager() {
    State &s = S();
    ResetSysColors();
    DriverConfig &cfg = Driver();
    // The colours must be reset before this, since the screen's first fill is read from them.
    Display().open(cfg.cx, cfg.cy, cfg.bitCount,
                   static_cast<ULONG>(SysColor(SYSCLR_BACKGROUND)) & 0xffffff);
    CreateRoots();
    RegisterBuiltinClasses();
    s.focus = s.capture = s.active = 0;
    s.pointer = POINTL{0, 0};
    PMWIN_TRACE("window manager opened: display %ldx%ld", static_cast<long>(cfg.cx),
                static_cast<long>(cfg.cy));
}

void CloseWindowManager() {
    State &s = S();
    ResetBoxes();
    // Windows go first, while the hooks, classes and display that their destruction may use still
    // exist.
    DestroyAllWindows();
    for (const WindowPS &ps : s.windowPS)
        gpi::DestroyWindowPS(ps.hps);
    s.windowPS.clear();
    DestroyKeptPS();
    ResetTimers();
    ResetHooks();
    ResetClipboard();
    ResetClasses();
    s.enums.Clear();
    s.focus = s.capture = s.active = 0;
    Display().close();
    PMWIN_TRACE("window manager closed");
}

} // namespace

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API HAB APIENTRY WinInitialize(ULONG flOptions) {
    (void)flOptions;
    State &s = S();
    if (threadHab && s.anchors.Get(threadHab)) {
        ++threadInitCount; // a second caller on this thread shares the anchor block
        return threadHab;
    }
    if (s.anchorsAlive == 0)
        OpenWindowManager();
    auto anchor = std::make_shared<Anchor>();
    anchor->thread = std::this_thread::get_id();
    HAB hab = s.anchors.Add(anchor);
    if (!hab)
        return NULLHANDLE;
    anchor->hab = hab;
    threadHab = hab;
    threadInitCount = 1;
    ++s.anchorsAlive;
    return hab;
}

OS2_API BOOL APIENTRY WinTerminate(HAB hab) {
    State &s = S();
    Anchor *a = s.anchors.Get(hab);
    if (!a || hab != threadHab)
        return FALSE;
    // After two WinInitialize calls the first WinTerminate only lowers the count to 1; the second
    // tears down.
    if (--threadInitCount > 0)
        return TRUE;
    // The anchor must still be registered here, because destroying the queue looks it up.
    if (a->hmq)
        WinDestroyMsgQueue(a->hmq);
    s.anchors.Remove(hab);
    threadHab = 0;
    if (--s.anchorsAlive == 0)
        CloseWindowManager();
    return TRUE;
}

OS2_API HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg) {
    (void)cmsg; // the queue grows as needed
    Anchor *a = S().anchors.Get(hab);
    if (!a || hab != threadHab)
        return NULLHANDLE;
    if (a->hmq) {
        Fail(0x1039 /* PMERR_MSG_QUEUE_ALREADY_EXISTS */);
        return NULLHANDLE;
    }
    auto q = std::make_shared<Queue>();
    q->hab = hab;
    q->thread = std::this_thread::get_id();
    HMQ hmq = S().queues.Add(q);
    if (!hmq)
        return NULLHANDLE;
    q->hmq = hmq;
    a->hmq = hmq;
    return hmq;
}

OS2_API BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq) {
    State &s = S();
    Queue *q = QueueOf(hmq);
    if (!q)
        return Fail(PMERR_INVALID_HMQ);
    // HMQ_CURRENT becomes the real handle, which the comparisons below need.
    hmq = q->hmq;
    // The queue's windows go with it (each gets its WM_DESTROY).
    std::vector<HWND> tops;
    // Only collects, so the table is not changed while it is walked. Windows whose parent belongs
    // to the same queue are left to that parent.
    s.windows.ForEach([&](ULONG h, Window *w) {
        Window *p = Parent(w);
        if (w->hmq == hmq && !w->isRoot && (!p || p->hmq != hmq))
            tops.push_back(h);
    });
    // Looked up again, as an earlier destruction may have taken this window too.
    for (HWND h : tops)
        if (Window *w = Win(h))
            DestroyWindow(w);
    StopQueueTimers(hmq);
    // Runs backwards so that an erase moves only entries already checked.
    for (size_t i = s.hooks.size(); i-- > 0;)
        if (s.hooks[i].hmq == hmq)
            s.hooks.erase(s.hooks.begin() + static_cast<long>(i));
    // Lets the thread create a new queue afterwards.
    if (Anchor *a = s.anchors.Get(q->hab))
        a->hmq = 0;
    s.queues.Remove(hmq);
    return TRUE;
}

OS2_API ERRORID APIENTRY WinGetLastError(HAB hab) {
    Anchor *a = S().anchors.Get(hab);
    if (!a)
        return 0;
    // Reading clears the slot, so a second call returns 0 until something fails again.
    ERRORID err = a->lastError;
    a->lastError = 0;
    return err;
}

OS2_API HAB APIENTRY WinQueryAnchorBlock(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w)
        return NULLHANDLE;
    if (w->hab)
        return w->hab;
    // A window without an anchor of its own answers with the calling thread's.
    Anchor *a = CurrentAnchor();
    return a ? a->hab : NULLHANDLE;
}

OS2_API ULONG APIENTRY WinGetCurrentTime(HAB hab) {
    (void)hab;
    return static_cast<ULONG>(Now());
}

} // extern "C"
