// loop_test.cpp: WinProcessDlg's modal loop: the dialog shows with the focus on its first tab
// item, the loop runs the idle driver and the thread's other windows, and it returns the value
// given to WinDismissDlg; the driver running out or WM_QUIT end it as DID_CANCEL.
#include "support.h"

using namespace dlgtest;

namespace {

class PmwinDlgLoop : public DialogTest {};

// Messages whose order the first test pins down. Others, such as painting or activation, are left
// out so that they cannot disturb the comparison.
constexpr ULONG kWatched[] = {WM_INITDLG, WM_COMMAND, WM_CONTROL, WM_TIMER, WM_CLOSE};

// Reduces the record to pairs of message and mp1 in order of arrival. The values in kWatched must
// differ from one another, or a message would be listed twice.
std::vector<std::pair<ULONG, uintptr_t>> Watched() {
    std::vector<std::pair<ULONG, uintptr_t>> out;
    for (const Msg &m : Received())
        for (ULONG w : kWatched)
            if (m.msg == w)
                out.emplace_back(m.msg, m.mp1);
    return out;
}

} // namespace

TEST_F(PmwinDlgLoop, ReturnsWhatWinDismissDlgWasGiven) {
    struct Case {
        ULONG command; // posted as WM_COMMAND, which WinDefDlgProc turns into the result
        ULONG result;
    };
    const Case cases[] = {{DID_OK, DID_OK}, {DID_CANCEL, DID_CANCEL}, {1234, 1234}};
    for (const Case &c : cases) {
        // The fixture clears the record once per test, so each round has to drop the previous
        // dialog's messages before it loads the next.
        Received().clear();
        HWND dlg = Load(100);
        ASSERT_NE(dlg, NULLHANDLE);
        bool shownInLoop = false;
        // The step runs from the idle procedure inside WinProcessDlg, once the loop has nothing
        // else to do. If it never ran, shownInLoop would stay false and the check below would
        // fail.
        Steps({[&] {
            shownInLoop = WinIsWindowVisible(dlg) != FALSE;
            WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(c.command), MPFROM2SHORT(CMDSRC_OTHER, 0));
        }});
        EXPECT_EQ(WinProcessDlg(dlg), c.result);
        EXPECT_TRUE(shownInLoop);
        EXPECT_FALSE(WinIsWindowVisible(dlg)) << "dismissed dialogs are hidden";
        EXPECT_TRUE(WinIsWindow(hab_, dlg)) << "and live on until destroyed";
        // The first tab item's focus notifications frame the loop.
        const std::vector<std::pair<ULONG, uintptr_t>> expected = {
            {WM_INITDLG, Item(dlg, 102)},
            {WM_CONTROL, MAKEULONG(102, EN_SETFOCUS)},
            {WM_COMMAND, c.command},
            {WM_CONTROL, MAKEULONG(102, EN_KILLFOCUS)}};
        EXPECT_EQ(Watched(), expected) << Describe(Received());
        WinDestroyWindow(dlg);
    }
}

// The dialog is dismissed while Load is still running, before WinProcessDlg is called. The value 7
// has to be kept until then. Returning a result from the handler also keeps WM_INITDLG from
// reaching WinDefDlgProc.
TEST_F(PmwinDlgLoop, DismissedInInitDlgReturnsAtOnce) {
    OnMessage([](HWND hwnd, ULONG msg, MPARAM, MPARAM) -> std::optional<MRESULT> {
        if (msg != WM_INITDLG)
            return std::nullopt;
        WinDismissDlg(hwnd, 7);
        return MRFROMLONG(FALSE);
    });
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_EQ(WinProcessDlg(dlg), 7u);
    EXPECT_EQ(IdleCalls(), 0) << "no loop ran";
    EXPECT_TRUE(Only({WM_SHOW}).empty()) << "never shown";
    WinDestroyWindow(dlg);
}

// With no steps queued, the first idle call finds nothing and returns FALSE, which ends the loop.
// That is why exactly one call is counted.
TEST_F(PmwinDlgLoop, TheDriverRunningOutEndsItAsCancel) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_CANCEL));
    EXPECT_EQ(IdleCalls(), 1);
    EXPECT_TRUE(Only({WM_COMMAND}).empty()) << "ended without a command";
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgLoop, QuitEndsItAsCancelAndStaysForTheLoopOutside) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    // The second step is a tripwire: it runs if the loop goes idle again after WM_QUIT has
    // arrived.
    Steps({[] { WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID); },
           [] { ADD_FAILURE() << "the loop ran on after WM_QUIT"; }});
    EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_CANCEL));
    QMSG q{};
    // The message must still be in the queue after the dialog's loop has ended, so that an
    // enclosing message loop can end as well.
    EXPECT_TRUE(WinPeekMsg(hab_, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgLoop, OtherWindowsKeepTheirMessagesAndTimers) {
    // Static because the window procedure is a lambda without captures, as a plain function
    // pointer requires, and it can still reach a static local. It is cleared since it outlives a
    // single run of the test.
    static std::vector<ULONG> got;
    got.clear();
    WinRegisterClass(
        hab_, "DlgLoopBystander",
        [](HWND h, ULONG m, MPARAM a, MPARAM b) -> MRESULT {
            if (m == WM_TIMER || m == WM_USER)
                got.push_back(m);
            return WinDefWindowProc(h, m, a, b);
        },
        0, 0);
    HWND other = WinCreateWindow(HWND_DESKTOP, "DlgLoopBystander", "", 0, 0, 0, 10, 10, NULLHANDLE,
                                 HWND_TOP, 0, nullptr, nullptr);
    ASSERT_TRUE(WinStartTimer(hab_, other, 1, 100));
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    // One step runs per idle call, so the posted WM_USER is handled before the clock moves.
    // Advancing by 250 with a timer of 100 passes the marks at 100 and 200 but not 300, hence two
    // WM_TIMER messages.
    Steps({[&] { WinPostMsg(other, WM_USER, MPVOID, MPVOID); }, [] { DrvAdvanceClock(250); },
           [&] { WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPVOID); }});
    EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_OK));
    EXPECT_EQ(got, (std::vector<ULONG>{WM_USER, WM_TIMER, WM_TIMER}));
    WinDestroyWindow(dlg);
    WinDestroyWindow(other);
}

