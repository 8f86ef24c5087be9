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

TimerTable &Table() {
    return S().timers;
}

TimerTable::Key KeyOf(HMQ hmq, HWND hwnd, USHORT id) {
    return TimerTable::Key{hwnd, hwnd ? HMQ(0) : hmq, id};
}

Timer *FindTimer(HMQ hmq, HWND hwnd, USHORT id) {
    auto &all = Table().all;
    auto it = all.find(KeyOf(hmq, hwnd, id));
    return it == all.end() ? nullptr : &it->second;
}

TimerTable::Slot DueSlot(Timer &t) {
    return {t.hmq, t.due, t.order, &t};
}

TimerTable::Slot PendingSlot(Timer &t) {
    return {t.hmq, t.firedAt, t.order, &t};
}

// The first slot of queue hmq in one of the orders (end() when it has none). Most often the
// queue is the only one, whose first slot is the set's first.
std::set<TimerTable::Slot>::iterator FirstOf(std::set<TimerTable::Slot> &set, HMQ hmq) {
    if (set.empty() || set.begin()->hmq == hmq)
        return set.begin();
    auto it = set.lower_bound(TimerTable::Slot{hmq, 0, 0, nullptr});
    return it != set.end() && it->hmq == hmq ? it : set.end();
}

void ClearPending(Timer &t) {
    if (t.pending)
        Table().pending.erase(PendingSlot(t));
    t.pending = false;
}

void Remove(std::map<TimerTable::Key, Timer>::iterator it) {
    TimerTable &table = Table();
    Timer &t = it->second;
    ClearPending(t);
    table.byDue.erase(DueSlot(t));
    table.all.erase(it);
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
    TimerTable &table = Table();
    for (auto it = FirstOf(table.byDue, q->hmq); it != table.byDue.end() && it->when <= now;
         it = FirstOf(table.byDue, q->hmq)) {
        Timer &t = *it->timer;
        auto node = table.byDue.extract(it); // moved to its new place without a new node
        if (!t.pending) {
            t.pending = true;
            t.firedAt = t.due;
            table.pending.insert(PendingSlot(t));
        }
        // Ticks missed meanwhile are merged into the pending one.
        t.due += t.interval * ((now - t.due) / t.interval + 1);
        node.value().when = t.due;
        table.byDue.insert(std::move(node));
    }
}

bool TakeTimer(Queue *q, HWND filter, ULONG first, ULONG last, bool remove, PQMSG pqmsg) {
    if (!MsgInRange(first, last))
        return false;
    Window *f = filter ? Win(filter) : nullptr;
    if (filter && !f)
        return false;
    TimerTable &table = Table();
    Timer *best = nullptr;
    // The pending ticks in the order they fell due (ties: the timer started first).
    for (auto it = FirstOf(table.pending, q->hmq); it != table.pending.end() && it->hmq == q->hmq;
         ++it) {
        if (f) {
            Window *w = Win(it->timer->hwnd);
            if (!w || !IsDescendant(w, f))
                continue;
        }
        best = it->timer;
        break;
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
        ClearPending(*best);
    return true;
}

uint64_t NextTimerDue(const Queue *q) {
    TimerTable &table = Table();
    if (FirstOf(table.pending, q->hmq) != table.pending.end())
        return Now(); // a tick waits already
    auto it = FirstOf(table.byDue, q->hmq);
    return it == table.byDue.end() ? kNoTimeout : it->when;
}

void StopWindowTimers(HWND hwnd) {
    auto &all = Table().all;
    auto it = all.lower_bound(TimerTable::Key{hwnd, 0, 0});
    while (it != all.end() && it->first.hwnd == hwnd)
        Remove(it++);
}

void StopQueueTimers(HMQ hmq) {
    auto &all = Table().all;
    for (auto it = all.begin(); it != all.end();) {
        if (it->second.hmq == hmq)
            Remove(it++);
        else
            ++it;
    }
}

void ResetTimers() {
    TimerTable &table = Table();
    table.byDue.clear();
    table.pending.clear();
    table.all.clear();
    table.lastOrder = 0;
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
    TimerTable &table = s.timers;
    Timer *t = FindTimer(q->hmq, hwnd, static_cast<USHORT>(idTimer));
    if (t) {
        // Starting a running timer again restarts it with the new interval.
        ClearPending(*t);
        table.byDue.erase(DueSlot(*t));
    } else {
        t = &table.all[KeyOf(q->hmq, hwnd, static_cast<USHORT>(idTimer))];
        t->hwnd = hwnd;
        t->hmq = q->hmq;
        t->id = static_cast<USHORT>(idTimer);
    }
    t->interval = interval;
    t->due = Now() + interval;
    t->order = ++table.lastOrder;
    table.byDue.insert(DueSlot(*t));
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
    if (!hwnd && !q)
        return FALSE;
    auto &all = S().timers.all;
    auto it = all.find(KeyOf(q ? q->hmq : 0, hwnd, static_cast<USHORT>(idTimer)));
    if (it == all.end())
        return FALSE;
    Remove(it);
    return TRUE;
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
        TimerTable &table = S().timers;
        auto next = FirstOf(table.byDue, q->hmq);
        if (next == table.byDue.end() || next->when > target)
            break;
        Display().setNow(next->when);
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
    TimerTable &table = S().timers;
    auto first = FirstOf(table.byDue, q->hmq);
    if (first == table.byDue.end())
        return FALSE;
    if (pulDue)
        *pulDue = static_cast<ULONG>(first->when);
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
    auto &all = S().timers.all;
    for (auto it = all.lower_bound(TimerTable::Key{real, 0, 0});
         it != all.end() && it->first.hwnd == real; ++it) {
        const Timer &t = it->second;
        if ((usId == 0 || t.id == usId) && (!best || t.due < best->due))
            best = &t;
    }
    if (!best)
        return FALSE;
    if (pulDue)
        *pulDue = static_cast<ULONG>(best->due);
    return TRUE;
}

} // extern "C"
