// x11_windows.cpp: the live display's top-level windows: an X window for each child of the PM
// desktop, at the same place, mapped while it is visible, with the properties its role asks for
// (a dock with its strut, a dialog transient for its owner, override-redirect tooltips and
// menus); the upload of changed pels and the answer to Expose from the screen surface; moves
// and closes by a window manager passed on to PM. Dialogs, boxes and the help window draw
// their own title bar: the window manager is asked for no decoration of its own, and a drag of
// that title bar is handed to it (_NET_WM_MOVERESIZE).
#include "x11.h"
#include "x11_strut.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pmwin::x11 {

namespace {

xcb_gcontext_t gc = XCB_NONE;

xcb_gcontext_t Gc() {
    Connection &x = X();
    if (gc == XCB_NONE) {
        gc = xcb_generate_id(x.conn);
        const uint32_t noExposures = 0;
        xcb_create_gc(x.conn, gc, x.screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    return gc;
}

void SetAtoms(xcb_window_t xid, xcb_atom_t property, const std::vector<xcb_atom_t> &values) {
    xcb_change_property(X().conn, XCB_PROP_MODE_REPLACE, xid, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(values.size()), values.data());
}

void SetCardinals(xcb_window_t xid, xcb_atom_t property, const uint32_t *values, uint32_t n) {
    xcb_change_property(X().conn, XCB_PROP_MODE_REPLACE, xid, property, XCB_ATOM_CARDINAL, 32, n,
                        values);
}

std::string TitleOf(HWND hwnd) {
    char text[256] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

void SetTitle(HWND hwnd, TopWindow &t) {
    std::string title = TitleOf(hwnd);
    if (title.empty())
        title = "kymobar";
    if (title == t.title)
        return;
    t.title = title;
    Connection &x = X();
    xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, t.xid, x.atoms.wmName, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, t.xid, x.atoms.netWmName, x.atoms.utf8String,
                        8, static_cast<uint32_t>(title.size()), title.data());
}

// The X window of the top-level window that owns w (directly or through its owners).
xcb_window_t OwnerWindow(const Window *w) {
    for (int depth = 0; w && w->owner && depth < 64; ++depth) {
        Window *o = Win(w->owner);
        while (o && Parent(o) && !Parent(o)->isRoot)
            o = Parent(o);
        if (!o || o->isRoot)
            return XCB_WINDOW_NONE;
        if (TopWindow *t = Top(o->hwnd); t && o != w)
            return t->xid;
        w = o;
    }
    return XCB_WINDOW_NONE;
}

std::vector<RootRect> MonitorsInRoot() {
    DRVMONITOR m[16];
    const ULONG n = std::min<ULONG>(DrvQueryMonitors(m, 16), 16);
    std::vector<RootRect> list;
    for (ULONG i = 0; i < n; ++i)
        list.push_back(RootRect{m[i].rcl.xLeft, Driver().cy - m[i].rcl.yTop,
                                m[i].rcl.xRight - m[i].rcl.xLeft,
                                m[i].rcl.yTop - m[i].rcl.yBottom});
    return list;
}

void SetStrut(TopWindow &t) {
    Connection &x = X();
    const RootRect dock{t.placed.xLeft, Driver().cy - t.placed.yTop,
                        t.placed.xRight - t.placed.xLeft, t.placed.yTop - t.placed.yBottom};
    const Strut s = DockStrut(Driver().cx, Driver().cy, MonitorsInRoot(), dock);
    static std::string warned;
    if (!s.warning.empty() && s.warning != warned)
        std::fprintf(stderr, "pmwin: %s\n", s.warning.c_str());
    warned = s.warning;
    SetCardinals(t.xid, x.atoms.netWmStrutPartial, s.partial.data(), 12);
    SetCardinals(t.xid, x.atoms.netWmStrut, s.partial.data(), 4);
}

// WM_NORMAL_HINTS: the place and size are the program's, so that a window manager keeps them
// (the bar and the tooltip would otherwise land where its placement puts new windows). The
// bar's size is fixed, and so is a dialog's unless it answers WM_QUERYTRACKINFO with the
// sizes it may take (the help window does): no maximising of a message box.
void SetSizeHints(HWND hwnd, TopWindow &t) {
    const uint32_t kUSPosition = 1, kUSSize = 2, kPPosition = 4, kPSize = 8, kPMinSize = 16,
                   kPMaxSize = 32;
    const uint32_t cx = static_cast<uint32_t>(std::max<LONG>(t.placed.xRight - t.placed.xLeft, 1));
    const uint32_t cy = static_cast<uint32_t>(std::max<LONG>(t.placed.yTop - t.placed.yBottom, 1));
    uint32_t hints[18] = {};
    hints[0] = kUSPosition | kUSSize | kPPosition | kPSize;
    hints[1] = static_cast<uint32_t>(t.placed.xLeft);
    hints[2] = static_cast<uint32_t>(Driver().cy - t.placed.yTop);
    hints[3] = cx;
    hints[4] = cy;
    if (t.role == DRV_ROLE_DOCK || t.role == DRV_ROLE_DIALOG) {
        hints[0] |= kPMinSize | kPMaxSize;
        hints[5] = hints[7] = cx;
        hints[6] = hints[8] = cy;
        TRACKINFO ti{};
        if (t.role == DRV_ROLE_DIALOG &&
            WinSendMsg(hwnd, WM_QUERYTRACKINFO, MPFROMLONG(TF_RIGHT | TF_BOTTOM), MPFROMP(&ti))) {
            hints[5] = static_cast<uint32_t>(std::clamp<LONG>(ti.ptlMinTrackSize.x, 1, 32767));
            hints[6] = static_cast<uint32_t>(std::clamp<LONG>(ti.ptlMinTrackSize.y, 1, 32767));
            hints[7] = static_cast<uint32_t>(std::clamp<LONG>(ti.ptlMaxTrackSize.x, 1, 32767));
            hints[8] = static_cast<uint32_t>(std::clamp<LONG>(ti.ptlMaxTrackSize.y, 1, 32767));
        }
    }
    xcb_change_property(X().conn, XCB_PROP_MODE_REPLACE, t.xid, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

// What the role asks of the X window, before it is mapped.
void ApplyRole(HWND hwnd, TopWindow &t) {
    Connection &x = X();
    const Atoms &a = x.atoms;
    const uint32_t overrideRedirect =
        (t.role == DRV_ROLE_TOOLTIP || t.role == DRV_ROLE_MENU) ? 1 : 0;
    xcb_change_window_attributes(x.conn, t.xid, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    switch (t.role) {
    case DRV_ROLE_DOCK: {
        SetAtoms(t.xid, a.netWmWindowType, {a.netWmWindowTypeDock});
        SetAtoms(t.xid, a.netWmState, {a.netWmStateSticky, a.netWmStateAbove});
        const uint32_t allDesktops = 0xFFFFFFFF;
        SetCardinals(t.xid, a.netWmDesktop, &allDesktops, 1);
        SetStrut(t);
        break;
    }
    case DRV_ROLE_DIALOG: {
        SetAtoms(t.xid, a.netWmWindowType, {a.netWmWindowTypeDialog});
        // Motif's hints: flags MWM_HINTS_DECORATIONS (2), decorations none. The window's own
        // OS/2 title bar is the only one.
        const uint32_t motif[5] = {2, 0, 0, 0, 0};
        xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, t.xid, a.motifWmHints, a.motifWmHints,
                            32, 5, motif);
        const xcb_window_t owner = OwnerWindow(Win(hwnd));
        if (owner != XCB_WINDOW_NONE)
            xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, t.xid, a.wmTransientFor,
                                XCB_ATOM_WINDOW, 32, 1, &owner);
        break;
    }
    case DRV_ROLE_TOOLTIP:
        SetAtoms(t.xid, a.netWmWindowType, {a.netWmWindowTypeTooltip});
        break;
    case DRV_ROLE_MENU:
        SetAtoms(t.xid, a.netWmWindowType, {a.netWmWindowTypePopupMenu});
        break;
    default:
        break;
    }
}

void Create(HWND hwnd) {
    Connection &x = X();
    Window *w = Win(hwnd);
    if (!w || x.lost)
        return;
    TopWindow t;
    t.xid = xcb_generate_id(x.conn);
    t.role = w->role;
    t.placed = DesktopRect(w);
    const LONG cx = std::max<LONG>(w->cx, 1), cy = std::max<LONG>(w->cy, 1);
    // No background: the surface's pels are the only ones shown, so nothing flickers.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                   XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_LEAVE_WINDOW |
                                   XCB_EVENT_MASK_ENTER_WINDOW};
    xcb_create_window(
        x.conn, XCB_COPY_FROM_PARENT, t.xid, x.screen->root, static_cast<int16_t>(t.placed.xLeft),
        static_cast<int16_t>(Driver().cy - t.placed.yTop), static_cast<uint16_t>(cx),
        static_cast<uint16_t>(cy), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen->root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    static const char wmClass[] = "kymobar\0kymobar";
    xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, t.xid, x.atoms.wmClass, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, t.xid, x.atoms.wmProtocols, XCB_ATOM_ATOM,
                        32, 1, &x.atoms.wmDeleteWindow);
    ApplyPointer(t.xid);
    x.windows[hwnd] = t;
    PMWIN_TRACE("x11: window %08lx is X window 0x%x", static_cast<unsigned long>(hwnd), t.xid);
}

void Place(HWND hwnd, TopWindow &t) {
    Connection &x = X();
    Window *w = Win(hwnd);
    if (!w || x.lost)
        return;
    const RECTL r = DesktopRect(w);
    const bool visible = (w->style & WS_VISIBLE) != 0 && w->cx > 0 && w->cy > 0;
    if (r.xLeft != t.placed.xLeft || r.yTop != t.placed.yTop || r.xRight != t.placed.xRight ||
        r.yBottom != t.placed.yBottom) {
        t.placed = r;
        SetSizeHints(hwnd, t); // first: a window manager holds a configure to the old hints
        if (t.mapped) {
            if (t.requested.size() >= 64)
                t.requested.erase(t.requested.begin());
            t.requested.push_back(r);
        }
        const uint32_t v[] = {static_cast<uint32_t>(r.xLeft),
                              static_cast<uint32_t>(Driver().cy - r.yTop),
                              static_cast<uint32_t>(std::max<LONG>(w->cx, 1)),
                              static_cast<uint32_t>(std::max<LONG>(w->cy, 1))};
        xcb_configure_window(x.conn, t.xid,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             v);
        if (t.role == DRV_ROLE_DOCK)
            SetStrut(t);
    }
    if (visible && !t.mapped) {
        SetTitle(hwnd, t);
        SetSizeHints(hwnd, t);
        ApplyRole(hwnd, t);
        xcb_map_window(x.conn, t.xid);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x.conn, t.xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        t.mapped = true;
        if (x.grabOnMap == t.xid) { // before the pels, which may send what is queued
            GrabPointer(t.xid);
            x.grabOnMap = XCB_NONE;
        }
        if (t.role == DRV_ROLE_DIALOG)
            xcb_set_input_focus(x.conn, XCB_INPUT_FOCUS_PARENT, t.xid, XCB_CURRENT_TIME);
        Upload(r);
    } else if (!visible && t.mapped) {
        xcb_unmap_window(x.conn, t.xid);
        t.mapped = false;
    } else if (t.mapped) {
        SetTitle(hwnd, t);
    }
}

void PutArea(const TopWindow &t, RECTL area) {
    Connection &x = X();
    const RECTL r = Intersect(area, t.placed);
    if (RectEmpty(r) || !x.surface)
        return;
    const RECTL onScreen =
        Intersect(r, RECTL{0, 0, gpi::SurfaceWidth(x.surface), gpi::SurfaceHeight(x.surface)});
    if (RectEmpty(onScreen))
        return;
    const LONG cx = onScreen.xRight - onScreen.xLeft;
    const LONG rows = onScreen.yTop - onScreen.yBottom;
    // Bands that fit in one request (the request header takes 24 bytes).
    const LONG perBand =
        std::max<LONG>(1, static_cast<LONG>((x.maxRequestBytes - 32) / (uint32_t(cx) * 4)));
    std::vector<uint32_t> band;
    for (LONG done = 0; done < rows; done += perBand) {
        const LONG n = std::min(perBand, rows - done);
        band.resize(size_t(cx) * size_t(n));
        // X rows run downwards: the band's first row is the highest PM row.
        for (LONG i = 0; i < n; ++i) {
            const uint32_t *row = gpi::SurfaceRow(x.surface, onScreen.yTop - 1 - done - i);
            std::memcpy(&band[size_t(i) * size_t(cx)], row + onScreen.xLeft, size_t(cx) * 4);
        }
        xcb_put_image(
            x.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, t.xid, Gc(), static_cast<uint16_t>(cx),
            static_cast<uint16_t>(n), static_cast<int16_t>(onScreen.xLeft - t.placed.xLeft),
            static_cast<int16_t>(t.placed.yTop - onScreen.yTop + done), 0, 24,
            static_cast<uint32_t>(band.size() * 4), reinterpret_cast<const uint8_t *>(band.data()));
    }
    PMWIN_TRACE("x11: upload 0x%x %ld,%ld %ldx%ld", t.xid, static_cast<long>(onScreen.xLeft),
                static_cast<long>(onScreen.yBottom), static_cast<long>(cx),
                static_cast<long>(rows));
}

} // namespace

TopWindow *Top(HWND hwnd) {
    auto it = X().windows.find(hwnd);
    return it == X().windows.end() ? nullptr : &it->second;
}

HWND WindowOf(xcb_window_t xid) {
    for (auto &[hwnd, t] : X().windows)
        if (t.xid == xid)
            return hwnd;
    return NULLHANDLE;
}

void TopLevel(HWND hwnd, TopLevelEvent what) {
    Connection &x = X();
    if (!x.conn || x.lost)
        return;
    switch (what) {
    case TopLevelCreated:
        Create(hwnd);
        if (TopWindow *t = Top(hwnd))
            Place(hwnd, *t);
        break;
    case TopLevelDestroyed:
        if (TopWindow *t = Top(hwnd)) {
            if (x.grabOnMap == t->xid)
                x.grabOnMap = XCB_NONE;
            xcb_destroy_window(x.conn, t->xid);
            x.windows.erase(hwnd);
        }
        break;
    case TopLevelConfigured:
        if (TopWindow *t = Top(hwnd))
            Place(hwnd, *t);
        break;
    case TopLevelText:
        if (TopWindow *t = Top(hwnd))
            SetTitle(hwnd, *t);
        break;
    case TopLevelRole:
        if (TopWindow *t = Top(hwnd)) {
            t->role = Win(hwnd) ? Win(hwnd)->role : DRV_ROLE_NORMAL;
            if (t->mapped) {
                // A role changes what a window manager does with a window only at mapping.
                xcb_unmap_window(x.conn, t->xid);
                t->mapped = false;
            }
            Place(hwnd, *t);
        }
        break;
    }
}

void Upload(RECTL area) {
    for (auto &[hwnd, t] : X().windows)
        if (t.mapped)
            PutArea(t, area);
}

void Flush(RECTL area) {
    if (!X().lost && !RectEmpty(area))
        Upload(area);
}

void Exposed(xcb_window_t xid, int ex, int ey, int cx, int cy) {
    HWND hwnd = WindowOf(xid);
    TopWindow *t = Top(hwnd);
    if (!t)
        return;
    const LONG left = t->placed.xLeft + ex, top = t->placed.yTop - ey;
    PutArea(*t, RECTL{left, top - cy, left + cx, top});
}

void Configured(xcb_window_t xid, int rx, int ry, int cx, int cy) {
    HWND hwnd = WindowOf(xid);
    TopWindow *t = Top(hwnd);
    Window *w = Win(hwnd);
    if (!t || !w || !t->mapped)
        return;
    const RECTL r{rx, FlipY(ry, cy), rx + cx, FlipY(ry, cy) + cy};
    auto same = [](const RECTL &a, const RECTL &b) {
        return a.xLeft == b.xLeft && a.yTop == b.yTop && a.xRight == b.xRight &&
               a.yBottom == b.yBottom;
    };
    // A notice of a place we asked for: it and the ones before it are done. Taken as the
    // window manager's, a late one would put the window back where it was a moment ago (a
    // drag that moves it many times before the notices come in).
    auto ours = std::find_if(t->requested.begin(), t->requested.end(),
                             [&](const RECTL &q) { return same(q, r); });
    if (ours != t->requested.end()) {
        t->requested.erase(t->requested.begin(), ours + 1);
        return;
    }
    if (same(r, t->placed))
        return;
    t->requested.clear(); // the window manager decided: what is in flight is overtaken
    if (t->role == DRV_ROLE_DOCK) {
        // The bar stays where the host put it.
        t->placed = RECTL{};
        Place(hwnd, *t);
        return;
    }
    PMWIN_TRACE("x11: window manager put %08lx at %d,%ld %dx%d", static_cast<unsigned long>(hwnd),
                rx, static_cast<long>(r.yBottom), cx, cy);
    t->placed = r;
    SetWindowPos(w, NULLHANDLE, r.xLeft, r.yBottom, cx, cy, SWP_MOVE | SWP_SIZE);
}

// Whether the window manager lists `atom` in _NET_SUPPORTED (asked each time: a window
// manager may start or end while the bar runs).
bool WmSupports(xcb_atom_t atom) {
    Connection &x = X();
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        x.conn,
        xcb_get_property(x.conn, 0, x.screen->root, x.atoms.netSupported, XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    if (r && r->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / 4;
        found = std::find(atoms, atoms + n, atom) != atoms + n;
    }
    std::free(r);
    return found;
}

bool Track(HWND hwnd, ULONG tf, POINTL from) {
    Connection &x = X();
    TopWindow *t = Top(hwnd);
    if (!x.conn || x.lost || !t || !t->mapped || !WmSupports(x.atoms.netWmMoveresize))
        return false;
    xcb_query_pointer_reply_t *p =
        xcb_query_pointer_reply(x.conn, xcb_query_pointer(x.conn, x.screen->root), nullptr);
    const bool held = p && (p->mask & XCB_BUTTON_MASK_1);
    std::free(p);
    const LONG rootX = from.x, rootY = Driver().cy - 1 - from.y;
    if (!held)
        return false; // the click is over: nothing to drag
    // _NET_WM_MOVERESIZE directions: 0 top-left, clockwise to 7 left; 8 a move.
    uint32_t direction = 8;
    if ((tf & TF_MOVE) != TF_MOVE) {
        const bool left = tf & TF_LEFT, right = tf & TF_RIGHT, top = tf & TF_TOP,
                   bottom = tf & TF_BOTTOM;
        direction = top      ? (left    ? 0
                                : right ? 2
                                        : 1)
                    : bottom ? (left    ? 6
                                : right ? 4
                                        : 5)
                             : (left ? 7 : 3);
    }
    // The window manager grabs the pointer itself: the press's grab (and a capture's) go.
    if (WinQueryCapture(HWND_DESKTOP) != NULLHANDLE)
        WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    xcb_ungrab_pointer(x.conn, XCB_CURRENT_TIME);
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = t->xid;
    ev.type = x.atoms.netWmMoveresize;
    ev.data.data32[0] = static_cast<uint32_t>(rootX);
    ev.data.data32[1] = static_cast<uint32_t>(rootY);
    ev.data.data32[2] = direction;
    ev.data.data32[3] = 1; // button 1
    ev.data.data32[4] = 1; // from a normal application
    xcb_send_event(x.conn, 0, x.screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(x.conn);
    PMWIN_TRACE("x11: window manager drags 0x%x (direction %u) from %ld,%ld", t->xid, direction,
                static_cast<long>(rootX), static_cast<long>(rootY));
    return true;
}

bool PointerAt(POINTL *pt, bool *button1) {
    Connection &x = X();
    if (!x.conn || x.lost || !pt)
        return false;
    xcb_query_pointer_reply_t *p =
        xcb_query_pointer_reply(x.conn, xcb_query_pointer(x.conn, x.screen->root), nullptr);
    if (!p)
        return false;
    *pt = POINTL{p->root_x, Driver().cy - 1 - p->root_y};
    if (button1)
        *button1 = (p->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(p);
    return true;
}

void CloseRequested(xcb_window_t xid) {
    HWND hwnd = WindowOf(xid);
    if (Window *w = Win(hwnd))
        Post(QueueOf(w->hmq), hwnd, WM_CLOSE, MPVOID, MPVOID, S().pointer);
}

void PlaceAll() {
    for (auto &[hwnd, t] : X().windows) {
        t.placed = RECTL{};
        Place(hwnd, t);
    }
}

void ForgetWindows() {
    Connection &x = X();
    if (x.conn && !x.lost) {
        for (auto &[hwnd, t] : x.windows)
            xcb_destroy_window(x.conn, t.xid);
        if (gc != XCB_NONE)
            xcb_free_gc(x.conn, gc);
    }
    gc = XCB_NONE;
    x.windows.clear();
}

} // namespace pmwin::x11
