// textedit_test.cpp: the entry field and the multi-line editor move, delete and select by
// characters of the process code page: UTF-8 sequences under 1208, bytes under 850.
#include "support.h"

#include <cstring>

using namespace dlgtest;

namespace {

class PmwinTextEdit : public DialogTest {
  protected:
    void TearDown() override {
        DosSetProcessCp(0);
        DialogTest::TearDown();
    }
    HWND Open() {
        HWND dlg = Load(100);
        WinShowWindow(dlg, TRUE);
        DrvProcessPending();
        return dlg;
    }
    static ULONG Sel(HWND field) {
        return LONGFROMMR(WinSendMsg(field, EM_QUERYSEL, MPVOID, MPVOID));
    }
};

} // namespace

// "a°b": the degree sign is two bytes under UTF-8, so the insertion points are 0, 1, 3, 4.
TEST_F(PmwinTextEdit, EntryFieldCursorStepsOverATwoByteCharacter) {
    ASSERT_EQ(DosSetProcessCp(1208), NO_ERROR);
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    WinSetWindowText(field, "a\xC2\xB0" "b");
    WinSetFocus(HWND_DESKTOP, field);
    EXPECT_EQ(Sel(field), MAKEULONG(4, 4));
    Key(VK_LEFT);
    EXPECT_EQ(Sel(field), MAKEULONG(3, 3));
    Key(VK_LEFT);
    EXPECT_EQ(Sel(field), MAKEULONG(1, 1)) << "over both bytes of the degree sign";
    Key(VK_RIGHT, 0, KC_SHIFT);
    EXPECT_EQ(Sel(field), MAKEULONG(1, 3)) << "the selection takes the whole character";
    Key(VK_RIGHT);
    Key(VK_LEFT);
    EXPECT_EQ(Sel(field), MAKEULONG(3, 3));
    Key(VK_BACKSPACE, 8);
    EXPECT_EQ(TextOf(field), "ab") << "backspace removes the character, not one byte";
    EXPECT_EQ(Sel(field), MAKEULONG(1, 1));
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(TextOf(field), "b");
    Key(0, 0x20AC); // a typed euro sign arrives as its Unicode value
    EXPECT_EQ(TextOf(field), "\xE2\x82\xAC" "b");
    EXPECT_EQ(Sel(field), MAKEULONG(3, 3));
    Key(VK_LEFT);
    Key(VK_DELETE);
    EXPECT_EQ(TextOf(field), "b");
    WinDestroyWindow(dlg);
}

TEST_F(PmwinTextEdit, EntryFieldStepsByBytesUnderASingleByteCodePage) {
    ASSERT_EQ(DosSetProcessCp(850), NO_ERROR);
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    WinSetWindowText(field, "a\xC2\xB0" "b");
    WinSetFocus(HWND_DESKTOP, field);
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_EQ(Sel(field), MAKEULONG(2, 2));
    Key(0, 0xF8); // 850's degree sign
    EXPECT_EQ(TextOf(field), "a\xC2\xF8\xB0" "b");
    WinDestroyWindow(dlg);
}

// The limit counts bytes; a text cut to it keeps its characters whole, and a character that
// does not fit is refused whole.
TEST_F(PmwinTextEdit, EntryFieldLimitKeepsCharactersWhole) {
    ASSERT_EQ(DosSetProcessCp(1208), NO_ERROR);
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(4), MPVOID);
    WinSetWindowText(field, "12\xE2\x82\xAC"); // 5 bytes: the euro sign does not fit
    EXPECT_EQ(TextOf(field), "12");
    WinSetFocus(HWND_DESKTOP, field);
    Key(0, 0x20AC);
    EXPECT_EQ(TextOf(field), "12") << "3 more bytes do not fit 4";
    Key(0, 0xB0);
    EXPECT_EQ(TextOf(field), "12\xC2\xB0");
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(WinQueryWindowText(field, 4, buffer), 2) << "a short buffer takes whole characters";
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(WinQueryWindowText(field, 5, buffer), 4);
    EXPECT_STREQ(buffer, "12\xC2\xB0");
    WinDestroyWindow(dlg);
}

TEST_F(PmwinTextEdit, EditorStepsAndErasesByCharacters) {
    ASSERT_EQ(DosSetProcessCp(1208), NO_ERROR);
    HWND dlg = Open();
    HWND mle = Item(dlg, 104);
    WinSetWindowText(mle, "x\xE2\x82\xAC\ny");
    WinSetFocus(HWND_DESKTOP, mle);
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(1), MPFROMLONG(1));
    Key(VK_RIGHT);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMLONG(MLFQS_CURSORSEL), MPVOID)), 4);
    Key(VK_BACKSPACE, 8);
    EXPECT_EQ(TextOf(mle), "x\r\ny");
    Key(0, 0xE9);
    EXPECT_EQ(TextOf(mle), "x\xC3\xA9\r\ny");
    Key(VK_LEFT);
    Key(VK_DELETE);
    EXPECT_EQ(TextOf(mle), "x\r\ny");
    WinDestroyWindow(dlg);
}

// Pels: the degree sign in an entry field is one glyph, as in code page 850.
TEST_F(PmwinTextEdit, EntryFieldDrawsUtf8AsTheSingleByteText) {
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    RECTL r;
    WinQueryWindowRect(field, &r);
    const ULONG text = static_cast<ULONG>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0));
    ASSERT_EQ(DosSetProcessCp(850), NO_ERROR);
    WinSetWindowText(field, "45\xF8" "C");
    const int cp850 = CountPels(field, r, text);
    ASSERT_EQ(DosSetProcessCp(1208), NO_ERROR);
    WinSetWindowText(field, "45\xC2\xB0" "C");
    const int utf8 = CountPels(field, r, text);
    EXPECT_GT(cp850, 0);
    EXPECT_EQ(utf8, cp850);
    WinDestroyWindow(dlg);
}

// A template's texts are written in its code page (437 here) and shown in the process's.
TEST_F(PmwinTextEdit, TemplateTextsTakeTheProcessCodePage) {
    struct Case {
        ULONG cp;
        const char *title, *text;
    };
    const Case cases[] = {
        {437, "M\x84rz", "45\xF8" "C"},
        {850, "M\x84rz", "45\xF8" "C"}, // the same bytes in 850
        {1208, "M\xC3\xA4rz", "45\xC2\xB0" "C"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(DosSetProcessCp(c.cp), NO_ERROR);
        HWND dlg = Load(800);
        ASSERT_NE(dlg, NULLHANDLE);
        EXPECT_EQ(TextOf(dlg), c.title) << c.cp;
        EXPECT_EQ(TextOf(Item(dlg, 801)), c.text) << c.cp;
        WinDestroyWindow(dlg);
    }
}
