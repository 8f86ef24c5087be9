// msgbox_test.cpp: WinMessageBox and its modal loop: answers from the driver, holding a box
// open while other windows keep their messages and timers, nested boxes, keys, the default
// button when the driver runs out.
#include "support.h"

#include <cstdio>

using namespace pmwintest;

namespace {

// What BoxProc saw while the box was opening. The title and text are copied into strings of their
// own, so tests can read them after WinMessageBox returns; the pointers inside info are copied
// only as pointers. The window's id, parent and existence are queried at once because the window
// is gone by the time the test checks them.
struct BoxSeen {
    DRVMSGBOXINFO info{};
    std::string title, text;
    USHORT id = 0;
    HWND parent = 0;
    bool existed = false;
};

// Both the script a test writes (answers, idle) and the record the callbacks keep (opened, closed,
// open). The position in answers is the size of opened, so clearing opened starts the script again
// from its first answer.
struct Driver {
    std::vector<BoxSeen> opened;
    std::vector<std::pair<ULONG, ULONG>> closed; // (id, answer)
    std::vector<ULONG> answers;                  // one per box, in order; default MBID_OK
    std::function<BOOL()> idle;
    int open = 0;
};
// The callbacks are plain functions, so they reach the running test's Driver through this pointer.
// It must be set before a box opens.
Driver *drv = nullptr;

// The index n is taken before the record is added, so the first box gets answers[0]; a box beyond
// the end of the list gets MBID_OK. The answer DRV_MBANSWER_HOLD keeps the box open and leaves it
// to the idle function, a key or the default button to end it.
ULONG EXPENTRY BoxProc(PVOID, PDRVMSGBOXINFO info) {
    BoxSeen s;
    s.info = *info;
    s.title = info->pszTitle;
    s.text = info->pszText;
    s.id = WinQueryWindowUShort(info->hwndBox, QWS_ID);
    s.parent = WinQueryWindow(info->hwndBox, QW_PARENT);
    s.existed = WinIsWindow(NULLHANDLE, info->hwndBox);
    size_t n = drv->opened.size();
    drv->opened.push_back(s);
    ++drv->open;
    return n < drv->answers.size() ? drv->answers[n] : MBID_OK;
}

// Runs as each box ends, so the order of closed is the order of closing, and open falls back to
// the number of boxes still up.
VOID EXPENTRY DoneProc(PVOID, PDRVMSGBOXINFO info, ULONG answer) {
    --drv->open;
    drv->closed.push_back({info->idWindow, answer});
}

// TRUE tells the modal loop that the driver did something and the loop should go on; FALSE says it
// has nothing more, and a held box then ends by its default button. A test that sets no idle
// function gets FALSE at once.
BOOL EXPENTRY IdleProc(PVOID) {
    return drv->idle ? drv->idle() : FALSE;
}

class PmwinMsgBox : public PmwinTest {
  protected:
    void SetUp() override {
        PmwinTest::SetUp();
        drv = &d_;
        DrvSetMsgBoxProc(BoxProc, nullptr);
        DrvSetMsgBoxDoneProc(DoneProc, nullptr);
        DrvSetIdleProc(IdleProc, nullptr);
    }
    // The base class tears down first, while drv still points at d_, so a callback made during
    // that step would still find its Driver.
    void TearDown() override {
        PmwinTest::TearDown();
        drv = nullptr;
    }
    Driver d_;
};

TEST_F(PmwinMsgBox, DriverSeesTheBoxAndAnswersAtOnce) {
    HWND owner = Make(0, 0, 10, 10);
    d_.answers = {MBID_CANCEL};
    ULONG r =
        WinMessageBox(HWND_DESKTOP, owner, "Text here", "Title here", 1002, MB_OKCANCEL | MB_HELP);
    EXPECT_EQ(r, ULONG(MBID_CANCEL));
    ASSERT_EQ(d_.opened.size(), 1u);
    const BoxSeen &s = d_.opened[0];
    EXPECT_TRUE(s.existed);
    EXPECT_EQ(s.id, 1002) << "the box window carries the box's id";
    EXPECT_EQ(s.parent, WinQueryDesktopWindow(hab_, 0));
    EXPECT_EQ(s.info.hwndOwner, owner);
    EXPECT_EQ(s.info.idWindow, 1002u);
    EXPECT_EQ(s.info.flStyle, ULONG(MB_OKCANCEL | MB_HELP));
    EXPECT_EQ(s.title, "Title here");
    EXPECT_EQ(s.text, "Text here");
    ASSERT_EQ(d_.closed.size(), 1u);
    EXPECT_EQ(d_.closed[0], (std::pair<ULONG, ULONG>{1002, MBID_CANCEL}));
    EXPECT_FALSE(WinIsWindow(hab_, s.info.hwndBox)) << "the box is gone";
    // Ties the literal 0x6030, which later tests pass as a style, to the flags it stands for.
    EXPECT_EQ(0x6030, MB_OK | MB_INFORMATION | MB_HELP | MB_MOVEABLE);
}

// The box offers Cancel too, yet the answer is OK when no procedure is set. The done procedure is
// set separately and still hears of the box.
TEST_F(PmwinMsgBox, WithoutAProcEveryBoxIsOk) {
    DrvSetMsgBoxProc(nullptr, nullptr);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "t", nullptr, 1, MB_OKCANCEL),
              ULONG(MBID_OK));
    ASSERT_EQ(d_.closed.size(), 1u);
}

