// entry_test.cpp: the entry-field class: EN_CHANGE for set texts and typing, EN_SETFOCUS and
// EN_KILLFOCUS, the text limit (32 by default), editing keys and the selection.
#include "../../dialogs/tests/support.h"

using namespace dlgtest;

namespace {

// Fixture for tests on dialog 100. Open() hands the window to the test, which destroys it itself
// at its end.
class PmwinDlgEntry : public DialogTest {
  protected:
    // Pending work runs before the record is cleared, so notes from loading and showing the dialog
    // stay out of the counts.
    HWND Open() {
        HWND dlg = Load(100);
        WinShowWindow(dlg, TRUE);
        DrvProcessPending();
        Received().clear();
        return dlg;
    }
    // mp1 of WM_CONTROL holds the control's id in the low word and the notification code in the
    // high word, so one comparison matches both. The count runs from the last clearing of
    // Received(), not from the last call.
    static size_t Notes(USHORT id, USHORT code) {
        size_t n = 0;
        for (const Msg &m : Only({WM_CONTROL}))
            if (m.mp1 == MAKEULONG(id, code))
                ++n;
        return n;
    }
};

} // namespace

TEST_F(PmwinDlgEntry, ChangesAndFocusAreNotified) {
    HWND dlg = Open();
    WinSetDlgItemText(dlg, 102, "12");
    EXPECT_EQ(Notes(102, EN_CHANGE), 1u);
    WinSetFocus(HWND_DESKTOP, Item(dlg, 102));
    EXPECT_EQ(Notes(102, EN_SETFOCUS), 1u);
    Type("345");
    // Notes() is cumulative: 1 from the set text plus 3 typed characters.
    EXPECT_EQ(Notes(102, EN_CHANGE), 4u) << "one per character";
    EXPECT_EQ(TextOf(Item(dlg, 102)), "12345") << "typing goes to the end of a set text";
    WinSetFocus(HWND_DESKTOP, Item(dlg, 103));
    EXPECT_EQ(Notes(102, EN_KILLFOCUS), 1u);
    EXPECT_EQ(Notes(103, EN_SETFOCUS), 1u);
    EXPECT_TRUE(LONGFROMMR(WinSendDlgItemMsg(dlg, 102, EM_QUERYCHANGED, MPVOID, MPVOID)));
    // The first query resets the changed flag, so a second one with no edit between reports none.
    EXPECT_FALSE(LONGFROMMR(WinSendDlgItemMsg(dlg, 102, EM_QUERYCHANGED, MPVOID, MPVOID)));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgEntry, TheTextLimit) {
    HWND dlg = Open();
    const std::string forty(40, 'x');
    WinSetDlgItemText(dlg, 102, forty.c_str());
    EXPECT_EQ(TextOf(Item(dlg, 102)), std::string(32, 'x')) << "32 characters by default";
    WinSendDlgItemMsg(dlg, 102, EM_SETTEXTLIMIT, MPFROMSHORT(5), MPVOID);
    WinSetDlgItemText(dlg, 102, "abc");
    WinSetFocus(HWND_DESKTOP, Item(dlg, 102));
    // Drops the notes of the set text and the focus change, leaving just those of the typing.
    Received().clear();
    Type("defg");
    EXPECT_EQ(TextOf(Item(dlg, 102)), "abcde");
    // With a limit of 5, "abc" leaves room for two: d and e go in with EN_CHANGE each, f and g are
    // refused with EN_OVERFLOW each.
    EXPECT_EQ(Notes(102, EN_OVERFLOW), 2u);
    EXPECT_EQ(Notes(102, EN_CHANGE), 2u);
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgEntry, EditingKeys) {
    struct Step {
        USHORT vk;
        USHORT ch;
        ULONG fs;
    };
    struct Case {
        const char *name;
        std::vector<Step> keys;
        const char *text;
    };
    const Case cases[] = {
        {"backspace", {{VK_BACKSPACE, 8, 0}}, "ab"},
        {"home, delete", {{VK_HOME, 0, 0}, {VK_DELETE, 0, 0}}, "bc"},
        {"left, type", {{VK_LEFT, 0, 0}, {0, 'x', 0}}, "abxc"},
        {"right at the end", {{VK_RIGHT, 0, 0}, {0, 'd', 0}}, "abcd"},
        {"select to the start", {{VK_HOME, 0, KC_SHIFT}, {0, 'z', 0}}, "z"},
        {"select one, delete", {{VK_LEFT, 0, KC_SHIFT}, {VK_DELETE, 0, 0}}, "ab"},
        {"backspace at the start", {{VK_HOME, 0, 0}, {VK_BACKSPACE, 8, 0}}, "abc"},
        {"space", {{VK_SPACE, ' ', 0}}, "abc "},
    };
    HWND dlg = Open();
    for (const Case &c : cases) {
        // All cases share one field, so the text must be set afresh, and that must also put the
        // cursor back after the c: "home, delete" leaves it at 0, yet the next case, left then x,
        // expects "abxc".
        WinSetDlgItemText(dlg, 102, "abc");
        WinSetFocus(HWND_DESKTOP, Item(dlg, 102));
        for (const Step &s : c.keys)
            Key(s.vk, s.ch, s.fs);
        EXPECT_EQ(TextOf(Item(dlg, 102)), c.text) << c.name;
    }
    // The last case left "abc ", four characters, so 1 to 3 lies within the text.
    WinSendDlgItemMsg(dlg, 102, EM_SETSEL, MPFROM2SHORT(1, 3), MPVOID);
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, 102, EM_QUERYSEL, MPVOID, MPVOID)),
              MAKEULONG(1, 3));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgEntry, RightAlignedTextEndsAtTheRightEdge) {
    HWND dlg = Open();
    HWND field = Item(dlg, 103);
    WinSetWindowText(field, "88");
    RECTL r;
    WinQueryWindowRect(field, &r);
    const ULONG text = static_cast<ULONG>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0));
    // "88" is short enough to fit in the right half, so a single text-coloured pel in the left
    // half means wrong alignment.
    const LONG half = (r.xLeft + r.xRight) / 2;
    EXPECT_EQ(CountPels(field, RECTL{r.xLeft, r.yBottom, half, r.yTop}, text), 0);
    EXPECT_GT(CountPels(field, RECTL{half, r.yBottom, r.xRight, r.yTop}, text), 0);
    WinDestroyWindow(dlg);
}
