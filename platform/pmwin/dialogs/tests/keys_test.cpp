// keys_test.cpp: WinDefDlgProc's keyboard and close handling: Escape, the frame's close and
// its close button become DID_CANCEL; Tab and Shift-Tab walk the WS_TABSTOP items; the arrow
// keys stay within a WS_GROUP group; Enter presses the default button; mnemonics; and
// WinEnumDlgItem.
#include "support.h"

using namespace dlgtest;

namespace {

class PmwinDlgKeys : public DialogTest {
  protected:
    // Loads dialog 100 and shows it the way WinProcessDlg does, with the focus on `focus`.
    HWND Open(ULONG focus = 102) {
        HWND dlg = Load(100);
        WinShowWindow(dlg, TRUE);
        WinSetFocus(HWND_DESKTOP, Item(dlg, focus));
        DrvProcessPending();
        return dlg;
    }
    static USHORT FocusId() { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }
};

} // namespace

TEST_F(PmwinDlgKeys, EscapeAndCloseBecomeCancelCommands) {
    struct Case {
        const char *how;
        ULONG focus;
        std::function<void(HWND)> act;
    };
    const Case cases[] = {
        {"Escape in an entry field", 102, [](HWND) { Key(VK_ESC); }},
        {"Escape in an editor", 104, [](HWND) { Key(VK_ESC); }},
        {"Escape on a button", DID_OK, [](HWND) { Key(VK_ESC); }},
        {"SC_CLOSE", 102,
         [](HWND dlg) {
             WinPostMsg(dlg, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, 0));
         }},
        {"WM_CLOSE", 102, [](HWND dlg) { WinPostMsg(dlg, WM_CLOSE, MPVOID, MPVOID); }},
        {"the close button", 102,
         [](HWND dlg) {
             RECTL r;
             WinQueryWindowRect(dlg, &r);
             const LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
             const LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
             ClickAt(dlg, r.xRight - b - th / 2, r.yTop - b - th / 2);
         }},
    };
    for (const Case &c : cases) {
        Received().clear();
        ClearSteps();
        HWND dlg = Load(100);
        ASSERT_NE(dlg, NULLHANDLE);
        Steps({[&] {
                   WinSetFocus(HWND_DESKTOP, Item(dlg, c.focus));
                   c.act(dlg);
               },
               [] { ADD_FAILURE() << "still open"; }});
        EXPECT_EQ(WinProcessDlg(dlg), static_cast<ULONG>(DID_CANCEL)) << c.how;
        auto commands = Only({WM_COMMAND});
        ASSERT_EQ(commands.size(), 1u) << c.how;
        EXPECT_EQ(commands[0].mp1, static_cast<uintptr_t>(DID_CANCEL)) << c.how;
        EXPECT_TRUE(Only({WM_QUIT}).empty()) << c.how;
        WinDestroyWindow(dlg);
    }
    QMSG q{};
    EXPECT_FALSE(WinPeekMsg(hab_, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "a dialog's close does not end the application";
}

TEST_F(PmwinDlgKeys, TabWalksTheTabStopsInTemplateOrder) {
    HWND dlg = Open(102);
    // 104 ignores tabs; 105 takes them as text, so Tab is pressed elsewhere from there on.
    const USHORT forward[] = {103, 104, 105};
    for (USHORT id : forward) {
        Key(VK_TAB, '\t');
        EXPECT_EQ(FocusId(), id);
    }
    Key(VK_TAB, '\t');
    EXPECT_EQ(FocusId(), 105) << "an editor without MLS_IGNORETAB keeps the tab";
    EXPECT_EQ(TextOf(Item(dlg, 105)), "\t");
    WinSetFocus(HWND_DESKTOP, Item(dlg, 110));
    // Radio buttons without WS_TABSTOP and the hidden button are passed over; the end wraps.
    const USHORT after[] = {111, DID_OK, DID_CANCEL, 102};
    for (USHORT id : after) {
        Key(VK_TAB, '\t');
        EXPECT_EQ(FocusId(), id);
    }
    const USHORT back[] = {DID_CANCEL, DID_OK, 111, 110, 105};
    for (USHORT id : back) {
        Key(VK_BACKTAB);
        EXPECT_EQ(FocusId(), id);
    }
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgKeys, ArrowsStayInTheGroupAndSelectRadioButtons) {
    HWND dlg = Open(110);
    Key(VK_DOWN);
    EXPECT_EQ(FocusId(), 111);
    Key(VK_RIGHT);
    EXPECT_EQ(FocusId(), 110) << "wraps within the group 110-111";
    Key(VK_UP);
    EXPECT_EQ(FocusId(), 111);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(Item(dlg, 110), BM_QUERYCHECK, MPVOID, MPVOID)), 0u)
        << "check boxes are not clicked by moving";

    WinSetFocus(HWND_DESKTOP, Item(dlg, 120));
    Received().clear();
    // Group 120, 121, 122 and the static 130, which takes no focus.
    const USHORT walk[] = {121, 122, 120};
    for (USHORT id : walk) {
        Key(VK_DOWN);
        EXPECT_EQ(FocusId(), id);
        for (USHORT r : {120, 121, 122})
            EXPECT_EQ(LONGFROMMR(WinSendMsg(Item(dlg, r), BM_QUERYCHECK, MPVOID, MPVOID)),
                      r == id ? 1u : 0u)
                << "after moving to " << id;
    }
    auto clicked = Only({WM_CONTROL});
    ASSERT_EQ(clicked.size(), 3u);
    EXPECT_EQ(clicked[0].mp1, static_cast<uintptr_t>(MAKEULONG(121, BN_CLICKED)));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgKeys, EnterPressesTheDefaultButton) {
    HWND dlg = Load(200);
    ASSERT_NE(dlg, NULLHANDLE);
    Steps({[] { Key(VK_NEWLINE, '\r'); }, [] { ADD_FAILURE() << "still open"; }});
    EXPECT_EQ(WinProcessDlg(dlg), 201u);
    WinDestroyWindow(dlg);
}

