// windows.cpp: windows: creation (WM_CREATE with the creation parameter and CREATESTRUCT, a
// TRUE result refusing creation), destruction (WM_DESTROY to the children first, then to the
// window, before anything is freed), the desktop and object roots, relations and enumeration.
#include "wm.h"

#include <algorithm>

namespace pmwin {

namespace {

// Keeps the tree of Window records that hangs from two root windows in the shared State, with
// parents and owners named by handle and looked up again through Win. CreateRoots has to run
// first, since a new window needs a parent that resolves. WinCreateWindow enters a record in the
// handle table, links it with InsertChild and only then sends WM_CREATE, so the procedure already
// sees a real window. DestroyWindow works in passes over a list of handles, marking, sending and
// then freeing, because procedures called on the way may change the tree. Links are changed
// through InsertChild and Unlink, which also call LayoutChanged so that cached positions and
// visibility are worked out again.
constexpr ULONG kClassStylesCopied =
    CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_PARENTCLIP | CS_SAVEBITS | CS_SYNCPAINT;

// Procedure of both roots. It fills just the area that WinBeginPaint reports, and without a
// presentation space it neither draws nor calls WinEndPaint.
MRESULT EXPENTRY DesktopProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL area;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &area);
        if (hps) {
            WinFillRect(hps, &area, SYSCLR_BACKGROUND);
            WinEndPaint(hps);
        }
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The record is not entered in State::classes; the root's own cls pointer keeps it alive.
std::shared_ptr<const ClassRec> RootClass(const char *name) {
    auto rec = std::make_shared<ClassRec>();
    rec->name = name;
    rec->proc = DesktopProc;
    return rec;
}

// A root keeps parent 0, which is where walks up through Parent end. The object root stays hidden
// with size 0 by 0, so windows below it do not count as showing.
HWND MakeRoot(const char *className, bool visible) {
    auto w = std::make_shared<Window>();
    w->cls = RootClass(className);
    w->proc = w->cls->proc;
    w->isRoot = true;
    w->style = visible ? WS_VISIBLE : 0;
    if (visible) {
        w->cx = Driver().cx;
        w->cy = Driver().cy;
    }
    HWND h = S().windows.Add(w);
    w->hwnd = h;
    return h;
}

// The parent is looked up through w->parent, so that field may be cleared only after the window
// has left the parent's list. x and y are kept for a later InsertChild.
void Unlink(Window *w) {
    RemoveChildRect(w);
    if (Window *p = Parent(w)) {
        p->children.Remove(w);
    }
    w->parent = 0;
    LayoutChanged();
}

// Links w under parent at the z-order place that behind names. HWND_TOP, 0 and a handle that
// AddBelow does not accept as a sibling all put it on top, so a bad handle does not fail the call.
void InsertChild(Window *parent, Window *w, HWND behind) {
    auto &c = parent->children;
    c.Remove(w);
    w->parent = parent->hwnd;
    EnterChildRect(w);
    LayoutChanged(); // also for the new window's place, set just before
    if (behind == HWND_BOTTOM)
        c.AddBottom(w);
    else if (behind == HWND_TOP || behind == 0 || !c.AddBelow(Win(behind), w))
        c.AddTop(w); // else just below the sibling named
}

// Frees a window whose WM_DESTROY has been sent: timers, queued messages, relations, handle.
void Free(Window *w) {
    // The handle is removed last, as the clean-up before it still works by handle. The caller
    // needs its own WindowRef if it goes on using w afterwards.
    State &s = S();
    HWND h = w->hwnd;
    StopWindowTimers(h);
    PurgeMessages(h);
    ForgetWindowPS(h);
    // The windows it owns lose their owner; only a window that owns some looks at them all.
    if (w->ownedCount != 0)
        s.windows.ForEach([&](ULONG, Window *other) {
            if (other->owner == h)
                other->owner = 0;
        });
    if (Window *o = w->owner ? Win(w->owner) : nullptr; o && o->ownedCount != 0)
        --o->ownedCount;
    w->owner = 0;
    Unlink(w);
    s.windows.Remove(h);
}

// The window's tree, each window after its children (top child first).
void Collect(Window *w, std::vector<HWND> &order) {
    for (HWND c : w->children)
        if (Window *cw = Win(c))
            Collect(cw, order);
    order.push_back(w->hwnd);
}

} // namespace

// Climbs from w towards the root, so the cost is the depth of w and not the size of ancestor's
// tree. A null w gives false.
bool IsDescendant(const Window *w, const Window *ancestor) {
    for (; w; w = Parent(w))
        if (w == ancestor)
            return true;
    return false;
}

