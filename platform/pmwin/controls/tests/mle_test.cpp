// mle_test.cpp: the multi-line editor: line breaks given back as CR LF, lines and insertion
// points, the selection, the text limit, editing keys, word wrap, notifications, the mouse.
#include "../../dialogs/tests/support.h"

#include <cstring>

using namespace dlgtest;

namespace {

// Fixture that keeps the dialog in dlg_, so that Send() can address its controls by id and
// TearDown() can destroy it even when a failed ASSERT leaves a test early.
class PmwinDlgMle : public DialogTest {
  protected:
    // Must run before Send(), which uses dlg_. Clearing the record last makes the counts of
    // Notes() start at zero.
    HWND Open() {
        dlg_ = Load(100);
        WinShowWindow(dlg_, TRUE);
        DrvProcessPending();
        Received().clear();
        return dlg_;
    }
    // dlg_ is NULLHANDLE if Open() never ran. The dialog goes before the base class takes down its
    // own state.
    void TearDown() override {
        if (dlg_)
            WinDestroyWindow(dlg_);
        DialogTest::TearDown();
    }
    // Both parameters travel as whole LONGs, so -1 arrives intact. Messages that pack two shorts
    // into one parameter need them combined first.
    LONG Send(ULONG id, ULONG msg, LONG mp1 = 0, LONG mp2 = 0) {
        return static_cast<LONG>(
            LONGFROMMR(WinSendDlgItemMsg(dlg_, id, msg, MPFROMLONG(mp1), MPFROMLONG(mp2))));
    }
    // Counts since Received() was last cleared; the id sits in the low word of mp1 and the code in
    // the high word.
    size_t Notes(USHORT id, USHORT code) {
        size_t n = 0;
        for (const Msg &m : Only({WM_CONTROL}))
            if (m.mp1 == MAKEULONG(id, code))
                ++n;
        return n;
    }
    HWND dlg_ = NULLHANDLE;
};

} // namespace

TEST_F(PmwinDlgMle, LineBreaksComeBackAsCrLf) {
    Open();
    struct Case {
        const char *in;
        const char *out;
        LONG lines;
        LONG internalLength; // a line break counts one
    };
    // CR, LF and CR LF each make one break. "a\n\nb" has two, so 3 lines and an internal length of
    // 4, but 6 characters when given back. A break at the end opens an empty last line, and the
    // empty text still has one line.
    const Case cases[] = {
        {"a\nb", "a\r\nb", 2, 3}, {"a\r\nb", "a\r\nb", 2, 3},
        {"a\rb", "a\r\nb", 2, 3}, {"a\n\nb", "a\r\n\r\nb", 3, 4},
        {"", "", 1, 0},           {"x\n", "x\r\n", 2, 2},
        {"one", "one", 1, 3},
    };
    for (const Case &c : cases) {
        WinSetDlgItemText(dlg_, 104, c.in);
        EXPECT_EQ(TextOf(Item(dlg_, 104)), c.out) << c.in;
        EXPECT_EQ(WinQueryDlgItemTextLength(dlg_, 104), static_cast<LONG>(std::strlen(c.out)));
        EXPECT_EQ(Send(104, MLM_QUERYLINECOUNT), c.lines) << c.in;
        EXPECT_EQ(Send(104, MLM_QUERYTEXTLENGTH), c.internalLength) << c.in;
        // From 0 with a count of -1, meaning up to the end. Here a break counts two, so "a\nb"
        // gives 4 where MLM_QUERYTEXTLENGTH gives 3.
        EXPECT_EQ(Send(104, MLM_QUERYFORMATTEXTLENGTH, 0, -1),
                  static_cast<LONG>(std::strlen(c.out)));
    }
}

