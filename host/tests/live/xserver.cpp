// xserver.cpp: the virtual X server of the live tests (see xserver.h).
#include "xserver.h"

#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace livetest {

// Runs an X server as a child process and talks to it over one XCB connection. The queries and the
// input calls use conn_ and root_ unchecked, so Start has to succeed before them. A query waits
// for its reply, copies what it needs and frees it; a missing reply becomes an empty, zero or
// false result. Input goes out through XTEST and ends in Sync, so the server has handled it on
// return. Stop closes the connection first and then ends and reaps the child.
VirtualDisplay::~VirtualDisplay() {
    Stop();
}

// The child becomes the server and gets the write end of a pipe, into which it writes the display
// number it chose once it is ready. The parent waits for that line, then connects. Call it with no
// server running, because pid_ and conn_ are overwritten. WAYLAND_DISPLAY stays unset in this
// process even when the start fails.
bool VirtualDisplay::Start(const std::vector<std::string> &args, std::string &why,
                           const std::string &server, const std::string &parentDisplay) {
    // The bar and the window manager of these tests are on X11, whatever desktop runs them.
    unsetenv("WAYLAND_DISPLAY");
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        if (!parentDisplay.empty())
            setenv("DISPLAY", parentDisplay.c_str(), 1);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The pipe's write end has no close-on-exec flag, so it survives execvp under the same
        // number and can be passed as text.
        std::vector<std::string> all{server, "-displayfd", std::to_string(fds[1]), "-nolisten",
                                     "tcp"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        // The pointers lead into the strings of `all`, so the list must be complete before this
        // loop: a later insert could move them.
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the pipe closes with the child, which ends the parent's wait.
        _exit(127);
    }
    // Without this close the parent would itself keep the pipe open, and a dead server would show
    // as a ten second wait instead of an end of file.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        why = "cannot fork";
        return false;
    }
    std::string text;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The line may arrive in pieces, such as "9" and then "9\n", so only the newline makes the
    // number complete. The short poll lets the deadline be looked at between reads.
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, size_t(n));
    }
    close(fds[0]);
    if (text.find('\n') == std::string::npos) {
        why = server + " did not start (is it installed? tools/setup installs it)";
        Stop();
        return false;
    }
    number_ = std::atoi(text.c_str());
    conn_ = xcb_connect(Name().c_str(), nullptr);
    // xcb_connect returns a connection object even on failure. It still has to be disconnected,
    // which Stop does.
    if (xcb_connection_has_error(conn_)) {
        why = "cannot connect to " + server + " on " + Name();
        Stop();
        return false;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    return true;
}

bool VirtualDisplay::StartDesktop(std::string &why) {
    if (!Start({"-screen", "0", "1024x768x24"}, why))
        return false;
    // Only after Start is the number known. Programs started from here on inherit the variable.
    setenv("DISPLAY", Name().c_str(), 1);
    return true;
}

// Can be called repeatedly, since both members are reset. The wait for the child has no time
// limit.
void VirtualDisplay::Stop() {
    if (conn_)
        xcb_disconnect(conn_);
    conn_ = nullptr;
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int st = 0;
        waitpid(pid_, &st, 0);
    }
    pid_ = -1;
}

// Creates the atom when the server does not know the name yet; 0 means that no reply came.
xcb_atom_t VirtualDisplay::Atom(const std::string &name) {
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, uint16_t(name.size()), name.c_str()), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

