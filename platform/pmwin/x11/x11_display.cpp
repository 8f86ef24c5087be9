// x11_display.cpp: the live display's connection: opening $DISPLAY and checking its visual, the
// screen surface, the clock (CLOCK_MONOTONIC), the monitors (RandR, Xinerama as the fallback),
// and the wait of the message loops: the X connection, the next timer and a self-pipe that a
// signal handler writes to (DrvWakeUp, DrvPostFromSignal); no periodic timeout. The clipboard's
// selection is x11_clipboard.cpp's.
#include "x11.h"

#include "live.h"
#include "x11_resources.h"

#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pmwin::x11 {

namespace {

std::string openFailure; // why the last Connect refused the display; empty: no such display
std::vector<DRVMONITOR> monitorCache;
bool monitorsKnown = false;

xcb_atom_t Intern(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The root visual must take the surface's 0x00RRGGBB pels as they are: TrueColor, depth 24,
// 32 bits a pel, least significant byte first, the usual masks.
bool VisualSuits(const xcb_setup_t *setup, const xcb_screen_t *screen, std::string &why) {
    if (screen->root_depth != 24) {
        why = "its depth is " + std::to_string(screen->root_depth) + ", not 24";
        return false;
    }
    bool bpp32 = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            bpp32 = it.data->bits_per_pixel == 32;
    if (!bpp32) {
        why = "depth 24 is not kept in 32-bit pels";
        return false;
    }
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        why = "it wants its pels most significant byte first";
        return false;
    }
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) {
                if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                    v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF)
                    return true;
                why = "its root visual is not TrueColor with 8 bits each of red, green, blue";
                return false;
            }
    why = "its root visual is not listed";
    return false;
}

bool SameMonitors(const std::vector<DRVMONITOR> &a, const std::vector<DRVMONITOR> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i].rcl, &b[i].rcl, sizeof a[i].rcl) != 0 ||
            std::strcmp(a[i].szName, b[i].szName) != 0 || a[i].fPrimary != b[i].fPrimary)
            return false;
    return true;
}

// The screen's size or its monitors changed. RandR tells the new screen size first and the
// monitors' (CRTCs') geometry in notices of their own after it, so the monitors are read
// anew at each notice, and the host is told whenever they differ from what it last had, also
// when the screen kept its size.
// _NET_FRAME_EXTENTS of a window: left, right, top, bottom (zeros without a frame).
std::vector<uint32_t> FrameExtents(xcb_window_t xid) {
    Connection &x = X();
    std::vector<uint32_t> e(4, 0);
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        x.conn,
        xcb_get_property(x.conn, 0, xid, Intern(x.conn, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0,
                         4),
        nullptr);
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
        for (int i = 0; i < 4; ++i)
            e[i] = std::min<uint32_t>(v[i], 1000);
    }
    std::free(r);
    return e;
}

// The screen was `oldCy` pels high before its change. X leaves every window where it was (counted
// from the top), so PM's y of the windows follows, each held inside its monitor; only what
// must move is sent to the server again. Moving them all would make a window manager that
// frames them take each request as its frame's place and push the window down by its title
// bar at every change. Docks go where PM has them (the host docks them anew).
void KeepPlaces(LONG oldCy) {
    const LONG cy = Driver().cy;
    for (auto &[hwnd, t] : X().windows) {
        Window *w = Win(hwnd);
        if (!w)
            continue;
        if (t.role == DRV_ROLE_DOCK || !t.mapped || RectEmpty(t.placed)) {
            t.placed = RECTL{};
            TopLevel(hwnd, TopLevelConfigured);
            continue;
        }
        const LONG height = t.placed.yTop - t.placed.yBottom;
        const LONG yTop = cy - (oldCy - t.placed.yTop);
        t.placed = RECTL{t.placed.xLeft, yTop - height, t.placed.xRight, yTop};
        // The window manager's frame around it (left, right, top, bottom) stays inside too.
        const std::vector<uint32_t> e = FrameExtents(t.xid);
        const RECTL frame{t.placed.xLeft - LONG(e[0]), t.placed.yBottom - LONG(e[3]),
                          t.placed.xRight + LONG(e[1]), t.placed.yTop + LONG(e[2])};
        const RECTL inside = KeepInside(frame, MonitorOfRect(t.placed));
        if (std::memcmp(&inside, &frame, sizeof frame) == 0) {
            SetWindowPos(w, NULLHANDLE, t.placed.xLeft, t.placed.yBottom, 0, 0, SWP_MOVE);
            continue; // where it was: nothing goes to the server
        }
        // A move request of a framed window places its frame's top-left corner (the usual
        // NorthWest gravity); the window manager's notice then tells PM where the window is.
        PMWIN_TRACE("x11: %08lx moved inside its monitor after the screen changed",
                    static_cast<unsigned long>(hwnd));
        SetWindowPos(w, NULLHANDLE, inside.xLeft, inside.yTop - height, 0, 0, SWP_MOVE);
    }
}