TEST_F(PmwinMsgBox, NullTitleIsError) {
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, nullptr, nullptr, 1, MB_OK);
    ASSERT_EQ(d_.opened.size(), 1u);
    EXPECT_EQ(d_.opened[0].title, "Error");
    // The null text must reach the driver as an empty string, since BoxProc builds a std::string
    // from the pointer and that may not be null.
    EXPECT_EQ(d_.opened[0].text, "");
}

TEST_F(PmwinMsgBox, TimerFiresWhileAHeldBoxIsOpen) {
    HWND widget = Make(0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab_, widget, 1, 100), 1u);
    std::vector<int> openAtTick;
    OnMessage(widget, WM_TIMER, [&](HWND, ULONG, MPARAM, MPARAM) {
        openAtTick.push_back(d_.open);
        return MRFROMLONG(0);
    });
    d_.answers = {DRV_MBANSWER_HOLD};
    int idleCalls = 0;
    d_.idle = [&]() -> BOOL {
        if (++idleCalls == 1) {
            // With a 100 ms timer, moving the clock from 0 to 250 passes the ticks due at 100 and
            // 200 but not the one at 300.
            DrvAdvanceClock(250); // inside the box's loop
            return TRUE;
        }
        EXPECT_TRUE(DrvAnswerMsgBox(MBID_OK));
        return TRUE;
    };
    ULONG r = WinMessageBox(HWND_DESKTOP, widget, "error", "t", 1004, 0x6030);
    EXPECT_EQ(r, ULONG(MBID_OK));
    EXPECT_EQ(openAtTick, (std::vector<int>{1, 1})) << "two ticks, both inside the box's loop";
    EXPECT_EQ(DrvQueryClock(), 250u);
    EXPECT_FALSE(DrvAnswerMsgBox(MBID_OK)) << "no box is open any more";
}

TEST_F(PmwinMsgBox, OtherWindowsGetTheirMessagesDuringTheLoop) {
    HWND other = Make(0, 0, 10, 10);
    d_.answers = {DRV_MBANSWER_HOLD};
    int idleCalls = 0;
    // The first call posts the message and leaves the box open; only the second call answers, so
    // the loop goes round in between.
    d_.idle = [&]() -> BOOL {
        if (++idleCalls == 1) {
            WinPostMsg(other, WM_USER, MPFROMLONG(d_.open), MPVOID);
            return TRUE;
        }
        DrvAnswerMsgBox(MBID_OK);
        return TRUE;
    };
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, "x", "y", 3, MB_OK);
    ASSERT_EQ(TheLog().Count(other, WM_USER), 1u);
}

