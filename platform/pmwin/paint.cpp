// paint.cpp: update areas, WM_PAINT, and the presentation spaces of windows. Invalid windows
// are painted when their queue has nothing else (a parent before its children, lower siblings
// before higher ones); WS_SYNCPAINT windows (CS_SYNCPAINT classes) are painted at once by
// WinInvalidateRect. A window PS draws into the screen surface at the window's desktop place,
// clipped to the window and its parents, in the window's (inherited) PP_FONTNAMESIZE font.
// The space of an ended paint or a released PS is kept and handed out again: its old handle is
// dead at once (gpi::RenewWindowPS), and the next WinBeginPaint or WinGetPS gets it in the
// state of a new space.
//
// FIXME: clipping is one rectangle: siblings and children are not cut out of a window's PS.
// To keep the screen right, painting a window invalidates the part of its children and of the
// higher siblings (its own and its parents') that it drew over; they repaint after it.
#include "wm.h"

#include <algorithm>

namespace pmwin {

namespace {

WindowPS *FindPS(HPS hps) {
    for (WindowPS &ps : S().windowPS)
        if (ps.hps == hps)
            return &ps;
    return nullptr;
}

void DropPS(HPS hps) {
    auto &list = S().windowPS;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const WindowPS &ps) { return ps.hps == hps; }),
        list.end());
}

RECTL ClipFor(const Window *w, const WindowPS &ps) {
    RECTL clip = VisibleRect(w);
    if (ps.paint) {
        POINTL o = DesktopOrigin(w);
        clip = Intersect(clip, Offset(ps.paintArea, o.x, o.y));
    }
    return clip;
}

// A window's PS: a kept one when there is one (in the state of a new one), a new one else.
HPS MakePS(Window *w, const RECTL &clip) {
    gpi::Surface *screen = Screen();
    if (!screen)
        return NULLHANDLE;
    std::string buffer;
    const char *spec = WindowFontSpec(w, &buffer);
    const POINTL origin = DesktopOrigin(w);
    auto &kept = S().keptPS;
    while (!kept.empty()) {
        const KeptPS k = kept.back();
        kept.pop_back();
        // A font parameter that names no font ("WarpSans", "9.") leaves the default font.
        if (k.screen == screen && gpi::PlaceWindowPS(k.hps, origin, clip, spec))
            return k.hps;
        gpi::DestroyWindowPS(k.hps);
    }
    HPS hps = gpi::CreateWindowPS(screen, origin, clip, spec);
    if (!hps && spec)
        hps = gpi::CreateWindowPS(screen, origin, clip, nullptr);
    return hps;
}

// The end of a PS from MakePS: its handle is dead from now on; the space itself is kept, under
// a handle nobody knows yet, for the next MakePS. Beyond a few (paints inside paints, several
// WinGetPS at once) it is destroyed.
void KeepPS(HPS hps) {
    constexpr size_t kMaxKept = 4;
    auto &kept = S().keptPS;
    if (kept.size() < kMaxKept)
        if (HPS renewed = gpi::RenewWindowPS(hps)) {
            kept.push_back(KeptPS{renewed, Screen()});
            return;
        }
    gpi::DestroyWindowPS(hps);
}

bool Contains(const RECTL &outer, const RECTL &inner) {
    return inner.xLeft >= outer.xLeft && inner.yBottom >= outer.yBottom &&
           inner.xRight <= outer.xRight && inner.yTop <= outer.yTop;
}

// Whether no sibling of w or of its ancestors can overlap any part of w: at every level up, the
// siblings lie apart and the whole of w lies within the window of that level. A paint within
// w then leaves nothing to look for (AfterPaint). Kept until the layout changes.
bool NothingAbove(const Window *w) {
    const uint64_t gen = S().layoutGen;
    if (w->aboveGen == gen)
        return w->nothingAbove;
    const RECTL whole = DesktopRect(w);
    bool nothing = true;
    for (const Window *x = w; nothing && Parent(x); x = Parent(x))
        nothing = ChildrenApart(Parent(x)) && Contains(DesktopRect(x), whole);
    w->nothingAbove = nothing;
    w->aboveGen = gen;
    return nothing;
}