void ScreenChanged(uint16_t cx, uint16_t cy) {
    Connection &x = X();
    const std::vector<DRVMONITOR> before = monitorCache;
    const bool knewBefore = monitorsKnown;
    x.screen->width_in_pixels = cx;
    x.screen->height_in_pixels = cy;
    if (cx != Driver().cx || cy != Driver().cy) {
        // The driver's height first: monitors are flipped into PM's coordinates with it.
        PMWIN_TRACE("screen now %ux%u", cx, cy);
        monitorsKnown = false;
        const LONG oldCy = Driver().cy;
        DrvSetDisplay(cx, cy, 24);
        monitorCache = QueryMonitors();
        if (x.randrEvent && monitorCache.size() == 1 &&
            (monitorCache[0].rcl.xRight != cx || monitorCache[0].rcl.yTop != cy)) {
            // One monitor that does not fill the new screen: a server that resized its
            // screen alone (Xephyr -resizeable) updates its CRTC only when asked to look at
            // its outputs again, which GetScreenResources does.
            std::free(xcb_randr_get_screen_resources_reply(
                x.conn, xcb_randr_get_screen_resources(x.conn, x.screen->root), nullptr));
            monitorCache = QueryMonitors();
        }
        monitorsKnown = true;
        KeepPlaces(oldCy);
        return;
    }
    monitorCache = QueryMonitors();
    monitorsKnown = true;
    DriverConfig &d = Driver();
    if (knewBefore && !SameMonitors(before, monitorCache) && d.displayProc) {
        PMWIN_TRACE("monitors changed");
        d.displayProc(d.displayCtx, cx, cy);
    }
}

void HandleEvent(const xcb_generic_event_t *ev) {
    Connection &x = X();
    const uint8_t type = ev->response_type & 0x7F;
    switch (type) {
    case 0: {
        const auto *e = reinterpret_cast<const xcb_generic_error_t *>(ev);
        PMWIN_TRACE("X error %u (request %u.%u)", e->error_code, e->major_code, e->minor_code);
        return;
    }
    case XCB_EXPOSE: {
        const auto *e = reinterpret_cast<const xcb_expose_event_t *>(ev);
        Exposed(e->window, e->x, e->y, e->width, e->height);
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(ev);
        if (e->window == x.screen->root)
            return;
        int rx = e->x, ry = e->y;
        if (!(ev->response_type & 0x80)) {
            // A real notice gives the place within the parent (a window manager's frame).
            xcb_translate_coordinates_reply_t *r = xcb_translate_coordinates_reply(
                x.conn, xcb_translate_coordinates(x.conn, e->window, x.screen->root, 0, 0),
                nullptr);
            if (r) {
                rx = r->dst_x;
                ry = r->dst_y;
            }
            std::free(r);
        }
        Configured(e->window, rx, ry, e->width, e->height);
        return;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto *e = reinterpret_cast<const xcb_client_message_event_t *>(ev);
        if (e->type == x.atoms.wmProtocols && e->format == 32 &&
            e->data.data32[0] == x.atoms.wmDeleteWindow)
            CloseRequested(e->window);
        return;
    }
    case XCB_MAPPING_NOTIFY:
        KeymapChanged();
        return;
    default:
        break;
    }
    if (x.randrEvent && type == x.randrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
        const auto *e = reinterpret_cast<const xcb_randr_screen_change_notify_event_t *>(ev);
        const bool turned =
            e->rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270);
        ScreenChanged(turned ? e->height : e->width, turned ? e->width : e->height);
        return;
    }
    if (x.randrEvent && type == x.randrEvent + XCB_RANDR_NOTIFY) {
        // A CRTC or output changed: the monitors may have moved or resized.
        ScreenChanged(x.screen->width_in_pixels, x.screen->height_in_pixels);
        return;
    }
    if (x.xkbEvent && type == x.xkbEvent) {
        KeymapChanged(); // a new keyboard or layout
        return;
    }
    if (!HandleSelection(ev))
        HandleInput(ev);
}

