// messages.cpp: sending (a direct, re-entrant call of the window procedure), posting (the
// thread's queue, first in first out), retrieval in PM's order (posted and input messages, then
// WM_PAINT for invalid windows, then WM_TIMER), dispatch, nested modal loops, and what an empty
// queue waits for: a live display's events and the next timer, or the headless idle driver.
//
// One PM thread per process is assumed: sends are direct calls, and only the posted-message
// queues are guarded for WinPostMsg from other threads. FIXME: a send to a window of another
// thread's queue is not marshalled to that thread.
#include "wm.h"

#include <algorithm>
#include <atomic>

namespace pmwin {

namespace {

bool MsgInRange(ULONG msg, ULONG first, ULONG last) {
    if (first == 0 && last == 0)
        return true;
    if (first <= last)
        return msg >= first && msg <= last;
    return msg >= first || msg <= last; // PM: a reversed range names what lies outside it
}

bool HwndMatches(HWND hwnd, HWND filter) {
    if (!filter)
        return true;
    Window *w = Win(hwnd);
    Window *f = Win(filter);
    return w && f && IsDescendant(w, f);
}

constexpr int kMaxPendingRounds = 1000000; // a window that invalidates itself in every paint

} // namespace

MRESULT CallProc(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!w->proc)
        return 0;
    State &s = S();
    ++s.sendDepth;
    MRESULT r = w->proc(w->hwnd, msg, mp1, mp2);
    --s.sendDepth;
    return r;
}

MRESULT Send(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!w || !w->proc)
        return 0;
    WindowRef keep = WinRef(w->hwnd);
    if (!keep)
        return 0;
    return CallProc(w, msg, mp1, mp2);
}

bool Post(Queue *q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, POINTL ptl, ULONG reserved) {
    if (!q)
        return false;
    QMSG m{};
    m.reserved = reserved;
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    m.time = static_cast<ULONG>(Now());
    m.ptl = ptl;
    std::lock_guard<std::mutex> hold(q->lock);
    q->posted.push_back(m);
    return true;
}

void PurgeMessages(HWND hwnd) {
    S().queues.ForEach([&](ULONG, Queue *q) {
        std::lock_guard<std::mutex> hold(q->lock);
        auto &p = q->posted;
        // Keyboard and pointer input stays: it belongs to whichever window has the focus, the
        // capture or the place when it is taken.
        p.erase(std::remove_if(p.begin(), p.end(),
                               [&](const QMSG &m) {
                                   return m.hwnd == hwnd && m.reserved != kToFocusWhenTaken &&
                                          m.reserved != kToPointerWhenTaken;
                               }),
                p.end());
    });
}

size_t DiscardButtons(HWND hwnd) {
    Window *target = Win(hwnd);
    if (!target)
        return 0;
    auto isButton = [](ULONG msg) {
        return (msg > WM_MOUSEMOVE && msg <= WM_MOUSELAST) ||
               (msg >= WM_EXTMOUSEFIRST && msg <= WM_EXTMOUSELAST);
    };
    size_t dropped = 0;
    S().queues.ForEach([&](ULONG, Queue *q) {
        std::lock_guard<std::mutex> hold(q->lock);
        auto &p = q->posted;
        const size_t before = p.size();
        p.erase(std::remove_if(p.begin(), p.end(),
                               [&](const QMSG &m) {
                                   if (m.reserved == kToFocusWhenTaken || !isButton(m.msg))
                                       return false;
                                   QMSG routed = m;
                                   if (m.reserved == kToPointerWhenTaken &&
                                       !RoutePointerInput(routed, q->hmq))
                                       return false;
                                   Window *w = Win(routed.hwnd);
                                   return w && IsDescendant(w, target);
                               }),
                p.end());
        dropped += before - p.size();
    });
    return dropped;
}

