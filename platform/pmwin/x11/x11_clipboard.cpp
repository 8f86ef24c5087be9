// x11_clipboard.cpp: the in-process clipboard linked to X's CLIPBOARD selection. A copy makes
// the bar the selection's owner: it answers other programs' requests for TARGETS, UTF8_STRING,
// text/plain;charset=utf-8, STRING and TEXT from a window of its own, a large text in pieces
// (INCR). A paste while another program owns it asks that program and never waits for it: the
// answer is read as it comes (whole, or in INCR pieces), falling back through the text targets
// one by one, and handed to the control that asked; an owner that has not answered within
// kGiveUpMs is given up, and one that gives the selection away (XFixes tells) is not waited
// for: the new owner is asked.
#include "x11.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pmwin::x11 {

namespace {

// Milliseconds a paste waits for the owner's next answer (its first, or the next INCR piece)
// before it is given up; a press after that asks anew.
constexpr uint64_t kGiveUpMs = 3000;
// An INCR transfer to another program that has not taken a piece for this long is dropped.
constexpr uint64_t kServeGiveUpMs = 10000;
// Largest text taken from another program (bytes): outside input is bounded.
constexpr size_t kMaxPasteBytes = size_t(64) << 20;
// Texts above this go to other programs in INCR pieces of this size (never above what the
// server takes in one request).
constexpr size_t kPieceBytes = size_t(256) << 10;

// The text targets a paste asks for, best first.
enum Target { Utf8, PlainUtf8, Plain, String, Text, TargetCount };

struct Paste {
    bool active = false;
    xcb_window_t owner = XCB_WINDOW_NONE; // asked
    uint16_t since = 0;                   // sequence number of the request that found the owner