// Handles what libxcb has read already; true when there was anything.
bool HandleQueued() {
    Connection &x = X();
    bool any = false;
    while (xcb_generic_event_t *ev = xcb_poll_for_queued_event(x.conn)) {
        HandleEvent(ev);
        std::free(ev);
        any = true;
    }
    return any;
}

bool ConnectionBroken() {
    Connection &x = X();
    if (!x.lost && xcb_connection_has_error(x.conn)) {
        x.lost = true;
        PMWIN_TRACE("x11: the connection has broken");
    }
    return x.lost;
}

bool Open(LONG, LONG, LONG, ULONG fill) {
    Connection &x = X();
    if (!x.conn)
        return false;
    // The desktop is the X screen, whatever size the driver was set to.
    DriverConfig &d = Driver();
    d.cx = x.screen->width_in_pixels;
    d.cy = x.screen->height_in_pixels;
    d.bitCount = 24;
    if (x.surface)
        gpi::DestroySurface(x.surface);
    x.surface = gpi::CreateSurface(d.cx, d.cy, fill);
    gpi::SetDisplayCaps(d.cx, d.cy, 24);
    x.startMs = MonotonicMs();
    SetUpKeyboard();
    return x.surface != nullptr;
}

void Close() {
    Connection &x = X();
    FreeClipboard();
    ForgetWindows();
    FreeCursors();
    FreeKeyboard();
    if (x.surface)
        gpi::DestroySurface(x.surface);
    x.surface = nullptr;
    if (x.conn && !x.lost)
        xcb_flush(x.conn);
    // The connection ends with the window system, and so does a wake-up meant for its loop: a
    // later start connects anew, to the display it names then, and waits as a new loop does.
    if (x.conn)
        xcb_disconnect(x.conn);
    x = Connection{};
    LiveResetWake();
}

gpi::Surface *Screen() {
    return X().surface;
}

bool Resize(LONG cx, LONG cy, LONG bitCount, ULONG fill) {
    Connection &x = X();
    if (x.surface && !gpi::ResizeSurface(x.surface, cx, cy, fill))
        return false;
    gpi::SetDisplayCaps(cx, cy, bitCount);
    return true;
}

uint64_t Now() {
    return MonotonicMs() - X().startMs;
}

bool Wait(uint64_t untilMs) {
    Connection &x = X();
    for (;;) {
        if (LiveWokenUp() || ConnectionBroken())
            return false;
        // Events libxcb read during a reply or a flush sit in its queue, where poll does not
        // see them: handle them first.
        if (HandleQueued()) {
            xcb_flush(x.conn);
            return !ConnectionBroken();
        }
        const uint64_t now = Now();
        if (untilMs != kNoTimeout && now >= untilMs)
            return true;
        if (xcb_flush(x.conn) <= 0 && ConnectionBroken())
            return false;
        int timeout = -1;
        if (untilMs != kNoTimeout)
            timeout = static_cast<int>(std::min<uint64_t>(untilMs - now, 24 * 3600 * 1000));
        pollfd fds[2] = {{x.fd, POLLIN, 0}, {LiveWakeFd(), POLLIN, 0}};
        const int n = poll(fds, LiveWakeFd() >= 0 ? 2 : 1, timeout);
        if (n < 0 && errno != EINTR)
            return false;
        if (LiveWokenUp())
            return false;
        if (n == 0)
            return true; // the timer is due
        if (LiveWakeFd() >= 0 && (fds[1].revents & POLLIN) && LiveDrainWake())
            return true; // a signal handler posted a message (DrvPostFromSignal): the loop takes it
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            // Read what is left, then see the connection's error.
            while (xcb_generic_event_t *ev = xcb_poll_for_event(x.conn))
                std::free(ev);
            ConnectionBroken();
            if (!x.lost) {
                x.lost = true;
                PMWIN_TRACE("x11: the connection has broken");
            }
            return false;
        }
        if (fds[0].revents & POLLIN) {
            if (xcb_generic_event_t *ev = xcb_poll_for_event(x.conn)) {
                HandleEvent(ev);
                std::free(ev);
                HandleQueued();
                xcb_flush(x.conn);
                return !ConnectionBroken();
            }
            // Data without a whole event (or the end of the stream): look again.
        }
    }
}