TEST_F(PmwinMsgBox, NestedBoxesAreAnsweredInnermostFirst) {
    HWND widget = Make(0, 0, 10, 10);
    ASSERT_EQ(WinStartTimer(hab_, widget, 1, 100), 1u);
    ULONG inner = 0;
    OnMessage(widget, WM_TIMER, [&](HWND hwnd, ULONG, MPARAM, MPARAM) {
        // Stopped before the inner box opens, so that no further tick can open a third box from
        // inside its loop.
        WinStopTimer(hab_, hwnd, 1);
        inner = WinMessageBox(HWND_DESKTOP, hwnd, "inner", "t", 2, MB_YESNO);
        return MRFROMLONG(0);
    });
    d_.answers = {DRV_MBANSWER_HOLD, DRV_MBANSWER_HOLD};
    int step = 0;
    // One function serves both loops and shares step between them. Step 0 runs in the outer loop,
    // step 1 in the inner one, and step 2 in the outer loop again once the timer handler has
    // returned.
    d_.idle = [&]() -> BOOL {
        switch (step++) {
        case 0:
            DrvAdvanceClock(100);
            return TRUE; // the tick opens the inner box
        case 1:
            DrvAnswerMsgBox(MBID_NO);
            return TRUE;
        case 2:
            DrvAnswerMsgBox(MBID_OK);
            return TRUE;
        default:
            return FALSE;
        }
    };
    ULONG outer = WinMessageBox(HWND_DESKTOP, widget, "outer", "t", 1, MB_OK);
    EXPECT_EQ(inner, ULONG(MBID_NO));
    EXPECT_EQ(outer, ULONG(MBID_OK));
    ASSERT_EQ(d_.closed.size(), 2u);
    EXPECT_EQ(d_.closed[0].first, 2u) << "the inner box closed first";
    EXPECT_EQ(d_.closed[1].first, 1u);
}

TEST_F(PmwinMsgBox, HeldBoxIsOnTheScreen) {
    d_.answers = {DRV_MBANSWER_HOLD};
    HWND box = NULLHANDLE;
    RECTL r{};
    ULONG frame = 0, title = 0, body = 0;
    // The pels must be read here, while the box is held, because its window no longer exists after
    // WinMessageBox returns. Coordinates start at the lower left: (0, 0) is on the frame, 3 pels
    // in from the top right corner is the title bar, and half the height is the body.
    d_.idle = [&]() -> BOOL {
        box = d_.opened[0].info.hwndBox;
        const std::string png = ::testing::TempDir() + "/pmwin_box.png";
        EXPECT_TRUE(DrvSnapshotWindow(box, png.c_str()));
        std::remove(png.c_str());
        WinQueryWindowRect(box, &r);
        frame = PelOf(box, 0, 0);
        title = PelOf(box, r.xRight - 3, r.yTop - 3);
        body = PelOf(box, r.xRight - 3, r.yTop / 2);
        DrvAnswerMsgBox(MBID_OK);
        return TRUE;
    };
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, "The script failed.", "Kymo", 1004, 0x6030);
    ASSERT_NE(box, NULLHANDLE);
    EXPECT_GT(r.xRight, 0);
    EXPECT_EQ(frame, ULONG(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWFRAME, 0)));
    EXPECT_EQ(title, ULONG(WinQuerySysColor(HWND_DESKTOP, SYSCLR_ACTIVETITLE, 0)));
    EXPECT_EQ(body, ULONG(WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0)));
}

// A held box whose driver runs out ends as by its default button.
struct DefaultCase {
    ULONG style;
    ULONG answer;
};
const DefaultCase kDefaults[] = {
    {MB_OK, MBID_OK},
    {MB_YESNO, MBID_YES},
    {MB_YESNO | MB_DEFBUTTON2, MBID_NO},
    {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, MBID_IGNORE},
    {MB_OKCANCEL | MB_DEFBUTTON3, MBID_CANCEL}, // no third button: the last one
};

