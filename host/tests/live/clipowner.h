// clipowner.h: other programs' side of X's CLIPBOARD selection for the live tests: an owner
// that answers from a thread of its own (the targets it offers, a large text in INCR pieces, or
// no answer at all), and a requestor that reads what the bar offers (INCR included).
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace livetest {

struct OwnerOptions {
    std::vector<std::string> targets{"UTF8_STRING"}; // offered, besides TARGETS
    size_t pieceBytes = 0;                           // > 0: texts above it go as INCR pieces
    bool silent = false;                             // takes requests and never answers them
};

class ForeignClipboard {
  public:
    ForeignClipboard(const std::string &display, std::string text, OwnerOptions options = {});
    ~ForeignClipboard();
    ForeignClipboard(const ForeignClipboard &) = delete;
    ForeignClipboard &operator=(const ForeignClipboard &) = delete;
    bool Owns() const { return owns_; }
    int Requests() const {
        return requests_;
    }                                       // SelectionRequests seen (and answered, unless silent)
    std::vector<std::string> Asked() const; // their targets, in order
    int PiecesSent() const { return pieces_; } // INCR pieces, the empty last one too

  private:
    void Answer();
    void Serve(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type);
    std::string Name(xcb_atom_t a);

    xcb_connection_t *c_ = nullptr;
    xcb_window_t w_ = 0;
    std::string text_;
    OwnerOptions options_;
    bool owns_ = false;
    std::atomic<int> requests_{0}, pieces_{0};
    mutable std::atomic<bool> busy_{false};
    std::vector<std::string> asked_;
    std::thread answering_;
};

// What the CLIPBOARD selection's owner gives for `target` (INCR read piece by piece); `type` is
// the name of the type it came as, `incremental` whether it came in pieces. False when nobody
// answered within timeoutMs or the owner refused.
bool ReadSelection(const std::string &display, const std::string &target, std::string &text,
                   std::string *type = nullptr, bool *incremental = nullptr, int timeoutMs = 5000);

} // namespace livetest