// A reply comes after every event the server sent before it: waiting for one puts those
// events into libxcb's queue, where HandleQueued finds them.
void TakeSentInput() {
    Connection &x = X();
    if (!x.conn || ConnectionBroken())
        return;
    std::free(xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr));
    HandleQueued();
    xcb_flush(x.conn);
}

ULONG Monitors(DRVMONITOR *out, ULONG max) {
    if (!monitorsKnown) {
        monitorCache = QueryMonitors();
        monitorsKnown = true;
    }
    for (ULONG i = 0; out && i < max && i < monitorCache.size(); ++i)
        out[i] = monitorCache[i];
    return static_cast<ULONG>(monitorCache.size());
}

// Xft.dpi / 96 of the screen's X resources (RESOURCE_MANAGER on the root, as xrdb sets it),
// read when asked, one for every monitor; 0 when it names none.
double DesktopScale(const char *) {
    Connection &x = X();
    if (!x.conn || x.lost)
        return 0;
    // At most 1 MiB of resources, in 4-byte units.
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        x.conn,
        xcb_get_property(x.conn, 0, x.screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0,
                         1 << 18),
        nullptr);
    double dpi = 0;
    if (r && r->format == 8)
        dpi = XftDpiOf(std::string_view(static_cast<const char *>(xcb_get_property_value(r)),
                                        size_t(xcb_get_property_value_length(r))));
    std::free(r);
    PMWIN_TRACE("desktop Xft.dpi %.1f", dpi);
    return dpi / 96.0;
}

const Backend liveBackend{
    "x11",         Open,       Close,      Screen,           Resize,      Now,       nullptr,
    Wait,          Flush,      TopLevel,   Monitors,         Track,       PointerAt, DesktopScale,
    TakeSentInput, SetPointer, SetCapture, &clipboardBridge, FlushWindow, Lost};

DRVMONITOR MonitorAt(const char *name, int x, int y, int cx, int cy, bool primary) {
    DRVMONITOR m{};
    m.rcl = RECTL{x, FlipY(y, cy), x + cx, FlipY(y, cy) + cy};
    std::snprintf(m.szName, sizeof m.szName, "%s", name);
    m.fPrimary = primary ? TRUE : FALSE;
    return m;
}

} // namespace

Connection &X() {
    static Connection connection;
    return connection;
}

void DispatchEvent(const xcb_generic_event_t *ev) {
    HandleEvent(ev);
}

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

std::vector<DRVMONITOR> QueryMonitors() {
    Connection &x = X();
    std::vector<DRVMONITOR> list;
    if (x.randrEvent) {
        xcb_randr_get_monitors_reply_t *r = xcb_randr_get_monitors_reply(
            x.conn, xcb_randr_get_monitors(x.conn, x.screen->root, 1), nullptr);
        if (r) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t *m = it.data;
                std::string name = "monitor";
                xcb_get_atom_name_reply_t *n =
                    xcb_get_atom_name_reply(x.conn, xcb_get_atom_name(x.conn, m->name), nullptr);
                if (n)
                    name.assign(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
                std::free(n);
                list.push_back(
                    MonitorAt(name.c_str(), m->x, m->y, m->width, m->height, m->primary));
            }
            std::free(r);
        }
    }
    if (list.size() <= 1) {
        // RandR knows one monitor (or none): Xinerama may know the heads better.
        xcb_xinerama_is_active_reply_t *active =
            xcb_xinerama_is_active_reply(x.conn, xcb_xinerama_is_active(x.conn), nullptr);
        const bool on = active && active->state;
        std::free(active);
        xcb_xinerama_query_screens_reply_t *r =
            on ? xcb_xinerama_query_screens_reply(x.conn, xcb_xinerama_query_screens(x.conn),
                                                  nullptr)
               : nullptr;
        if (r && xcb_xinerama_query_screens_screen_info_length(r) > 1) {
            list.clear();
            const xcb_xinerama_screen_info_t *s = xcb_xinerama_query_screens_screen_info(r);
            for (int i = 0; i < xcb_xinerama_query_screens_screen_info_length(r); ++i) {
                const std::string name = "XINERAMA-" + std::to_string(i);
                list.push_back(MonitorAt(name.c_str(), s[i].x_org, s[i].y_org, s[i].width,
                                         s[i].height, i == 0));
            }
        }
        std::free(r);
    }
    // A monitor reaches no further than the screen (RandR may tell the screen's new size
    // before its CRTCs').
    const RECTL screenRect{0, 0, x.screen->width_in_pixels, x.screen->height_in_pixels};
    std::vector<DRVMONITOR> inside;
    for (DRVMONITOR m : list) {
        m.rcl = Intersect(m.rcl, screenRect);
        if (!RectEmpty(m.rcl))
            inside.push_back(m);
    }
    list = std::move(inside);
    if (list.empty())
        list.push_back(MonitorAt("default", 0, 0, x.screen->width_in_pixels,
                                 x.screen->height_in_pixels, true));
    // The primary first (the first one when none says it is).
    size_t primary = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].fPrimary) {
            primary = i;
            break;
        }
    std::swap(list[0], list[primary]);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].fPrimary = i == 0 ? TRUE : FALSE;
    if (list.size() > 16)
        list.resize(16);
    return list;
}

