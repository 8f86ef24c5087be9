// clipboard_test.cpp: the clipboard calls, the link to a live display's clipboard, and copy,
// cut and paste in the entry field and the multi-line editor.
#include "../../dialogs/tests/support.h"

#include "../../wm.h"

#include <cstring>

using namespace dlgtest;

namespace {

class PmwinClipboard : public DialogTest {
  protected:
    void TearDown() override {
        pmwin::SetStandInDisplay(nullptr);
        DosSetProcessCp(0);
        DialogTest::TearDown();
    }
    // From now on the display is the headless one with `link` as its clipboard, as a live
    // display's table holds one.
    void LinkTo(const pmwin::ClipboardBridge &link) {
        // The table is copied, so the caller's may go. Its ctx still points at the caller's
        // Bridge, which has to stay alive while copies and pastes can reach it.
        link_ = link;
        // Starting from a copy of the headless display leaves everything but the clipboard entry
        // as it was.
        display_ = pmwin::HeadlessBackend();
        display_.clipboard = &link_;
        pmwin::SetStandInDisplay(&display_);
    }
    HWND Open() {
        HWND dlg = Load(100);
        WinShowWindow(dlg, TRUE);
        DrvProcessPending();
        return dlg;
    }
    // Puts a text on the clipboard as a program would.
    void Put(const char *text) {
        // A failed ASSERT leaves this function only; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(WinOpenClipbrd(hab_));
        WinEmptyClipbrd(hab_);
        PVOID block = nullptr;
        // One byte more than the text, for its closing zero. Once WinSetClipbrdData has accepted
        // the block it belongs to the clipboard, so it is not freed here.
        ASSERT_EQ(DosAllocMem(&block, ULONG(std::strlen(text) + 1), PAG_COMMIT | PAG_WRITE),
                  NO_ERROR);
        std::memcpy(block, text, std::strlen(text) + 1);
        EXPECT_TRUE(WinSetClipbrdData(hab_, block, CF_TEXT, CFI_POINTER));
        WinCloseClipbrd(hab_);
    }
    std::string Get() {
        EXPECT_TRUE(WinOpenClipbrd(hab_));
        const PVOID data = WinQueryClipbrdData(hab_, CF_TEXT);
        // The text is copied while the clipboard is still open, as the block is the clipboard's
        // and not the caller's. "(none)" tells a missing text from an empty one.
        std::string text = data ? static_cast<const char *>(data) : "(none)";
        WinCloseClipbrd(hab_);
        return text;
    }

  private:
    pmwin::ClipboardBridge link_;
    pmwin::Backend display_{};
};

// Plays the other end of the link: it records what is copied and answers what is asked on a paste.
// The functions in table() reach it through ctx, so the object must not move or end while its
// table is in use.
struct Bridge {
    std::vector<std::string> copied;
    std::optional<std::string> offered; // what another program holds
    bool later = false;                 // its text comes later (ClipboardTextArrived)
    int asked = 0;
    pmwin::ClipboardBridge table() {
        pmwin::ClipboardBridge b;
        b.ctx = this;
        b.textCopied = [](void *ctx, std::string_view utf8) {
            static_cast<Bridge *>(ctx)->copied.emplace_back(utf8);
        };
        b.textWanted = [](void *ctx, std::string *utf8) {
            auto *self = static_cast<Bridge *>(ctx);
            // Counts every request, also those answered with Waiting or Own.
            ++self->asked;
            // Tested before `offered`, so while `later` is set an offered text is not handed out.
            if (self->later)
                return pmwin::ClipboardAnswer::Waiting;
            // Own sends the paste back to the clipboard's own text.
            if (!self->offered)
                return pmwin::ClipboardAnswer::Own;
            *utf8 = *self->offered;
            return pmwin::ClipboardAnswer::Text;
        };
        return b;
    }
};

} // namespace

