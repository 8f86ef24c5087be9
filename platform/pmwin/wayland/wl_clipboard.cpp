// wl_clipboard.cpp: the in-process clipboard linked to the Wayland selection (wl_data_device).
// A copy offers the text as a data source set with the serial of the last press (of a key or
// button), as the protocol asks; other programs' reads are written through non-blocking pipes
// from the display's wait. A paste takes the selection offer that the compositor sends while a
// surface of ours has the keyboard focus, asks its owner through a pipe and never waits for it:
// the text is read as it comes, in the wait, and handed to the control that asked; an owner
// that has not finished within kGiveUpMs is given up.
#include "wayland.h"

#include "protocols.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pmwin::wl {

namespace {

constexpr uint64_t kGiveUpMs = 3000;
// Largest text taken from another program (bytes): outside input is bounded.
constexpr size_t kMaxPasteBytes = size_t(64) << 20;
// A reader that takes nothing of a copy for this long is dropped.
constexpr uint64_t kServeGiveUpMs = 10000;

const char *const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                  "STRING"};

struct Offer {
    wl_data_offer *offer = nullptr;
    std::vector<std::string> types;
};

struct Write {
    int fd = -1;
    std::string text;
    size_t done = 0;
    uint64_t lastMs = 0;
};

struct Clip {
    std::vector<Offer> offers;        // announced, not yet the selection (or dropped)
    Offer selection;                  // another program's text, while we have the focus
    wl_data_source *source = nullptr; // ours, while we hold the selection
    std::string copied;               // its text (UTF-8)
    int readFd = -1;                  // a paste being read
    std::string read;
    uint64_t readDue = 0;
    std::vector<Write> writes;
};

Clip &C() {
    static Clip c;
    return c;
}

uint64_t Clock() {
    return MonotonicMs() - W().startMs;
}

void DropOffer(Offer &o) {
    if (o.offer)
        wl_data_offer_destroy(o.offer);
    o = Offer{};
}

// ---- offers
// --------------------------------------------------------------------------------------
void OfferType(void *, wl_data_offer *offer, const char *type) {
    for (Offer &o : C().offers)
        if (o.offer == offer)
            o.types.emplace_back(type);
}
void OfferSourceActions(void *, wl_data_offer *, uint32_t) {}
void OfferAction(void *, wl_data_offer *, uint32_t) {}
const wl_data_offer_listener offerListener{OfferType, OfferSourceActions, OfferAction};

void DeviceDataOffer(void *, wl_data_device *, wl_data_offer *offer) {
    C().offers.push_back(Offer{offer, {}});
    wl_data_offer_add_listener(offer, &offerListener, nullptr);
}
void DeviceEnter(void *, wl_data_device *, uint32_t, wl_surface *, wl_fixed_t, wl_fixed_t,
                 wl_data_offer *offer) {
    // Drag and drop: not taken; its offer goes at once.
    auto &list = C().offers;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->offer == offer && offer) {
            DropOffer(*it);
            list.erase(it);
            break;
        }
}
void DeviceLeave(void *, wl_data_device *) {}
void DeviceMotion(void *, wl_data_device *, uint32_t, wl_fixed_t, wl_fixed_t) {}
void DeviceDrop(void *, wl_data_device *) {}
void DeviceSelection(void *, wl_data_device *, wl_data_offer *offer) {
    Clip &c = C();
    DropOffer(c.selection);
    auto &list = c.offers;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->offer == offer) {
            c.selection = *it;
            list.erase(it);
            break;
        }
    // Offers announced and not made the selection are stale now.
    for (Offer &o : list)
        DropOffer(o);
    list.clear();
    PMWIN_TRACE("wayland: selection %s", c.selection.offer ? "offered" : "cleared");
}
const wl_data_device_listener deviceListener{DeviceDataOffer, DeviceEnter, DeviceLeave,
                                             DeviceMotion,    DeviceDrop,  DeviceSelection};

// ---- our copy
// ------------------------------------------------------------------------------------
void SourceTarget(void *, wl_data_source *, const char *) {}
void SourceSend(void *, wl_data_source *, const char *, int32_t fd) {
    Clip &c = C();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    c.writes.push_back(Write{fd, c.copied, 0, Clock()});
}
void DropSource() {
    Clip &c = C();
    if (c.source)
        wl_data_source_destroy(c.source);
    c.source = nullptr;
}
void SourceCancelled(void *, wl_data_source *source) {
    if (C().source == source)
        DropSource();
    else
        wl_data_source_destroy(source);
    PMWIN_TRACE("wayland: another program took the selection");
}
void SourceDndDropPerformed(void *, wl_data_source *) {}
void SourceDndFinished(void *, wl_data_source *) {}
void SourceAction(void *, wl_data_source *, uint32_t) {}
const wl_data_source_listener sourceListener{SourceTarget,      SourceSend,
                                             SourceCancelled,   SourceDndDropPerformed,
                                             SourceDndFinished, SourceAction};

