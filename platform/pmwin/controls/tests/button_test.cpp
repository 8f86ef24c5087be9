// button_test.cpp: the button class: push buttons post WM_COMMAND to their owner; check boxes
// and radio buttons change their state (and their group's) and send BN_CLICKED; BM_SETCHECK
// and BM_QUERYCHECKINDEX; clicks by mouse, space bar, Enter and BM_CLICK.
#include "../../dialogs/tests/support.h"

using namespace dlgtest;

namespace {

class PmwinDlgButton : public DialogTest {
  protected:
    // Shows the dialog, lets the pending messages run and only then empties the record. In that
    // order the tests count just what their own actions cause, not the traffic of opening.
    HWND Open() {
        // Commands are only recorded: the dialog stays open.
        OnMessage([](HWND, ULONG msg, MPARAM, MPARAM) -> std::optional<MRESULT> {
            if (msg == WM_COMMAND)
                return MRFROMLONG(0);
            return std::nullopt;
        });
        HWND dlg = Load(100);
        WinShowWindow(dlg, TRUE);
        DrvProcessPending();
        Received().clear();
        return dlg;
    }
    static ULONG Check(HWND dlg, ULONG id) {
        return LONGFROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, MPVOID, MPVOID));
    }
};

} // namespace

TEST_F(PmwinDlgButton, ClicksNotifyTheOwner) {
    HWND dlg = Open();
    // One click and its expected outcome. The rows run in order on the same dialog, so a row
    // starts from the state the one before it left.
    struct Case {
        ULONG id;
        ULONG msg;     // what reaches the dialog
        uintptr_t mp1; // its first parameter
        uintptr_t mp2;
        ULONG checkAfter;
    };
    // Check box 110 is clicked twice and toggles, 1 and then 0. Radio button 121 is clicked twice
    // too but stays at 1, and its second click still sends BN_CLICKED.
    const Case cases[] = {
        {DID_OK, WM_COMMAND, DID_OK, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE), 0},
        {110, WM_CONTROL, MAKEULONG(110, BN_CLICKED), 0, 1},
        {110, WM_CONTROL, MAKEULONG(110, BN_CLICKED), 0, 0},
        {121, WM_CONTROL, MAKEULONG(121, BN_CLICKED), 0, 1},
        {121, WM_CONTROL, MAKEULONG(121, BN_CLICKED), 0, 1},
    };
    for (const Case &c : cases) {
        // Emptied for each row, so the size check below means one notification per click.
        Received().clear();
        Click(Item(dlg, c.id));
        auto got = Only({WM_COMMAND, WM_CONTROL});
        ASSERT_EQ(got.size(), 1u) << c.id << ": " << Describe(Received());
        EXPECT_EQ(got[0].msg, c.msg) << c.id;
        EXPECT_EQ(got[0].mp1, c.mp1) << c.id;
        // For WM_COMMAND mp2 holds the source and the mouse flag, known in advance. For WM_CONTROL
        // it is the control's window handle, known only at run time, so the 0 in those rows is not
        // compared.
        if (c.msg == WM_COMMAND)
            EXPECT_EQ(got[0].mp2, c.mp2) << c.id;
        else
            EXPECT_EQ(got[0].mp2, static_cast<uintptr_t>(Item(dlg, c.id))) << c.id;
        EXPECT_EQ(Check(dlg, c.id), c.checkAfter) << c.id;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, c.id)) << "a click focuses";
    }
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgButton, RadioButtonsOfAGroupExcludeEachOther) {
    HWND dlg = Open();
    // With nothing checked the index is -1, which reads as the largest ULONG after the conversion.
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, 120, BM_QUERYCHECKINDEX, MPVOID, MPVOID)),
              static_cast<ULONG>(-1))
        << "none checked";
    // The order 122, 120, 121 makes the check move both down and up within the group.
    for (ULONG id : {122u, 120u, 121u}) {
        Click(Item(dlg, id));
        for (ULONG r : {120u, 121u, 122u})
            EXPECT_EQ(Check(dlg, r), r == id ? 1u : 0u) << "after clicking " << id;
        // Any asked member answers for the whole group, with an index counted from its first
        // button: after a click on 121 both 120 and 122 give 121 - 120 = 1.
        for (ULONG asked : {120u, 122u})
            EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, asked, BM_QUERYCHECKINDEX, MPVOID, MPVOID)),
                      id - 120)
                << "asked " << asked;
    }
    EXPECT_EQ(Check(dlg, 110), 0u) << "another group is not touched";
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgButton, SetCheckReturnsThePreviousStateAndNotifiesNobody) {
    HWND dlg = Open();
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, 120, BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0u);
    // Returns the old state of 121 itself, which is 0 although 120 is already checked. From here
    // two radio buttons of one group are checked at once, since exclusion comes with clicks and
    // not with BM_SETCHECK.
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, 121, BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0u);
    EXPECT_EQ(Check(dlg, 120), 1u) << "BM_SETCHECK leaves the group alone";
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, 120, BM_SETCHECK, MPFROMSHORT(0), MPVOID)), 1u);
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, 110, BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0u);
    EXPECT_EQ(Check(dlg, 110), 1u);
    // A notification could also be posted, so the queue is run before the record is found empty.
    DrvProcessPending();
    EXPECT_TRUE(Only({WM_CONTROL, WM_COMMAND}).empty()) << Describe(Received());
    WinDestroyWindow(dlg);
}