// Opens are counted per thread: two opens need two closes, the clipboard can still be emptied
// between them, and a third close fails.
TEST_F(PmwinClipboard, CallsNeedTheClipboardOpen) {
    EXPECT_FALSE(WinEmptyClipbrd(hab_));
    EXPECT_EQ(WinQueryClipbrdData(hab_, CF_TEXT), nullptr);
    EXPECT_FALSE(WinCloseClipbrd(hab_));
    ASSERT_TRUE(WinOpenClipbrd(hab_));
    EXPECT_TRUE(WinOpenClipbrd(hab_)) << "the same thread may open it again";
    EXPECT_TRUE(WinCloseClipbrd(hab_));
    EXPECT_TRUE(WinEmptyClipbrd(hab_)) << "still open after the inner close";
    EXPECT_EQ(WinQueryClipbrdData(hab_, CF_TEXT), nullptr) << "empty";
    EXPECT_FALSE(WinSetClipbrdData(hab_, nullptr, 99, CFI_POINTER)) << "unknown format";
    EXPECT_TRUE(WinCloseClipbrd(hab_));
    EXPECT_FALSE(WinCloseClipbrd(hab_));
}

TEST_F(PmwinClipboard, TextStaysUntilEmptiedOrReplaced) {
    Put("first");
    EXPECT_EQ(Get(), "first");
    EXPECT_EQ(Get(), "first") << "reading leaves it";
    Put("second");
    EXPECT_EQ(Get(), "second");
    ASSERT_TRUE(WinOpenClipbrd(hab_));
    WinEmptyClipbrd(hab_);
    WinCloseClipbrd(hab_);
    EXPECT_EQ(Get(), "(none)");
}

// Text crosses the link as UTF-8 and is converted from and to the process code page: 0xF8 in code
// page 850 goes out as C2 B0.
TEST_F(PmwinClipboard, BridgeIsToldOfCopiesInUtf8AndAskedOnPaste) {
    Bridge bridge;
    const pmwin::ClipboardBridge table = bridge.table();
    LinkTo(table);
    ASSERT_EQ(DosSetProcessCp(850), NO_ERROR);
    // The literal is split because "\xF8C" would be read as one hex escape, with the C as a
    // further digit.
    Put("45\xF8"
        "C"); // 45°C in code page 850
    ASSERT_EQ(bridge.copied.size(), 1u) << "once, when the clipboard is closed";
    EXPECT_EQ(bridge.copied[0], "45\xC2\xB0"
                                "C");
    EXPECT_EQ(Get(), "45\xF8"
                     "C")
        << "nobody else holds a text: the clipboard's own";
    EXPECT_GE(bridge.asked, 1);
    // Reading in 850 gives '?' for the euro sign and turns C2 B0 back into 0xF8.
    bridge.offered = "5 \xE2\x82\xAC, 3 \xC2\xB0"; // 5 €, 3 °: no euro sign in 850
    EXPECT_EQ(Get(), "5 ?, 3 \xF8");
    // Code page 1208 is UTF-8, so the same offer now arrives with its bytes unchanged.
    ASSERT_EQ(DosSetProcessCp(1208), NO_ERROR);
    EXPECT_EQ(Get(), "5 \xE2\x82\xAC, 3 \xC2\xB0");
    EXPECT_EQ(bridge.copied.size(), 1u) << "reading copies nothing";
}

