// clipowner.cpp: other programs' side of the CLIPBOARD selection (see clipowner.h).
#include "clipowner.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace livetest {

namespace {

// Waits for the server's answer. The 0 asks for the atom to be created when it does not exist yet;
// a failed request gives XCB_ATOM_NONE.
xcb_atom_t Intern(xcb_connection_t *c, const std::string &name) {
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

uint64_t Ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The next event within the deadline (ms of Ms()); null when none came.
xcb_generic_event_t *NextEvent(xcb_connection_t *c, uint64_t deadline) {
    for (;;) {
        // The queue is asked before the socket: xcb may have read events along with an earlier
        // reply, and poll would then wait for data that has already arrived.
        if (xcb_generic_event_t *ev = xcb_poll_for_event(c))
            return ev;
        const uint64_t now = Ms();
        if (now >= deadline || xcb_connection_has_error(c))
            return nullptr;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        // The result does not matter. After a reply, a signal or a timeout the loop looks at the
        // queue and the clock again.
        poll(&p, 1, int(deadline - now));
    }
}

} // namespace

ForeignClipboard::ForeignClipboard(const std::string &display, std::string text,
                                   OwnerOptions options)
    : text_(std::move(text)), options_(std::move(options)) {
    c_ = xcb_connect(display.c_str(), nullptr);
    // Without a connection no thread is started, which the destructor recognises by answering_ not
    // being joinable.
    if (xcb_connection_has_error(c_))
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    w_ = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY; // its destruction ends Answer
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w_, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = Intern(c_, "CLIPBOARD");
    xcb_set_selection_owner(c_, w_, clipboard, XCB_CURRENT_TIME);
    // Setting the owner has no reply of its own, so the server is asked who owns the selection
    // now. The answer also means the change has taken effect before the constructor returns.
    xcb_get_selection_owner_reply_t *r =
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard), nullptr);
    owns_ = r && r->owner == w_;
    std::free(r);
    // Started last, since Answer uses the connection, the text and the options. A request that
    // comes earlier waits in the connection's queue.
    answering_ = std::thread([this] { Answer(); });
}

ForeignClipboard::~ForeignClipboard() {
    if (answering_.joinable()) {
        xcb_destroy_window(c_, w_); // the DestroyNotify ends the answering thread
        // Without the flush the destroy request could stay in the output buffer, and join would
        // wait for an event that does not come.
        xcb_flush(c_);
        answering_.join();
    }
    // Only after the join, because the thread uses c_ until it ends. A connection that failed to
    // open has to be released this way too.
    xcb_disconnect(c_);
}

std::vector<std::string> ForeignClipboard::Asked() const {
    // busy_ is a spin lock: exchange gives the former value, so the loop ends for the one who
    // changed it from false to true. Answer takes it in the same way around its push_back, and
    // asked_ must not be touched without it.
    while (busy_.exchange(true)) {
    }
    std::vector<std::string> copy = asked_;
    busy_ = false;
    return copy;
}

std::string ForeignClipboard::Name(xcb_atom_t a) {
    xcb_get_atom_name_reply_t *r = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr);
    // The name in the reply has no terminator, so its length must be passed.
    std::string name =
        r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r)))
          : std::string();
    std::free(r);
    return name;
}

// Sends text_ to the requestor's property: whole, or as INCR pieces that the requestor's
// deletions ask for.
void ForeignClipboard::Serve(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type) {
    // A pieceBytes of 0 means that the text is not split, whatever its size.
    if (options_.pieceBytes == 0 || text_.size() <= options_.pieceBytes) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            uint32_t(text_.size()), text_.data());
        return;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Asks for property events on the requestor's window, which belongs to another client. This
    // has to come before the INCR property is written, or its deletion, the signal for the first
    // piece, could be missed.
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
    const uint32_t size = uint32_t(text_.size());
    // The property holds the total size, not text. The pieces themselves are sent by Answer, one
    // for each deletion.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, Intern(c_, "INCR"), 32, 1,
                        &size);
}

