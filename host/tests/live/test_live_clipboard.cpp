// test_live_clipboard.cpp: the clipboard through X's CLIPBOARD selection, in-process against a
// virtual X server and other programs' owners and requestors (clipowner.h): large texts in
// INCR pieces both ways, owners that offer only older text targets, an owner that never
// answers while the loop keeps its timers, and line ends as X programs keep them.
#include "clipowner.h"
#include "xserver.h"

#include <os2.h>
#include <pmdriver.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace livetest;

namespace {

int overflows = 0;

MRESULT EXPENTRY HolderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == MLN_OVERFLOW)
        ++overflows;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

uint64_t Ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

std::string TextOf(HWND hwnd) {
    const LONG n = WinQueryWindowTextLength(hwnd);
    std::string text(size_t(n) + 1, '\0');
    WinQueryWindowText(hwnd, n + 1, text.data());
    text.resize(size_t(n));
    return text;
}

// A text of n bytes that shows where a piece went missing or came twice.
std::string Numbered(size_t n) {
    std::string s;
    s.reserve(n + 16);
    for (size_t i = 0; s.size() < n; ++i)
        s += std::to_string(i) + ' ';
    s.resize(n);
    return s;
}

class LiveClipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!x_.StartDesktop(why))
            GTEST_SKIP() << "no virtual X server: " << why;
        ASSERT_TRUE(DrvSelectBackend(DRV_BACKEND_LIVE));
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        DosSetProcessCp(1208);
        ASSERT_TRUE(WinRegisterClass(hab_, "ClipHolder", HolderProc, 0, 0));
        holder_ = WinCreateWindow(HWND_DESKTOP, "ClipHolder", "clipboard", WS_VISIBLE, 100, 100,
                                  300, 200, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(holder_, NULLHANDLE);
        field_ = WinCreateWindow(holder_, WC_ENTRYFIELD, "", WS_VISIBLE, 10, 150, 200, 20, holder_,
                                 HWND_TOP, 2, nullptr, nullptr);
        mle_ = WinCreateWindow(holder_, WC_MLE, "", WS_VISIBLE, 10, 10, 200, 100, holder_, HWND_TOP,
                               3, nullptr, nullptr);
        ASSERT_NE(field_, NULLHANDLE);
        ASSERT_NE(mle_, NULLHANDLE);
        WinSendMsg(field_, EM_SETTEXTLIMIT, MPFROMSHORT(200), MPVOID);
        overflows = 0;
        DrvProcessPending();
    }
    void TearDown() override {
        if (hab_) {
            WinDestroyMsgQueue(hmq_);
            WinTerminate(hab_);
        }
        DosSetProcessCp(0);
    }
    // Runs the message loop until `done` or timeoutMs; every WM_TIMER of the holder's 100 ms
    // timer is noted in ticks_.
    bool Pump(const std::function<bool()> &done, int timeoutMs) {
        WinStartTimer(hab_, holder_, 9, 100);
        const uint64_t end = Ms() + uint64_t(timeoutMs);
        bool ok = done();
        QMSG q;
        while (!ok && Ms() < end && WinGetMsg(hab_, &q, NULLHANDLE, 0, 0)) {
            if (q.msg == WM_TIMER && q.hwnd == holder_)
                ticks_.push_back(Ms());
            WinDispatchMsg(hab_, &q);
            ok = done();
        }
        WinStopTimer(hab_, holder_, 9);
        return ok;
    }
    void Copy(const std::string &text) {
        PVOID block = nullptr;
        ASSERT_EQ(DosAllocMem(&block, ULONG(text.size() + 1), PAG_COMMIT | PAG_READ | PAG_WRITE),
                  ULONG(NO_ERROR));
        std::memcpy(block, text.c_str(), text.size() + 1);
        ASSERT_TRUE(WinOpenClipbrd(hab_));
        WinEmptyClipbrd(hab_);
        ASSERT_TRUE(WinSetClipbrdData(hab_, block, CF_TEXT, CFI_POINTER));
        WinCloseClipbrd(hab_);
    }

    VirtualDisplay x_;
    HAB hab_ = NULLHANDLE;
    HMQ hmq_ = NULLHANDLE;
    HWND holder_ = NULLHANDLE, field_ = NULLHANDLE, mle_ = NULLHANDLE;
    std::vector<uint64_t> ticks_;
};

// 2 MB from another program come in INCR pieces and land whole; the same text in an editor
// whose limit it passes is refused, and the bar's own older copy is never pasted instead.
TEST_F(LiveClipboard, ALargePasteIsReadWholeInPieces) {
    Copy("older copy");
    const std::string big = Numbered(2 << 20);
    ForeignClipboard other(x_.Name(), big, {{"UTF8_STRING"}, 64 << 10});
    ASSERT_TRUE(other.Owns());
    WinSendMsg(mle_, MLM_SETTEXTLIMIT, MPFROMLONG(4 << 20), MPVOID);
    WinSendMsg(mle_, MLM_PASTE, MPVOID, MPVOID);
    EXPECT_TRUE(Pump([&] { return WinQueryWindowTextLength(mle_) > 0; }, 10000));
    EXPECT_EQ(TextOf(mle_).size(), big.size());
    EXPECT_TRUE(TextOf(mle_) == big) << "the pasted text differs";
    EXPECT_GT(other.PiecesSent(), 30);

    WinSetWindowText(mle_, "");
    WinSendMsg(mle_, MLM_SETTEXTLIMIT, MPFROMLONG(1000), MPVOID);
    WinSendMsg(mle_, MLM_PASTE, MPVOID, MPVOID);
    EXPECT_TRUE(Pump([&] { return overflows > 0; }, 10000)) << "never refused";
    EXPECT_EQ(TextOf(mle_), "");
}