namespace {

// Reads at most 1024 units of four bytes, so 4096 bytes. The length comes from the reply, so zero
// bytes inside, as in WM_CLASS, are kept. A property that is not set gives an empty string.
std::string Text(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string s;
    if (r)
        s.assign(static_cast<const char *>(xcb_get_property_value(r)),
                 size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return s;
}

} // namespace

std::vector<XWin> VirtualDisplay::BarWindows() {
    std::vector<XWin> list;
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
    if (!tree)
        return list;
    const xcb_window_t *kids = xcb_query_tree_children(tree);
    // The children lie inside the reply, so they are copied before it is freed.
    std::vector<xcb_window_t> all(kids, kids + xcb_query_tree_children_length(tree));
    std::free(tree);
    // Window managers put windows into frames: look two levels down as well (openbox puts a
    // client into a plate inside its frame).
    size_t from = 0;
    // Each pass looks only at the windows the pass before added. With 3 top-level windows that
    // have 2 children in all, the first pass reads entries 0 to 2 and the second 3 and 4. Indexes
    // are used because the insert may move the vector's storage.
    for (int level = 0; level < 2; ++level) {
        const size_t to = all.size();
        for (size_t i = from; i < to; ++i) {
            xcb_query_tree_reply_t *sub =
                xcb_query_tree_reply(conn_, xcb_query_tree(conn_, all[i]), nullptr);
            if (!sub)
                continue;
            const xcb_window_t *k = xcb_query_tree_children(sub);
            all.insert(all.end(), k, k + xcb_query_tree_children_length(sub));
            std::free(sub);
        }
        from = to;
    }
    for (xcb_window_t w : all) {
        const std::string cls = Text(conn_, w, XCB_ATOM_WM_CLASS);
        // A prefix test: WM_CLASS begins with the instance name, followed by a zero byte and the
        // class.
        if (cls.rfind("kymobar", 0) != 0)
            continue;
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr);
        // Viewable also requires all ancestors to be mapped, so a client in a hidden frame is left
        // out.
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool over = a && a->override_redirect;
        std::free(a);
        if (!viewable)
            continue;
        XWin x;
        x.xid = w;
        x.name = Text(conn_, w, XCB_ATOM_WM_NAME);
        x.overrideRedirect = over;
        xcb_get_geometry_reply_t *g =
            xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
        // Geometry gives a position relative to the parent, which may be a frame, so the window's
        // origin is translated to the root. If either reply is missing the window is still listed,
        // with zeros.
        xcb_translate_coordinates_reply_t *t = xcb_translate_coordinates_reply(
            conn_, xcb_translate_coordinates(conn_, w, root_, 0, 0), nullptr);
        if (g && t) {
            x.x = t->dst_x;
            x.y = t->dst_y;
            x.cx = g->width;
            x.cy = g->height;
        }
        std::free(g);
        std::free(t);
        list.push_back(x);
    }
    return list;
}

// At most 64 values are read. The value length is in bytes, so 12 bytes give 3 numbers; formats
// other than 32 give an empty list.
std::vector<uint32_t> VirtualDisplay::Cardinals(xcb_window_t w, const std::string &property) {
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, w, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr);
    std::vector<uint32_t> v;
    if (r && r->format == 32) {
        const uint32_t *p = static_cast<const uint32_t *>(xcb_get_property_value(r));
        v.assign(p, p + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return v;
}

// Values that are no valid atoms are skipped, so the result can be shorter than the property.
std::vector<std::string> VirtualDisplay::AtomNames(xcb_window_t w, const std::string &property) {
    std::vector<std::string> names;
    for (uint32_t a : Cardinals(w, property)) {
        xcb_get_atom_name_reply_t *n =
            xcb_get_atom_name_reply(conn_, xcb_get_atom_name(conn_, a), nullptr);
        if (n)
            names.emplace_back(xcb_get_atom_name_name(n), size_t(xcb_get_atom_name_name_length(n)));
        std::free(n);
    }
    return names;
}

std::vector<uint32_t> VirtualDisplay::Pels(int x, int y, int cx, int cy) {
    xcb_get_image_reply_t *r =
        xcb_get_image_reply(conn_,
                            xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(x),
                                          int16_t(y), uint16_t(cx), uint16_t(cy), 0xFFFFFFFF),
                            nullptr);
    std::vector<uint32_t> pels;
    // Accepts only four bytes per pel: 10 x 2 pels must give 80 bytes. Otherwise, or when the
    // server refuses the rectangle, the result is empty.
    if (r && xcb_get_image_data_length(r) == cx * cy * 4) {
        const uint32_t *p = reinterpret_cast<const uint32_t *>(xcb_get_image_data(r));
        pels.assign(p, p + size_t(cx) * size_t(cy));
        // At depth 24 the top byte is padding and could spoil comparisons.
        for (uint32_t &v : pels)
            v &= 0xFFFFFF;
    }
    std::free(r);
    return pels;
}