namespace {

// Whether a WM_QUIT that is handed out stays queued for the application's loop, whatever
// PeekTaking says.
enum class QuitPeeked { TakenAsOthers, StaysQueued };

bool PeekMessage(Queue *q, PQMSG pqmsg, HWND filter, ULONG first, ULONG last, PeekTaking taking,
                 QuitPeeked quit) {
    const bool remove = taking == PeekTaking::Remove;
    if (!q || !pqmsg)
        return false;
    MarkDueTimers(q);
    {
        std::lock_guard<std::mutex> hold(q->lock);
        for (auto it = q->posted.begin(); it != q->posted.end();) {
            QMSG m = *it;
            if (m.reserved == kToFocusWhenTaken) {
                const Window *focus = Win(S().focus);
                if (focus && focus->hmq == q->hmq)
                    m.hwnd = focus->hwnd;
            } else if (m.reserved == kToPointerWhenTaken && !RoutePointerInput(m, q->hmq)) {
                it = q->posted.erase(it); // no window takes it now
                continue;
            }
            if (!MsgInRange(m.msg, first, last) || !HwndMatches(m.hwnd, filter)) {
                ++it;
                continue;
            }
            *pqmsg = m;
            pqmsg->reserved = 0;
            if (remove && !(quit == QuitPeeked::StaysQueued && it->msg == WM_QUIT))
                q->posted.erase(it);
            return true;
        }
    }
    if (MsgInRange(WM_PAINT, first, last))
        if (Window *w = NextWindowToPaint(q, filter)) {
            QMSG m{};
            m.hwnd = w->hwnd;
            m.msg = WM_PAINT;
            m.time = static_cast<ULONG>(Now());
            m.ptl = S().pointer;
            *pqmsg = m;
            return true;
        }
    return TakeTimer(q, filter, first, last, remove, pqmsg);
}

} // namespace

bool Peek(Queue *q, PQMSG pqmsg, HWND filter, ULONG first, ULONG last, PeekTaking taking) {
    return PeekMessage(q, pqmsg, filter, first, last, taking, QuitPeeked::TakenAsOthers);
}

MRESULT Dispatch(const QMSG &qmsg) {
    if (!qmsg.hwnd)
        return 0;
    Window *w = Win(qmsg.hwnd);
    if (!w)
        return 0;
    if (qmsg.msg == WM_PAINT) {
        DispatchPaint(w);
        return 0;
    }
    return Send(w, qmsg.msg, qmsg.mp1, qmsg.mp2);
}

bool RunIdle() {
    DriverConfig &cfg = Driver();
    if (!cfg.idleProc)
        return false;
    return cfg.idleProc(cfg.idleCtx) != FALSE;
}

namespace {

// Messages posted by signal handlers, as hwnd << 32 | msg (0: a free slot). A handler cannot
// take the queue's lock, so it leaves them here and wakes the wait; the loop posts them.
constexpr int kSignalPostSlots = 8;
std::atomic<uint64_t> signalPosts[kSignalPostSlots];
static_assert(std::atomic<uint64_t>::is_always_lock_free);

bool TakeSignalPosts() {
    bool any = false;
    for (std::atomic<uint64_t> &slot : signalPosts) {
        const uint64_t v = slot.exchange(0);
        if (v == 0)
            continue;
        const HWND hwnd = static_cast<HWND>(v >> 32);
        if (Window *w = Win(hwnd))
            if (Queue *q = w->hmq ? QueueOf(w->hmq) : CurrentQueue())
                any = Post(q, hwnd, static_cast<ULONG>(v), nullptr, nullptr, S().pointer) || any;
    }
    return any;
}

} // namespace

bool NoteSignalPost(HWND hwnd, ULONG msg) {
    const uint64_t v = uint64_t(hwnd) << 32 | msg;
    for (std::atomic<uint64_t> &slot : signalPosts) {
        uint64_t expected = 0;
        if (slot.load() == v || slot.compare_exchange_strong(expected, v) || expected == v)
            return true; // one pending post of the same message stands for both
    }
    return false;
}

bool SignalPostsPending() {
    for (const std::atomic<uint64_t> &slot : signalPosts)
        if (slot.load() != 0)
            return true;
    return false;
}

bool WaitForInput(Queue *q) {
    const Backend &display = Display();
    if (TakeSignalPosts())
        return true;
    if (display.wait && !Driver().idleProc) {
        const bool more = display.wait(NextTimerDue(q));
        TakeSignalPosts();
        return more;
    }
    return RunIdle();
}