TEST_F(PmwinClipboard, EntryFieldKeys) {
    // One key press: a virtual key or a character, with 0 for the one not used, and the shift
    // flags.
    struct Step {
        USHORT vk, ch;
        ULONG fs;
    };
    struct Case {
        const char *name;
        std::vector<Step> keys;
        const char *text;      // of the field afterwards
        const char *clipboard; // afterwards
    };
    // The field holds "abcdef" with "cd" selected; the clipboard holds "XY".
    const Case cases[] = {
        {"Ctrl+C", {{0, 'c', KC_CTRL}}, "abcdef", "cd"},
        {"Ctrl+Insert", {{VK_INSERT, 0, KC_CTRL}}, "abcdef", "cd"},
        {"Ctrl+X", {{0, 'x', KC_CTRL}}, "abef", "cd"},
        {"Shift+Delete", {{VK_DELETE, 0, KC_SHIFT}}, "abef", "cd"},
        {"Ctrl+V", {{0, 'v', KC_CTRL}}, "abXYef", "XY"},
        {"Shift+Insert", {{VK_INSERT, 0, KC_SHIFT}}, "abXYef", "XY"},
        {"Ctrl+V as a control code", {{0, 0x16, KC_CTRL}}, "abXYef", "XY"},
        {"cut then paste twice",
         {{0, 'x', KC_CTRL}, {0, 'v', KC_CTRL}, {0, 'v', KC_CTRL}},
         "abcdcdef",
         "cd"},
        {"copy without a selection", {{VK_END, 0, 0}, {0, 'c', KC_CTRL}}, "abcdef", "XY"},
    };
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    // Each case starts from the same field, selection and clipboard. Cutting and pasting twice
    // goes "abcdef", "abef", "abcdef", "abcdcdef", as the cursor stays behind the pasted text. In
    // the last case VK_END drops the selection, so the copy finds nothing and "XY" remains.
    for (const Case &c : cases) {
        Put("XY");
        WinSetWindowText(field, "abcdef");
        WinSetFocus(HWND_DESKTOP, field);
        // Offsets lie between characters and the end is not included: 2 to 4 covers "cd".
        WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(2, 4), MPVOID);
        for (const Step &s : c.keys)
            Key(s.vk, s.ch, s.fs);
        EXPECT_EQ(TextOf(field), c.text) << c.name;
        EXPECT_EQ(Get(), c.clipboard) << c.name;
    }
    WinDestroyWindow(dlg);
}

TEST_F(PmwinClipboard, EntryFieldPasteStopsAtLineBreakAndLimit) {
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    // "one" takes 3 of the 6 characters, so of "12345" the field accepts "123" and reports the
    // cut-off rest with one EN_OVERFLOW.
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(6), MPVOID);
    WinSetFocus(HWND_DESKTOP, field);
    Put("one\r\ntwo");
    WinSetWindowText(field, "");
    WinSendMsg(field, EM_PASTE, MPVOID, MPVOID);
    EXPECT_EQ(TextOf(field), "one") << "up to the line break";
    // Drops the notifications of the first paste, so the overflow counted below can only come from
    // the second.
    Received().clear();
    Put("12345");
    WinSendMsg(field, EM_PASTE, MPVOID, MPVOID);
    EXPECT_EQ(TextOf(field), "one123") << "what fits the limit";
    size_t overflows = 0;
    // Adds 1 for a matching mp1 and 0 for other control notifications, which a paste may also
    // cause.
    for (const Msg &m : Only({WM_CONTROL}))
        overflows += m.mp1 == MAKEULONG(102, EN_OVERFLOW);
    EXPECT_EQ(overflows, 1u);
    WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(TRUE), MPVOID);
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 3), MPVOID);
    // On a read-only field the cut still puts the selected "one" on the clipboard but removes
    // nothing.
    WinSendMsg(field, EM_CUT, MPVOID, MPVOID);
    EXPECT_EQ(TextOf(field), "one123") << "a read-only field only copies";
    EXPECT_EQ(Get(), "one");
    WinDestroyWindow(dlg);
}