TEST_F(PmwinMsgBox, DriverRunningOutGivesTheDefaultButton) {
    for (const DefaultCase &c : kDefaults) {
        SCOPED_TRACE(c.style);
        // Without this the second case would find n at 1, past the single answer, and get MBID_OK
        // at once instead of being held.
        d_.opened.clear();
        d_.answers = {DRV_MBANSWER_HOLD};
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "x", "y", 1, c.style), c.answer);
    }
}

TEST_F(PmwinMsgBox, KeysReachTheBox) {
    d_.answers = {DRV_MBANSWER_HOLD, DRV_MBANSWER_HOLD};
    HWND before = Make(0, 0, 10, 10);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, before));
    d_.idle = [&]() -> BOOL {
        // DrvPostChar returns the window that took the key, so a null handle would mean that
        // nothing had the focus. Esc then ends the box as Cancel.
        EXPECT_NE(DrvPostChar(0, VK_ESC, 0), NULLHANDLE) << "the box has the focus";
        return TRUE;
    };
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "x", "y", 1, MB_OKCANCEL),
              ULONG(MBID_CANCEL));
    d_.idle = [&]() -> BOOL {
        // Enter takes the default button, which MB_DEFBUTTON2 makes the second of Yes and No.
        DrvPostChar(0, VK_ENTER, 0);
        return TRUE;
    };
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "x", "y", 1, MB_YESNO | MB_DEFBUTTON2),
              ULONG(MBID_NO));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), before) << "the focus comes back";
}

// Global because the hook is a plain function with no context argument. It outlives a test, so the
// test clears it before use.
std::vector<USHORT> helpTopics;

BOOL EXPENTRY RecordHelp(HAB, SHORT, USHORT topic, USHORT, PRECTL) {
    helpTopics.push_back(topic);
    return TRUE;
}

TEST_F(PmwinMsgBox, F1AsksForHelpAndLeavesTheBoxOpen) {
    helpTopics.clear();
    ASSERT_TRUE(WinSetHook(hab_, NULLHANDLE, HK_HELP,
                           reinterpret_cast<PFN>(reinterpret_cast<void (*)(void)>(RecordHelp)), 0));
    d_.answers = {DRV_MBANSWER_HOLD, DRV_MBANSWER_HOLD};
    int step = 0;
    d_.idle = [&]() -> BOOL {
        switch (step++) {
        case 0:
            DrvPostChar(0, VK_F1, 0);
            return TRUE;
        case 1:
            // The topic passed to the hook is the box's own id, 1004.
            EXPECT_EQ(helpTopics, std::vector<USHORT>{1004});
            EXPECT_EQ(d_.open, 1) << "Help closed the box";
            DrvPostChar(0, VK_F1, 0); // asked again: the box is still there to ask
            return TRUE;
        case 2:
            EXPECT_EQ(helpTopics.size(), 2u);
            DrvPostChar(0, VK_ENTER, 0);
            return TRUE;
        default:
            return FALSE;
        }
    };
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "error", "t", 1004, 0x6030), ULONG(MBID_OK));
    // Without a Help button F1 asks for nothing.
    d_.opened.clear();
    // With opened cleared and step back at 0, the next box is held by answers[0] again, and its
    // idle function sends F1 first and Enter from then on.
    step = 0;
    d_.idle = [&]() -> BOOL {
        DrvPostChar(0, step++ == 0 ? VK_F1 : VK_ENTER, 0);
        return TRUE;
    };
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "x", "y", 7, MB_OK), ULONG(MBID_OK));
    // Still the two requests from the first box, so F1 in a box with only MB_OK did not reach the
    // hook.
    EXPECT_EQ(helpTopics.size(), 2u);
    EXPECT_TRUE(WinReleaseHook(hab_, NULLHANDLE, HK_HELP,
                               reinterpret_cast<PFN>(reinterpret_cast<void (*)(void)>(RecordHelp)),
                               0));
}

} // namespace