// An owner that offers only an older text target is asked for each in turn, best first.
TEST_F(LiveClipboard, OwnersOfferingOnlyOlderTargetsArePastedRight) {
    struct Case {
        const char *target;
        std::string offered;
        std::string pasted; // UTF-8
    };
    const Case cases[] = {
        {"text/plain;charset=utf-8", "gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},
        {"text/plain", "plain text", "plain text"},
        {"STRING", "caf\xE9 \xB0", "caf\xC3\xA9 \xC2\xB0"}, // Latin-1
        {"TEXT", "some text", "some text"},
    };
    Copy("older copy");
    for (const Case &c : cases) {
        ForeignClipboard other(x_.Name(), c.offered, {{c.target}});
        ASSERT_TRUE(other.Owns());
        WinSetWindowText(field_, "");
        WinSendMsg(field_, EM_PASTE, MPVOID, MPVOID);
        EXPECT_TRUE(Pump([&] { return WinQueryWindowTextLength(field_) > 0; }, 5000)) << c.target;
        EXPECT_EQ(TextOf(field_), c.pasted) << c.target;
        const std::vector<std::string> asked = other.Asked();
        ASSERT_FALSE(asked.empty()) << c.target;
        EXPECT_EQ(asked.front(), "UTF8_STRING") << c.target;
        EXPECT_EQ(asked.back(), c.target) << c.target;
    }
}

// An owner that takes requests and never answers: every press returns at once, the timers
// keep their pace, one request is made while it waits, and after it is given up a paste asks
// anew (here another program that answers).
TEST_F(LiveClipboard, AnOwnerThatNeverAnswersFreezesNothing) {
    Copy("older copy");
    {
        ForeignClipboard silent(x_.Name(), "never", {{"UTF8_STRING"}, 0, true});
        ASSERT_TRUE(silent.Owns());
        uint64_t longestPress = 0;
        for (int i = 0; i < 10; ++i) {
            const uint64_t start = Ms();
            WinSendMsg(field_, EM_PASTE, MPVOID, MPVOID);
            longestPress = std::max(longestPress, Ms() - start);
            const size_t before = ticks_.size();
            Pump([&] { return ticks_.size() >= before + 2; }, 2000);
        }
        RecordProperty("longest_press_ms", int(longestPress));
        EXPECT_LT(longestPress, 200u) << "a press waited for the owner";
        ASSERT_GE(ticks_.size(), 20u);
        uint64_t gap = 0;
        for (size_t i = 1; i < ticks_.size(); ++i)
            gap = std::max(gap, ticks_[i] - ticks_[i - 1]);
        RecordProperty("longest_timer_gap_ms", int(gap));
        EXPECT_LT(gap, 400u) << "the loop stood still (timer every 100 ms)";
        EXPECT_EQ(TextOf(field_), "") << "neither an answer nor the older copy";
        EXPECT_EQ(silent.Requests(), 1) << "a press while one waited asked again";
        // Given up after a few seconds: the next press asks anew.
        const uint64_t givenUp = ticks_.front() + 4000;
        Pump([&] { return Ms() >= givenUp; }, 5000);
        WinSendMsg(field_, EM_PASTE, MPVOID, MPVOID);
        EXPECT_TRUE(Pump([&] { return silent.Requests() == 2; }, 2000)) << silent.Requests();
    }
    ForeignClipboard answering(x_.Name(), "answered");
    WinSendMsg(field_, EM_PASTE, MPVOID, MPVOID);
    EXPECT_TRUE(Pump([&] { return WinQueryWindowTextLength(field_) > 0; }, 6000));
    EXPECT_EQ(TextOf(field_), "answered");
}

// The bar's copies go out with LF line ends; one larger than a piece goes as INCR.
TEST_F(LiveClipboard, CopiesGoOutWithLfLineEndsAndLargeOnesInPieces) {
    struct Case {
        const char *name;
        std::string copied; // CR LF, as PM's clipboard keeps it
        const char *target;
        std::string read;
        const char *type;
        bool incremental;
    };
    std::string bigCrLf, bigLf;
    for (int i = 0; bigLf.size() < (1 << 20); ++i) {
        const std::string line = "line " + std::to_string(i);
        bigCrLf += line + "\r\n";
        bigLf += line + "\n";
    }
    const Case cases[] = {
        {"two lines", "one\r\ntwo", "UTF8_STRING", "one\ntwo", "UTF8_STRING", false},
        {"Latin-1", "caf\xC3\xA9\r\n", "STRING", "caf\xE9\n", "STRING", false},
        {"text/plain;charset=utf-8", "a\r\nb", "text/plain;charset=utf-8", "a\nb",
         "text/plain;charset=utf-8", false},
        {"TEXT", "t\r\n", "TEXT", "t\n", "UTF8_STRING", false},
        {"a megabyte", bigCrLf, "UTF8_STRING", bigLf, "UTF8_STRING", true},
    };
    for (const Case &c : cases) {
        Copy(c.copied);
        std::string read, type;
        bool incremental = false, ok = false, finished = false;
        std::thread reader([&] {
            ok = ReadSelection(x_.Name(), c.target, read, &type, &incremental, 8000);
            finished = true;
        });
        Pump([&] { return finished; }, 9000);
        reader.join();
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(read.size(), c.read.size()) << c.name;
        EXPECT_TRUE(read == c.read) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(incremental, c.incremental) << c.name;
    }
}

} // namespace