TEST_F(PmwinClipboard, EditorCopiesWithCrLfAndPastesLines) {
    HWND dlg = Open();
    HWND mle = Item(dlg, 104);
    WinSetWindowText(mle, "ab\ncd");
    WinSetFocus(HWND_DESKTOP, mle);
    // The editor counts a line break as one position, so 1 to 4 covers "b", the break and "c". The
    // clipboard gets the break as CR LF.
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(1), MPFROMLONG(4));
    Key(0, 'c', KC_CTRL);
    EXPECT_EQ(Get(), "b\r\nc");
    Key(VK_DELETE, 0, KC_SHIFT);
    EXPECT_EQ(TextOf(mle), "ad");
    // Mixed line ends on purpose: both the CR LF and the lone LF read back from the editor as CR
    // LF.
    Put("1\r\n2\n3");
    Key(VK_INSERT, 0, KC_SHIFT);
    EXPECT_EQ(TextOf(mle), "a1\r\n2\r\n3d");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(1))), TRUE);
    // The result is the number of characters cut, here the single "a".
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_CUT, MPVOID, MPVOID)), 1);
    EXPECT_EQ(Get(), "a");
    // Seven more characters do not fit a limit of 8. The editor refuses the whole paste, where the
    // entry field takes the part that fits.
    WinSendMsg(mle, MLM_SETTEXTLIMIT, MPFROMLONG(8), MPVOID);
    Put("toolong");
    WinSendMsg(mle, MLM_PASTE, MPVOID, MPVOID);
    EXPECT_EQ(TextOf(mle), "1\r\n2\r\n3d") << "a paste past the limit changes nothing";
    WinDestroyWindow(dlg);
}

// Another program's text that must be waited for: nothing is pasted meanwhile (not the
// clipboard's older text either), a second press adds no request, and the text lands in the
// control that asked when it comes, with CR LF line ends inside.
TEST_F(PmwinClipboard, AWaitedPasteLandsInTheAskingControlWhenItsTextComes) {
    Bridge bridge;
    bridge.later = true;
    const pmwin::ClipboardBridge table = bridge.table();
    LinkTo(table);
    HWND dlg = Open();
    HWND field = Item(dlg, 102), mle = Item(dlg, 104);
    // This text would show up in a control if a waiting paste fell back on the clipboard's own
    // copy.
    Put("older copy");
    struct Case {
        const char *name;
        HWND control;
        bool given;
        const char *arrived; // UTF-8 with LF line ends, as X has it
        const char *text;    // of the control afterwards
    };
    // The entry field stops at the first line break, so "new\ntext" leaves "new"; the editor keeps
    // the lines. The rows without a text also show that a wait can end with nothing pasted.
    const Case cases[] = {
        {"entry field", field, true, "new\ntext", "new"},
        {"editor", mle, true, "one\ntwo\r\nthree", "one\r\ntwo\r\nthree"},
        {"editor, no text came", mle, false, "", ""},
        {"entry field, no text came", field, false, "", ""},
    };
    for (const Case &c : cases) {
        WinSetWindowText(c.control, "");
        WinSetFocus(HWND_DESKTOP, c.control);
        // The count starts again for each case. Two presses ask twice, yet the text is inserted
        // once: "new", not "newnew".
        bridge.asked = 0;
        Key(0, 'v', KC_CTRL);
        Key(0, 'v', KC_CTRL);
        DrvProcessPending();
        EXPECT_EQ(TextOf(c.control), "") << c.name << ": pasted before the text came";
        EXPECT_EQ(bridge.asked, 2) << c.name;
        // Ends the wait. The paste may be done through the queue, so the messages are run before
        // the control is read.
        pmwin::ClipboardTextArrived(c.given, c.arrived);
        DrvProcessPending();
        EXPECT_EQ(TextOf(c.control), c.text) << c.name;
        // The paste has to use the text handed to ClipboardTextArrived; a new request to the
        // bridge would raise the count above 2.
        EXPECT_LE(bridge.asked, 2) << c.name << ": the text that came was asked for again";
    }
    WinDestroyWindow(dlg);
}