// Dialog 100 names no BS_DEFAULT button: its DID_OK push button is the default, pressed by
// Enter from a control that does not take Enter; a focused push button presses itself; an
// editor takes Enter as a line break; a disabled DID_OK leaves Enter without a button.
TEST_F(PmwinDlgKeys, WithoutABsDefaultButtonEnterPressesDidOk) {
    const struct {
        const char *how;
        ULONG focus;
        bool disableOk;
        ULONG result; // 0: the dialog stays open
    } cases[] = {
        {"entry field", 102, false, DID_OK},
        {"check box", 110, false, DID_OK},
        {"radio button", 120, false, DID_OK},
        {"editor ignoring tabs", 104, false, 0},
        {"editor", 105, false, 0},
        {"Cancel focused", DID_CANCEL, false, DID_CANCEL},
        {"OK disabled", 102, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        ClearSteps();
        HWND dlg = Load(100);
        ASSERT_NE(dlg, NULLHANDLE);
        if (c.disableOk)
            WinEnableWindow(Item(dlg, DID_OK), FALSE);
        bool open = false;
        Steps({[&] {
                   WinSetFocus(HWND_DESKTOP, Item(dlg, c.focus));
                   Key(VK_NEWLINE, '\r');
               },
               [&] {
                   open = true;
                   WinDismissDlg(dlg, 0);
               }});
        const ULONG result = WinProcessDlg(dlg);
        EXPECT_EQ(open ? 0u : result, c.result);
        EXPECT_EQ(open, c.result == 0);
        WinDestroyWindow(dlg);
    }
}

// Keys queued together (a fast typist, or a display that hands over several at once) go to
// the window that has the focus when each is taken: the letters after a Tab land in the next
// field, the first letter in the one that had the focus.
TEST_F(PmwinDlgKeys, QueuedKeysFollowTheFocusThatATabMoves) {
    HWND dlg = Open(102);
    DrvPostChar('a', 0, KC_CHAR);
    DrvPostChar('\t', VK_TAB, 0);
    DrvPostChar('b', 0, KC_CHAR);
    DrvPostChar('c', 0, KC_CHAR);
    DrvPostChar(0, VK_BACKTAB, 0);
    DrvPostChar('d', 0, KC_CHAR);
    DrvProcessPending();
    EXPECT_EQ(TextOf(Item(dlg, 102)), "d") << "Tab back selected it all: d replaced a";
    EXPECT_EQ(TextOf(Item(dlg, 103)), "bc");
    EXPECT_EQ(FocusId(), 102);
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgKeys, MnemonicsFocusTheirControls) {
    HWND dlg = Open(DID_OK);
    Key(0, 'n');
    EXPECT_EQ(FocusId(), 102) << "the static's mnemonic gives the next tab item the focus";
    Key(0, 'c');
    EXPECT_EQ(TextOf(Item(dlg, 102)), "c") << "in an entry field a letter is text";
    EXPECT_EQ(FocusId(), 102);
    Key(0, 'c', KC_ALT);
    EXPECT_EQ(FocusId(), 110) << "with Alt it is a mnemonic";
    EXPECT_EQ(LONGFROMMR(WinSendMsg(Item(dlg, 110), BM_QUERYCHECK, MPVOID, MPVOID)), 1u)
        << "and presses the button";
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgKeys, EnumDlgItemWalksTabsAndGroups) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    struct Case {
        ULONG from; // 0: none
        ULONG code;
        ULONG expected;
    };
    const Case cases[] = {
        {0, EDI_FIRSTTABITEM, 102},
        {0, EDI_LASTTABITEM, DID_CANCEL},
        {102, EDI_NEXTTABITEM, 103},
        {DID_CANCEL, EDI_NEXTTABITEM, 102},
        {102, EDI_PREVTABITEM, DID_CANCEL},
        {120, EDI_NEXTTABITEM, DID_OK},
        {121, EDI_FIRSTGROUPITEM, 120},
        {120, EDI_LASTGROUPITEM, 130},
        {122, EDI_NEXTGROUPITEM, 130},
        {130, EDI_NEXTGROUPITEM, 120},
        {120, EDI_PREVGROUPITEM, 130},
        {110, EDI_NEXTGROUPITEM, 111},
        {DID_OK, EDI_NEXTGROUPITEM, DID_CANCEL},
        {DID_CANCEL, EDI_NEXTGROUPITEM, DID_OK},
    };
    for (const Case &c : cases) {
        HWND from = c.from ? Item(dlg, c.from) : NULLHANDLE;
        HWND got = WinEnumDlgItem(dlg, from, c.code);
        EXPECT_EQ(WinQueryWindowUShort(got, QWS_ID), c.expected)
            << "from " << c.from << " code " << c.code;
    }
    WinDestroyWindow(dlg);
}