// After w painted `area` (window coordinates): what it drew over is painted again.
void AfterPaint(Window *w, const RECTL &area) {
    if (RectEmpty(area))
        return;
    if (!w->children.empty()) {
        // A copy: invalidating a child may paint it at once and change the list.
        std::vector<HWND> kids(w->children.rbegin(), w->children.rend());
        for (HWND h : kids) {
            Window *c = Win(h);
            if (!c || !IsShowing(c))
                continue;
            RECTL part = Intersect(area, ParentRect(c));
            if (!RectEmpty(part)) {
                part = Offset(part, -int64_t(c->x), -int64_t(c->y));
                Invalidate(c, &part, true);
            }
        }
    }
    POINTL o = DesktopOrigin(w);
    const RECTL desk = Offset(area, o.x, o.y);
    if (NothingAbove(w) && Contains(DesktopRect(w), desk))
        return;
    for (Window *x = w; Parent(x); x = Parent(x)) {
        Window *p = Parent(x);
        // Siblings apart from one another (a bar's widgets) leave nothing to look for, as long
        // as the area lies within x.
        if (ChildrenApart(p) && Contains(DesktopRect(x), desk))
            continue;
        POINTL po = DesktopOrigin(p);
        // The higher siblings that overlap, found first (side by side, as in a bar, none
        // does): invalidating one may paint it at once and change the list.
        struct Overlap {
            HWND hwnd;
            RECTL part;
        };
        std::vector<Overlap> above;
        for (HWND h : p->children) {
            if (h == x->hwnd)
                break;
            Window *s = Win(h);
            if (!s)
                continue;
            const RECTL sr = Offset(ParentRect(s), po.x, po.y);
            RECTL part = Intersect(desk, sr);
            if (!RectEmpty(part) && IsShowing(s))
                above.push_back({h, Offset(part, -int64_t(sr.xLeft), -int64_t(sr.yBottom))});
        }
        for (auto it = above.rbegin(); it != above.rend(); ++it)
            if (Window *s = Win(it->hwnd); s && IsShowing(s))
                Invalidate(s, &it->part, true);
    }
}

// Takes the update area: the window is valid from now on.
RECTL TakeUpdate(Window *w) {
    RECTL area = w->invalid ? w->update : RECTL{0, 0, 0, 0};
    w->invalid = false;
    w->update = RECTL{0, 0, 0, 0};
    w->updateChildren = false;
    return area;
}

// False only when no window can be invalid: the search for a window to paint is skipped then.
// Set whenever a window stays invalid after Invalidate, cleared by a search that finds none.
bool MayHaveInvalid = true;
// CS_SYNCPAINT windows left invalid by Invalidate (a SyncPaintHold lasted, or they were in their
// own paint): FlushSyncPaints paints those still invalid.
std::vector<HWND> SyncPaintsHeld;

Window *FindInvalid(Window *w, Queue *q, Window *filter) {
    if (!w || !(w->style & WS_VISIBLE))
        return nullptr;
    if (w->invalid && (w->isRoot || w->hmq == q->hmq) && (!filter || IsDescendant(w, filter)))
        return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window *found = FindInvalid(Win(*it), q, filter))
            return found;
    return nullptr;
}

} // namespace

gpi::Surface *Screen() {
    return Display().screen();
}

void Invalidate(Window *w, const RECTL *rect, bool includeChildren) {
    if (!w || w->destroying || !IsShowing(w))
        return;
    const RECTL whole{0, 0, w->cx, w->cy};
    RECTL r = rect ? Intersect(*rect, whole) : whole;
    if (RectEmpty(r))
        return;
    w->update = w->invalid ? Union(w->update, r) : r;
    w->invalid = true;
    w->updateChildren = w->updateChildren || includeChildren;
    if ((w->style & WS_SYNCPAINT) && w->paintDepth == 0 && S().syncPaintHold == 0) {
        const HWND hwnd = w->hwnd;
        DispatchPaint(w);
        w = Win(hwnd); // the paint may have destroyed it
    }
    if (w && w->invalid && (w->style & WS_SYNCPAINT) &&
        (SyncPaintsHeld.empty() || SyncPaintsHeld.back() != w->hwnd))
        SyncPaintsHeld.push_back(w->hwnd);
    if (w && w->invalid)
        MayHaveInvalid = true;
}

void FlushSyncPaints() {
    // The windows invalidated during the hold, painted in the order of the tree (a parent
    // before its children, the top child first), as a walk of the whole tree would find them;
    // one alone needs no walk.
    std::vector<HWND> held;
    held.swap(SyncPaintsHeld);
    std::vector<HWND> due;
    auto isDue = [](const Window *w) {
        return w->invalid && (w->style & WS_SYNCPAINT) && w->paintDepth == 0;
    };
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    if (held.size() == 1) {
        if (Window *w = Win(held[0]); w && isDue(w))
            due.push_back(held[0]);
    } else if (!held.empty()) {
        ForSubtree(Win(S().desktop), [&](Window *w) {
            if (isDue(w) && std::binary_search(held.begin(), held.end(), w->hwnd))
                due.push_back(w->hwnd);
        });
    }
    for (HWND h : due)
        if (Window *w = Win(h); w && w->paintDepth == 0)
            DispatchPaint(w);
}

