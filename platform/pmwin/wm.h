// wm.h: the window manager's internal records (anchor blocks, queues, classes, windows, timers,
// hooks, window presentation spaces) and the helpers its files share. The dialog and control
// files (dialogs/, controls/) use these helpers too.
#pragma once

#include <os2.h>
#include <pmdriver.h>

#include "backend.h"
#include "childlist.h"
#include "handles.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pmwin {

// ---- Tracing (KYMO_TRACE=pmwin, or a comma list holding it) ----------------------------------
bool TraceOn();
void TraceLine(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#define PMWIN_TRACE(...)                                                                           \
    do {                                                                                           \
        if (::pmwin::TraceOn())                                                                    \
            ::pmwin::TraceLine(__VA_ARGS__);                                                       \
    } while (0)

// ---- Records ---------------------------------------------------------------------------------
struct Anchor {
    HAB hab = 0;
    std::thread::id thread;
    ERRORID lastError = 0;
    HMQ hmq = 0;
};

struct Queue {
    HMQ hmq = 0;
    HAB hab = 0;
    std::thread::id thread;
    std::mutex lock; // guards `posted`: WinPostMsg may come from another thread
    std::deque<QMSG> posted;
};

struct ClassRec {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWords = 0;
};

struct PresParam {
    ULONG id = 0;
    std::vector<BYTE> value;
};

struct SiblingRects; // position.cpp: a window's children's rectangles, ordered by left edge

// Where DrvPlaceWindow put a top-level window, relative to what.
struct PlaceRequest {
    bool valid = false;
    HWND anchorTop = 0; // the top-level window the anchor lies in; 0: the desktop
    RECTL anchor{};     // desktop coordinates
    // Where the window lies beside the anchor (its left edge at the anchor's or moved into the
    // monitor), the side it asked for first: DRV_PLACE_ABOVE or DRV_PLACE_BELOW (a flip, where
    // asked for, may have put it on the other); 0 for any other place.
    ULONG side = 0;
    LONG gap = 0;
    ULONG flPlace = 0; // the DRV_PLACE_ rules asked for
};

struct Window {
    HWND hwnd = 0;
    std::shared_ptr<const ClassRec> cls;
    PFNWP proc = nullptr;
    HWND parent = 0;
    HWND owner = 0;
    ULONG ownedCount = 0;        // windows whose owner this one is
    ChildList<Window> children;  // z-order: front is the top child
    ChildLinks<Window> siblings; // this window's place in its parent's children
    ULONG style = 0;
    USHORT id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0; // in the parent's coordinates
    std::vector<BYTE> words;
    std::map<LONG, void *> ptrWords; // full-width pointers stored with WinSetWindowPtr
    std::vector<PresParam> presParams;
    HMQ hmq = 0;
    HAB hab = 0;
    // Painting: the update area is kept as one rectangle (window coordinates).
    bool invalid = false;
    RECTL update{};
    bool updateChildren = false; // the children are repainted after this window
    int paintDepth = 0;          // WM_PAINT calls in progress
    bool paintBegun = false;     // WinBeginPaint was called during the current WM_PAINT
    bool destroying = false;
    bool isRoot = false;          // the desktop or the object desktop
    ULONG role = DRV_ROLE_NORMAL; // top-level windows: what the live display treats it as
    // Top-level windows placed by DrvPlaceWindow (place.cpp): the request, kept until the
    // window is moved otherwise, for a display that asks its compositor for the place.
    PlaceRequest placeRequest;
    // Kept while State::layoutGen stays the same (position.cpp): the desktop origin, whether
    // the children's rectangles are apart from one another, whether the window is showing and
    // its visible rectangle.
    mutable uint64_t originGen = 0;
    mutable POINTL origin{};
    // The children's rectangles, kept as they change, with the count of overlapping pairs
    // (ChildrenApart); indexedIn/indexedRect: where this window's own rectangle is entered.
    std::shared_ptr<SiblingRects> childRects;
    HWND indexedIn = 0;
    RECTL indexedRect{};
    mutable uint64_t visibleGen = 0;
    mutable bool showing = false;
    mutable RECTL visible{};
    // The same for paint.cpp: whether a paint of the window can have drawn over no sibling.
    mutable uint64_t aboveGen = 0;
    mutable bool nothingAbove = false;
};
using WindowRef = std::shared_ptr<Window>;

struct Timer {
    HWND hwnd = 0;
    HMQ hmq = 0;
    USHORT id = 0;
    ULONG interval = 0;   // milliseconds
    uint64_t due = 0;     // clock time of the next tick
    bool pending = false; // a WM_TIMER waits to be retrieved
    uint64_t firedAt = 0; // clock time the pending tick fell due
    uint64_t order = 0;   // start order, for ties
};

// Every running timer, found by its window (or, for a queue's own timers, its queue) and id,
// and kept in two orders per queue: by due time, and the pending ones by the time their tick
// fell due; ties go by start order. A tick then looks only at what is due, never at every
// timer. timers.cpp keeps the three in step.
struct TimerTable {
    struct Key { // hmq is 0 for a window's timers: the window names the queue
        HWND hwnd;
        HMQ hmq;
        USHORT id;
        auto operator<=>(const Key &) const = default;
    };
    struct Slot { // (queue, clock time, start order); the order is unique
        HMQ hmq;
        uint64_t when;
        uint64_t order;
        Timer *timer;
        bool operator<(const Slot &o) const {
            return hmq != o.hmq ? hmq < o.hmq : when != o.when ? when < o.when : order < o.order;
        }
    };
    std::map<Key, Timer> all;
    std::set<Slot> byDue;
    std::set<Slot> pending;
    uint64_t lastOrder = 0;
};

struct Hook {
    LONG type = 0;
    HMQ hmq = 0; // 0: a system hook
    PFN pfn = nullptr;
    HMODULE hmod = 0;
    HAB hab = 0;
};

struct WindowPS {
    HPS hps = 0;
    HWND hwnd = 0;
    bool paint = false;    // from WinBeginPaint
    bool borrowed = false; // WinBeginPaint re-used a PS from WinGetPS
    RECTL paintArea{};     // window coordinates; the part WinBeginPaint draws into
};

// A window space kept for reuse, under a handle nobody was given, and the screen it is on.
struct KeptPS {
    HPS hps = 0;
    gpi::Surface *screen = nullptr;
};

struct MsgBox; // msgbox.cpp

// ---- The window manager's state (one per process) --------------------------------------------
struct State {
    int anchorsAlive = 0;
    HandleTable<Anchor> anchors{0x20000000u, 0x1fffu};
    HandleTable<Queue> queues{0x10000000u, 0x0fffu};
    HandleTable<Window> windows{0x80000000u, 0x7fffu};
    HandleTable<std::vector<HWND>> enums{0x40000000u, 0x3fffu};
    std::vector<std::shared_ptr<const ClassRec>> classes;
    HWND desktop = 0;
    HWND object = 0;
    TimerTable timers;
    std::vector<Hook> hooks;
    std::vector<WindowPS> windowPS;
    HWND focus = 0;
    HWND capture = 0;
    HWND active = 0;
    POINTL pointer{};
    std::array<LONG, SYSCLR_CSYSCOLORS> sysColors{};
    std::vector<MsgBox *> boxes; // open message boxes, innermost last
    int sendDepth = 0;
    int syncPaintHold = 0; // while > 0, CS_SYNCPAINT windows wait (SyncPaintHold)
    // Counts changes of any window's place, size, parent, z-order or visibility (LayoutChanged):
    // what is derived from them is kept until it moves on.
    uint64_t layoutGen = 1;
    // Window spaces of ended paints and released PSs, handed out again (paint.cpp).
    std::vector<KeptPS> keptPS;
    // The last press of button 1 that may start a double-click (DrvPostButton).
    bool clickOpen = false;
    ULONG clickTime = 0;
    POINTL clickAt{};
    POINTL pressAt{}; // where button 1 last went down (WM_BUTTON1DOWN or DBLCLK): a drag's start
};
// The one state object, defined at namespace scope (anchor.cpp) so that reaching it costs no
// initialisation check; nothing uses it before the library's own initialisers have run.
extern State g_state;
inline State &S() {
    return g_state;
}

// Host-side settings that outlive WinTerminate (pmdriver.h).
struct DriverConfig {
    ULONG backend = DRV_BACKEND_HEADLESS;
    LONG cx = 1024, cy = 768, bitCount = 24;
    DRVIDLEPROC *idleProc = nullptr;
    PVOID idleCtx = nullptr;
    DRVMSGBOXPROC *boxProc = nullptr;
    PVOID boxCtx = nullptr;
    DRVMSGBOXDONEPROC *boxDoneProc = nullptr;
    PVOID boxDoneCtx = nullptr;
    std::vector<DRVMONITOR> monitors; // set by DrvSetMonitors; empty: the display's own
    DRVDISPLAYPROC *displayProc = nullptr;
    PVOID displayCtx = nullptr;
};
extern DriverConfig g_driver;
inline DriverConfig &Driver() {
    return g_driver;
}
const Backend &Display();

// ---- Scale (scale.cpp) -----------------------------------------------------------------------
// The display's scale (DrvSetScale), 1 by default.
double Scale();
// A size in pels at scale 1 as it is at the display's scale (rounded; at least 1 for v > 0).
LONG Scaled(LONG v);

// ---- Anchor blocks, queues, errors (anchor.cpp) ----------------------------------------------
Anchor *CurrentAnchor();
Queue *CurrentQueue();
Queue *QueueOf(HMQ hmq);
Anchor *AnchorOf(HAB hab);
bool Initialized();
// Records err as the calling thread's last error; returns false for use in `return Fail(...)`.
bool Fail(ERRORID err);
uint64_t Now(); // milliseconds of the display's clock

// ---- Windows (windows.cpp) -------------------------------------------------------------------
// Resolves HWND_DESKTOP / HWND_OBJECT and real handles; null for anything else. Inline: the
// paint path resolves handles many times.
inline HWND RealHwnd(HWND hwnd) {
    const State &s = S();
    return hwnd == HWND_DESKTOP ? s.desktop : hwnd == HWND_OBJECT ? s.object : hwnd;
}
inline Window *Win(HWND hwnd) {
    hwnd = RealHwnd(hwnd);
    return hwnd ? S().windows.Get(hwnd) : nullptr;
}
inline WindowRef WinRef(HWND hwnd) {
    hwnd = RealHwnd(hwnd);
    return hwnd ? S().windows.Ref(hwnd) : nullptr;
}
inline Window *Parent(const Window *w) {
    return w && w->parent ? S().windows.Get(w->parent) : nullptr;
}
bool IsDescendant(const Window *w, const Window *ancestor); // w == ancestor counts
// Calls f for w and its descendants, parents before children, the bottom sibling first.
void ForSubtree(Window *w, const std::function<void(Window *)> &f);
bool DestroyWindow(Window *w);
std::string ClassNameFor(PCSZ pszClass); // "#5" for WC_STATIC, the text otherwise
std::shared_ptr<const ClassRec> FindClass(const std::string &name);
void ResetClasses();
// Classes every process has without WinRegisterClass (the controls: "#3" buttons, "#5"
// statics...). A control's file adds its class from a static initialiser:
//   static const bool added = pmwin::AddBuiltinClass({"#5", StaticProc, CS_SYNCPAINT, 8});
// They are registered at the first WinInitialize (and again after the last WinTerminate).
struct BuiltinClass {
    const char *name;
    PFNWP proc;
    ULONG style;
    ULONG cbWords;
};
bool AddBuiltinClass(const BuiltinClass &c);
void RegisterBuiltinClasses();
void CreateRoots();
void DestroyAllWindows();

// ---- Messages (messages.cpp) -----------------------------------------------------------------
MRESULT Send(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2);
// Send for a caller that holds a WindowRef of w itself (w is a live window).
MRESULT CallProc(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2);
bool Post(Queue *q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, POINTL ptl, ULONG reserved = 0);
// QMSG.reserved of keyboard input: as in PM, it goes to the window that has the focus when the
// message is taken from the queue, so that a key that moves the focus (Tab) sends the keys
// after it to the new focus window even when they were all queued at once.
constexpr ULONG kToFocusWhenTaken = 0x464F4355;
// QMSG.reserved of pointer input (moves, buttons, WM_CONTEXTMENU; ptl the desktop point): as in
// PM, it goes to the window that has the capture, else the one under the pointer, when it is
// taken from the queue, so that a press queued behind the release that ends a capture reaches
// the window it was made on.
constexpr ULONG kToPointerWhenTaken = 0x504F494E;
// Points a pointer message at the window that takes it now (mp1 the point in that window);
// false when none does (the desktop, a disabled window). One of another queue than `hmq` keeps
// the window it was posted to.
bool RoutePointerInput(QMSG &m, HMQ hmq);
void PurgeMessages(HWND hwnd);
// Notes a message that a signal handler posts (DrvPostFromSignal); async-signal-safe. False when
// no slot is free. The waiting loop posts it (TakeSignalPosts) when its wait returns.
bool NoteSignalPost(HWND hwnd, ULONG msg);
bool SignalPostsPending();
// Drops the button messages (presses, releases, double-clicks, PM's click and drag messages,
// WM_CONTEXTMENU) posted to hwnd or its descendants; moves and keys stay. Returns how many.
size_t DiscardButtons(HWND hwnd);
// Whether a message that Peek hands out leaves the queue (PM_REMOVE) or stays (PM_NOREMOVE).
enum class PeekTaking { Leave, Remove };
bool Peek(Queue *q, PQMSG pqmsg, HWND filter, ULONG first, ULONG last, PeekTaking taking);
MRESULT Dispatch(const QMSG &qmsg);
// Calls the driver's idle proc; false when there is none or it has nothing more to give.
bool RunIdle();
// The clock time the queue's next WM_TIMER falls due (now when one is pending; kNoTimeout when
// no timer runs).
uint64_t NextTimerDue(const Queue *q);
// An empty queue: a live display (without an idle proc) handles its events and waits for the
// next one or the next timer; otherwise the idle proc runs. False when the loop is to end.
bool WaitForInput(Queue *q);
// A nested modal loop: dispatches the thread's messages until done() is true. Returns
// LoopEnd::Idle when the driver has nothing more to give first, LoopEnd::Quit on WM_QUIT
// (which is posted again for the outer loop).
enum class LoopEnd { Done, Idle, Quit };
LoopEnd RunModalLoop(const std::function<bool()> &done);
void ProcessPending(Queue *q);

// Tells the backend that a top-level window changed (a window whose parent is not the desktop
// is ignored).
void TopLevelChanged(const Window *w, TopLevelEvent what);

// ---- Rectangles (rects.cpp) ------------------------------------------------------------------
// The small helpers are inline: every paint and placement calls them several times.
inline bool RectEmpty(const RECTL &r) {
    return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}
inline RECTL Intersect(const RECTL &a, const RECTL &b) {
    const RECTL r{a.xLeft > b.xLeft ? a.xLeft : b.xLeft,
                  a.yBottom > b.yBottom ? a.yBottom : b.yBottom,
                  a.xRight < b.xRight ? a.xRight : b.xRight, a.yTop < b.yTop ? a.yTop : b.yTop};
    return RectEmpty(r) ? RECTL{0, 0, 0, 0} : r;
}
RECTL Union(const RECTL &a, const RECTL &b);
// Coordinates far out at the ends of the 32-bit range: sums are formed wide and held at the
// range's ends instead of wrapping.
inline LONG Saturate(int64_t v) {
    return static_cast<LONG>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
inline RECTL Offset(const RECTL &r, int64_t dx, int64_t dy) { // held at the range's ends
    return RECTL{Saturate(int64_t(r.xLeft) + dx), Saturate(int64_t(r.yBottom) + dy),
                 Saturate(int64_t(r.xRight) + dx), Saturate(int64_t(r.yTop) + dy)};
}
inline RECTL RectAt(LONG x, LONG y, LONG cx, LONG cy) { // {x, y, x + cx, y + cy}
    return RECTL{x, y, Saturate(int64_t(x) + cx), Saturate(int64_t(y) + cy)};
}

// ---- Geometry (position.cpp) -----------------------------------------------------------------
// Every change of a window's x, y, cx, cy, parent, place among its siblings or WS_VISIBLE
// calls this.
void LayoutChanged();
// No two of the window's children have overlapping rectangles (hidden ones count too).
bool ChildrenApart(const Window *w);
// The window's rectangle in its parent's list of children's rectangles: entered when it is
// linked, moved or sized, taken out when it is unlinked (windows.cpp, SetWindowPos).
void EnterChildRect(Window *w);
void RemoveChildRect(Window *w);
bool SetWindowPos(Window *w, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
// track.cpp: WM_TRACKFRAME: moves (TF_MOVE) or sizes the top-level window of w by the pointer
// until button 1 comes up; false for no window or no edge. TrackPointer takes the mouse
// messages during such a drag (true: taken, nothing to post).
bool TrackFrame(Window *w, ULONG tf);
bool TrackPointer(ULONG msg, LONG x, LONG y);
Window *WindowFromPoint(Window *parent, POINTL pt, bool children); // pt in parent coordinates
// What the look-ups below keep per window until the layout changes: the desktop origin, and
// whether the window is showing with its visible rectangle. They are inline, as every paint
// asks for them several times; these fill the kept values.
POINTL KeepDesktopOrigin(const Window *w);
void KeepVisibility(const Window *w);

// The window's lower-left corner on the desktop.
inline POINTL DesktopOrigin(const Window *w) {
    if (!w)
        return POINTL{0, 0};
    return w->originGen == S().layoutGen ? w->origin : KeepDesktopOrigin(w);
}
// It and all its parents are visible, up to the desktop.
inline bool IsShowing(const Window *w) {
    if (!w)
        return false;
    if (w->visibleGen != S().layoutGen)
        KeepVisibility(w);
    return w->showing;
}
// Desktop coordinates; empty when not showing.
inline RECTL VisibleRect(const Window *w) {
    if (!w)
        return RECTL{0, 0, 0, 0};
    if (w->visibleGen != S().layoutGen)
        KeepVisibility(w);
    return w->visible;
}
// The window's whole rectangle, desktop coordinates.
inline RECTL DesktopRect(const Window *w) {
    const POINTL o = DesktopOrigin(w);
    return RectAt(o.x, o.y, w->cx, w->cy);
}
// The window's rectangle in its parent's coordinates.
inline RECTL ParentRect(const Window *w) {
    return RectAt(w->x, w->y, w->cx, w->cy);
}

// ---- Painting (paint.cpp) --------------------------------------------------------------------
void Invalidate(Window *w, const RECTL *rect, bool includeChildren);
Window *NextWindowToPaint(Queue *q, HWND filter);
void DispatchPaint(Window *w);        // sends WM_PAINT and validates what the window left
void UpdateWindowPS(const Window *w); // the window (or a parent) moved: re-place its PSs
void UpdateWindowPSFont(const Window *w);
void ForgetWindowPS(HWND hwnd);
void DestroyKeptPS(); // the window manager closes
gpi::Surface *Screen();
void FlushSyncPaints();
// Keeps CS_SYNCPAINT windows from painting until the outermost hold ends (WinSetWindowPos
// paints them after WM_WINDOWPOSCHANGED, when the window knows its new size).
struct SyncPaintHold {
    SyncPaintHold() { ++S().syncPaintHold; }
    ~SyncPaintHold() {
        if (--S().syncPaintHold == 0)
            FlushSyncPaints();
    }
    SyncPaintHold(const SyncPaintHold &) = delete;
    SyncPaintHold &operator=(const SyncPaintHold &) = delete;
};

// ---- Timers (timers.cpp) ---------------------------------------------------------------------
void MarkDueTimers(Queue *q);
bool TakeTimer(Queue *q, HWND filter, ULONG first, ULONG last, bool remove, PQMSG pqmsg);
void StopWindowTimers(HWND hwnd);
void StopQueueTimers(HMQ hmq); // the queue's own timers and those of its windows
void ResetTimers();

// ---- Presentation parameters, colours (presparams.cpp, syscolors.cpp) ------------------------
const PresParam *FindPresParam(const Window *w, ULONG id, bool inherit);
std::string WindowFont(const Window *w); // inherited PP_FONTNAMESIZE, "" when none
// The same as a C string, null when none: the parameter's own bytes when they hold a NUL (valid
// until the window's presentation parameters change), else a copy in *buffer.
const char *WindowFontSpec(const Window *w, std::string *buffer);
void SetPresParamsFromBlock(Window *w, const void *block);
LONG SysColor(LONG index);
// The RGB value of a colour index: SYSCLR_* values and the default CLR_* table.
LONG IndexToRGB(LONG index);
void ResetSysColors();

// The monitor (desktop coordinates) that holds w's top-level window (MonitorOfRect); the
// primary when w is null.
RECTL MonitorOf(const Window *w);
// The monitor that holds r (desktop coordinates): the one r's centre lies on, else the one
// that holds most of r, else the primary.
RECTL MonitorOfRect(const RECTL &r);
// r moved (not resized) to lie inside area where it fits; a larger one keeps its top-left
// corner inside.
RECTL KeepInside(const RECTL &r, const RECTL &area);

// ---- Focus (focus.cpp) -----------------------------------------------------------------------
bool SetFocus(HWND hwnd);
void WindowGoing(Window *w); // focus, capture and activation leave a window being destroyed

// ---- Hooks and help (hooks.cpp) --------------------------------------------------------------
// A help request: the HK_HELP hooks of the calling thread's queue, then the system's, newest
// first, until one returns TRUE. TRUE when one did.
bool CallHelpHooks(HAB hab, SHORT mode, USHORT topic, USHORT subtopic, PRECTL rect);
void ResetHooks();

// ---- Clipboard (clipboard.cpp) ---------------------------------------------------------------
// Linked to the display's clipboard through its table's ClipboardBridge (backend.h).
// The display's answer to a Waiting request: the text replaces the clipboard's, and the
// control that asked for it is sent its paste message again (which then takes this text
// without asking anew). Empty `utf8` with `given` false: no text came; the paste is dropped.
OS2_API void ClipboardTextArrived(bool given, std::string_view utf8);
// Empties the clipboard (the window manager closes).
void ResetClipboard();
// The controls' side: the clipboard's text, or false when it holds none; and setting it. A
// control that pastes names itself and its paste message: when the text must be waited for,
// false now and the message is posted to it when the text has come.
bool ClipboardText(HAB hab, std::string *text, HWND requester = NULLHANDLE, ULONG pasteMsg = 0);
bool SetClipboardText(HAB hab, std::string_view text);

// ---- Message boxes (msgbox.cpp) --------------------------------------------------------------
bool AnswerInnermostBox(ULONG answer);
void ResetBoxes();

} // namespace pmwin