TEST_F(PmwinDlgLoop, TheFocusGoesInAndBackToTheOwner) {
    HWND owner = PlainWindow(HWND_DESKTOP, 0, 0, 100, 100);
    WinSetFocus(HWND_DESKTOP, owner);
    HWND dlg = Load(100, nullptr, owner);
    ASSERT_NE(dlg, NULLHANDLE);
    // Loading alone must leave the focus with the owner. It moves to 102 when WinProcessDlg shows
    // the dialog, and returns to the owner once the dialog is dismissed.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), owner) << "a hidden dialog takes no focus yet";
    HWND inLoop = NULLHANDLE;
    Steps({[&] {
        inLoop = WinQueryFocus(HWND_DESKTOP);
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPVOID);
    }});
    WinProcessDlg(dlg);
    EXPECT_EQ(inLoop, Item(dlg, 102)) << "the first tab item";
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), owner);
    WinDestroyWindow(dlg);
    WinDestroyWindow(owner);
}

// Dialog 600 offers no control to take the focus, so the frame window itself must have it while
// the loop runs. The step dismisses directly, without going through WM_COMMAND.
TEST_F(PmwinDlgLoop, AnEmptyDialogTakesTheFocusItself) {
    HWND dlg = Load(600);
    ASSERT_NE(dlg, NULLHANDLE);
    HWND inLoop = NULLHANDLE;
    Steps({[&] {
        inLoop = WinQueryFocus(HWND_DESKTOP);
        WinDismissDlg(dlg, 5);
    }});
    EXPECT_EQ(WinProcessDlg(dlg), 5u);
    EXPECT_EQ(inLoop, dlg);
    WinDestroyWindow(dlg);
}

// The second run uses a different value, 4 after 3, so a result or a dismissed state left over
// from the first loop would be noticed.
TEST_F(PmwinDlgLoop, ADialogRunsAgainAfterItsFirstLoop) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    Steps({[&] { WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(3), MPVOID); }});
    EXPECT_EQ(WinProcessDlg(dlg), 3u);
    Steps({[&] { WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(4), MPVOID); }});
    EXPECT_EQ(WinProcessDlg(dlg), 4u);
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgLoop, DlgBoxLoadsRunsAndDestroys) {
    int param = 0;
    // The handler writes through the creation parameter, then returns nullopt so that
    // WinDefDlgProc still does its default work.
    OnMessage([](HWND, ULONG msg, MPARAM, MPARAM mp2) -> std::optional<MRESULT> {
        if (msg == WM_INITDLG)
            *static_cast<int *>(PVOIDFROMMP(mp2)) = 1;
        return std::nullopt;
    });
    Steps({[] {
        // WinDlgBox does not hand out the dialog's handle while it runs, so the step finds it as
        // the parent of the focused control.
        HWND dlg = WinQueryWindow(WinQueryFocus(HWND_DESKTOP), QW_PARENT);
        WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(9), MPVOID);
    }});
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, NULLHANDLE, RecordingDlgProc, NULLHANDLE, 100, &param), 9u);
    EXPECT_EQ(param, 1);
    ASSERT_FALSE(Received().empty());
    // The handle comes from the record, as the dialog no longer exists by the time WinDlgBox has
    // returned.
    EXPECT_FALSE(WinIsWindow(hab_, Received()[0].hwnd));
    EXPECT_EQ(Received().back().msg, static_cast<ULONG>(WM_DESTROY));
}

// A bare WC_FRAME window has the same class as a loaded dialog, so the class alone must not be
// enough to pass for one. The third handle belongs to no window created here. The idle count of 0
// shows that no loop was entered for any of them.
TEST_F(PmwinDlgLoop, OnlyDialogsCanBeProcessed) {
    HWND plain = PlainWindow(HWND_DESKTOP, 0, 0, 10, 10);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "frame", 0, 0, 0, 50, 50, NULLHANDLE,
                                 HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(frame, NULLHANDLE);
    for (HWND h : {plain, frame, static_cast<HWND>(0x12345678)}) {
        EXPECT_EQ(WinProcessDlg(h), static_cast<ULONG>(DID_ERROR));
        EXPECT_FALSE(WinDismissDlg(h, 1));
    }
    EXPECT_EQ(IdleCalls(), 0);
    WinDestroyWindow(frame);
    WinDestroyWindow(plain);
}
