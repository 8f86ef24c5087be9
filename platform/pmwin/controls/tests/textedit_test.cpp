// textedit_test.cpp: the entry field and the multi-line editor move, delete and select by
// characters of the process code page: UTF-8 sequences under 1208, bytes under 850.
#include "../../dialogs/tests/support.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
    WinSetWindowText(field, "a\xC2\xB0"
                            "b");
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
    EXPECT_EQ(TextOf(field), "\xE2\x82\xAC"
                             "b");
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
    WinSetWindowText(field, "a\xC2\xB0"
                            "b");
    WinSetFocus(HWND_DESKTOP, field);
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_EQ(Sel(field), MAKEULONG(2, 2));
    Key(0, 0xF8); // 850's degree sign
    EXPECT_EQ(TextOf(field), "a\xC2\xF8\xB0"
                             "b");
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

// A selection set inside a character starts at that character under UTF-8; under 850 every
// byte is a character. "a°€b": the insertion points under UTF-8 are 0, 1, 3, 6, 7.
TEST_F(PmwinTextEdit, SetSelHoldsToCharacterBoundaries) {
    struct Case {
        ULONG cp;
        LONG anchor, cursor, wantAnchor, wantCursor;
    };
    const Case cases[] = {
        {1208, 2, 2, 1, 1},  // inside the degree sign
        {1208, 4, 5, 3, 3},  // inside the euro sign, after its first and second byte
        {1208, 0, 6, 0, 6},  // boundaries stay
        {1208, 5, 99, 3, 7}, // past the end: the end
        {850, 2, 5, 2, 5},
    };
    HWND dlg = Open();
    HWND field = Item(dlg, 102), mle = Item(dlg, 104);
    for (const Case &c : cases) {
        ASSERT_EQ(DosSetProcessCp(c.cp), NO_ERROR);
        WinSetWindowText(field, "a\xC2\xB0\xE2\x82\xAC"
                                "b");
        WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(c.anchor, c.cursor), MPVOID);
        const LONG lo = std::min(c.wantAnchor, c.wantCursor),
                   hi = std::max(c.wantAnchor, c.wantCursor);
        EXPECT_EQ(Sel(field), MAKEULONG(lo, hi))
            << "entry field, " << c.cp << " " << c.anchor << "," << c.cursor;
        WinSetWindowText(mle, "a\xC2\xB0\xE2\x82\xAC"
                              "b");
        WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(c.anchor), MPFROMLONG(c.cursor));
        EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMLONG(MLFQS_ANCHORSEL), MPVOID)),
                  c.wantAnchor)
            << "editor, " << c.cp << " " << c.anchor;
        EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMLONG(MLFQS_CURSORSEL), MPVOID)),
                  c.wantCursor)
            << "editor, " << c.cp << " " << c.cursor;
    }
    WinDestroyWindow(dlg);
}

