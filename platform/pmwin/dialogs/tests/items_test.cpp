// items_test.cpp: dialog items by id and their texts: WinWindowFromID, WinSetDlgItemText and
// WinQueryDlgItemText (cut to the buffer, nothing written past it), window text through
// WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS, and 16-bit numbers as PM reads and writes them.
#include "support.h"

#include <cstring>

using namespace dlgtest;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PmwinDlgItems : public DialogTest {};

} // namespace

TEST_F(PmwinDlgItems, WindowFromIdFindsTheDialogsOwnChildren) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    for (ULONG id : {101u, 104u, 130u, static_cast<ULONG>(DID_CANCEL), 140u}) {
        HWND item = WinWindowFromID(dlg, id);
        ASSERT_NE(item, NULLHANDLE) << id;
        // Checking id and parent on the returned handle shows that the lookup found the right
        // window, not merely some window.
        EXPECT_EQ(WinQueryWindowUShort(item, QWS_ID), id);
        EXPECT_EQ(WinQueryWindow(item, QW_PARENT), dlg);
    }
    EXPECT_EQ(WinWindowFromID(dlg, 4711), NULLHANDLE);
    // Item 101 exists, but as a child of the dialog and not of 104, so a search from 104 must miss
    // it.
    EXPECT_EQ(WinWindowFromID(Item(dlg, 104), 101), NULLHANDLE) << "only children are searched";
    EXPECT_EQ(WinWindowFromID(0x12345678, 101), NULLHANDLE);
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgItems, TextsOfEveryControlKind) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    struct Case {
        ULONG id;
        const char *set;
        const char *back;
    };
    // Item 104 appears twice on purpose: it first gets a text and is then emptied, which shows
    // that an empty string replaces the earlier text.
    const Case cases[] = {
        {101, "Static text", "Static text"},
        {110, "A box", "A box"},
        {DID_OK, "Push", "Push"},
        {102, "Entry", "Entry"},
        {104, "Editor", "Editor"},
        {104, "", ""},
        {130, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(WinSetDlgItemText(dlg, c.id, c.set)) << c.id;
        char buffer[64];
        // The filler leaves no NUL in the buffer, so the string comparison passes only if the
        // query wrote the terminator itself.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(WinQueryDlgItemText(dlg, c.id, sizeof buffer, buffer), std::strlen(c.back));
        EXPECT_STREQ(buffer, c.back) << c.id;
        EXPECT_EQ(WinQueryDlgItemTextLength(dlg, c.id), static_cast<LONG>(std::strlen(c.back)));
    }
    EXPECT_TRUE(WinSetWindowText(dlg, "New title"));
    EXPECT_EQ(TextOf(dlg), "New title");
    EXPECT_FALSE(WinSetDlgItemText(dlg, 4711, "x"));
    // The lookup fails here, yet the old "keep" must be gone, since the query empties the buffer
    // before it looks for the item.
    char buffer[8] = "keep";
    EXPECT_EQ(WinQueryDlgItemText(dlg, 4711, sizeof buffer, buffer), 0u);
    EXPECT_STREQ(buffer, "");
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgItems, QueriedTextIsCutToTheBuffer) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    HWND item = Item(dlg, 101);
    WinSetWindowText(item, "Hello world");
    struct Case {
        LONG size;
        const char *expected; // null: nothing written
    };
    // The size counts the NUL. "Hello world" has 11 characters, so 12 bytes hold it whole, 11
    // bytes hold 10 characters, and 1 byte holds only the terminator. With size 0 not even that
    // may be written.
    const Case cases[] = {
        {12, "Hello world"}, {11, "Hello worl"}, {5, "Hell"}, {1, ""}, {0, nullptr}};
    for (const Case &c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        LONG n = WinQueryWindowText(item, c.size, buffer);
        if (!c.expected) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(buffer[0], '#');
            continue;
        }
        EXPECT_EQ(n, static_cast<LONG>(std::strlen(c.expected))) << c.size;
        EXPECT_STREQ(buffer, c.expected);
        // Bytes from the stated size onward must still hold the filler; the real array is larger,
        // so an overrun shows up here instead of damaging the stack.
        for (size_t i = static_cast<size_t>(c.size); i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '#') << "byte " << i << " of a " << c.size << "-byte buffer";
    }
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgItems, WindowsWithoutTextGiveNone) {
    HWND plain = PlainWindow(HWND_DESKTOP, 0, 0, 10, 10);
    // A window that keeps no text refuses the set, and its queries then give length 0 and an empty
    // string, not the old "keep".
    EXPECT_FALSE(WinSetWindowText(plain, "ignored"));
    char buffer[8] = "keep";
    EXPECT_EQ(WinQueryWindowText(plain, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WinQueryWindowTextLength(plain), 0);
    EXPECT_EQ(WinQueryWindowTextLength(0x12345678), 0);
    WinDestroyWindow(plain);
}

TEST_F(PmwinDlgItems, ShortsReadAsPmReadsThem) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    struct Case {
        const char *text;
        BOOL isSigned;
        BOOL ok;
        SHORT value;
    };
    // The expected value is a SHORT even for unsigned reads, so 65535 is listed as -1 and 40000 as
    // -25536. The pairs around 65535, 32767 and -32768 pin both sides of each limit, and the long
    // digit strings tell a number that is too large from one that merely has many zeros.
    const Case cases[] = {
        {"123", FALSE, TRUE, 123},
        {"0", FALSE, TRUE, 0},
        {"65535", FALSE, TRUE, -1},
        {"40000", FALSE, TRUE, static_cast<SHORT>(40000 - 65536)},
        {"65536", FALSE, FALSE, 0},
        {"99999999999999", FALSE, FALSE, 0},
        {"-1", FALSE, FALSE, 0},
        {"-0", FALSE, FALSE, 0},
        {"-1", TRUE, TRUE, -1},
        {"-32768", TRUE, TRUE, -32768},
        {"-32769", TRUE, FALSE, 0},
        {"32767", TRUE, TRUE, 32767},
        {"32768", TRUE, FALSE, 0},
        {"", FALSE, FALSE, 0},
        {"   ", FALSE, FALSE, 0},
        {"abc", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},
        {"1 2", FALSE, FALSE, 0},
        {"+5", FALSE, FALSE, 0},
        {" 42 ", FALSE, TRUE, 42},
        {"000000000000000123", FALSE, TRUE, 123},
        {"-", TRUE, FALSE, 0},
    };
    for (const Case &c : cases) {
        WinSetDlgItemText(dlg, 101, c.text);
        // No case expects 777, so a result that is wrongly written on failure cannot go unnoticed.
        SHORT value = 777;
        EXPECT_EQ(WinQueryDlgItemShort(dlg, 101, &value, c.isSigned), c.ok)
            << "\"" << c.text << "\" signed " << c.isSigned;
        EXPECT_EQ(value, c.ok ? c.value : 777) << "\"" << c.text << "\": left alone on failure";
    }
    SHORT value = 0;
    // Here the item is missing, so the call fails before any text is read.
    EXPECT_FALSE(WinQueryDlgItemShort(dlg, 4711, &value, FALSE));
    WinDestroyWindow(dlg);
}

TEST_F(PmwinDlgItems, ShortsWrittenSignedAndUnsigned) {
    HWND dlg = Load(100);
    ASSERT_NE(dlg, NULLHANDLE);
    struct Case {
        USHORT value;
        BOOL isSigned;
        const char *text;
    };
    // The same bits are written both ways: 0x8000 is "-32768" signed and "32768" unsigned. 70000
    // does not fit in 16 bits, and its low part is 70000 - 65536 = 4464.
    const Case cases[] = {
        {0xFFFF, FALSE, "65535"}, {0xFFFF, TRUE, "-1"},     {70000 & 0xFFFF, FALSE, "4464"},
        {0x8000, TRUE, "-32768"}, {0x8000, FALSE, "32768"}, {0, TRUE, "0"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(WinSetDlgItemShort(dlg, 102, c.value, c.isSigned));
        // The text itself is compared, not a number read back, so a matching mistake in the
        // reading code could not hide one in the writing code.
        EXPECT_EQ(TextOf(Item(dlg, 102)), c.text);
    }
    WinDestroyWindow(dlg);
}