void VirtualDisplay::MoveTo(int x, int y) {
    xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, 0, root_, int16_t(x), int16_t(y), 0);
    Sync();
}

void VirtualDisplay::Button(int button, bool down, uint32_t delayMs) {
    xcb_test_fake_input(conn_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(button),
                        delayMs, XCB_NONE, 0, 0, 0);
    Sync();
}

uint8_t VirtualDisplay::Keycode(uint32_t keysym) {
    const xcb_setup_t *setup = xcb_get_setup(conn_);
    const uint8_t first = setup->min_keycode, last = setup->max_keycode;
    xcb_get_keyboard_mapping_reply_t *r = xcb_get_keyboard_mapping_reply(
        conn_, xcb_get_keyboard_mapping(conn_, first, uint8_t(last - first + 1)), nullptr);
    uint8_t code = 0;
    if (r) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
        const int per = r->keysyms_per_keycode;
        // Both loops stop at the first match. 0 can stand for "not found" because X keycodes start
        // at 8. A keysym in a shifted column gives the plain keycode; no modifier is pressed for
        // it.
        for (int k = 0; k <= last - first && !code; ++k)
            for (int i = 0; i < per && !code; ++i)
                if (syms[k * per + i] == keysym)
                    code = uint8_t(first + k);
    }
    std::free(r);
    return code;
}

void VirtualDisplay::Key(uint32_t keysym, bool down) {
    xcb_test_fake_input(conn_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, Keycode(keysym), 0, XCB_NONE,
                        0, 0, 0);
    Sync();
}

// A round trip: the server handles one connection's requests in order, so this reply proves that
// the earlier ones are done. It says nothing about whether other clients have taken their events
// yet.
void VirtualDisplay::Sync() {
    std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

bool VirtualDisplay::PointerHeldByAnother() {
    xcb_grab_pointer_reply_t *r = xcb_grab_pointer_reply(
        conn_,
        xcb_grab_pointer(conn_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    // Other refusals, such as a frozen pointer, count as not held.
    const bool held = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
        // The ungrab has no reply to wait for, so without the flush it could stay in the output
        // buffer and the grab would last.
        xcb_ungrab_pointer(conn_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
    }
    std::free(r);
    return held;
}

bool VirtualDisplay::KeyboardHeldByAnother() {
    xcb_grab_keyboard_reply_t *r =
        xcb_grab_keyboard_reply(conn_,
                                xcb_grab_keyboard(conn_, 0, root_, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool held = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(conn_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
    }
    std::free(r);
    return held;
}

xcb_window_t VirtualDisplay::InputFocus() {
    xcb_get_input_focus_reply_t *r =
        xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr);
    const xcb_window_t w = r ? r->focus : xcb_window_t(XCB_NONE);
    std::free(r);
    return w;
}

std::vector<uint32_t> CursorImage(xcb_connection_t *c) {
    // XFixes expects a client to announce its version before its other requests.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    xcb_xfixes_get_cursor_image_reply_t *r =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    std::vector<uint32_t> image;
    if (r) {
        // A 16 x 16 cursor gives 258 entries: two sizes and 256 pels.
        image.push_back(r->width);
        image.push_back(r->height);
        const uint32_t *p = xcb_xfixes_get_cursor_image_cursor_image(r);
        image.insert(image.end(), p, p + xcb_xfixes_get_cursor_image_cursor_image_length(r));
    }
    std::free(r);
    return image;
}

} // namespace livetest
