// wl_display.cpp: the live display on Wayland: the connection to $WAYLAND_DISPLAY and its
// globals (compositor, shm, xdg_wm_base, the layer shell at version min(advertised, 4),
// xdg-output, the seat, the outputs, wp_viewporter and wp_fractional_scale_manager_v1 where
// offered), the bar's keyboard interactivity on layer shells without on-demand keys, the
// desktop as the outputs' layout in pels (its logical units times the bar's scale), the
// monitors, the scale the desktop asks for (the outputs'), the clock (CLOCK_MONOTONIC), and the
// wait of the message loops: the connection, the next timer, a held key's next repeat and the
// wake-up pipe. A connection that breaks ends the loops as a broken X connection does.
#include "wayland.h"

#include "live.h"
#include "wl_scale.h"

#include "protocols.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <vector>

namespace pmwin::wl {

namespace {

// ---- outputs -----------------------------------------------------------------------------------
void OutGeometry(void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                 const char *, int32_t) {}
// An output may list several modes. Only the one flagged current is kept, in hardware pixels, and
// OutCx and OutCy fall back on it while xdg-output has given no logical geometry.
void OutMode(void *data, wl_output *, uint32_t flags, int32_t cx, int32_t cy, int32_t) {
    auto *o = static_cast<Output *>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->modeCx = cx;
        o->modeCy = cy;
    }
}
// Ends a batch of property events, so the layout is worked out from a complete set. With scales 1
// and then 2, the first done stores 1 in silence; the second finds 2 against 1 and calls
// OutputScaleChanged.
void OutDone(void *data, wl_output *) {
    auto *o = static_cast<Output *>(data);
    LayoutChanged();
    if (o->scale != o->shownScale) {
        // Only a scale that changed after the first done is news for the surfaces on it.
        const bool news = o->shownScale != 0;
        o->shownScale = o->scale;
        PMWIN_TRACE("wayland: output %s at scale %d (%.3g by its mode)", o->connector.c_str(),
                    o->scale, OutputScale(o->output));
        if (news)
            OutputScaleChanged(o->output);
    }
}
// Applied at the next done, with the output's other properties.
void OutScale(void *data, wl_output *, int32_t factor) {
    // Kept at 1 or more, since the scale serves as a divisor and as OutputScale's fallback result.
    static_cast<Output *>(data)->scale = std::max(factor, 1);
}
void OutName(void *data, wl_output *, const char *name) {
    auto *o = static_cast<Output *>(data);
    // Fills the name only while it is empty, whereas XoName overwrites it. So xdg-output's name
    // wins whichever event comes first.
    if (o->connector.empty())
        o->connector = name;
}
void OutDescription(void *, wl_output *, const char *) {}
// libwayland picks the handler by the event's number, so the entries must stay in the protocol's
// order. Even the empty handlers are needed: an event that meets a null entry aborts the program.
const wl_output_listener outputListener{OutGeometry, OutMode, OutDone,
                                        OutScale,    OutName, OutDescription};

// Setting logical makes OutCx and OutCy use the compositor's own logical size from now on, instead
// of the mode divided by the whole-number scale.
void XoPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y) {
    auto *o = static_cast<Output *>(data);
    o->x = x;
    o->y = y;
    o->logical = true;
}
void XoSize(void *data, zxdg_output_v1 *, int32_t cx, int32_t cy) {
    auto *o = static_cast<Output *>(data);
    o->cx = cx;
    o->cy = cy;
    o->logical = true;
}
// From version 3 of xdg-output on, a compositor may leave this event out and send only wl_output's
// done; OutDone calls LayoutChanged as well, so both ways end in the same place.
void XoDone(void *, zxdg_output_v1 *) {
    LayoutChanged();
}
void XoName(void *data, zxdg_output_v1 *, const char *name) {
    static_cast<Output *>(data)->connector = name;
}
void XoDescription(void *, zxdg_output_v1 *, const char *) {}
const zxdg_output_v1_listener xdgOutputListener{XoPosition, XoSize, XoDone, XoName, XoDescription};

// Called when an output appears and again for the known outputs when the manager appears, because
// the registry may announce them in either order. The two tests make a repeated call harmless. The
// listener keeps the address of o, so an Output must not move in memory while its proxies live.
void WatchOutput(Output &o) {
    Connection &w = W();
    if (w.outputManager && !o.xdgOutput) {
        o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(w.outputManager, o.output);
        zxdg_output_v1_add_listener(o.xdgOutput, &xdgOutputListener, &o);
    }
}