// A paste that waits for a display's text is forgotten when the display goes: the control
// then pastes the clipboard's own text, and a text that comes late lands nowhere.
TEST_F(PmwinClipboard, AWaitedPasteIsForgottenWhenTheDisplayGoes) {
    Bridge bridge;
    bridge.later = true;
    const pmwin::ClipboardBridge table = bridge.table();
    LinkTo(table);
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    Put("own");
    WinSetWindowText(field, "");
    WinSetFocus(HWND_DESKTOP, field);
    Key(0, 'v', KC_CTRL);
    DrvProcessPending();
    ASSERT_EQ(bridge.asked, 1);
    ASSERT_EQ(TextOf(field), "");
    // Without the link the next press no longer reaches the bridge, which is why `asked` is still
    // 1 at the end.
    pmwin::SetStandInDisplay(nullptr); // the headless display: no clipboard of its own
    Key(0, 'v', KC_CTRL);
    DrvProcessPending();
    EXPECT_EQ(TextOf(field), "own");
    // The wait went with the display, so this text has no control to land in and the field keeps
    // "own".
    pmwin::ClipboardTextArrived(true, "late");
    DrvProcessPending();
    EXPECT_EQ(TextOf(field), "own") << "the late text was pasted into the control that asked";
    EXPECT_EQ(bridge.asked, 1);
    WinDestroyWindow(dlg);
}

TEST_F(PmwinClipboard, AWaitedTextPastTheEditorsLimitIsRefusedAsAnyOther) {
    Bridge bridge;
    bridge.later = true;
    const pmwin::ClipboardBridge table = bridge.table();
    LinkTo(table);
    HWND dlg = Open();
    HWND mle = Item(dlg, 104);
    Put("old");
    WinSetWindowText(mle, "");
    WinSendMsg(mle, MLM_SETTEXTLIMIT, MPFROMLONG(1000), MPVOID);
    WinSetFocus(HWND_DESKTOP, mle);
    Received().clear();
    WinSendMsg(mle, MLM_PASTE, MPVOID, MPVOID);
    // 2 << 20 is 2,097,152 characters, far past the limit of 1000 set above, so the text is
    // refused whole and MLN_OVERFLOW is sent once.
    pmwin::ClipboardTextArrived(true, std::string(2 << 20, 'x'));
    DrvProcessPending();
    EXPECT_EQ(TextOf(mle), "") << "neither the long text nor the older copy";
    size_t overflows = 0;
    for (const Msg &m : Only({WM_CONTROL}))
        overflows += m.mp1 == MAKEULONG(104, MLN_OVERFLOW);
    EXPECT_EQ(overflows, 1u);
    // The paste that follows goes through at once, which shows that the refused one left no wait
    // behind in the editor.
    bridge.later = false; // the program now answers at once
    bridge.offered = "short";
    WinSendMsg(mle, MLM_PASTE, MPVOID, MPVOID);
    EXPECT_EQ(TextOf(mle), "short");
    WinDestroyWindow(dlg);
}

TEST_F(PmwinClipboard, CopiesGoToTheDisplayWithLfLineEnds) {
    Bridge bridge;
    const pmwin::ClipboardBridge table = bridge.table();
    LinkTo(table);
    HWND dlg = Open();
    HWND mle = Item(dlg, 104);
    WinSetWindowText(mle, "ab\ncd\nef");
    WinSetFocus(HWND_DESKTOP, mle);
    // The text has 8 positions with each break counted as one, so 1 to 8 takes everything but the
    // "a".
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(1), MPFROMLONG(8));
    Key(0, 'c', KC_CTRL);
    ASSERT_EQ(bridge.copied.size(), 1u);
    // The same copy has two forms: the display is given LF, while a program that reads the
    // clipboard gets CR LF. `offered` is not set, so Get() reads the clipboard's own text.
    EXPECT_EQ(bridge.copied[0], "b\ncd\nef");
    EXPECT_EQ(Get(), "b\r\ncd\r\nef") << "the clipboard keeps CR LF";
    WinDestroyWindow(dlg);
}