    int target = 0;
    bool incremental = false; // INCR: pieces come as the property is deleted
    std::string data;
    xcb_atom_t type = XCB_ATOM_NONE; // of the data (for INCR: of the pieces)
    uint64_t deadline = 0;
};

// An INCR transfer of the bar's own text to another program.
struct Serve {
    xcb_window_t requestor = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE, type = XCB_ATOM_NONE;
    std::string data;
    size_t sent = 0;
    bool done = false; // the empty piece that ends it has gone
    uint64_t deadline = 0;
};

struct Selection {
    xcb_window_t window = XCB_WINDOW_NONE; // owns the selection, receives the answers
    xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, transfer = XCB_ATOM_NONE,
               incr = XCB_ATOM_NONE;
    xcb_atom_t wanted[TargetCount] = {};
    uint8_t xfixesEvent = 0; // first event code of XFixes; 0 without it
    std::string text;        // UTF-8 with LF line ends, what the bar copied
    bool owned = false;
    Paste paste;
    std::vector<Serve> serving;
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
        s.incr = Intern("INCR");
        s.wanted[Utf8] = x.atoms.utf8String;
        s.wanted[PlainUtf8] = Intern("text/plain;charset=utf-8");
        s.wanted[Plain] = Intern("text/plain");
        s.wanted[String] = XCB_ATOM_STRING;
        s.wanted[Text] = Intern("TEXT");
        // Owner changes of the selection, so that a paste does not wait for a program that
        // has gone or given it away.
        if (const xcb_query_extension_reply_t *e = xcb_get_extension_data(x.conn, &xcb_xfixes_id);
            e && e->present) {
            std::free(xcb_xfixes_query_version_reply(x.conn, xcb_xfixes_query_version(x.conn, 5, 0),
                                                     nullptr));
            s.xfixesEvent = e->first_event;
            xcb_xfixes_select_selection_input(
                x.conn, s.window, s.clipboard,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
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

std::string FromLatin1(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

bool ValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t n = b < 0x80             ? 1
                         : (b & 0xE0) == 0xC0 ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 0;
        if (n == 0 || (n > 1 && b < 0xC2) || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// The pasted bytes as UTF-8: STRING is Latin-1; text/plain and TEXT are taken as UTF-8 when
// they are valid UTF-8, else as Latin-1.
std::string AsUtf8(const Paste &p) {
    const Selection &s = Sel();
    if (p.type == XCB_ATOM_STRING)
        return FromLatin1(p.data);
    if (p.type == s.wanted[Utf8] || p.type == s.wanted[PlainUtf8] || ValidUtf8(p.data))
        return p.data;
    return FromLatin1(p.data);
}

void AskFor(int target) {
    Connection &x = X();
    Selection &s = Sel();
    s.paste.target = target;
    s.paste.incremental = false;
    s.paste.data.clear();
    s.paste.type = XCB_ATOM_NONE;
    s.paste.deadline = MonotonicMs() + kGiveUpMs;
    xcb_delete_property(x.conn, s.window, s.transfer);
    xcb_convert_selection(x.conn, s.window, s.clipboard, s.wanted[target], s.transfer,
                          XCB_CURRENT_TIME);
    xcb_flush(x.conn);
}

void PasteEnded(bool given) {
    Selection &s = Sel();
    const std::string utf8 = given ? AsUtf8(s.paste) : std::string();
    PMWIN_TRACE("x11: paste %s (%zu bytes)", given ? "came" : "refused", s.paste.data.size());
    s.paste = Paste{};
    ClipboardTextArrived(given, utf8);
}

// Appends the transfer property's value to the paste and deletes it (which asks an INCR owner
// for its next piece); false when it is no text or too large.
bool TakeProperty(size_t *taken) {
    Connection &x = X();
    Selection &s = Sel();
    *taken = 0;
    uint32_t offset = 0; // in 32-bit units, as the request counts
    for (;;) {
        xcb_get_property_reply_t *p =
            xcb_get_property_reply(x.conn,
                                   xcb_get_property(x.conn, 0, s.window, s.transfer,
                                                    XCB_GET_PROPERTY_TYPE_ANY, offset, 1 << 20),
                                   nullptr);
        if (!p)
            return false;
        if (p->type == s.incr) {
            std::free(p);
            s.paste.incremental = true;
            break;
        }
        const auto n = static_cast<size_t>(xcb_get_property_value_length(p));
        const bool text = p->type != XCB_ATOM_NONE && p->format == 8;
        if (text && s.paste.data.size() + n <= kMaxPasteBytes) {
            s.paste.type = p->type;
            s.paste.data.append(static_cast<const char *>(xcb_get_property_value(p)), n);
            *taken += n;
        }
        const uint32_t after = p->bytes_after;
        std::free(p);
        if (!text && !(n == 0 && s.paste.incremental))
            return false;
        if (s.paste.data.size() + after > kMaxPasteBytes)
            return false;
        if (after == 0)
            break;
        offset += static_cast<uint32_t>(n / 4);
    }
    xcb_delete_property(x.conn, s.window, s.transfer);
    xcb_flush(x.conn);
    return true;
}

void Answered(const xcb_selection_notify_event_t *e) {
    Selection &s = Sel();
    if (!s.paste.active || e->target != s.wanted[s.paste.target])
        return; // an answer after the paste was given up, or to an earlier request
    if (MonotonicMs() > s.paste.deadline) {
        PasteEnded(false); // too late: the paste was given up meanwhile
        return;
    }
    if (e->property == XCB_NONE) {
        // The owner has no text of this kind: the next one.
        if (s.paste.target + 1 < TargetCount)
            AskFor(s.paste.target + 1);
        else
            PasteEnded(false);
        return;
    }
    size_t taken = 0;
    if (!TakeProperty(&taken)) {
        if (s.paste.target + 1 < TargetCount)
            AskFor(s.paste.target + 1);
        else
            PasteEnded(false);
        return;
    }
    if (s.paste.incremental) {
        s.paste.deadline = MonotonicMs() + kGiveUpMs; // the pieces follow
        return;
    }
    PasteEnded(true);
}

void PieceCame() {
    Selection &s = Sel();
    if (MonotonicMs() > s.paste.deadline) {
        PasteEnded(false); // the owner stalled past the time a piece may take
        return;
    }
    size_t taken = 0;
    if (!TakeProperty(&taken)) {
        PasteEnded(false);
        return;
    }
    if (taken == 0) {
        PasteEnded(true); // the empty piece ends it
        return;
    }
    s.paste.deadline = MonotonicMs() + kGiveUpMs;
}

// The selection has a new owner (or none): a paste that waits for the old one asks the new
// one, or waits out its time for one.
void OwnerChanged(const xcb_xfixes_selection_notify_event_t *e) {
    Selection &s = Sel();
    // A change the server made before the owner was looked up is known already.
    if (!s.paste.active || e->owner == s.paste.owner ||
        static_cast<int16_t>(e->sequence - s.paste.since) < 0)
        return;
    if (e->owner == s.window) {
        PasteEnded(false); // the bar copied meanwhile
        return;
    }
    if (e->owner == XCB_WINDOW_NONE) {
        // The owner has gone: the paste waits out its time for a program that copies next.
        s.paste.owner = XCB_WINDOW_NONE;
        return;
    }
    PMWIN_TRACE("x11: the clipboard has a new owner; the paste asks it");
    s.paste = Paste{};
    s.paste.active = true;
    s.paste.owner = e->owner;
    s.paste.since = e->sequence;
    AskFor(Utf8);
}

void TextCopied(void *, std::string_view utf8) {
    Connection &x = X();
    Selection &s = Sel();
    if (!Ready())
        return;
    s.text.assign(utf8);
    if (utf8.empty()) {
        if (s.owned)
            xcb_set_selection_owner(x.conn, XCB_WINDOW_NONE, s.clipboard, XCB_CURRENT_TIME);
        s.owned = false;
        return;
    }
    xcb_set_selection_owner(x.conn, s.window, s.clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(
        x.conn, xcb_get_selection_owner(x.conn, s.clipboard), nullptr);
    s.owned = r && r->owner == s.window;
    std::free(r);
    PMWIN_TRACE("x11: clipboard %s (%zu bytes)", s.owned ? "owned" : "not taken", utf8.size());
}

ClipboardAnswer TextWanted(void *, std::string *) {
    Connection &x = X();
    Selection &s = Sel();
    if (!Ready())
        return ClipboardAnswer::Own;
    const xcb_get_selection_owner_cookie_t asked = xcb_get_selection_owner(x.conn, s.clipboard);
    xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(x.conn, asked, nullptr);
    const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(r);
    if (owner == XCB_WINDOW_NONE || owner == s.window)
        return ClipboardAnswer::Own; // the clipboard's own text holds
    s.owned = false;
    if (s.paste.active && s.paste.owner == owner && MonotonicMs() < s.paste.deadline)
        return ClipboardAnswer::Waiting; // one request at a time; its answer serves this too
    if (s.paste.active)
        PMWIN_TRACE("x11: the clipboard's owner did not answer (or changed); asked again");
    s.paste = Paste{};
    s.paste.active = true;
    s.paste.owner = owner;
    s.paste.since = static_cast<uint16_t>(asked.sequence);
    AskFor(Utf8);
    return ClipboardAnswer::Waiting;
}

size_t PieceLimit() {
    const uint32_t request = X().maxRequestBytes;
    return request > 1024 ? std::min(kPieceBytes, size_t(request) - 512) : kPieceBytes;
}

// The next piece of an INCR transfer (an empty one at the end).
void SendPiece(Serve &t) {
    Connection &x = X();
    const size_t n = std::min(PieceLimit(), t.data.size() - t.sent);
    xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                        static_cast<uint32_t>(n), t.data.data() + t.sent);
    t.sent += n;
    t.done = n == 0;
    t.deadline = MonotonicMs() + kServeGiveUpMs;
    xcb_flush(x.conn);
}

// Puts `data` of `type` into the requestor's property: at once, or as INCR when it is large.
void Give(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, std::string data) {
    Connection &x = X();
    Selection &s = Sel();
    if (data.size() <= PieceLimit()) {
        xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            static_cast<uint32_t>(data.size()), data.data());
        return;
    }
    // The requestor's deletions of the property ask for each piece.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x.conn, requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = static_cast<uint32_t>(std::min<size_t>(data.size(), 0xFFFFFFFFu));
    xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, requestor, property, s.incr, 32, 1, &size);
    const uint64_t now = MonotonicMs();
    std::erase_if(s.serving, [&](const Serve &t) {
        return (t.requestor == requestor && t.property == property) || now > t.deadline;
    });
    Serve t;
    t.requestor = requestor;
    t.property = property;
    t.type = type;
    t.data = std::move(data);
    t.deadline = now + kServeGiveUpMs;
    s.serving.push_back(std::move(t));
    PMWIN_TRACE("x11: clipboard goes out in pieces (%zu bytes)", s.serving.back().data.size());
}

void Requested(const xcb_selection_request_event_t *e) {
    Connection &x = X();
    Selection &s = Sel();
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = e->time;
    answer.requestor = e->requestor;
    answer.selection = e->selection;
    answer.target = e->target;
    answer.property = XCB_NONE;
    // An old client names no property: the target is the property then.
    const xcb_atom_t property = e->property != XCB_NONE ? e->property : e->target;
    if (e->owner == s.window && s.owned && e->selection == s.clipboard) {
        if (e->target == s.targets) {
            const xcb_atom_t list[] = {s.targets, s.wanted[Utf8], s.wanted[PlainUtf8],
                                       s.wanted[String], s.wanted[Text]};
            xcb_change_property(x.conn, XCB_PROP_MODE_REPLACE, e->requestor, property,
                                XCB_ATOM_ATOM, 32, sizeof list / sizeof list[0], list);
            answer.property = property;
        } else if (e->target == s.wanted[Utf8] || e->target == s.wanted[PlainUtf8] ||
                   e->target == s.wanted[Text]) {
            // TEXT lets the owner choose: UTF-8 as UTF8_STRING.
            const xcb_atom_t type = e->target == s.wanted[Text] ? s.wanted[Utf8] : e->target;
            Give(e->requestor, property, type, s.text);
            answer.property = property;
        } else if (e->target == XCB_ATOM_STRING) {
            Give(e->requestor, property, XCB_ATOM_STRING, Latin1(s.text));
            answer.property = property;
        }
    }
    xcb_send_event(x.conn, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&answer));
}

bool PropertyChanged(const xcb_property_notify_event_t *e) {
    Selection &s = Sel();
    if (e->window == s.window) {
        if (e->atom == s.transfer && e->state == XCB_PROPERTY_NEW_VALUE && s.paste.active &&
            s.paste.incremental)
            PieceCame();
        return true;
    }
    for (auto it = s.serving.begin(); it != s.serving.end(); ++it) {
        if (it->requestor != e->window || it->property != e->atom)
            continue;
        if (e->state == XCB_PROPERTY_DELETE) {
            if (it->done)
                s.serving.erase(it);
            else
                SendPiece(*it);
        }
        return true;
    }
    return false;
}

} // namespace

bool HandleSelection(const xcb_generic_event_t *ev) {
    Selection &s = Sel();
    if (s.xfixesEvent &&
        (ev->response_type & 0x7F) == s.xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto *e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(ev);
        if (e->window == s.window && e->selection == s.clipboard)
            OwnerChanged(e);
        return true;
    }
    switch (ev->response_type & 0x7F) {
    case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<const xcb_selection_clear_event_t *>(ev)->owner == s.window)
            s.owned = false;
        return true;
    case XCB_SELECTION_REQUEST:
        Requested(reinterpret_cast<const xcb_selection_request_event_t *>(ev));
        return true;
    case XCB_SELECTION_NOTIFY: {
        const auto *e = reinterpret_cast<const xcb_selection_notify_event_t *>(ev);
        if (e->requestor != s.window)
            return false;
        Answered(e);
        return true;
    }
    case XCB_PROPERTY_NOTIFY:
        return PropertyChanged(reinterpret_cast<const xcb_property_notify_event_t *>(ev));
    default:
        return false;
    }
}

const ClipboardBridge clipboardBridge{nullptr, TextCopied, TextWanted};

void FreeClipboard() {
    Connection &x = X();
    Selection &s = Sel();
    if (s.window != XCB_WINDOW_NONE && x.conn && !x.lost)
        xcb_destroy_window(x.conn, s.window);
    s = Selection{};
}

} // namespace pmwin::x11