void TextCopied(void *, std::string_view utf8) {
    Connection &w = W();
    Clip &c = C();
    if (!w.dataDevice || w.lost)
        return;
    DropSource();
    c.copied.assign(utf8);
    if (utf8.empty()) {
        wl_data_device_set_selection(w.dataDevice, nullptr, w.inputSerial);
        return;
    }
    c.source = wl_data_device_manager_create_data_source(w.dataDeviceManager);
    wl_data_source_add_listener(c.source, &sourceListener, nullptr);
    for (const char *type : kTextTypes)
        wl_data_source_offer(c.source, type);
    wl_data_device_set_selection(w.dataDevice, c.source, w.inputSerial);
    PMWIN_TRACE("wayland: selection set (%zu bytes, serial %u)", utf8.size(), w.inputSerial);
}

// ---- pastes
// --------------------------------------------------------------------------------------
void EndRead(bool given) {
    Clip &c = C();
    if (c.readFd >= 0)
        close(c.readFd);
    c.readFd = -1;
    std::string text;
    text.swap(c.read);
    ClipboardTextArrived(given, text);
}

ClipboardAnswer TextWanted(void *, std::string *) {
    Connection &w = W();
    Clip &c = C();
    if (!w.dataDevice || w.lost || c.source || !c.selection.offer)
        return ClipboardAnswer::Own; // ours, or nobody's
    if (c.readFd >= 0)
        return ClipboardAnswer::Waiting; // one read at a time; its answer serves this too
    const char *type = nullptr;
    for (const char *t : kTextTypes)
        if (!type && std::find(c.selection.types.begin(), c.selection.types.end(), t) !=
                         c.selection.types.end())
            type = t;
    if (!type)
        return ClipboardAnswer::Own; // no text offered
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return ClipboardAnswer::Own;
    wl_data_offer_receive(c.selection.offer, type, fds[1]);
    wl_display_flush(w.display);
    close(fds[1]);
    c.readFd = fds[0];
    c.read.clear();
    c.readDue = Clock() + kGiveUpMs;
    PMWIN_TRACE("wayland: paste asked as %s", type);
    return ClipboardAnswer::Waiting;
}

void CloseWrite(Write &wr) {
    close(wr.fd);
    wr.fd = -1;
}

} // namespace

const ClipboardBridge clipboardBridge{nullptr, TextCopied, TextWanted};

void ClipboardSetUp() {
    Connection &w = W();
    if (w.dataDevice || !w.seat || !w.dataDeviceManager)
        return;
    w.dataDevice = wl_data_device_manager_get_data_device(w.dataDeviceManager, w.seat);
    wl_data_device_add_listener(w.dataDevice, &deviceListener, nullptr);
}

void ClipboardFree() {
    Connection &w = W();
    Clip &c = C();
    if (c.readFd >= 0)
        close(c.readFd);
    for (Write &wr : c.writes)
        if (wr.fd >= 0)
            close(wr.fd);
    for (Offer &o : c.offers)
        DropOffer(o);
    DropOffer(c.selection);
    DropSource();
    c = Clip{};
    if (w.dataDevice) {
        if (wl_data_device_get_version(w.dataDevice) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
            wl_data_device_release(w.dataDevice);
        else
            wl_data_device_destroy(w.dataDevice);
    }
    w.dataDevice = nullptr;
}

void ClipboardFds(std::vector<pollfd> &fds) {
    const Clip &c = C();
    if (c.readFd >= 0)
        fds.push_back(pollfd{c.readFd, POLLIN, 0});
    for (const Write &wr : c.writes)
        fds.push_back(pollfd{wr.fd, POLLOUT, 0});
}

uint64_t ClipboardDue() {
    const Clip &c = C();
    uint64_t due = c.readFd >= 0 ? c.readDue : kNoTimeout;
    for (const Write &wr : c.writes)
        due = std::min(due, wr.lastMs + kServeGiveUpMs);
    return due;
}

bool ClipboardPolled(const pollfd *fds, size_t count, uint64_t now) {
    Clip &c = C();
    const bool reading = c.readFd >= 0;
    size_t i = 0;
    if (c.readFd >= 0 && i < count) {
        const pollfd &p = fds[i++];
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[65536];
            for (;;) {
                const ssize_t n = read(c.readFd, buf, sizeof buf);
                if (n > 0) {
                    c.read.append(buf, size_t(n));
                    if (c.read.size() > kMaxPasteBytes) {
                        EndRead(false);
                        break;
                    }
                    continue;
                }
                if (n == 0)
                    EndRead(true); // the owner wrote all
                else if (errno != EAGAIN && errno != EINTR)
                    EndRead(false);
                break;
            }
        }
        if (c.readFd >= 0 && now >= c.readDue) {
            PMWIN_TRACE("wayland: the selection's owner did not answer in time");
            EndRead(false);
        }
    }
    for (Write &wr : c.writes) {
        if (i < count && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            while (wr.done < wr.text.size()) {
                const ssize_t n = write(wr.fd, wr.text.data() + wr.done, wr.text.size() - wr.done);
                if (n <= 0)
                    break;
                wr.done += size_t(n);
                wr.lastMs = now;
            }
            if (wr.done >= wr.text.size() || (fds[i].revents & (POLLERR | POLLHUP)))
                CloseWrite(wr);
        }
        ++i;
        if (wr.fd >= 0 && now >= wr.lastMs + kServeGiveUpMs)
            CloseWrite(wr);
    }
    c.writes.erase(
        std::remove_if(c.writes.begin(), c.writes.end(), [](const Write &wr) { return wr.fd < 0; }),
        c.writes.end());
    return reading && c.readFd < 0;
}

} // namespace pmwin::wl