Window *NextWindowToPaint(Queue *q, HWND filter) {
    if (!MayHaveInvalid)
        return nullptr;
    Window *f = filter ? Win(filter) : nullptr;
    if (filter && !f)
        return nullptr;
    Window *found = FindInvalid(Win(S().desktop), q, f);
    if (!found && !f) {
        // Hidden windows and other queues' count too: the hint is cleared only when none at all
        // is invalid.
        bool any = false;
        ForSubtree(Win(S().desktop), [&](Window *w) { any = any || w->invalid; });
        MayHaveInvalid = any;
    }
    return found;
}

void DispatchPaint(Window *w) {
    if (!w || !w->invalid)
        return;
    HWND hwnd = w->hwnd;
    WindowRef keep = WinRef(hwnd);
    if (!keep)
        return;
    bool begun = w->paintBegun;
    w->paintBegun = false;
    ++w->paintDepth;
    CallProc(w, WM_PAINT, MPVOID, MPVOID); // `keep` holds the window
    --w->paintDepth;
    if (!Win(hwnd))
        return;
    // A procedure that did not begin painting leaves nothing to paint: the area is validated
    // so that WM_PAINT does not come back for ever.
    if (!w->paintBegun && w->invalid) {
        RECTL area = TakeUpdate(w);
        AfterPaint(w, area);
    }
    w->paintBegun = begun;
}

void UpdateWindowPS(const Window *w) {
    for (WindowPS &ps : S().windowPS) {
        Window *pw = Win(ps.hwnd);
        if (pw && IsDescendant(pw, w))
            gpi::SetWindowPSGeometry(ps.hps, DesktopOrigin(pw), ClipFor(pw, ps));
    }
}

void UpdateWindowPSFont(const Window *w) {
    for (WindowPS &ps : S().windowPS) {
        Window *pw = Win(ps.hwnd);
        if (pw && IsDescendant(pw, w)) {
            std::string font = WindowFont(pw);
            if (!gpi::SetPSFont(ps.hps, font.empty() ? nullptr : font.c_str()))
                gpi::SetPSFont(ps.hps, nullptr); // names no font: the default one
        }
    }
}

void DestroyKeptPS() {
    for (const KeptPS &k : S().keptPS)
        gpi::DestroyWindowPS(k.hps);
    S().keptPS.clear();
}

void ForgetWindowPS(HWND hwnd) {
    for (WindowPS &ps : S().windowPS)
        if (ps.hwnd == hwnd) {
            // Drawing through a PS of a destroyed window changes nothing.
            gpi::SetWindowPSGeometry(ps.hps, POINTL{0, 0}, RECTL{0, 0, 0, 0});
            ps.hwnd = 0;
        }
}

} // namespace pmwin

using namespace pmwin;

extern "C" {

OS2_API BOOL APIENTRY WinInvalidateRect(HWND hwnd, PCRECTL prcl, BOOL fIncludeChildren) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    Invalidate(w, prcl, fIncludeChildren != FALSE);
    return TRUE;
}

OS2_API BOOL APIENTRY WinValidateRect(HWND hwnd, PCRECTL prcl, BOOL fIncludeChildren) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    auto validate = [](Window *x, const RECTL *r) {
        if (!x->invalid)
            return;
        // The update area is one rectangle: a part that covers it whole validates it.
        if (!r || (r->xLeft <= x->update.xLeft && r->yBottom <= x->update.yBottom &&
                   r->xRight >= x->update.xRight && r->yTop >= x->update.yTop))
            TakeUpdate(x);
    };
    validate(w, prcl);
    if (fIncludeChildren)
        ForSubtree(w, [&](Window *x) {
            if (x == w)
                return;
            if (!prcl) {
                validate(x, nullptr);
                return;
            }
            POINTL d = DesktopOrigin(x), o = DesktopOrigin(w);
            RECTL r = Offset(*prcl, int64_t(o.x) - d.x, int64_t(o.y) - d.y);
            validate(x, &r);
        });
    return TRUE;
}

OS2_API BOOL APIENTRY WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    if (prcl)
        *prcl = w->invalid ? w->update : RECTL{0, 0, 0, 0};
    return w->invalid ? TRUE : FALSE;
}

OS2_API BOOL APIENTRY WinUpdateWindow(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w)
        return Fail(PMERR_INVALID_HWND);
    std::vector<HWND> order;
    ForSubtree(w, [&](Window *x) { order.push_back(x->hwnd); });
    for (HWND h : order)
        if (Window *x = Win(h))
            DispatchPaint(x);
    return TRUE;
}

