// timers.cpp: window timers (16-bit ids, intervals in milliseconds) and the clock. A timer
// that falls due makes one WM_TIMER pending (ticks that come while one is pending are merged
// into it, as in PM); the queue hands it out when no posted message or paint is waiting. In
// headless mode the clock is virtual: DrvAdvanceClock moves it from one due time to the next
// and dispatches what each tick brings before time moves on; DrvCatchUpClock jumps, as a clock
// that was held up (a real-time bar after a script that blocked).
#include "wm.h"

#include <algorithm>

namespace pmwin {

namespace {

Timer *FindTimer(HMQ hmq, HWND hwnd, USHORT id) {
    for (Timer &t : S().timers)
        if (t.hwnd == hwnd && t.id == id && (hwnd || t.hmq == hmq))
            return &t;
    return nullptr;
}

bool MsgInRange(ULONG first, ULONG last) {
    if (first == 0 && last == 0)
        return true;
    if (first <= last)
        return WM_TIMER >= first && WM_TIMER <= last;
    return WM_TIMER >= first || WM_TIMER <= last;
}

} // namespace

void MarkDueTimers(Queue *q) {
    const uint64_t now = Now();
    for (Timer &t : S().timers) {
        if (t.hmq != q->hmq || t.due > now)
            continue;
        if (!t.pending) {
            t.pending = true;
            t.firedAt = t.due;
        }
        // Ticks missed meanwhile are merged into the pending one.
        t.due += t.interval * ((now - t.due) / t.interval + 1);
    }
}

bool TakeTimer(Queue *q, HWND filter, ULONG first, ULONG last, bool remove, PQMSG pqmsg) {
    if (!MsgInRange(first, last))
        return false;
    Window *f = filter ? Win(filter) : nullptr;
    if (filter && !f)
        return false;
    Timer *best = nullptr;
    for (Timer &t : S().timers) {
        if (t.hmq != q->hmq || !t.pending)
            continue;
        if (f) {
            Window *w = Win(t.hwnd);
            if (!w || !IsDescendant(w, f))
                continue;
        }
        if (!best || t.firedAt < best->firedAt ||
            (t.firedAt == best->firedAt && t.order < best->order))
            best = &t;
    }
    if (!best)
        return false;
    QMSG m{};
    m.hwnd = best->hwnd;
    m.msg = WM_TIMER;
    m.mp1 = MPFROMSHORT(best->id);
    m.mp2 = MPVOID;
    m.time = static_cast<ULONG>(best->firedAt);
    m.ptl = S().pointer;
    *pqmsg = m;
    if (remove)
        best->pending = false;
    return true;
}

void StopWindowTimers(HWND hwnd) {
    auto &timers = S().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer &t) { return t.hwnd == hwnd; }),
                 timers.end());
}

void ResetTimers() {
    S().timers.clear();
    S().timerOrder = 0;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API ULONG APIENTRY WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    (void)hab;
    State &s = S();
    Queue *q = nullptr;
    if (hwnd) {
        Window *w = Win(hwnd);
        if (!w || w->isRoot) {
            Fail(PMERR_INVALID_HWND);
            return 0;
        }
        hwnd = w->hwnd;
        q = QueueOf(w->hmq);
        if (idTimer == 0 || idTimer > 0xffff) { // ids are 16-bit; 0 is the failure result
            Fail(PMERR_PARAMETER_OUT_OF_RANGE);
            return 0;
        }
    } else {
        q = CurrentQueue();
        // A timer of the queue itself: the system picks a free id.
        idTimer = 0;
        for (ULONG id = 1; id <= TID_USERMAX && !idTimer; ++id)
            if (q && !FindTimer(q->hmq, 0, static_cast<USHORT>(id)))
                idTimer = id;
    }
    if (!q || !idTimer) {
        Fail(PMERR_INVALID_HMQ);
        return 0;
    }
    const ULONG interval = std::max<ULONG>(dtTimeout, 1);
    Timer *t = FindTimer(q->hmq, hwnd, static_cast<USHORT>(idTimer));
    if (!t) {
        s.timers.push_back(Timer{});
        t = &s.timers.back();
        t->hwnd = hwnd;
        t->hmq = q->hmq;
        t->id = static_cast<USHORT>(idTimer);
    }
    // Starting a running timer again restarts it with the new interval.
    t->interval = interval;
    t->due = Now() + interval;
    t->pending = false;
    t->order = ++s.timerOrder;
    PMWIN_TRACE("timer %lu of %08lx: every %lu ms", static_cast<unsigned long>(idTimer),
                static_cast<unsigned long>(hwnd), static_cast<unsigned long>(interval));
    return idTimer;
}

OS2_API BOOL APIENTRY WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer) {
    (void)hab;
    Queue *q = CurrentQueue();
    if (hwnd) {
        Window *w = Win(hwnd);
        if (!w)
            return Fail(PMERR_INVALID_HWND);
        hwnd = w->hwnd;
    }
    if (idTimer > 0xffff)
        return FALSE;
    auto &timers = S().timers;
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->hwnd == hwnd && it->id == idTimer && (hwnd || (q && it->hmq == q->hmq))) {
            timers.erase(it);
            return TRUE;
        }
    return FALSE;
}

OS2_API ULONG DrvQueryClock(VOID) {
    return static_cast<ULONG>(Now());
}

OS2_API VOID DrvAdvanceClock(ULONG ms) {
    Queue *q = CurrentQueue();
    if (!q || !Display().setNow)
        return;
    const uint64_t target = Now() + ms;
    for (;;) {
        // The next due time of this queue's timers, if it comes before the target.
        uint64_t next = 0;
        bool found = false;
        for (const Timer &t : S().timers)
            if (t.hmq == q->hmq && t.due <= target && (!found || t.due < next)) {
                next = t.due;
                found = true;
            }
        if (!found)
            break;
        Display().setNow(next);
        ProcessPending(q);
        q = CurrentQueue();
        if (!q)
            return;
    }
    Display().setNow(target);
    ProcessPending(q);
}

OS2_API BOOL DrvQueryNextDue(PULONG pulDue) {
    Queue *q = CurrentQueue();
    if (!q)
        return FALSE;
    const Timer *best = nullptr;
    for (const Timer &t : S().timers)
        if (t.hmq == q->hmq && (!best || t.due < best->due))
            best = &t;
    if (!best)
        return FALSE;
    if (pulDue)
        *pulDue = static_cast<ULONG>(best->due);
    return TRUE;
}

OS2_API VOID DrvCatchUpClock(ULONG ms) {
    Queue *q = CurrentQueue();
    if (!q || !Display().setNow)
        return;
    // One jump: MarkDueTimers merges every tick that fell due in between into one.
    Display().setNow(Now() + ms);
    ProcessPending(q);
}

OS2_API BOOL DrvQueryNextTimer(HWND hwnd, USHORT usId, PULONG pulDue) {
    Window *w = hwnd ? Win(hwnd) : nullptr;
    if (hwnd && !w)
        return FALSE;
    HWND real = w ? w->hwnd : 0;
    const Timer *best = nullptr;
    for (const Timer &t : S().timers)
        if (t.hwnd == real && (usId == 0 || t.id == usId) && (!best || t.due < best->due))
            best = &t;
    if (!best)
        return FALSE;
    if (pulDue)
        *pulDue = static_cast<ULONG>(best->due);
    return TRUE;
}

} // extern "C"