void ForSubtree(Window *w, const std::function<void(Window *)> &f) {
    if (!w)
        return;
    f(w);
    // The handles are copied after f(w) has run, so children that f adds to w are visited too. The
    // copy lets f change the child list during the walk, and a window gone by its turn resolves to
    // null and is skipped.
    std::vector<HWND> kids(w->children.rbegin(), w->children.rend()); // bottom first
    for (HWND c : kids)
        ForSubtree(Win(c), f);
}

void CreateRoots() {
    State &s = S();
    s.desktop = MakeRoot("#32766", true);
    LayoutChanged(); // a window's showing state depends on which root is the desktop
    s.object = MakeRoot("#32767", false);
}

// DestroyWindow refuses roots, so each root is emptied child by child and the roots themselves go
// with the table. The front child is read anew on each pass, because a WM_DESTROY handler may have
// removed or added siblings.
void DestroyAllWindows() {
    State &s = S();
    for (HWND root : {s.desktop, s.object}) {
        Window *r = Win(root);
        while (r && !r->children.empty()) {
            Window *c = Win(r->children.front());
            if (!c) {
                // A handle that no longer resolves has no window to destroy, so its node is taken
                // out directly; otherwise the loop would meet it again without end.
                r->children.Remove(r->children.TopNode());
                LayoutChanged();
                continue;
            }
            DestroyWindow(c);
        }
    }
    s.windows.Clear();
    s.desktop = s.object = 0;
    LayoutChanged();
}