LoopEnd RunModalLoop(const std::function<bool()> &done) {
    Queue *q = CurrentQueue();
    if (!q)
        return LoopEnd::Idle;
    while (!done()) {
        QMSG m;
        if (Peek(q, &m, NULLHANDLE, 0, 0, PeekTaking::Remove)) {
            if (m.msg == WM_QUIT) {
                Post(q, m.hwnd, WM_QUIT, m.mp1, m.mp2, m.ptl); // for the loop outside
                return LoopEnd::Quit;
            }
            Dispatch(m);
            continue;
        }
        if (!WaitForInput(q))
            return done() ? LoopEnd::Done : LoopEnd::Idle;
    }
    return LoopEnd::Done;
}

void ProcessPending(Queue *q) {
    for (int round = 0; q && round < kMaxPendingRounds; ++round) {
        QMSG m;
        if (!PeekMessage(q, &m, NULLHANDLE, 0, 0, PeekTaking::Remove, QuitPeeked::StaysQueued) ||
            m.msg == WM_QUIT)
            return; // WM_QUIT stays for the application's loop
        Dispatch(m);
    }
    PMWIN_TRACE("pending messages do not run out; stopped");
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return 0;
    }
    return Send(w, msg, mp1, mp2);
}

OS2_API BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Queue *q = nullptr;
    if (hwnd) {
        Window *w = Win(hwnd);
        if (!w)
            return Fail(PMERR_INVALID_HWND);
        hwnd = w->hwnd;
        q = w->hmq ? QueueOf(w->hmq) : CurrentQueue();
    } else {
        q = CurrentQueue();
    }
    if (!q)
        return Fail(PMERR_INVALID_HMQ);
    return Post(q, hwnd, msg, mp1, mp2, S().pointer);
}

OS2_API BOOL APIENTRY WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Queue *q = QueueOf(hmq);
    if (!q)
        return Fail(PMERR_INVALID_HMQ);
    return Post(q, NULLHANDLE, msg, mp1, mp2, S().pointer);
}

OS2_API BOOL APIENTRY WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                                 ULONG msgFilterLast, ULONG fl) {
    (void)hab;
    return Peek(CurrentQueue(), pqmsg, hwndFilter, msgFilterFirst, msgFilterLast,
                (fl & PM_REMOVE) != 0 ? PeekTaking::Remove : PeekTaking::Leave);
}

OS2_API BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst,
                                ULONG msgFilterLast) {
    (void)hab;
    Queue *q = CurrentQueue();
    if (!q || !pqmsg)
        return FALSE;
    for (;;) {
        if (Peek(q, pqmsg, hwndFilter, msgFilterFirst, msgFilterLast, PeekTaking::Remove))
            return pqmsg->msg != WM_QUIT;
        // Nothing queued and nothing due: the display's events or the driver feed input or
        // time, or the loop ends as after WM_QUIT.
        if (!WaitForInput(q)) {
            QMSG quit{};
            quit.msg = WM_QUIT;
            quit.time = static_cast<ULONG>(Now());
            *pqmsg = quit;
            return FALSE;
        }
    }
}

OS2_API MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg) {
    (void)hab;
    return pqmsg ? Dispatch(*pqmsg) : 0;
}

OS2_API BOOL APIENTRY WinInSendMsg(HAB hab) {
    (void)hab;
    return FALSE; // messages are sent only within the thread
}

OS2_API BOOL APIENTRY WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2,
                                      ULONG rgf) {
    Window *p = Win(hwndParent);
    if (!p)
        return Fail(PMERR_INVALID_HWND);
    std::vector<HWND> targets;
    auto add = [&](Window *w) {
        if (w == p)
            return;
        if ((rgf & BMSG_FRAMEONLY) && !(w->cls->style & CS_FRAME))
            return;
        targets.push_back(w->hwnd);
    };
    if (rgf & BMSG_DESCENDANTS)
        ForSubtree(p, add);
    else
        for (HWND c : p->children)
            if (Window *w = Win(c))
                add(w);
    for (HWND h : targets) {
        Window *w = Win(h);
        if (!w)
            continue;
        if (rgf & BMSG_SEND)
            Send(w, msg, mp1, mp2);
        else
            Post(w->hmq ? QueueOf(w->hmq) : CurrentQueue(), h, msg, mp1, mp2, S().pointer);
    }
    return TRUE;
}

} // extern "C"