void ForeignClipboard::Answer() {
    const xcb_atom_t targets = Intern(c_, "TARGETS");
    std::vector<xcb_atom_t> offered;
    for (const std::string &t : options_.targets)
        offered.push_back(Intern(c_, t));
    // An INCR transfer under way: its requestor, property, type and how much has gone.
    xcb_window_t incrTo = XCB_WINDOW_NONE;
    // There is room for one transfer; a new split request takes the place of one still under way.
    xcb_atom_t incrProperty = XCB_ATOM_NONE, incrType = XCB_ATOM_NONE;
    size_t sent = 0;
    // The wait gives null when the connection breaks, which ends the thread as well.
    while (xcb_generic_event_t *ev = xcb_wait_for_event(c_)) {
        // The top bit marks events that another client sent with SendEvent; it is masked off so
        // that they compare equal to the server's own.
        const uint8_t type = ev->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            auto *e = reinterpret_cast<xcb_selection_request_event_t *>(ev);
            const std::string target = Name(e->target);
            while (busy_.exchange(true)) {
            }
            // Recorded before the answer and also when silent, so Asked shows requests that got no
            // reply.
            asked_.push_back(target);
            busy_ = false;
            // When silent, not even a refusal is sent, and the requestor has to run into its own
            // timeout. The request is still counted below.
            if (!options_.silent) {
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = e->time;
                n.requestor = e->requestor;
                n.selection = e->selection;
                n.target = e->target;
                n.property = e->property;
                bool offers = false;
                for (xcb_atom_t a : offered)
                    offers = offers || a == e->target;
                if (e->target == targets) {
                    // TARGETS itself heads the list, followed by the offered targets in the order
                    // of the options.
                    std::vector<xcb_atom_t> list{targets};
                    list.insert(list.end(), offered.begin(), offered.end());
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, e->requestor, e->property,
                                        XCB_ATOM_ATOM, 32, uint32_t(list.size()), list.data());
                } else if (offers) {
                    Serve(e->requestor, e->property, e->target);
                    // This must be the same condition as in Serve: it notes where the pieces go
                    // exactly when Serve announced them with INCR.
                    if (options_.pieceBytes > 0 && text_.size() > options_.pieceBytes) {
                        incrTo = e->requestor;
                        incrProperty = e->property;
                        incrType = e->target;
                        sent = 0;
                    }
                } else {
                    // A notify without a property tells the requestor that the target is refused.
                    n.property = XCB_ATOM_NONE;
                }
                // Sent after the property has been written, because the requestor reads the
                // property as soon as this event arrives.
                xcb_send_event(c_, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char *>(&n));
            }
            xcb_flush(c_);
            ++requests_; // once the answer has gone
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto *e = reinterpret_cast<xcb_property_notify_event_t *>(ev);
            // Writing a piece raises an event for the same property too, but with the state for a
            // new value. Only the requestor's deletion asks for more.
            if (e->window == incrTo && e->atom == incrProperty && e->state == XCB_PROPERTY_DELETE) {
                // With 10 bytes of text and pieceBytes 4 the pieces are 4, 4, 2 and 0 bytes. The
                // empty one tells the requestor that the text is complete, and pieces_ counts it,
                // giving 4.
                const size_t n = std::min(options_.pieceBytes, text_.size() - sent);
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, incrTo, incrProperty, incrType, 8,
                                    uint32_t(n), text_.data() + sent);
                sent += n;
                ++pieces_;
                if (n == 0)
                    incrTo = XCB_WINDOW_NONE;
                xcb_flush(c_);
            }
        }
        std::free(ev);
        // type was copied out of the event, so it can still be tested after the free.
        if (type == XCB_DESTROY_NOTIFY)
            break;
    }
}

// Uses a connection and window of its own, as a separate program would. The timeout covers the
// whole transfer, not each piece; when it fails midway, the result is false and text holds what
// had come so far.
bool ReadSelection(const std::string &display, const std::string &target, std::string &text,
                   std::string *type, bool *incremental, int timeoutMs) {
    xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
    text.clear();
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t prop = Intern(c, "KYMO_TEST_PASTE"), incr = Intern(c, "INCR");
    xcb_convert_selection(c, w, Intern(c, "CLIPBOARD"), Intern(c, target), prop, XCB_CURRENT_TIME);
    xcb_flush(c);
    const uint64_t deadline = Ms() + uint64_t(timeoutMs);
    bool ok = false, pieces = false;
    xcb_atom_t gotType = XCB_ATOM_NONE;
    // Reads the property whole and deletes it; the number of bytes it held.
    auto take = [&]() -> long {
        // The 1 deletes the property once it has been read to its end, and in an INCR transfer
        // that deletion asks the owner for the next piece. The length counts units of four bytes,
        // so 1 << 24 allows 64 MiB.
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 1, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
        if (!p)
            return -1;
        long n = -1;
        // An INCR property carries a size, so nothing is added to text; pieces switches the loop
        // below to collecting.
        if (p->type == incr) {
            pieces = true;
            n = 0;
        } else if (p->type != XCB_ATOM_NONE) {
            gotType = p->type;
            n = xcb_get_property_value_length(p);
            text.append(static_cast<const char *>(xcb_get_property_value(p)), size_t(n));
        }
        std::free(p);
        xcb_flush(c);
        return n;
    };
    while (xcb_generic_event_t *ev = NextEvent(c, deadline)) {
        const uint8_t t = ev->response_type & 0x7F;
        bool finished = false;
        if (t == XCB_SELECTION_NOTIFY) {
            auto *e = reinterpret_cast<xcb_selection_notify_event_t *>(ev);
            if (e->property == XCB_ATOM_NONE) {
                finished = true;
            } else {
                const long n = take();
                // A whole text or a failed read ends the loop here. After an INCR announcement it
                // goes on, with ok still false until the last piece.
                finished = n < 0 || !pieces;
                ok = n >= 0 && !pieces;
            }
        } else if (t == XCB_PROPERTY_NOTIFY && pieces) {
            auto *e = reinterpret_cast<xcb_property_notify_event_t *>(ev);
            if (e->atom == prop && e->state == XCB_PROPERTY_NEW_VALUE) {
                const long n = take();
                // An empty piece is the proper end, a negative count a failed read; a piece with
                // bytes keeps the loop going.
                finished = n <= 0;
                ok = n == 0;
            }
        }
        std::free(ev);
        if (finished)
            break;
    }
    if (type) {
        // gotType is still 0 (XCB_ATOM_NONE) when no text arrived, and the type is then given as
        // an empty string.
        xcb_get_atom_name_reply_t *r =
            gotType ? xcb_get_atom_name_reply(c, xcb_get_atom_name(c, gotType), nullptr) : nullptr;
        *type = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r)))
                  : std::string();
        std::free(r);
    }
    if (incremental)
        *incremental = pieces;
    xcb_disconnect(c);
    return ok;
}

} // namespace livetest