// Destroys w and its whole subtree. The result is false for null or a root, and true when
// destruction is already under way, which makes a repeated call from a WM_DESTROY handler
// harmless.
bool DestroyWindow(Window *w) {
    if (!w || w->isRoot)
        return false;
    if (w->destroying)
        return true;
    // Holds the record until the function returns, although Free takes it out of the handle table.
    WindowRef keep = WinRef(w->hwnd);
    Window *parent = Parent(w);
    HWND parentHwnd = parent ? parent->hwnd : 0;
    // Visibility and area are taken now, because Free unlinks the window and the parent could then
    // no longer be told what to repaint.
    bool showing = IsShowing(w);
    RECTL area = ParentRect(w);

    std::vector<HWND> order;
    Collect(w, order);
    // The whole tree is marked before the first message goes out, so a handler that destroys any
    // of these windows returns at once and does not start a second pass.
    for (HWND h : order)
        if (Window *x = Win(h))
            x->destroying = true;
    WindowGoing(w);
    TopLevelChanged(w, TopLevelDestroyed);
    PMWIN_TRACE("destroy %08lx (%zu windows)", static_cast<unsigned long>(w->hwnd), order.size());
    // WM_DESTROY reaches the children first, then the window; every window of the tree still
    // exists until all of them have had it.
    for (HWND h : order)
        if (Window *x = Win(h))
            Send(x, WM_DESTROY, MPVOID, MPVOID);
    for (HWND h : order) {
        Window *x = Win(h);
        if (!x)
            continue;
        // Children made during WM_DESTROY go too.
        while (!x->children.empty()) {
            Window *late = Win(x->children.front());
            if (!late) {
                x->children.Remove(x->children.TopNode());
                LayoutChanged();
                continue;
            }
            // DestroyWindow would return at once for a window already marked and leave it in the
            // list, so this loop would not end. Such a window is freed directly.
            if (late->destroying) {
                Free(late);
                continue;
            }
            DestroyWindow(late);
        }
        Free(x);
    }
    // The parent is looked up again by handle, since it may have gone while the messages were
    // being handled.
    if (showing)
        if (Window *p = Win(parentHwnd))
            Invalidate(p, &area, true);
    return true;
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API HWND APIENTRY WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle,
                                      LONG x, LONG y, LONG cx, LONG cy, HWND hwndOwner,
                                      HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                                      PVOID pPresParams) {
    State &s = S();
    // The new window belongs to the calling thread's queue, so a thread without one cannot create
    // windows.
    Queue *q = CurrentQueue();
    if (!q) {
        Fail(0x1036 /* no message queue on this thread */);
        return NULLHANDLE;
    }
    Window *parent = Win(hwndParent);
    if (!parent) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    std::string className = ClassNameFor(pszClass);
    auto cls = FindClass(className);
    if (!cls) {
        PMWIN_TRACE("WinCreateWindow: no class \"%s\"", className.c_str());
        Fail(0x1013 /* PMERR_INVALID_CLASS */);
        return NULLHANDLE;
    }
    Window *owner = nullptr;
    if (hwndOwner) {
        owner = Win(hwndOwner);
        if (!owner) {
            Fail(PMERR_INVALID_HWND);
            return NULLHANDLE;
        }
    }
    auto w = std::make_shared<Window>();
    HWND hwnd = s.windows.Add(w);
    if (!hwnd)
        return NULLHANDLE;
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    w->owner = owner ? owner->hwnd : 0;
    if (owner)
        ++owner->ownedCount;
    // The class adds only the style bits in kClassStylesCopied; its other bits stay with the class
    // record. CREATESTRUCT reports the combined style, including WS_VISIBLE, although the window
    // itself is still hidden during WM_CREATE.
    const ULONG style = flStyle | (cls->style & kClassStylesCopied);
    const bool visible = (style & WS_VISIBLE) != 0;
    w->style = style & ~WS_VISIBLE; // visible once WM_CREATE has accepted
    // Only the low 16 bits are kept: an id of 0x10002 is stored as 2.
    w->id = static_cast<USHORT>(id);
    w->x = x;
    w->y = y;
    // Negative sizes become 0, so cx = -5 gives an empty window, and WM_CREATE is told 0 as well.
    w->cx = std::max<LONG>(cx, 0);
    w->cy = std::max<LONG>(cy, 0);
    w->words.assign(cls->cbWords, 0);
    w->hmq = q->hmq;
    w->hab = q->hab;
    // Set before WM_CREATE, so the procedure can already read its presentation parameters there.
    SetPresParamsFromBlock(w.get(), pPresParams);
    InsertChild(parent, w.get(), hwndInsertBehind);

    CREATESTRUCT cs{};
    cs.pPresParams = pPresParams;
    cs.pCtlData = pCtlData;
    cs.id = id;
    cs.hwndInsertBehind = hwndInsertBehind;
    cs.hwndOwner = w->owner;
    cs.cy = w->cy;
    cs.cx = w->cx;
    cs.y = y;
    cs.x = x;
    cs.flStyle = style;
    cs.pszText = const_cast<PSZ>(pszName);
    cs.pszClass = const_cast<PSZ>(pszClass);
    cs.hwndParent = parent->hwnd;
    PMWIN_TRACE("create %08lx class \"%s\" id %lu in %08lx", static_cast<unsigned long>(hwnd),
                className.c_str(), static_cast<unsigned long>(id),
                static_cast<unsigned long>(parent->hwnd));
    MRESULT refused = Send(w.get(), WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs));
    // The local shared pointer keeps the record alive across the call, so w itself cannot show
    // whether the window survived; the handle table can.
    if (!Win(hwnd))
        return NULLHANDLE; // destroyed while it was being created
    if (refused) {
        // Refused: children made meanwhile are destroyed; the window itself vanishes without
        // a WM_DESTROY (it never existed for its procedure).
        PMWIN_TRACE("create %08lx refused", static_cast<unsigned long>(hwnd));
        // Marked first, so a child's WM_DESTROY handler that tries to destroy this window gets an
        // immediate return and the window receives no WM_DESTROY.
        w->destroying = true;
        while (!w->children.empty()) {
            Window *c = Win(w->children.front());
            if (!c) {
                w->children.Remove(w->children.TopNode());
                LayoutChanged();
                continue;
            }
            DestroyWindow(c);
        }
        WindowGoing(w.get());
        StopWindowTimers(hwnd);
        PurgeMessages(hwnd);
        Unlink(w.get());
        s.windows.Remove(hwnd);
        return NULLHANDLE;
    }
    if (visible) {
        w->style |= WS_VISIBLE;
        // IsShowing answers from a value cached per layout generation, so the generation has to
        // move on before the new WS_VISIBLE bit counts.
        LayoutChanged();
        if (IsShowing(w.get()))
            Invalidate(w.get(), nullptr, true);
    }
    // Announced only after acceptance, so a refused window is not reported to the backend as
    // created.
    TopLevelChanged(w.get(), TopLevelCreated);
    return hwnd;
}

OS2_API BOOL APIENTRY WinDestroyWindow(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w || w->isRoot)
        return Fail(PMERR_INVALID_HWND);
    return DestroyWindow(w);
}

OS2_API BOOL APIENTRY WinIsWindow(HAB hab, HWND hwnd) {
    (void)hab;
    return Win(hwnd) != nullptr;
}