OS2_API HPS APIENTRY WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    w->paintBegun = true;
    WindowPS rec;
    rec.hwnd = w->hwnd;
    rec.paint = true;
    rec.paintArea = TakeUpdate(w);
    RECTL clip = ClipFor(w, rec);
    WindowPS *given = hps ? FindPS(hps) : nullptr;
    if (given && !given->paint && given->hwnd == w->hwnd) {
        // The caller's own PS of this window, clipped to the update area until WinEndPaint.
        gpi::SetWindowPSGeometry(hps, DesktopOrigin(w), clip);
        given->paint = true;
        given->borrowed = true;
        given->paintArea = rec.paintArea;
    } else {
        hps = MakePS(w, clip);
        if (!hps) {
            AfterPaint(w, rec.paintArea);
            return NULLHANDLE;
        }
        rec.hps = hps;
        S().windowPS.push_back(rec);
    }
    if (prclPaint)
        *prclPaint = rec.paintArea;
    return hps;
}

OS2_API BOOL APIENTRY WinEndPaint(HPS hps) {
    WindowPS *ps = FindPS(hps);
    if (!ps || !ps->paint)
        return FALSE;
    HWND hwnd = ps->hwnd;
    RECTL area = ps->paintArea;
    if (ps->borrowed) {
        ps->paint = false;
        ps->borrowed = false;
        if (Window *w = Win(hwnd))
            gpi::SetWindowPSGeometry(hps, DesktopOrigin(w), ClipFor(w, *ps));
    } else {
        DropPS(hps);
        KeepPS(hps);
    }
    if (Window *w = Win(hwnd)) {
        if (const auto flush = Display().flush) {
            const POINTL o = DesktopOrigin(w);
            flush(Intersect(VisibleRect(w), Offset(area, o.x, o.y)));
        }
        AfterPaint(w, area);
    }
    return TRUE;
}

OS2_API HPS APIENTRY WinGetPS(HWND hwnd) {
    Window *w = Win(hwnd);
    if (!w) {
        Fail(PMERR_INVALID_HWND);
        return NULLHANDLE;
    }
    HPS hps = MakePS(w, VisibleRect(w));
    if (!hps)
        return NULLHANDLE;
    WindowPS rec;
    rec.hps = hps;
    rec.hwnd = w->hwnd;
    S().windowPS.push_back(rec);
    return hps;
}

OS2_API BOOL APIENTRY WinReleasePS(HPS hps) {
    WindowPS *ps = FindPS(hps);
    if (!ps || ps->paint)
        return FALSE;
    DropPS(hps);
    KeepPS(hps);
    return TRUE;
}

OS2_API BOOL APIENTRY WinFillRect(HPS hps, PCRECTL prcl, LONG lColor) {
    if (!hps || !prcl)
        return FALSE;
    if (RectEmpty(*prcl))
        return TRUE;
    LONG data[3] = {0, 0, 0};
    if (!GpiQueryColorData(hps, 3, data))
        return FALSE;
    const bool rgbMode = data[0] == LCOLF_RGB;
    const bool system = lColor >= SYSCLR_SHADOWHILITEBGND && lColor <= SYSCLR_HELPHILITE;
    const LONG oldColor = GpiQueryColor(hps);
    POINTL oldPos{0, 0};
    GpiQueryCurrentPosition(hps, &oldPos);
    LONG color = lColor;
    LONG borrowedIndex = -1, borrowedRGB = 0;
    if (system && rgbMode) {
        color = SysColor(lColor);
    } else if (system) {
        // An index PS: the highest index stands in for the system colour while filling.
        borrowedIndex = data[2];
        borrowedRGB = GpiQueryRGBColor(hps, 0, borrowedIndex);
        LONG entry[2] = {borrowedIndex, SysColor(lColor)};
        GpiCreateLogColorTable(hps, 0, LCOLF_INDRGB, 0, 2, entry);
        color = borrowedIndex;
    }
    BOOL ok = GpiSetColor(hps, color);
    if (ok) {
        POINTL corner{prcl->xLeft, prcl->yBottom};
        GpiMove(hps, &corner);
        corner = POINTL{prcl->xRight - 1, prcl->yTop - 1};
        ok = GpiBox(hps, DRO_FILL, &corner, 0, 0) != 0;
    }
    if (borrowedIndex >= 0) {
        LONG entry[2] = {borrowedIndex, borrowedRGB};
        GpiCreateLogColorTable(hps, 0, LCOLF_INDRGB, 0, 2, entry);
    }
    GpiSetColor(hps, oldColor);
    GpiMove(hps, &oldPos);
    return ok;
}

} // extern "C"