TEST_F(PmwinDlgMle, LinesAndInsertionPoints) {
    Open();
    WinSetDlgItemText(dlg_, 104, "one\r\ntwo\r\nthree");
    EXPECT_EQ(Send(104, MLM_QUERYLINECOUNT), 3);
    EXPECT_EQ(Send(104, MLM_QUERYSEL, MLFQS_CURSORSEL), 0) << "a set text puts the cursor first";
    // Each break takes one insertion point: "one" and its break fill 0 to 3, so "two" starts at 4
    // and "three" at 8.
    const LONG starts[] = {0, 4, 8};
    for (LONG line = 0; line < 3; ++line)
        EXPECT_EQ(Send(104, MLM_CHARFROMLINE, line), starts[line]);
    EXPECT_EQ(Send(104, MLM_CHARFROMLINE, 3), -1) << "no such line";
    struct Case {
        LONG ipt;
        LONG line;
    };
    for (Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{7, 1}, Case{8, 2}, Case{13, 2}})
        EXPECT_EQ(Send(104, MLM_LINEFROMCHAR, c.ipt), c.line) << c.ipt;
    EXPECT_EQ(Send(104, MLM_LINEFROMCHAR, 14), -1);
    // The first parameter is the anchor and the second the cursor, so the cursor ends up at 10, on
    // the line that starts at 8. The two queries with -1 below rely on that.
    EXPECT_TRUE(Send(104, MLM_SETSEL, 6, 10));
    EXPECT_EQ(Send(104, MLM_QUERYSEL, MLFQS_CURSORSEL), 10);
    EXPECT_EQ(Send(104, MLM_QUERYSEL, MLFQS_ANCHORSEL), 6);
    EXPECT_EQ(Send(104, MLM_QUERYSEL, MLFQS_MINMAXSEL), static_cast<LONG>(MAKEULONG(6, 10)));
    EXPECT_EQ(Send(104, MLM_LINEFROMCHAR, -1), 2) << "-1: the cursor's line";
    EXPECT_EQ(Send(104, MLM_CHARFROMLINE, -1), 8);
    EXPECT_TRUE(Send(104, MLM_SETSEL, 100, 100));
    EXPECT_EQ(Send(104, MLM_QUERYSEL, MLFQS_CURSORSEL), 13) << "kept within the text";
}

TEST_F(PmwinDlgMle, TypingStopsAtTheLimitButSetTextsDoNot) {
    Open();
    // Starts from an empty text, so the limit of 5 is used up by the typing alone.
    WinSetDlgItemText(dlg_, 104, "");
    Send(104, MLM_SETTEXTLIMIT, 5);
    EXPECT_EQ(Send(104, MLM_QUERYTEXTLIMIT), 5);
    WinSetFocus(HWND_DESKTOP, Item(dlg_, 104));
    // a and b take 2, the break 2 more and c the fifth place; d, e and f are then refused, with
    // one MLN_OVERFLOW each.
    Type("ab\ncdef");
    EXPECT_EQ(TextOf(Item(dlg_, 104)), "ab\r\nc") << "the line break counts two, as exported";
    EXPECT_EQ(Notes(104, MLN_OVERFLOW), 3u);
    WinSetDlgItemText(dlg_, 104, "abcdefghij");
    EXPECT_EQ(TextOf(Item(dlg_, 104)), "abcdefghij") << "a set text is kept whole";
    // The text already holds 10 against a limit of 5, so typing must be refused without cutting
    // what is there.
    Type("x");
    EXPECT_EQ(TextOf(Item(dlg_, 104)), "abcdefghij");
}

TEST_F(PmwinDlgMle, EditingKeys) {
    // One key press for Key(): a virtual key, a character and shift flags. A vk of 0 means a plain
    // character key.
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
    // Each starts with "abc\r\ndef" and the cursor at the start.
    const Case cases[] = {
        {"type", {{0, 'x', 0}}, "xabc\r\ndef"},
        {"enter", {{VK_RIGHT, 0, 0}, {VK_NEWLINE, '\r', 0}}, "a\r\nbc\r\ndef"},
        {"end, delete joins", {{VK_END, 0, 0}, {VK_DELETE, 0, 0}}, "abcdef"},
        {"down, backspace joins",
         {{VK_DOWN, 0, 0}, {VK_HOME, 0, 0}, {VK_BACKSPACE, 8, 0}},
         "abcdef"},
        {"down keeps the column",
         {{VK_RIGHT, 0, 0}, {VK_RIGHT, 0, 0}, {VK_DOWN, 0, 0}, {0, '!', 0}},
         "abc\r\nde!f"},
        {"ctrl end", {{VK_END, 0, KC_CTRL}, {0, '.', 0}}, "abc\r\ndef."},
        {"select across lines", {{VK_DOWN, 0, KC_SHIFT}, {VK_DELETE, 0, 0}}, "def"},
        {"space", {{VK_SPACE, ' ', 0}}, " abc\r\ndef"},
    };
    Open();
    // In "down keeps the column" two rights reach column 2, and down lands before the f of "def",
    // giving "de!f". Shift and down select points 0 to 4, break included, so deleting leaves
    // "def". A break is deleted as one unit, from either side.
    for (const Case &c : cases) {
        WinSetDlgItemText(dlg_, 104, "abc\r\ndef");
        WinSetFocus(HWND_DESKTOP, Item(dlg_, 104));
        for (const Step &s : c.keys)
            Key(s.vk, s.ch, s.fs);
        EXPECT_EQ(TextOf(Item(dlg_, 104)), c.text) << c.name;
    }
    // Tab: 104 has MLS_IGNORETAB and passes it on; 105 takes it as a character.
    WinSetDlgItemText(dlg_, 105, "");
    WinSetFocus(HWND_DESKTOP, Item(dlg_, 105));
    Key(VK_TAB, '\t');
    EXPECT_EQ(TextOf(Item(dlg_, 105)), "\t");
}