OS2_API HWND APIENTRY WinQueryWindow(HWND hwnd, LONG lCode) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    // A positive step goes down the z-order and a negative one goes up. At either end, and for a
    // root, the result is NULLHANDLE with no error recorded.
    auto sibling = [](Window *x, int step) -> HWND {
        Window *p = Parent(x);
        const Window *n = !p ? nullptr : step > 0 ? p->children.Below(x) : p->children.Above(x);
        return n ? n->hwnd : NULLHANDLE;
    };
    // Climbs to the ancestor directly below a root, so QW_NEXTTOP and QW_PREVTOP give the same
    // answer for a top-level window and anything inside it.
    auto topLevel = [](Window *x) {
        while (Parent(x) && !Parent(x)->isRoot)
            x = Parent(x);
        return x;
    };
    switch (lCode) {
    case QW_NEXT:
        return sibling(w, +1);
    case QW_PREV:
        return sibling(w, -1);
    case QW_TOP:
        return w->children.empty() ? NULLHANDLE : w->children.front();
    case QW_BOTTOM:
        return w->children.empty() ? NULLHANDLE : w->children.back();
    case QW_OWNER:
    case QW_FRAMEOWNER:
        return w->owner;
    case QW_PARENT:
        return w->parent;
    case QW_NEXTTOP:
        return sibling(topLevel(w), +1);
    case QW_PREVTOP:
        return sibling(topLevel(w), -1);
    default:
        Fail(PMERR_PARAMETER_OUT_OF_RANGE);
        return NULLHANDLE;
    }
}

// x and y are kept and now count from the new parent. A window at (10, 20) moves from desktop
// point (110, 120) to (310, 70) when the parent's origin changes from (100, 100) to (300, 50).
OS2_API BOOL APIENTRY WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
    Window *w = Win(hwnd);
    Window *p = Win(hwndNewParent);
    // IsDescendant also accepts p == w, so this one test refuses the window itself and anything
    // below it; either would close the tree into a loop.
    if (!w || !p || w->isRoot || IsDescendant(p, w))
        return Fail(PMERR_INVALID_HWND);
    // The old area has to be invalidated before Unlink, while the old parent is known and the
    // rectangle is still in its coordinates.
    if (fRedraw && IsShowing(w))
        if (Window *old = Parent(w)) {
            RECTL area = ParentRect(w);
            Invalidate(old, &area, true);
        }
    Unlink(w);
    InsertChild(p, w, HWND_TOP);
    UpdateWindowPS(w);
    if (fRedraw && IsShowing(w))
        Invalidate(w, nullptr, true);
    return TRUE;
}

OS2_API BOOL APIENTRY WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    // A zero handle removes the owner, while a nonzero one that does not resolve is an error. If A
    // owns B, making B the owner of A is refused: the walk below goes from B to A, which is the
    // window itself.
    Window *o = hwndNewOwner ? Win(hwndNewOwner) : nullptr;
    if (hwndNewOwner && !o)
        return Fail(PMERR_INVALID_HWND);
    // No owner chain may lead back to the window (keys and help travel up the chain).
    for (Window *x = o; x; x = x->owner ? Win(x->owner) : nullptr)
        if (x == w)
            return Fail(PMERR_PARAMETER_OUT_OF_RANGE);
    w->owner = o ? o->hwnd : 0;
    return TRUE;
}

OS2_API BOOL APIENTRY WinIsChild(HWND hwnd, HWND hwndParent) {
    Window *w = Win(hwnd);
    Window *p = Win(hwndParent);
    // A window is not its own child here, although IsDescendant would count it, so equality is
    // ruled out first. A bad handle gives FALSE with no error recorded.
    if (!w || !p || w == p)
        return FALSE;
    return IsDescendant(w, p);
}

OS2_API HWND APIENTRY WinQueryDesktopWindow(HAB hab, HDC hdc) {
    (void)hab;
    (void)hdc;
    return S().desktop;
}

OS2_API HWND APIENTRY WinQueryObjectWindow(HWND hwndDesktop) {
    (void)hwndDesktop;
    return S().object;
}

OS2_API HENUM APIENTRY WinBeginEnumWindows(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    // A snapshot of the direct children, so later z-order changes do not disturb the enumeration
    // and windows created later do not appear. With A on top, then B and C, the list holds C, B, A
    // and hands out A first.
    auto list = std::make_shared<std::vector<HWND>>(w->children.rbegin(), w->children.rend());
    return S().enums.Add(list); // popped from the back: top child first
}

OS2_API HWND APIENTRY WinGetNextWindow(HENUM henum) {
    std::vector<HWND> *list = S().enums.Get(henum);
    // Handles of windows destroyed since the snapshot are dropped here. An exhausted list and an
    // unknown enumeration handle both end in NULLHANDLE.
    while (list && !list->empty()) {
        HWND h = list->back();
        list->pop_back();
        if (Win(h))
            return h;
    }
    return NULLHANDLE;
}

// Running out of windows does not release the list; it stays in the table until this call.
OS2_API BOOL APIENTRY WinEndEnumWindows(HENUM henum) {
    return S().enums.Remove(henum);
}

} // extern "C"
