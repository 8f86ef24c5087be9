// wl_windows.cpp: the Wayland display's top-level windows: a wl_surface for each child of the
// PM desktop while it is visible, with the role its PM role asks for: the bar a layer surface
// (layer top, anchored to the edge of the output it lies on, exclusive zone its height), a
// tooltip an xdg_popup without grab and a menu one with a grab on the press that opened it,
// both placed by the compositor beside the anchor of their place request (DrvPlaceWindow), else
// relative to their parent as PM placed them; dialogs and other windows xdg_toplevels of a
// fixed size, app_id kymobar, their owner's toplevel as parent. Pels go in wl_shm buffers
// (XRGB8888), two or more a surface, each reused only once the compositor released it; a commit
// carries only the damaged rectangle and waits for the frame callback of the one before; nothing
// is attached before the surface's first configure, and every configure is acknowledged. A
// window's buffer holds its pels as drawn at the bar's scale; the compositor is told sizes and
// places in logical units, the buffer's scale by wl_surface.set_buffer_scale or, for a
// fractional scale or sides the scale does not divide, by a viewport whose destination is the
// logical size.
#include "wayland.h"

#include "wl_scale.h"

#include "protocols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace pmwin::wl {

namespace {

constexpr size_t kMaxBuffers = 3;

bool SameRect(const RECTL &a, const RECTL &b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

LONG Cx(const RECTL &r) {
    return r.xRight - r.xLeft;
}
LONG Cy(const RECTL &r) {
    return r.yTop - r.yBottom;
}

void Present(TopSurface &t);

// ---- scale
// --------------------------------------------------------------------------------------- How the
// surface's pels (`shown`) are to be shown at the bar's scale.
void ChooseScale(TopSurface &t) {
    const Connection &w = W();
    const int32_t cx = static_cast<int32_t>(Cx(t.shown)), cy = static_cast<int32_t>(Cy(t.shown));
    const SurfaceScale s = ChooseSurfaceScale(cx, cy, PelScale(), w.viewporter != nullptr,
                                              w.fractionalManager != nullptr);
    t.wantScale = s.bufferScale;
    t.wantViewport = s.viewport;
    t.logicalCx = s.logicalCx;
    t.logicalCy = s.logicalCy;
    t.unitX = s.logicalCx > 0 ? double(cx) / s.logicalCx : 1.0;
    t.unitY = s.logicalCy > 0 ? double(cy) / s.logicalCy : 1.0;
}

// A length in pels of the surface as the compositor counts it (a margin, a place).
int32_t Logical(const TopSurface &t, LONG pels) {
    return LogicalPlace(static_cast<int32_t>(pels), t.wantViewport ? PelScale() : t.wantScale);
}

// Puts the surface's buffer scale and viewport as chosen, before the buffer's commit.
void ApplyScale(TopSurface &t) {
    if (t.wantScale != t.bufferScale &&
        wl_surface_get_version(t.surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(t.surface, t.wantScale);
        t.bufferScale = t.wantScale;
    }
    if (!t.viewport)
        return;
    const int32_t cx = t.wantViewport ? t.logicalCx : 0, cy = t.wantViewport ? t.logicalCy : 0;
    if (cx == t.viewCx && cy == t.viewCy)
        return;
    if (cx > 0 && cy > 0)
        wp_viewport_set_destination(t.viewport, cx, cy);
    else
        wp_viewport_set_destination(t.viewport, -1, -1); // the buffer's own size again
    t.viewCx = cx;
    t.viewCy = cy;
}

void SurfaceEnter(void *data, wl_surface *, wl_output *output) {
    auto *t = static_cast<TopSurface *>(data);
    if (std::find(t->on.begin(), t->on.end(), output) == t->on.end())
        t->on.push_back(output);
    PMWIN_TRACE("wayland: window %08lx on an output of scale %.3g",
                static_cast<unsigned long>(t->hwnd), OutputScale(output));
}
void SurfaceLeave(void *data, wl_surface *, wl_output *output) {
    auto *t = static_cast<TopSurface *>(data);
    t->on.erase(std::remove(t->on.begin(), t->on.end(), output), t->on.end());
}
const wl_surface_listener surfaceListener{SurfaceEnter, SurfaceLeave};

void PreferredScale(void *data, wp_fractional_scale_v1 *, uint32_t scale) {
    auto *t = static_cast<TopSurface *>(data);
    if (scale == t->preferred120)
        return;
    t->preferred120 = scale;
    PMWIN_TRACE("wayland: window %08lx: the compositor prefers scale %u/120",
                static_cast<unsigned long>(t->hwnd), scale);
    // It comes after the first frame: the surface is shown anew, whole.
    if (t->framed) {
        t->damage = t->shown;
        Present(*t);
    }
}
const wp_fractional_scale_v1_listener fractionalListener{PreferredScale};

// ---- buffers
// -------------------------------------------------------------------------------------
void BufferRelease(void *data, wl_buffer *) {
    auto *b = static_cast<Buffer *>(data);
    b->busy = false;
    // A surface that waited for a free buffer shows its damage now.
    for (auto &[hwnd, t] : W().windows)
        for (auto &own : t->buffers)
            if (own.get() == b && !t->frame && !RectEmpty(t->damage))
                Present(*t);
}
const wl_buffer_listener bufferListener{BufferRelease};

void FreeBuffer(Buffer &b) {
    if (b.buffer)
        wl_buffer_destroy(b.buffer);
    if (b.pels)
        munmap(b.pels, b.bytes);
    b = Buffer{};
}

std::unique_ptr<Buffer> NewBuffer(int32_t cx, int32_t cy, uint32_t format) {
    Connection &w = W();
    const size_t stride = size_t(cx) * 4;
    const size_t bytes = stride * size_t(cy);
    const int fd = memfd_create("kymobar-shm", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void *pels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool *pool = wl_shm_create_pool(w.shm, fd, static_cast<int32_t>(bytes));
    close(fd);
    auto b = std::make_unique<Buffer>();
    b->buffer = wl_shm_pool_create_buffer(pool, 0, cx, cy, static_cast<int32_t>(stride), format);
    wl_shm_pool_destroy(pool);
    b->pels = static_cast<uint32_t *>(pels);
    b->bytes = bytes;
    b->cx = cx;
    b->cy = cy;
    b->format = format;
    wl_buffer_add_listener(b->buffer, &bufferListener, b.get());
    return b;
}

// A buffer of the surface's size that the compositor does not hold; null when all are held.
Buffer *FreeBufferOf(TopSurface &t) {
    const int32_t cx = static_cast<int32_t>(Cx(t.shown)), cy = static_cast<int32_t>(Cy(t.shown));
    const uint32_t format = t.clear ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888;
    // Buffers of another size go once released.
    t.buffers.erase(std::remove_if(t.buffers.begin(), t.buffers.end(),
                                   [&](std::unique_ptr<Buffer> &b) {
                                       if (b->busy ||
                                           (b->cx == cx && b->cy == cy && b->format == format))
                                           return false;
                                       FreeBuffer(*b);
                                       return true;
                                   }),
                    t.buffers.end());
    for (auto &b : t.buffers)
        if (!b->busy && b->cx == cx && b->cy == cy && b->format == format)
            return b.get();
    if (t.buffers.size() >= kMaxBuffers)
        return nullptr;
    auto b = NewBuffer(cx, cy, format);
    if (!b)
        return nullptr;
    t.buffers.push_back(std::move(b));
    return t.buffers.back().get();
}

// The window's pels from the screen surface, top row first, the X (or alpha) byte 0xFF; the
// rest of a wider surface transparent.
void CopyPels(const TopSurface &t, Buffer &b) {
    gpi::Surface *screen = W().surface;
    const RECTL src =
        Intersect(t.placed, RECTL{0, 0, gpi::SurfaceWidth(screen), gpi::SurfaceHeight(screen)});
    const uint32_t outside = t.clear ? 0u : 0xFF000000u;
    for (int32_t row = 0; row < b.cy; ++row) {
        uint32_t *dst = b.pels + size_t(row) * size_t(b.cx);
        const LONG y = t.shown.yTop - 1 - row;
        if (y < src.yBottom || y >= src.yTop) {
            std::fill(dst, dst + b.cx, outside);
            continue;
        }
        const uint32_t *line = gpi::SurfaceRow(screen, y);
        for (int32_t col = 0; col < b.cx; ++col) {
            const LONG x = t.shown.xLeft + col;
            dst[col] = x >= src.xLeft && x < src.xRight ? line[x] | 0xFF000000u : outside;
        }
    }
}

void FrameDone(void *data, wl_callback *cb, uint32_t) {
    auto *t = static_cast<TopSurface *>(data);
    wl_callback_destroy(cb);
    if (t->frame == cb)
        t->frame = nullptr;
    Present(*t);
}
const wl_callback_listener frameListener{FrameDone};

// Shows the surface's damage: one commit a frame, on a free buffer.
void Commit(TopSurface &t, bool askFrame) {
    Connection &w = W();
    if (!t.surface || !t.configured || w.lost || !w.surface || RectEmpty(t.damage))
        return;
    Buffer *b = FreeBufferOf(t);
    if (!b)
        return; // shown when a buffer comes back
    CopyPels(t, *b);
    const RECTL d = Intersect(t.damage, t.shown);
    ApplyScale(t);
    wl_surface_attach(t.surface, b->buffer, 0, 0);
    if (!RectEmpty(d)) {
        const int32_t x = static_cast<int32_t>(d.xLeft - t.shown.xLeft);
        const int32_t y = static_cast<int32_t>(t.shown.yTop - d.yTop);
        if (wl_surface_get_version(t.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
            wl_surface_damage_buffer(t.surface, x, y, static_cast<int32_t>(Cx(d)),
                                     static_cast<int32_t>(Cy(d)));
        else // surface coordinates: all of it, whatever the scale
            wl_surface_damage(t.surface, 0, 0, INT32_MAX, INT32_MAX);
    }
    if (askFrame && !t.frame) {
        t.frame = wl_surface_frame(t.surface);
        wl_callback_add_listener(t.frame, &frameListener, &t);
    }
    wl_surface_commit(t.surface);
    b->busy = true;
    t.framed = true;
    t.damage = RECTL{};
}

void Present(TopSurface &t) {
    if (!t.frame)
        Commit(t, true);
}

// ---- roles
// ---------------------------------------------------------------------------------------
void Configured(TopSurface &t) {
    const bool first = !t.configured;
    t.configured = true;
    if (first)
        t.damage = t.shown; // all of it, the first time
    Present(t);
}

void LayerConfigure(void *data, zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t cx,
                    uint32_t cy) {
    auto *t = static_cast<TopSurface *>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    PMWIN_TRACE("wayland: layer surface of %08lx configured %ux%u",
                static_cast<unsigned long>(t->hwnd), cx, cy);
    Configured(*t);
}
void LayerClosed(void *data, zwlr_layer_surface_v1 *) {
    auto *t = static_cast<TopSurface *>(data);
    PMWIN_TRACE("wayland: the compositor closed the layer surface of %08lx",
                static_cast<unsigned long>(t->hwnd));
}
const zwlr_layer_surface_v1_listener layerListener{LayerConfigure, LayerClosed};

void XdgConfigure(void *data, xdg_surface *xdg, uint32_t serial) {
    xdg_surface_ack_configure(xdg, serial);
    Configured(*static_cast<TopSurface *>(data));
}
const xdg_surface_listener xdgListener{XdgConfigure};

// Where the compositor put the popup, relative to its parent: traced against PM's place.
void PopupConfigure(void *data, xdg_popup *, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    auto *t = static_cast<TopSurface *>(data);
    const TopSurface *parent = Top(t->parent);
    if (!parent)
        return;
    const int32_t pmX = Logical(*parent, t->placed.xLeft - parent->shown.xLeft);
    const int32_t pmY = Logical(*parent, parent->shown.yTop - t->placed.yTop);
    PMWIN_TRACE("wayland: popup %08lx configured at %d,%d %dx%d (PM: %d,%d)%s",
                static_cast<unsigned long>(t->hwnd), x, y, cx, cy, pmX, pmY,
                pmX == x && pmY == y ? "" : ": elsewhere");
}
void PopupDone(void *data, xdg_popup *) {
    auto *t = static_cast<TopSurface *>(data);
    if (!t->popup)
        return; // twice
    // The compositor dismissed the menu (a click elsewhere): PM's menu hears it as the click
    // outside that its capture would have seen.
    Window *w = Win(t->hwnd);
    if (t->pmRole == DRV_ROLE_MENU && w && S().capture == t->hwnd) {
        const RECTL r = DesktopRect(w);
        DrvPostMouse(WM_BUTTON1DOWN, r.xLeft - 1, r.yTop, W().modifiers);
        DrvPostMouse(WM_BUTTON1UP, r.xLeft - 1, r.yTop, W().modifiers);
    }
}
void PopupRepositioned(void *, xdg_popup *, uint32_t) {}
const xdg_popup_listener popupListener{PopupConfigure, PopupDone, PopupRepositioned};

void ToplevelConfigure(void *, xdg_toplevel *, int32_t, int32_t, wl_array *) {}
void ToplevelClose(void *data, xdg_toplevel *) {
    auto *t = static_cast<TopSurface *>(data);
    if (Window *w = Win(t->hwnd))
        Post(QueueOf(w->hmq), t->hwnd, WM_CLOSE, MPVOID, MPVOID, S().pointer);
}
void ToplevelBounds(void *, xdg_toplevel *, int32_t, int32_t) {}
void ToplevelCapabilities(void *, xdg_toplevel *, wl_array *) {}
const xdg_toplevel_listener toplevelListener{ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                             ToplevelCapabilities};

// The output whose monitor holds most of r (the first one when none does).
wl_output *OutputFor(const RECTL &r, RECTL &monitor) {
    DRVMONITOR m[16];
    const ULONG n = std::min<ULONG>(Display().monitors(m, 16), 16);
    ULONG best = 0;
    int64_t bestArea = -1;
    for (ULONG i = 0; i < n; ++i) {
        const RECTL in = Intersect(r, m[i].rcl);
        const int64_t area = RectEmpty(in) ? 0 : int64_t(Cx(in)) * Cy(in);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (n == 0)
        return nullptr;
    monitor = m[best].rcl;
    for (auto &o : W().outputs)
        if (o->connector == m[best].szName ||
            (m[best].szName == std::string("wayland") && o->connector.empty()))
            return o->output;
    return nullptr;
}

void MakeLayer(TopSurface &t) {
    Connection &w = W();
    RECTL mon{0, 0, Driver().cx, Driver().cy};
    wl_output *out = OutputFor(t.placed, mon);
    t.layer = zwlr_layer_shell_v1_get_layer_surface(w.layerShell, t.surface, out,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_TOP, "kymobar");
    // The edge the host put the bar at: the top when it touches the monitor's top and not its
    // bottom, else the bottom.
    const bool top = t.placed.yTop >= mon.yTop && t.placed.yBottom > mon.yBottom;
    uint32_t anchor = top ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    // Anchored to both sides as well, so that the exclusive zone holds (a corner reserves
    // nothing); the surface spans the monitor, the bar's pels where the host put them.
    anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    zwlr_layer_surface_v1_set_anchor(t.layer, anchor);
    t.shown = RECTL{mon.xLeft, t.placed.yBottom, mon.xRight, t.placed.yTop};
    t.clear = t.placed.xLeft > mon.xLeft || t.placed.xRight < mon.xRight;
    // Sizes, margins and the zone in logical units: a bar at scale 2 is as high as at 1.
    ChooseScale(t);
    zwlr_layer_surface_v1_set_size(t.layer, static_cast<uint32_t>(t.logicalCx),
                                   static_cast<uint32_t>(t.logicalCy));
    const int32_t vertical =
        Logical(t, top ? mon.yTop - t.placed.yTop : t.placed.yBottom - mon.yBottom);
    zwlr_layer_surface_v1_set_margin(t.layer, top ? vertical : 0, 0, top ? 0 : vertical, 0);
    if (t.clear) {
        // Input and opaque regions: the bar only; clicks beside it go to the windows below.
        wl_region *region = wl_compositor_create_region(w.compositor);
        const int32_t left = Logical(t, t.placed.xLeft - t.shown.xLeft);
        wl_region_add(region, left, 0, Logical(t, t.placed.xRight - t.shown.xLeft) - left,
                      t.logicalCy);
        wl_surface_set_input_region(t.surface, region);
        wl_surface_set_opaque_region(t.surface, region);
        wl_region_destroy(region);
    }
    zwlr_layer_surface_v1_set_exclusive_zone(t.layer, t.logicalCy);
    // Keys when the user clicks the bar (v4); older layer shells give none.
    if (w.layerShellVersion >= 4)
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            t.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND);
    zwlr_layer_surface_v1_add_listener(t.layer, &layerListener, &t);
    t.role = Role::Layer;
}

// The surface of w's owner (or of the owner's owner, where that has none); null when none.
TopSurface *OwnerSurface(const Window *w) {
    for (int depth = 0; w && w->owner && depth < 64; ++depth) {
        Window *o = Win(w->owner);
        while (o && Parent(o) && !Parent(o)->isRoot)
            o = Parent(o);
        if (!o || o->isRoot)
            break;
        if (TopSurface *t = Top(o->hwnd); t && t->surface && t->role != Role::Popup)
            return t;
        w = o;
    }
    return nullptr;
}

// The surface a popup of w is placed against: its owner's, else the bar's.
TopSurface *PopupParent(const Window *w) {
    if (TopSurface *t = OwnerSurface(w))
        return t;
    for (auto &[hwnd, t] : W().windows)
        if (t->role == Role::Layer)
            return t.get();
    for (auto &[hwnd, t] : W().windows)
        if (t->role == Role::Toplevel)
            return t.get();
    return nullptr;
}

// The positioner of a popup placed by a request beside an anchor of its parent (DrvPlaceWindow):
// the anchor rectangle relative to the parent surface, the side as anchor edge and gravity, and
// the compositor left to slide it into the output and flip it, as the window manager's rule
// does; false when the request is not one of those (the popup then goes where PM put it).
bool PositionBesideAnchor(xdg_positioner *pos, const TopSurface &t, const Window *w,
                          const TopSurface &parent) {
    const PlaceRequest &req = w->placeRequest;
    if (!req.valid || req.side == 0 || req.anchorTop != parent.hwnd)
        return false;
    const RECTL &a = req.anchor;
    xdg_positioner_set_size(pos, t.logicalCx, t.logicalCy);
    // In the parent's logical units; Wayland's y runs down from its top-left corner.
    const int32_t x0 = Logical(parent, a.xLeft - parent.shown.xLeft);
    const int32_t y0 = Logical(parent, parent.shown.yTop - a.yTop);
    const int32_t x1 = Logical(parent, a.xRight - parent.shown.xLeft);
    const int32_t y1 = Logical(parent, parent.shown.yTop - a.yBottom);
    xdg_positioner_set_anchor_rect(pos, x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1));
    const bool above = req.side == DRV_PLACE_ABOVE;
    xdg_positioner_set_anchor(pos, above ? XDG_POSITIONER_ANCHOR_TOP_LEFT
                                         : XDG_POSITIONER_ANCHOR_BOTTOM_LEFT);
    xdg_positioner_set_gravity(pos, above ? XDG_POSITIONER_GRAVITY_TOP_RIGHT
                                          : XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    const int32_t gap = Logical(parent, req.gap);
    xdg_positioner_set_offset(pos, 0, above ? -gap : gap);
    uint32_t adjust = 0;
    if (req.flPlace & DRV_PLACE_INSIDE)
        adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                  XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y;
    if (req.flPlace & DRV_PLACE_FLIP)
        adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y;
    xdg_positioner_set_constraint_adjustment(pos, adjust);
    PMWIN_TRACE("wayland: popup %08lx anchored %s %d,%d %dx%d of %08lx's surface",
                static_cast<unsigned long>(t.hwnd), above ? "above" : "below", x0, y0, x1 - x0,
                y1 - y0, static_cast<unsigned long>(parent.hwnd));
    return true;
}

bool MakePopup(TopSurface &t, const Window *w) {
    Connection &wc = W();
    TopSurface *parent = PopupParent(w);
    if (!parent)
        return false;
    xdg_positioner *pos = xdg_wm_base_create_positioner(wc.wmBase);
    if (!PositionBesideAnchor(pos, t, w, *parent)) {
        xdg_positioner_set_size(pos, t.logicalCx, t.logicalCy);
        // PM's place relative to the parent's top-left corner (Wayland's y runs down).
        xdg_positioner_set_anchor_rect(pos, 0, 0, 1, 1);
        xdg_positioner_set_anchor(pos, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(pos, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_offset(pos, Logical(*parent, t.placed.xLeft - parent->shown.xLeft),
                                  Logical(*parent, parent->shown.yTop - t.placed.yTop));
    }
    t.parent = parent->hwnd;
    t.xdg = xdg_wm_base_get_xdg_surface(wc.wmBase, t.surface);
    xdg_surface_add_listener(t.xdg, &xdgListener, &t);
    t.popup =
        xdg_surface_get_popup(t.xdg, parent->role == Role::Layer ? nullptr : parent->xdg, pos);
    xdg_positioner_destroy(pos);
    if (parent->role == Role::Layer)
        zwlr_layer_surface_v1_get_popup(parent->layer, t.popup);
    xdg_popup_add_listener(t.popup, &popupListener, &t);
    t.role = Role::Popup;
    t.barMenu = t.pmRole == DRV_ROLE_MENU && parent->role == Role::Layer;
    // The keyboard first: a grab keeps the keyboard where it is when the grab starts.
    if (t.barMenu)
        MenuKeyboard();
    if (t.pmRole == DRV_ROLE_MENU && wc.seat && wc.pressSerial)
        xdg_popup_grab(t.popup, wc.seat, wc.pressSerial);
    return true;
}

void MakeToplevel(TopSurface &t, HWND hwnd) {
    Connection &w = W();
    t.xdg = xdg_wm_base_get_xdg_surface(w.wmBase, t.surface);
    xdg_surface_add_listener(t.xdg, &xdgListener, &t);
    t.toplevel = xdg_surface_get_toplevel(t.xdg);
    xdg_toplevel_add_listener(t.toplevel, &toplevelListener, &t);
    char title[256] = "";
    WinQueryWindowText(hwnd, sizeof title, title);
    xdg_toplevel_set_title(t.toplevel, *title ? title : "kymobar");
    xdg_toplevel_set_app_id(t.toplevel, "kymobar");
    // A fixed size: a compositor floats it (a tiling one would stretch a resizable one).
    xdg_toplevel_set_min_size(t.toplevel, t.logicalCx, t.logicalCy);
    xdg_toplevel_set_max_size(t.toplevel, t.logicalCx, t.logicalCy);
    // A dialog of a dialog (a settings dialog's box, the help window beside it) stays with it;
    // a layer surface cannot be a parent.
    if (TopSurface *p = OwnerSurface(Win(hwnd)); p && p->toplevel)
        xdg_toplevel_set_parent(t.toplevel, p->toplevel);
    t.role = Role::Toplevel;
}

void Map(TopSurface &t, HWND hwnd) {
    Connection &w = W();
    Window *win = Win(hwnd);
    t.placed = DesktopRect(win);
    t.shown = t.placed;
    t.clear = false;
    t.configured = false;
    t.damage = RECTL{};
    t.surface = wl_compositor_create_surface(w.compositor);
    wl_surface_add_listener(t.surface, &surfaceListener, &t);
    if (w.viewporter)
        t.viewport = wp_viewporter_get_viewport(w.viewporter, t.surface);
    if (w.fractionalManager) {
        t.fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(w.fractionalManager, t.surface);
        wp_fractional_scale_v1_add_listener(t.fractional, &fractionalListener, &t);
    }
    ChooseScale(t); // the layer's role chooses again for its wider surface
    bool made = false;
    if (t.pmRole == DRV_ROLE_DOCK && w.layerShell) {
        MakeLayer(t);
        made = true;
    } else if (t.pmRole == DRV_ROLE_TOOLTIP || t.pmRole == DRV_ROLE_MENU) {
        made = MakePopup(t, win);
    }
    if (!made)
        MakeToplevel(t, hwnd);
    // The first commit carries no buffer: the configure it brings allows one.
    wl_surface_commit(t.surface);
    PMWIN_TRACE("wayland: window %08lx mapped as %s at %ld,%ld %ldx%ld",
                static_cast<unsigned long>(hwnd),
                t.role == Role::Layer   ? "layer"
                : t.role == Role::Popup ? "popup"
                                        : "toplevel",
                static_cast<long>(t.placed.xLeft), static_cast<long>(t.placed.yBottom),
                static_cast<long>(Cx(t.placed)), static_cast<long>(Cy(t.placed)));
}

void Unmap(TopSurface &t) {
    if (t.frame)
        wl_callback_destroy(t.frame);
    if (t.popup)
        xdg_popup_destroy(t.popup);
    if (t.toplevel)
        xdg_toplevel_destroy(t.toplevel);
    if (t.xdg)
        xdg_surface_destroy(t.xdg);
    if (t.layer)
        zwlr_layer_surface_v1_destroy(t.layer);
    if (t.fractional)
        wp_fractional_scale_v1_destroy(t.fractional);
    if (t.viewport)
        wp_viewport_destroy(t.viewport);
    if (t.surface)
        wl_surface_destroy(t.surface);
    for (auto &b : t.buffers)
        FreeBuffer(*b);
    t.buffers.clear();
    const HWND hwnd = t.hwnd;
    const ULONG role = t.pmRole;
    const bool barMenu = t.barMenu;
    t = TopSurface{};
    t.hwnd = hwnd;
    t.pmRole = role;
    if (barMenu)
        MenuKeyboard();
}

void Place(TopSurface &t) {
    Window *w = Win(t.hwnd);
    if (!w || W().lost)
        return;
    const bool visible = (w->style & WS_VISIBLE) != 0 && w->cx > 0 && w->cy > 0;
    const RECTL r = DesktopRect(w);
    if (!visible) {
        if (t.surface)
            Unmap(t);
        return;
    }
    if (t.surface && !SameRect(r, t.placed)) {
        // A popup or the bar lands where its role places it: moved or resized, it is made
        // anew. A toplevel is where the compositor put it: only its size matters.
        if (t.role != Role::Toplevel || Cx(r) != Cx(t.placed) || Cy(r) != Cy(t.placed))
            Unmap(t);
        else {
            t.placed = t.shown = r;
            ChooseScale(t);
            t.damage = r;
            Present(t);
        }
    }
    if (!t.surface)
        Map(t, t.hwnd);
}

void DestroyChildrenOf(TopSurface &parent) {
    // A popup cannot outlive its parent: popups of a surface that goes go first.
    for (auto &[hwnd, t] : W().windows)
        if (t.get() != &parent && t->role == Role::Popup && t->surface &&
            PopupParent(Win(hwnd)) == &parent)
            Unmap(*t);
}

} // namespace

TopSurface *Top(HWND hwnd) {
    auto it = W().windows.find(hwnd);
    return it == W().windows.end() ? nullptr : it->second.get();
}

TopSurface *TopOf(wl_surface *surface) {
    if (!surface)
        return nullptr;
    for (auto &[hwnd, t] : W().windows)
        if (t->surface == surface)
            return t.get();
    return nullptr;
}

void TopLevel(HWND hwnd, TopLevelEvent what) {
    Connection &w = W();
    if (!w.display || w.lost)
        return;
    switch (what) {
    case TopLevelCreated: {
        auto t = std::make_unique<TopSurface>();
        t->hwnd = hwnd;
        t->pmRole = Win(hwnd) ? Win(hwnd)->role : DRV_ROLE_NORMAL;
        TopSurface &ref = *t;
        w.windows[hwnd] = std::move(t);
        Place(ref);
        break;
    }
    case TopLevelDestroyed:
        if (TopSurface *t = Top(hwnd)) {
            DestroyChildrenOf(*t);
            Unmap(*t);
            w.windows.erase(hwnd);
        }
        break;
    case TopLevelConfigured:
        if (TopSurface *t = Top(hwnd)) {
            if (t->surface && !(Win(hwnd) && (Win(hwnd)->style & WS_VISIBLE)))
                DestroyChildrenOf(*t);
            Place(*t);
        }
        break;
    case TopLevelRole:
        if (TopSurface *t = Top(hwnd)) {
            const ULONG role = Win(hwnd) ? Win(hwnd)->role : DRV_ROLE_NORMAL;
            if (role != t->pmRole) {
                DestroyChildrenOf(*t);
                Unmap(*t); // a role is given to a surface once: it is made anew
                t->pmRole = role;
            }
            Place(*t);
        }
        break;
    default:
        if (TopSurface *t = Top(hwnd); t && t->toplevel) {
            char title[256] = "";
            WinQueryWindowText(hwnd, sizeof title, title);
            xdg_toplevel_set_title(t->toplevel, *title ? title : "kymobar");
        }
        break;
    }
}

void Flush(RECTL area) {
    if (W().lost || RectEmpty(area))
        return;
    for (auto &[hwnd, t] : W().windows) {
        if (!t->surface)
            continue;
        const RECTL in = Intersect(area, t->placed);
        if (RectEmpty(in))
            continue;
        t->damage = Union(t->damage, in);
        Present(*t);
    }
}

void PresentNow(HWND hwnd) {
    Connection &w = W();
    TopSurface *t = Top(hwnd);
    if (!t || !t->surface)
        return;
    t->damage = t->shown;
    Commit(*t, t->frame == nullptr);
    if (wl_display_roundtrip(w.display) < 0)
        ConnectionLost("the round trip failed");
}

void LayersFollowLayout() {
    Connection &w = W();
    if (w.lost)
        return;
    for (auto &[hwnd, t] : w.windows) {
        if (t->role != Role::Layer || !t->surface)
            continue;
        // The surface spans its monitor: a monitor of another width (its mode or its scale
        // changed) needs a surface of that width, or the compositor centres the old one.
        RECTL mon{0, 0, Driver().cx, Driver().cy};
        OutputFor(t->placed, mon);
        if (mon.xLeft == t->shown.xLeft && mon.xRight == t->shown.xRight)
            continue;
        PMWIN_TRACE("wayland: the bar's monitor is now %ld..%ld: its surface made anew",
                    static_cast<long>(mon.xLeft), static_cast<long>(mon.xRight));
        DestroyChildrenOf(*t);
        Unmap(*t);
        Place(*t);
    }
}

double SurfaceDesktopScale(const char *monitor) {
    Connection &w = W();
    if (monitor)
        for (auto &o : w.outputs)
            if (o->connector == monitor)
                return OutputScale(o->output);
    for (auto &[hwnd, t] : w.windows) {
        if (t->role != Role::Layer)
            continue;
        if (t->preferred120)
            return FractionalFactor(t->preferred120);
        double largest = 0;
        for (wl_output *o : t->on)
            largest = std::max(largest, OutputScale(o));
        if (largest > 0)
            return largest;
    }
    // No bar shown yet: the first output's, where a bar goes unless told otherwise.
    DRVMONITOR m{};
    if (Display().monitors && Display().monitors(&m, 1) > 0)
        for (auto &o : w.outputs)
            if (o->connector == m.szName)
                return OutputScale(o->output);
    return w.outputs.empty() ? 0.0 : OutputScale(w.outputs.front()->output);
}

void OutputScaleChanged(const wl_output *output) {
    Connection &w = W();
    const bool known = std::any_of(w.outputs.begin(), w.outputs.end(),
                                   [output](const auto &o) { return o->output == output; });
    for (auto &[hwnd, t] : w.windows) {
        if (std::find(t->on.begin(), t->on.end(), output) == t->on.end())
            continue;
        if (!known) // the output went: a leave will not come
            t->on.erase(std::remove(t->on.begin(), t->on.end(), output), t->on.end());
        PMWIN_TRACE("wayland: window %08lx: its output's scale is now %.3g, its pels' %.3g",
                    static_cast<unsigned long>(hwnd), OutputScale(output), PelScale());
    }
}

void ForgetWindows() {
    Connection &w = W();
    if (w.display && !w.lost)
        for (auto &[hwnd, t] : w.windows)
            if (t->role == Role::Popup)
                Unmap(*t);
    for (auto &[hwnd, t] : w.windows)
        Unmap(*t);
    w.windows.clear();
}

} // namespace pmwin::wl