TEST_F(PmwinDlgMle, WordWrapBreaksAfterBlanks) {
    Open();
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
    WinSetDlgItemText(dlg_, 105, words.c_str());
    // The exact count depends on the font and the field's width, so the test asks only for more
    // than one line.
    const LONG lines = Send(105, MLM_QUERYLINECOUNT);
    EXPECT_GT(lines, 1) << "105 is narrower than the text";
    for (LONG line = 1; line < lines; ++line) {
        const LONG start = Send(105, MLM_CHARFROMLINE, line);
        // Stops the test before start - 1 could index outside the string, as it would with a start
        // of 0 or -1.
        ASSERT_GT(start, 0);
        EXPECT_EQ(words[static_cast<size_t>(start - 1)], ' ') << "line " << line;
    }
    EXPECT_EQ(TextOf(Item(dlg_, 105)), words) << "soft breaks are not in the text";
    EXPECT_TRUE(Send(105, MLM_QUERYWRAP));
    // The text has no hard break, so without wrapping a single line must remain.
    Send(105, MLM_SETWRAP, FALSE);
    EXPECT_EQ(Send(105, MLM_QUERYLINECOUNT), 1);
    EXPECT_EQ(Send(104, MLM_QUERYWRAP), 0) << "104 has no MLS_WORDWRAP";
}

TEST_F(PmwinDlgMle, FocusAndChangesAreNotified) {
    Open();
    WinSetFocus(HWND_DESKTOP, Item(dlg_, 104));
    EXPECT_EQ(Notes(104, MLN_SETFOCUS), 1u);
    Type("ab");
    EXPECT_EQ(Notes(104, MLN_CHANGE), 2u);
    WinSetFocus(HWND_DESKTOP, Item(dlg_, DID_OK));
    EXPECT_EQ(Notes(104, MLN_KILLFOCUS), 1u);
    const auto focusNotes = Only({WM_CONTROL});
    // front() on an empty list is undefined, so the test ends here if no note came. mp2 of
    // WM_CONTROL carries the control's window handle.
    ASSERT_FALSE(focusNotes.empty());
    EXPECT_EQ(focusNotes.front().mp2, static_cast<uintptr_t>(Item(dlg_, 104)));
}

TEST_F(PmwinDlgMle, TheMousePlacesTheCursorAndScrolls) {
    Open();
    std::string text;
    // Thirty lines, each closed by a break, make 31: the last, number 30, is empty, and Ctrl+End
    // must reach it.
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    WinSetDlgItemText(dlg_, 104, text.c_str());
    HWND mle = Item(dlg_, 104);
    RECTL r;
    WinQueryWindowRect(mle, &r);
    // Window coordinates start at the bottom left, so the first line is near yTop.
    ClickAt(mle, 3, r.yTop - 4); // the first line, before its first character
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), mle);
    EXPECT_EQ(Send(104, MLM_QUERYSEL, MLFQS_CURSORSEL), 0);
    EXPECT_EQ(Send(104, MLM_QUERYFIRSTCHAR), 0);
    const LONG bar = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    // The arrow is taken as a square with sides of SV_CXVSCROLL inside a 2-pel edge, so half a
    // side further in hits its middle. One click must scroll by one line.
    ClickAt(mle, r.xRight - 2 - bar / 2, r.yBottom + 2 + bar / 2); // the down arrow
    EXPECT_EQ(Send(104, MLM_QUERYFIRSTCHAR), Send(104, MLM_CHARFROMLINE, 1));
    Key(VK_END, 0, KC_CTRL);
    EXPECT_EQ(Send(104, MLM_LINEFROMCHAR, -1), 30);
    EXPECT_GT(Send(104, MLM_QUERYFIRSTCHAR), Send(104, MLM_CHARFROMLINE, 20))
        << "the cursor's line is scrolled into view";
}