bool Connect() {
    Connection &x = X();
    if (x.conn)
        return !x.lost;
    int screenNumber = 0;
    openFailure.clear();
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_t *screen = nullptr;
    auto it = xcb_setup_roots_iterator(setup);
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
        if (i == screenNumber)
            screen = it.data;
    std::string why;
    openFailure.clear();
    if (!screen || !VisualSuits(setup, screen, why)) {
        // Said once, by whoever opens the display (DrvQueryDisplayError).
        openFailure = "it cannot show the bar's pels: " +
                      (screen ? why : std::string("it has no such screen"));
        xcb_disconnect(c);
        return false;
    }
    x.conn = c;
    x.screen = screen;
    x.fd = xcb_get_file_descriptor(c);
    x.maxRequestBytes = xcb_get_maximum_request_length(c) * 4;
    Atoms &a = x.atoms;
    a.wmProtocols = Intern(c, "WM_PROTOCOLS");
    a.wmDeleteWindow = Intern(c, "WM_DELETE_WINDOW");
    a.wmName = XCB_ATOM_WM_NAME;
    a.netWmName = Intern(c, "_NET_WM_NAME");
    a.utf8String = Intern(c, "UTF8_STRING");
    a.wmClass = XCB_ATOM_WM_CLASS;
    a.netWmWindowType = Intern(c, "_NET_WM_WINDOW_TYPE");
    a.netWmWindowTypeDock = Intern(c, "_NET_WM_WINDOW_TYPE_DOCK");
    a.netWmWindowTypeDialog = Intern(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    a.netWmWindowTypeTooltip = Intern(c, "_NET_WM_WINDOW_TYPE_TOOLTIP");
    a.netWmWindowTypePopupMenu = Intern(c, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    a.netWmState = Intern(c, "_NET_WM_STATE");
    a.netWmStateSticky = Intern(c, "_NET_WM_STATE_STICKY");
    a.netWmStateAbove = Intern(c, "_NET_WM_STATE_ABOVE");
    a.netWmDesktop = Intern(c, "_NET_WM_DESKTOP");
    a.netWmStrut = Intern(c, "_NET_WM_STRUT");
    a.netWmStrutPartial = Intern(c, "_NET_WM_STRUT_PARTIAL");
    a.motifWmHints = Intern(c, "_MOTIF_WM_HINTS");
    a.netSupported = Intern(c, "_NET_SUPPORTED");
    a.netWmMoveresize = Intern(c, "_NET_WM_MOVERESIZE");
    a.wmTransientFor = XCB_ATOM_WM_TRANSIENT_FOR;
    if (const xcb_query_extension_reply_t *e = xcb_get_extension_data(c, &xcb_randr_id);
        e && e->present) {
        xcb_randr_query_version_reply_t *v =
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
        if (v && (v->major_version > 1 || v->minor_version >= 5)) {
            x.randrEvent = e->first_event;
            xcb_randr_select_input(c, screen->root,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
        }
        std::free(v);
    }
    LiveMakeWakePipe();
    Driver().cx = screen->width_in_pixels;
    Driver().cy = screen->height_in_pixels;
    Driver().bitCount = 24;
    return true;
}

const Backend *Table() {
    return X().conn ? &liveBackend : nullptr;
}

bool Lost() {
    return X().conn && X().lost;
}

void FlushWindow(HWND hwnd) {
    Connection &x = X();
    Window *w = Win(hwnd);
    if (!w || !x.conn || x.lost)
        return;
    Upload(VisibleRect(w));
    std::free(xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr));
}

const std::string &OpenFailure() {
    return openFailure;
}

} // namespace pmwin::x11
