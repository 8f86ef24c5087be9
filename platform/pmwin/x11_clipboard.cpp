// x11_clipboard.cpp: the in-process clipboard linked to X's CLIPBOARD selection: a copy makes
// the bar the selection's owner (it answers other programs' requests for UTF8_STRING, STRING
// and TARGETS from a window of its own); a paste while another program owns it asks that
// program for UTF8_STRING and waits for its answer (at most a second; other events are handled
// meanwhile).
#include "x11.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace pmwin::x11 {

namespace {

// Moves text between the in-process clipboard and the X selection in both directions.
// SetUpClipboard installs a bridge whose two callbacks run on copy and on paste, while the
// display's event dispatch hands selection events to HandleSelection. All of them share one
// Selection record, whose window and atoms are made by Ready on first use and dropped by
// FreeClipboard. The copied text stays in that record, because X stores only the owner and each
// requester must be answered from here.
constexpr uint64_t kPasteWaitMs = 1000;

struct Selection {
    xcb_window_t window = XCB_WINDOW_NONE; // owns the selection, receives the answers
    xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, transfer = XCB_ATOM_NONE;
    std::string text; // UTF-8, what the bar copied
    // True only after the server has confirmed the ownership; HandleSelection refuses requests
    // while it is false.
    bool owned = false;
};

Selection &Sel() {
    static Selection s;
    return s;
}

xcb_atom_t Intern(const char *name) {
    Connection &x = X();
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        x.conn, xcb_intern_atom(x.conn, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Makes the window and atoms once per connection; FreeClipboard resets the record, so a later
// connection gets its own. Callers must stop on false, since there is then no connection to send
// requests on.
bool Ready() {
    Connection &x = X();
    Selection &s = Sel();
    if (!x.conn || x.lost)
        return false;
    if (s.window == XCB_WINDOW_NONE) {
        s.window = xcb_generate_id(x.conn);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x.conn, XCB_COPY_FROM_PARENT, s.window, x.screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        s.clipboard = Intern("CLIPBOARD");
        s.targets = Intern("TARGETS");
        s.transfer = Intern("KYMO_CLIPBOARD");
    }
    return true;
}

// STRING is Latin-1: characters beyond it become '?'.
std::string Latin1(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        uint32_t code = b;
        size_t n = 1;
        // Two-byte sequences are decoded: C3 A9 gives (3 << 6) | 0x29 = 0xE9, which fits one byte,
        // while C4 80 gives 0x100 and becomes '?'. Longer sequences are skipped whole, so E2 82 AC
        // yields one '?' and not three.
        if (b >= 0xC0 && b < 0xE0 && i + 1 < utf8.size()) {
            code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            n = 2;
        } else if (b >= 0xE0) {
            n = b >= 0xF0 ? 4 : 3;
            code = '?';
        }
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i += n;
    }
    return out;
}

void TextCopied(void *, std::string_view utf8) {
    Connection &x = X();
    Selection &s = Sel();
    if (!Ready())
        return;
    s.text.assign(utf8);
    if (utf8.empty()) {
        // Only a selection held here is given up; otherwise copying an empty text would clear
        // another program's selection.
        if (s.owned)
            xcb_set_selection_owner(x.conn, XCB_WINDOW_NONE, s.clipboard, XCB_CURRENT_TIME);
        s.owned = false;
        return;
    }
    xcb_set_selection_owner(x.conn, s.window, s.clipboard, XCB_CURRENT_TIME);
    // Setting the owner has no reply of its own, so the owner is asked for to learn whether the
    // request took effect.
    xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(
        x.conn, xcb_get_selection_owner(x.conn, s.clipboard), nullptr);
    s.owned = r && r->owner == s.window;
    std::free(r);
    PMWIN_TRACE("x11: clipboard %s (%zu bytes)", s.owned ? "owned" : "not taken", utf8.size());
}

// False means that nothing was fetched and utf8 is untouched. It is the answer when no one or this
// window owns the selection, when the owner refuses or is too slow, and when its data is not
// 8-bit.
bool TextWanted(void *, std::string *utf8) {
    Connection &x = X();
    Selection &s = Sel();
    if (!Ready())
        return false;
    xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(
        x.conn, xcb_get_selection_owner(x.conn, s.clipboard), nullptr);
    const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(r);
    if (owner == XCB_WINDOW_NONE || owner == s.window)
        return false; // the clipboard's own text holds
    s.owned = false;
    // Removes what an earlier transfer may have left, so that the property read later can only
    // come from this one.
    xcb_delete_property(x.conn, s.window, s.transfer);
    xcb_convert_selection(x.conn, s.window, s.clipboard, x.atoms.utf8String, s.transfer,
                          XCB_CURRENT_TIME);
    xcb_flush(x.conn);
    const uint64_t deadline = MonotonicMs() + kPasteWaitMs;
    bool answered = false, given = false;
    while (!answered && !x.lost) {
        xcb_generic_event_t *ev = xcb_poll_for_event(x.conn);
        if (!ev) {
            const uint64_t now = MonotonicMs();
            if (now >= deadline || xcb_connection_has_error(x.conn))
                break;
            pollfd p{x.fd, POLLIN, 0};
            // The wait shrinks with each pass, so a stream of unrelated events does not restart
            // the second; now < deadline holds here, which keeps the timeout above zero.
            poll(&p, 1, static_cast<int>(deadline - now));
            continue;
        }
        // The owner sends this notice with SendEvent, which sets the top bit of the type; the mask
        // takes it off. A property of XCB_NONE in the notice means a refusal.
        if ((ev->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
            reinterpret_cast<xcb_selection_notify_event_t *>(ev)->requestor == s.window) {
            answered = true;
            given = reinterpret_cast<xcb_selection_notify_event_t *>(ev)->property != XCB_NONE;
        } else {
            DispatchEvent(ev); // input and exposures meanwhile are handled as usual
        }
        std::free(ev);
    }
    if (!given)
        return false;
    // The length counts 4-byte units, so 1 << 20 allows 4 MiB. The delete flag removes the
    // property once it has been read to its end.
    xcb_get_property_reply_t *p = xcb_get_property_reply(
        x.conn,
        xcb_get_property(x.conn, 1, s.window, s.transfer, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         1 << 20),
        nullptr);
    // An answer announcing a transfer in pieces (INCR) has format 32 and is refused here.
    const bool ok = p && p->format == 8 && p->type != XCB_ATOM_NONE;
    if (ok)
        utf8->assign(static_cast<const char *>(xcb_get_property_value(p)),
                     static_cast<size_t>(xcb_get_property_value_length(p)));
    std::free(p);
    return ok;
}

const ClipboardBridge bridge{nullptr, TextCopied, TextWanted};

} // namespace

bool HandleSelection(const xcb_generic_event_t *ev) {
    Connection &x = X();
    Selection &s = Sel();
    switch (ev->response_type & 0x7F) {
    case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<const xcb_selection_clear_event_t *>(ev)->owner == s.window)
            s.owned = false;
        return true;
    case XCB_SELECTION_REQUEST: {
        const auto *e = reinterpret_cast<const xcb_selection_request_event_t *>(ev);
        xcb_selection_notify_event_t answer{};
        answer.response_type = XCB_SELECTION_NOTIFY;
        answer.time = e->time;
        answer.requestor = e->requestor;
        answer.selection = e->selection;
        answer.target = e->target;
        // The answer starts as a refusal and names a property only once data has been stored. It
        // is sent in either case, as the requester waits for it.
        answer.property = XCB_NONE;
        // An old client names no property: the target is the property then.
        const xcb_atom_t property = e->property != XCB_NONE ? e->property : e->target;
        if (e->owner == s.window && s.owned && e->selection == s.clipboard) {
            if (e->target == s.targets) {
                const xcb_atom_t list[] = {s.targets, x.atoms.utf8String, XCB_ATOM_STRING};
                // The data is written before the notice is sent, since the requester reads the
                // property as soon as the notice arrives. The caller's flush sends both.
                xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, e->requestor, property,
                                    XCB_ATOM_ATOM, 32, 3, list);
                answer.property = property;
            } else if (e->target == x.atoms.utf8String || e->target == XCB_ATOM_STRING) {
                const std::string data =
                    e->target == XCB_ATOM_STRING ? Latin1(s.text) : s.text;
                xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, e->requestor, property,
                                    e->target, 8, static_cast<uint32_t>(data.size()),
                                    data.data());
                answer.property = property;
            }
        }
        xcb_send_event(x.conn, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&answer));
        return true;
    }
    default:
        return false;
    }
}

void SetUpClipboard() {
    SetClipboardBridge(&bridge);
}

void FreeClipboard() {
    // The bridge goes first so that no copy or paste can reach the window being destroyed. This
    // must run before the connection is closed.
    SetClipboardBridge(nullptr);
    Connection &x = X();
    Selection &s = Sel();
    if (s.window != XCB_WINDOW_NONE && x.conn && !x.lost)
        xcb_destroy_window(x.conn, s.window);
    s = Selection{};
}

} // namespace pmwin::x11