// ---- globals
// ------------------------------------------------------------------------------------- The highest
// layer-shell version bound: 4, or lower through KYMO_TEST_LAYER_SHELL_VERSION (the tests play an
// older compositor with it, such as KDE 5.27's v3).
uint32_t LayerShellCeiling() {
    const char *v = std::getenv("KYMO_TEST_LAYER_SHELL_VERSION");
    // An unset or empty variable and text without digits all give 0, which selects 4 below. A
    // value of 3 gives 3, while 7 gives 4, so the variable can lower the version but not raise it.
    const unsigned long n = v && *v ? std::strtoul(v, nullptr, 10) : 0;
    return n >= 1 && n < 4 ? static_cast<uint32_t>(n) : 4u;
}

// The pong must carry the ping's serial; a compositor may treat a client that does not answer as
// hung.
void WmBasePing(void *, xdg_wm_base *base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmBaseListener{WmBasePing};

// The formats arrive as events after wl_shm is bound. Connect reads the flag only after its second
// round trip and refuses a compositor that has not announced this format.
void ShmFormat(void *, wl_shm *, uint32_t format) {
    if (format == WL_SHM_FORMAT_XRGB8888)
        W().xrgb = true;
}
const wl_shm_listener shmListener{ShmFormat};

void SeatCaps(void *, wl_seat *, uint32_t caps) {
    SeatCapabilities(caps);
}
void SeatName(void *, wl_seat *, const char *) {}
const wl_seat_listener seatListener{SeatCaps, SeatName};

// Runs once for each global announced. Except for outputs, the first of a kind is taken and later
// ones are ignored. Each version is the smaller of the offered one and the highest handled here: a
// compositor at version 6 has wl_compositor bound at 4, one at 3 at 3. Asking for more than is
// offered is a protocol error, and raising a cap may need new listener entries.
void Global(void *, wl_registry *reg, uint32_t name, const char *iface, uint32_t version) {
    Connection &w = W();
    const std::string_view i = iface;
    if (i == wl_compositor_interface.name && !w.compositor) {
        w.compositor = static_cast<wl_compositor *>(
            wl_registry_bind(reg, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (i == wl_shm_interface.name && !w.shm) {
        w.shm = static_cast<wl_shm *>(wl_registry_bind(reg, name, &wl_shm_interface, 1));
        wl_shm_add_listener(w.shm, &shmListener, nullptr);
    } else if (i == xdg_wm_base_interface.name && !w.wmBase) {
        w.wmBase = static_cast<xdg_wm_base *>(
            wl_registry_bind(reg, name, &xdg_wm_base_interface, std::min(version, 2u)));
        xdg_wm_base_add_listener(w.wmBase, &wmBaseListener, nullptr);
    } else if (i == zwlr_layer_shell_v1_interface.name && !w.layerShell) {
        // The bound version is kept because MenuKeyboard chooses its behaviour by it.
        w.layerShellVersion = std::min(version, LayerShellCeiling());
        w.layerShell = static_cast<zwlr_layer_shell_v1 *>(
            wl_registry_bind(reg, name, &zwlr_layer_shell_v1_interface, w.layerShellVersion));
    } else if (i == wp_viewporter_interface.name && !w.viewporter) {
        w.viewporter =
            static_cast<wp_viewporter *>(wl_registry_bind(reg, name, &wp_viewporter_interface, 1));
    } else if (i == wp_fractional_scale_manager_v1_interface.name && !w.fractionalManager) {
        w.fractionalManager = static_cast<wp_fractional_scale_manager_v1 *>(
            wl_registry_bind(reg, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (i == zxdg_output_manager_v1_interface.name && !w.outputManager) {
        w.outputManager = static_cast<zxdg_output_manager_v1 *>(
            wl_registry_bind(reg, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
        // Catches up on outputs announced before the manager; later ones are watched in the
        // wl_output branch.
        for (auto &o : w.outputs)
            WatchOutput(*o);
    } else if (i == wl_seat_interface.name && !w.seat) {
        w.seat = static_cast<wl_seat *>(
            wl_registry_bind(reg, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(w.seat, &seatListener, nullptr);
        ClipboardSetUp();
    } else if (i == wl_data_device_manager_interface.name && !w.dataDeviceManager) {
        w.dataDeviceManager = static_cast<wl_data_device_manager *>(
            wl_registry_bind(reg, name, &wl_data_device_manager_interface, std::min(version, 3u)));
        // Also called from the seat's branch: a data device needs both the seat and this manager,
        // and either may be announced first.
        ClipboardSetUp();
    } else if (i == wl_output_interface.name) {
        auto o = std::make_unique<Output>();
        // The registry's number for this global, the only thing GlobalRemove is given to find the
        // output by.
        o->name = name;
        o->output = static_cast<wl_output *>(
            wl_registry_bind(reg, name, &wl_output_interface, std::min(version, 4u)));
        // The raw pointer stays good after the move into the vector and when the vector grows,
        // since only the unique_ptr moves and not the Output itself.
        wl_output_add_listener(o->output, &outputListener, o.get());
        WatchOutput(*o);
        w.outputs.push_back(std::move(o));
    }
}

// Only outputs are followed here; a number that matches none of them is ignored. The output leaves
// the list before LayoutChanged runs, so that the new layout no longer counts it.
void GlobalRemove(void *, wl_registry *, uint32_t name) {
    Connection &w = W();
    auto it = std::find_if(w.outputs.begin(), w.outputs.end(),
                           [name](const auto &o) { return o->name == name; });
    if (it == w.outputs.end())
        return;
    if ((*it)->xdgOutput)
        zxdg_output_v1_destroy((*it)->xdgOutput);
    // The release request, which tells the compositor that the output is no longer used, exists
    // only from a certain version on. Sending it to an older object would be a protocol error, so
    // there only the client's side is freed.
    if (wl_output_get_version((*it)->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release((*it)->output);
    else
        wl_output_destroy((*it)->output);
    // The proxy is already destroyed, so this address may only be compared, never used for a
    // request. OutputScale, given it after the erase, finds no match and returns 1.
    const wl_output *gone = (*it)->output;
    w.outputs.erase(it);
    LayoutChanged();
    OutputScaleChanged(gone);
}
const wl_registry_listener registryListener{Global, GlobalRemove};

// ---- the desktop
// ---------------------------------------------------------------------------------
struct Layout {
    // The box around the outputs, in logical units. Its corner need not be 0,0: an output placed
    // left of the first can have a negative x.
    int32_t x = 0, y = 0, cx = 0, cy = 0;
};

// Without a logical size, a mode 3840 wide at scale 2 counts as 1920 units. The maximum guards the
// division against a scale of 0.
int32_t OutCx(const Output &o) {
    return o.logical ? o.cx : o.modeCx / std::max(o.scale, 1);
}
int32_t OutCy(const Output &o) {
    return o.logical ? o.cy : o.modeCy / std::max(o.scale, 1);
}

// Outputs of 1920x1080 at 0,0 and 1280x1024 at 1920,0 give x 0, y 0, cx 3200 and cy 1080. An
// output whose size is not known yet is skipped, so it cannot distort the box.
Layout CurrentLayout() {
    Layout l;
    bool any = false;
    int32_t right = 0, bottom = 0;
    for (auto &o : W().outputs) {
        if (OutCx(*o) <= 0 || OutCy(*o) <= 0)
            continue;
        // The first usable output seeds all four edges. Starting from zeros instead would stretch
        // the box to 0,0 when a lone output sits at 1920,0.
        if (!any) {
            l.x = o->x;
            l.y = o->y;
            right = o->x + OutCx(*o);
            bottom = o->y + OutCy(*o);
            any = true;
            continue;
        }
        l.x = std::min(l.x, o->x);
        l.y = std::min(l.y, o->y);
        right = std::max(right, o->x + OutCx(*o));
        bottom = std::max(bottom, o->y + OutCy(*o));
    }
    if (!any)
        return Layout{0, 0, Driver().cx, Driver().cy};
    l.cx = right - l.x;
    l.cy = bottom - l.y;
    return l;
}

// The desktop's size in pels.
int32_t DesktopCx(const Layout &l) {
    return PelsOf(l.cx, PelScale());
}
int32_t DesktopCy(const Layout &l) {
    return PelsOf(l.cy, PelScale());
}

// Needs a connection made by Connect. The position and size asked for are ignored, as the outputs
// decide them. Creating w.surface also switches LayoutChanged on, and setting startMs makes Now
// count from here.
bool Open(LONG, LONG, LONG, ULONG fill) {
    Connection &w = W();
    if (!w.display)
        return false;
    const Layout l = CurrentLayout();
    // Monitors subtracts this origin, so an output at x -1280 that is the leftmost starts at 0 on
    // the desktop.
    w.originX = l.x;
    w.originY = l.y;
    DriverConfig &d = Driver();
    d.cx = DesktopCx(l);
    d.cy = DesktopCy(l);
    d.bitCount = 24;
    if (w.surface)
        gpi::DestroySurface(w.surface);
    w.surface = gpi::CreateSurface(d.cx, d.cy, fill);
    gpi::SetDisplayCaps(d.cx, d.cy, 24);
    w.startMs = MonotonicMs();
    return w.surface != nullptr;
}

// Destroys the xdg-outputs before their outputs and manager, and the registry last. The pointers
// in W are left dangling, so the caller must replace the whole Connection afterwards, as Close and
// Disconnect do.
void FreeGlobals() {
    Connection &w = W();
    for (auto &o : w.outputs) {
        if (o->xdgOutput)
            zxdg_output_v1_destroy(o->xdgOutput);
        wl_output_destroy(o->output);
    }
    w.outputs.clear();
    if (w.outputManager)
        zxdg_output_manager_v1_destroy(w.outputManager);
    if (w.fractionalManager)
        wp_fractional_scale_manager_v1_destroy(w.fractionalManager);
    if (w.viewporter)
        wp_viewporter_destroy(w.viewporter);
    if (w.layerShell)
        zwlr_layer_shell_v1_destroy(w.layerShell);
    if (w.wmBase)
        xdg_wm_base_destroy(w.wmBase);
    if (w.dataDeviceManager)
        wl_data_device_manager_destroy(w.dataDeviceManager);
    if (w.seat)
        wl_seat_destroy(w.seat);
    if (w.shm)
        wl_shm_destroy(w.shm);
    if (w.compositor)
        wl_compositor_destroy(w.compositor);
    if (w.registry)
        wl_registry_destroy(w.registry);
}

void Close() {
    Connection &w = W();
    // Windows, clipboard and input go first, while the connection and its globals still exist for
    // whatever they have to destroy.
    ForgetWindows();
    ClipboardFree();
    FreeInput();
    if (w.surface)
        gpi::DestroySurface(w.surface);
    w.surface = nullptr;
    if (w.display) {
        FreeGlobals();
        // Sends the queued destroy requests before the socket closes; a broken connection has
        // nobody left to take them.
        if (!w.lost)
            wl_display_flush(w.display);
        wl_display_disconnect(w.display);
    }
    // Besides clearing the dangling pointers, this empties w.display, which is what lets a later
    // Connect start afresh.
    w = Connection{};
    LiveResetWake();
}

gpi::Surface *Screen() {
    return W().surface;
}

// Without a surface only the display caps change and the call succeeds. When the surface cannot be
// resized, the caps stay as they were.
bool Resize(LONG cx, LONG cy, LONG bitCount, ULONG fill) {
    Connection &w = W();
    if (w.surface && !gpi::ResizeSurface(w.surface, cx, cy, fill))
        return false;
    gpi::SetDisplayCaps(cx, cy, bitCount);
    return true;
}

uint64_t Now() {
    return MonotonicMs() - W().startMs;
}

// Turns libwayland's error, which stays set once it occurs, into the lost flag. Needs an open
// display unless lost is already set.
bool CheckError() {
    Connection &w = W();
    if (!w.lost && wl_display_get_error(w.display) != 0)
        ConnectionLost(std::strerror(wl_display_get_error(w.display)));
    return w.lost;
}

// Sends what is queued; false when the connection broke (a full socket is waited for).
bool FlushOut() {
    Connection &w = W();
    // A full socket gives EAGAIN and leaves the rest of the requests queued, so the loop waits up
    // to a second for room and tries again. Any other error ends the connection at once.
    while (wl_display_flush(w.display) < 0) {
        if (errno != EAGAIN) {
            ConnectionLost(std::strerror(errno));
            return false;
        }
        pollfd out{wl_display_get_fd(w.display), POLLOUT, 0};
        if (poll(&out, 1, 1000) <= 0 && errno != EINTR) {
            ConnectionLost("the compositor takes nothing more");
            return false;
        }
    }
    return true;
}

// Returns true when the message loop should look again: events were handled, a key repeated, a
// paste ended, a signal posted or the time came. Returns false on a wake-up or a failure. untilMs
// is on Now's clock. Each turn handles queued events, then checks the times, then sleeps in poll,
// and what it reads is handled on the next turn.
bool Wait(uint64_t untilMs) {
    Connection &w = W();
    for (;;) {
        if (LiveWokenUp() || w.lost || CheckError())
            return false;
        // Events read already (during a round trip, say) are handled first.
        const int handled = wl_display_dispatch_pending(w.display);
        if (handled < 0 || CheckError())
            return false;
        // The handlers may have posted messages, so control goes back to the loop, after sending
        // the requests they queued.
        if (handled > 0)
            return FlushOut();
        const uint64_t now = Now();
        if (untilMs != kNoTimeout && now >= untilMs)
            return true;
        // A held key repeats from here: its WM_CHAR is a message for the loop.
        if (now >= RepeatDue()) {
            RepeatKey(now);
            return FlushOut();
        }
        // Sleeps until the nearest of three times. With now 8000, untilMs 9000 and a repeat due at
        // 8030, poll waits 30 ms; on its timeout until differs from untilMs, so the loop goes
        // round and RepeatKey runs. The minimum relies on kNoTimeout being larger than any real
        // time.
        const uint64_t until = std::min({untilMs, RepeatDue(), ClipboardDue()});
        // Fails while events are still queued, which the next turn then handles. Once it succeeds,
        // each path must end in exactly one wl_display_read_events or wl_display_cancel_read, or
        // later reads can block.
        if (wl_display_prepare_read(w.display) != 0)
            continue; // more events queued meanwhile
        // Requests must go out before sleeping; otherwise the compositor could be waiting for them
        // while this side waits for its answer.
        if (!FlushOut()) {
            wl_display_cancel_read(w.display);
            return false;
        }
        int timeout = -1;
        if (until != kNoTimeout)
            timeout = static_cast<int>(std::min<uint64_t>(until - now, 24 * 3600 * 1000));
        // The connection, the wake-up pipe (or a place-holder that poll skips), then the
        // clipboard's pipes.
        std::vector<pollfd> fds{{wl_display_get_fd(w.display), POLLIN, 0},
                                {LiveWakeFd(), POLLIN, 0}};
        // Appends after the two fixed entries, so the connection stays at index 0, the wake-up
        // pipe at 1, and the clipboard's pipes start at 2.
        ClipboardFds(fds);
        const int n = poll(fds.data(), fds.size(), timeout);
        // A paste that ended (its text or its failure) posted a message for the loop.
        const bool pasted =
            fds.size() > 2 && n >= 0 && ClipboardPolled(fds.data() + 2, fds.size() - 2, Now());
        // Nothing to read from the connection, so the prepared read is given up before the other
        // causes are sorted out.
        if (n <= 0 || !(fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            wl_display_cancel_read(w.display);
            if (n < 0 && errno != EINTR)
                return false;
            if (LiveWokenUp())
                return false;
            if (pasted)
                return true;
            if (n == 0 && until == untilMs)
                return true; // the timer is due
            if (n == 0)
                continue; // a key repeat or the clipboard's time is due
            if (LiveWakeFd() >= 0 && (fds[1].revents & POLLIN) && LiveDrainWake())
                return true; // a signal handler posted a message (DrvPostFromSignal)
            continue;
        }
        // Only moves events from the socket into the queue; their handlers run in
        // wl_display_dispatch_pending at the top of the next turn.
        if (wl_display_read_events(w.display) < 0) {
            ConnectionLost(std::strerror(errno));
            return false;
        }
        // A hang-up that comes together with data is not acted on yet, so the last events, perhaps
        // a protocol error, are still handled.
        if (fds[0].revents & (POLLERR | POLLHUP) && !(fds[0].revents & POLLIN)) {
            ConnectionLost("the compositor hung up");
            return false;
        }
        // The events just read stay queued, and the next Wait handles them first.
        if (pasted)
            return FlushOut();
    }
}

// Returns the number of monitors, at most 16, even when out is null or max is smaller, so a caller
// can ask for the count first. Outputs without a size are left out.
ULONG Monitors(DRVMONITOR *out, ULONG max) {
    Connection &w = W();
    std::vector<DRVMONITOR> list;
    for (auto &o : w.outputs) {
        if (OutCx(*o) <= 0 || OutCy(*o) <= 0)
            continue;
        DRVMONITOR m{};
        // In pels: each edge of the logical layout times the scale, so that outputs side by
        // side stay side by side.
        const double s = PelScale();
        const LONG left = PelsOf(o->x - w.originX, s), top = PelsOf(o->y - w.originY, s);
        const LONG right = PelsOf(o->x - w.originX + OutCx(*o), s);
        const LONG bottom = PelsOf(o->y - w.originY + OutCy(*o), s);
        // PM counts y upwards from the bottom of the desktop, Wayland downwards from the top. On a
        // desktop 1080 pels high, an output with top 0 and bottom 1024 gets yBottom 56 and yTop
        // 1080.
        m.rcl = RECTL{left, Driver().cy - bottom, right, Driver().cy - top};
        // A connector name too long for szName is cut and still ends in a null.
        std::snprintf(m.szName, sizeof m.szName, "%s",
                      o->connector.empty() ? "wayland" : o->connector.c_str());
        list.push_back(m);
    }
    // The first output the compositor names is the primary one (Wayland has no such notion).
    for (size_t i = 0; i < list.size(); ++i)
        list[i].fPrimary = i == 0 ? TRUE : FALSE;
    if (list.size() > 16)
        list.resize(16);
    for (ULONG i = 0; out && i < max && i < list.size(); ++i)
        out[i] = list[i];
    return static_cast<ULONG>(list.size());
}

// A round trip reads and handles every event the compositor sent before it (input among them).
void TakeSentInput() {
    Connection &w = W();
    if (w.lost || CheckError())
        return;
    if (wl_display_roundtrip(w.display) < 0 || CheckError())
        return;
    // Handles anything still queued after the round trip; the flush then sends what the handlers
    // asked for.
    wl_display_dispatch_pending(w.display);
    FlushOut();
}

double DesktopScale(const char *monitor) {
    return SurfaceDesktopScale(monitor);
}

Backend MakeTable() {
    Backend b{};
    b.name = "wayland";
    b.open = Open;
    b.close = Close;
    b.screen = Screen;
    b.resize = Resize;
    b.now = Now;
    // Left null because Now reads the system's clock, which cannot be set from here.
    b.setNow = nullptr;
    b.wait = Wait;
    b.flush = Flush;
    b.topLevel = TopLevel;
    b.monitors = Monitors;
    b.desktopScale = DesktopScale;
    b.takeSentInput = TakeSentInput;
    b.pointerShape = PointerShape;
    b.clipboard = &clipboardBridge;
    b.flushWindow = FlushWindow;
    b.lost = Lost;
    return b;
}
const Backend table = MakeTable();

} // namespace

// The one Connection, built on first use. Close and Disconnect assign a new value to the same
// object, so a reference stays valid across them, but pointers copied out of it do not.
Connection &W() {
    static Connection connection;
    return connection;
}

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 12 s and 345678901 ns give 12345 ms. The seconds are widened before the multiplication, so a
    // 32-bit time_t cannot overflow it.
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// Only the first reason is recorded. Nothing is freed here, so it may be called in the middle of
// Wait; the proxies live on until Close or Disconnect.
void ConnectionLost(const char *why) {
    Connection &w = W();
    if (w.lost)
        return;
    w.lost = true;
    PMWIN_TRACE("wayland: the connection has broken: %s", why);
}

void LayoutChanged() {
    Connection &w = W();
    if (!w.surface)
        return; // before Open: Open takes the layout as it is then
    const Layout l = CurrentLayout();
    if (l.cx <= 0 || l.cy <= 0)
        return;
    // Stored even when the size is unchanged, since outputs can move while the box around them
    // keeps its width and height.
    w.originX = l.x;
    w.originY = l.y;
    const int32_t cx = DesktopCx(l), cy = DesktopCy(l);
    if (cx != Driver().cx || cy != Driver().cy) {
        PMWIN_TRACE("wayland: desktop now %dx%d pels (%dx%d logical)", cx, cy, l.cx, l.cy);
        DrvSetDisplay(cx, cy, 24);
    }
    LayersFollowLayout();
}

double PelScale() {
    return Scale();
}

// A 3840x2160 mode shown as 2560x1440 logical units has a ratio of 1.5, which wl_output's
// whole-number scale cannot express, so the two sizes are tried first. An unknown output counts as
// 1.
double OutputScale(const wl_output *output) {
    for (auto &o : W().outputs) {
        if (o->output != output)
            continue;
        if (o->logical)
            if (const double s = ModeScale(o->modeCx, o->modeCy, o->cx, o->cy); s > 0)
                return s;
        return std::max(o->scale, 1);
    }
    return 1;
}

void MenuKeyboard() {
    Connection &w = W();
    if (!w.display || w.lost || !w.layerShell || w.layerShellVersion >= 4)
        return; // on-demand keys (v4) come with a click on the bar and go with one elsewhere
    bool menu = false;
    // One open popup flagged barMenu is enough for exclusive keys, so closing one of several menus
    // does not take the keyboard away.
    for (auto &[hwnd, t] : w.windows)
        menu = menu || (t->barMenu && t->role == Role::Popup);
    const uint32_t want = menu ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                               : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    for (auto &[hwnd, t] : w.windows) {
        // interactivity holds the value last sent, so repeated calls commit nothing while the
        // state stays the same.
        if (t->role != Role::Layer || !t->layer || t->interactivity == want)
            continue;
        // Layer state is the surface's: its commit applies it (the buffer shown stays).
        zwlr_layer_surface_v1_set_keyboard_interactivity(t->layer, want);
        wl_surface_commit(t->surface);
        t->interactivity = want;
        PMWIN_TRACE("wayland: the bar's keyboard interactivity %s",
                    menu ? "exclusive (a menu is open)" : "none");
    }
}

bool Connect(bool &dockable) {
    Connection &w = W();
    // A second call does not connect again; it reports whether the connection still works and
    // leaves dockable untouched.
    if (w.display)
        return !w.lost;
    wl_display *d = wl_display_connect(nullptr);
    if (!d)
        return false;
    w.display = d;
    w.registry = wl_display_get_registry(d);
    // Must precede the round trips, as the handlers run inside them. The first calls Global, which
    // binds the objects; their own events, such as the shm formats, can be counted on only after
    // the second, so testing w.xrgb after one would be too early.
    wl_registry_add_listener(w.registry, &registryListener, nullptr);
    // The globals, then what the outputs and xdg-outputs say of themselves.
    if (wl_display_roundtrip(d) < 0 || wl_display_roundtrip(d) < 0 || !w.compositor || !w.shm ||
        !w.wmBase || !w.xrgb) {
        std::fprintf(stderr, "pmwin: the Wayland compositor lacks %s\n",
                     !w.compositor ? "wl_compositor"
                     : !w.shm      ? "wl_shm"
                     : !w.wmBase   ? "xdg_wm_base"
                                   : "XRGB8888 shared-memory buffers");
        // Resets W as well, so a failed attempt leaves no half-made connection and Table returns
        // null.
        Disconnect();
        return false;
    }
    dockable = w.layerShell != nullptr;
    LiveMakeWakePipe();
    const Layout l = CurrentLayout();
    // Gives the driver a size before Open runs; Open works it out again from the outputs as they
    // are then.
    Driver().cx = DesktopCx(l);
    Driver().cy = DesktopCy(l);
    Driver().bitCount = 24;
    PMWIN_TRACE("wayland: connected, %zu outputs, layer shell v%u, desktop %dx%d, "
                "viewporter %s, fractional scale %s",
                w.outputs.size(), w.layerShellVersion, l.cx, l.cy, w.viewporter ? "yes" : "no",
                w.fractionalManager ? "yes" : "no");
    return true;
}

// Unlike Close, this neither forgets windows nor destroys the screen surface, so it suits a
// connection that Open has not used yet.
void Disconnect() {
    Connection &w = W();
    ClipboardFree();
    FreeInput();
    if (w.display) {
        FreeGlobals();
        wl_display_disconnect(w.display);
    }
    w = Connection{};
}

const Backend *Table() {
    return W().display ? &table : nullptr;
}

bool Lost() {
    return W().display && W().lost;
}

void FlushWindow(HWND hwnd) {
    if (!W().display || W().lost)
        return;
    PresentNow(hwnd);
}

} // namespace pmwin::wl