// MLM_EXPORT copies whole characters into the exchange buffer, with the line ends of the
// format, and moves the IPT and the count on by what it took.
TEST_F(PmwinTextEdit, EditorExportsWholeCharacters) {
    struct Case {
        const char *name;
        ULONG cp, format;
        IPT from;
        ULONG count, size;
        const char *out;
        IPT fromAfter;
        ULONG countAfter;
    };
    // "a€\nb": IPTs 0 a, 1..3 the euro sign, 4 the line end, 5 b.
    const Case cases[] = {
        {"all, CR LF", 1208, MLFIE_CFTEXT, 0, 99, 64, "a\xE2\x82\xAC\r\nb", 6, 93},
        {"all, as stored", 1208, MLFIE_NOTRANS, 0, 6, 64, "a\xE2\x82\xAC\nb", 6, 0},
        {"the euro sign does not fit", 1208, MLFIE_NOTRANS, 0, 6, 3, "a", 1, 5},
        {"it fits", 1208, MLFIE_NOTRANS, 0, 6, 4, "a\xE2\x82\xAC", 4, 2},
        {"CR LF does not fit", 1208, MLFIE_CFTEXT, 4, 2, 1, "", 4, 2},
        {"bytes under 850", 850, MLFIE_NOTRANS, 0, 6, 3, "a\xE2\x82", 3, 3},
        {"past the end", 1208, MLFIE_NOTRANS, 7, 1, 64, "", 7, 1},
    };
    HWND dlg = Open();
    HWND mle = Item(dlg, 104);
    WinSetWindowText(mle, "a\xE2\x82\xAC\r\nb");
    for (const Case &c : cases) {
        ASSERT_EQ(DosSetProcessCp(c.cp), NO_ERROR);
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buffer), MPFROMLONG(c.size));
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(mle, MLM_FORMAT, MPFROMLONG(c.format), MPVOID)));
        IPT from = c.from;
        ULONG count = c.count;
        const LONG got = LONGFROMMR(WinSendMsg(mle, MLM_EXPORT, MPFROMP(&from), MPFROMP(&count)));
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<LONG>(got, 0))), c.out)
            << c.name;
        EXPECT_EQ(buffer[std::strlen(c.out)], '#') << c.name << ": written past the text";
        EXPECT_EQ(from, c.fromAfter) << c.name;
        EXPECT_EQ(count, c.countAfter) << c.name;
    }
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(mle, MLM_FORMAT, MPFROMLONG(7), MPVOID))) << "no format 7";
    WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPVOID, MPVOID);
    IPT from = 0;
    ULONG count = 6;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_EXPORT, MPFROMP(&from), MPFROMP(&count))), 0)
        << "no buffer";
    WinDestroyWindow(dlg);
}

// WinNextChar and WinPrevChar step over whole UTF-8 sequences and over single bytes of 850;
// a byte that begins no valid sequence is a character of its own.
TEST(PmwinChars, NextAndPrevCharStepByCharacters) {
    struct Case {
        ULONG cp;
        const char *text;
        std::vector<int> starts; // where each character starts, then the NUL
    };
    const Case cases[] = {
        {1208, "a\xC2\xB0\xE2\x82\xAC\xF0\x9F\x98\x80z", {0, 1, 3, 6, 10, 11}},
        {1208, "\xE2\x82z\xC0\xAF", {0, 1, 2, 3, 4, 5}}, // cut short, overlong
        {850, "a\xC2\xB0z", {0, 1, 2, 3, 4}},
        {0, "ab", {0, 1, 2}}, // the process code page
    };
    for (const Case &c : cases) {
        char text[32];
        std::strcpy(text, c.text);
        for (size_t i = 0; i + 1 < c.starts.size(); ++i) {
            EXPECT_EQ(WinNextChar(NULLHANDLE, c.cp, 0, text + c.starts[i]) - text, c.starts[i + 1])
                << c.cp << " after " << c.starts[i];
            EXPECT_EQ(WinPrevChar(NULLHANDLE, c.cp, 0, text, text + c.starts[i + 1]) - text,
                      c.starts[i])
                << c.cp << " before " << c.starts[i + 1];
        }
        char *end = text + c.starts.back();
        EXPECT_EQ(WinNextChar(NULLHANDLE, c.cp, 0, end), end) << "the NUL stays";
        EXPECT_EQ(WinPrevChar(NULLHANDLE, c.cp, 0, text, text), text) << "the start stays";
    }
}

// Pels: the degree sign in an entry field is one glyph, as in code page 850.
TEST_F(PmwinTextEdit, EntryFieldDrawsUtf8AsTheSingleByteText) {
    HWND dlg = Open();
    HWND field = Item(dlg, 102);
    RECTL r;
    WinQueryWindowRect(field, &r);
    const ULONG text = static_cast<ULONG>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0));
    ASSERT_EQ(DosSetProcessCp(850), NO_ERROR);
    WinSetWindowText(field, "45\xF8"
                            "C");
    const int cp850 = CountPels(field, r, text);
    ASSERT_EQ(DosSetProcessCp(1208), NO_ERROR);
    WinSetWindowText(field, "45\xC2\xB0"
                            "C");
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
        {437, "M\x84rz",
         "45\xF8"
         "C"},
        {850, "M\x84rz",
         "45\xF8"
         "C"}, // the same bytes in 850
        {1208, "M\xC3\xA4rz",
         "45\xC2\xB0"
         "C"},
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
