// support.h: what the pmwin tests share: a fixture with an anchor block and a queue, a logging
// window class that records every message with its parameters, message-sequence tables and
// the helper that reports the first divergence.
#pragma once

#include <os2.h>
#include <pmdriver.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace pmwintest {

extern const char kLogClass[];     // logging class, no class styles, 8 bytes of window words
extern const char kLogSyncClass[]; // the same with CS_SYNCPAINT

struct Logged {
    HWND hwnd;
    ULONG msg;
    uintptr_t mp1;
    uintptr_t mp2;
    ULONG clock; // DrvQueryClock() when the message arrived
};

// A message a logging window got, as a sequence table row. `win` indexes the windows the test
// names; mp1/mp2 are compared only when the matching flag is set.
enum : unsigned { kAny = 0, kMp1 = 1, kMp2 = 2, kBoth = 3 };
struct Step {
    int win;
    ULONG msg;
    unsigned check;
    uintptr_t mp1;
    uintptr_t mp2;
};

std::string MsgName(ULONG msg);

class Log {
  public:
    void Clear() { entries_.clear(); }
    const std::vector<Logged> &Entries() const { return entries_; }
    void Add(const Logged &l) { entries_.push_back(l); }
    // Only these messages are kept (empty: all).
    void Only(std::vector<ULONG> msgs) { only_ = std::move(msgs); }
    bool Wants(ULONG msg) const;
    size_t Count(HWND hwnd, ULONG msg) const;

  private:
    std::vector<Logged> entries_;
    std::vector<ULONG> only_;
};
Log &TheLog();

// What a logging window does with a message after logging it: a handler for (window, msg),
// or for (0, msg) for every logging window; without one, WinDefWindowProc.
using Handler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;
void OnMessage(HWND hwnd, ULONG msg, Handler h);
void ClearHandlers();

// Compares the log with `expected` (windows named by index into `wins`) and describes the
// first divergence.
::testing::AssertionResult SequenceIs(std::span<const Step> expected, std::span<const HWND> wins);

class PmwinTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A logging window; parent HWND_DESKTOP by default.
    HWND Make(LONG x, LONG y, LONG cx, LONG cy, HWND parent = HWND_DESKTOP,
              ULONG style = WS_VISIBLE, ULONG id = 0, const char *cls = kLogClass,
              PVOID ctl = nullptr, HWND owner = NULLHANDLE);
    HAB hab_ = NULLHANDLE;
    HMQ hmq_ = NULLHANDLE;
};

// The colour of a window's pel (window coordinates) as the screen shows it.
ULONG PelOf(HWND hwnd, LONG x, LONG y);

} // namespace pmwintest