// Expects three commands in order: Enter and then the space bar on the focused DID_CANCEL, and
// BM_CLICK sent to DID_OK.
TEST_F(PmwinDlgButton, KeysAndBmClickPressTheButton) {
    HWND dlg = Open();
    WinSetFocus(HWND_DESKTOP, Item(dlg, 111));
    Key(VK_SPACE, ' ');
    EXPECT_EQ(Check(dlg, 111), 1u);
    WinSetFocus(HWND_DESKTOP, Item(dlg, DID_CANCEL));
    Key(VK_NEWLINE, '\r');
    Key(VK_SPACE, ' ');
    // BM_CLICK works on the button it is sent to, though the focus was given to DID_CANCEL.
    WinSendDlgItemMsg(dlg, DID_OK, BM_CLICK, MPFROMSHORT(TRUE), MPVOID);
    DrvProcessPending();
    auto commands = Only({WM_COMMAND});
    ASSERT_EQ(commands.size(), 3u) << Describe(Received());
    EXPECT_EQ(commands[0].mp1, static_cast<uintptr_t>(DID_CANCEL));
    // The high half is FALSE because a key pressed the button; a mouse click gives TRUE there, as
    // in ClicksNotifyTheOwner.
    EXPECT_EQ(commands[0].mp2, static_cast<uintptr_t>(MAKEULONG(CMDSRC_PUSHBUTTON, FALSE)));
    EXPECT_EQ(commands[1].mp1, static_cast<uintptr_t>(DID_CANCEL));
    EXPECT_EQ(commands[2].mp1, static_cast<uintptr_t>(DID_OK));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgButton, ReleasingOutsideIsNoClick) {
    HWND dlg = Open();
    POINTL in = CenterOf(Item(dlg, 110));
    DrvPostMouse(WM_BUTTON1DOWN, in.x, in.y, 0);
    DrvProcessPending(); // the press takes the capture, which the release then goes to
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), Item(dlg, 110));
    // The point is far outside the button, but the capture still brings the release to it, so the
    // button itself has to tell that this is no click.
    DrvPostMouse(WM_BUTTON1UP, in.x + 300, in.y + 200, 0);
    DrvProcessPending();
    EXPECT_EQ(Check(dlg, 110), 0u);
    EXPECT_TRUE(Only({WM_CONTROL}).empty());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE) << "the capture ends with the release";
    WinDestroyWindow(dlg);
}
