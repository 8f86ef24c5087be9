// words_test.cpp: classes (styles, window-word counts, names) and window words.
#include "support.h"

#include <cstring>

using namespace pmwintest;

namespace {

using PmwinClass = PmwinTest;
using PmwinWords = PmwinTest;

// Checks what a window takes over from its class and which window words can be read and written.
// Classes registered here use PlainProc, which adds nothing to the default handling and whose
// address is also the value expected back from class info and after subclassing. Windows from Make
// belong to the fixture's logging class with its 8 bytes of words, which the index tests rely on.
// The fixture has to have opened the window manager first, since registration needs hab_.
MRESULT EXPENTRY PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(PmwinClass, ClassStylesReachTheWindowStyle) {
    ASSERT_TRUE(WinRegisterClass(hab_, "PmwinStyled", PlainProc,
                                 CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW, 4));
    HWND w = WinCreateWindow(HWND_DESKTOP, "PmwinStyled", "", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP,
                             7, nullptr, nullptr);
    ASSERT_NE(w, NULLHANDLE);
    ULONG style = WinQueryWindowULong(w, QWL_STYLE);
    EXPECT_EQ(style & (WS_PARENTCLIP | WS_SYNCPAINT | WS_VISIBLE),
              WS_PARENTCLIP | WS_SYNCPAINT | WS_VISIBLE);
    // The class style bits aren't simply copied: the first two show up in the window's style,
    // while this one stays with the class and is found only in flClassStyle below.
    EXPECT_EQ(style & CS_SIZEREDRAW, 0u) << "CS_SIZEREDRAW is not a window style";
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 7);
    CLASSINFO ci{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, "PmwinStyled", &ci));
    EXPECT_EQ(ci.flClassStyle, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW);
    EXPECT_EQ(ci.cbWindowData, 4u);
    EXPECT_EQ(ci.pfnWindowProc, PlainProc);
}

TEST_F(PmwinClass, ClassNameOfWindowsAndPredefinedClasses) {
    HWND w = Make(0, 0, 1, 1);
    char name[64];
    // The filler shows how far the call wrote. With a buffer of 5, four characters and the NUL
    // fill entries 0 to 4, so entry 5 must still be 'x'.
    memset(name, 'x', sizeof name);
    EXPECT_EQ(WinQueryClassName(w, sizeof name, name), LONG(strlen(kLogClass)));
    EXPECT_STREQ(name, kLogClass);
    memset(name, 'x', sizeof name);
    EXPECT_EQ(WinQueryClassName(w, 5, name), 4) << "cut to the buffer, with its NUL";
    EXPECT_STREQ(name, "Pmwi");
    EXPECT_EQ(name[5], 'x') << "nothing written past the buffer";

    // WC_STATIC is class "#5": registering that name makes WC_STATIC windows.
    ASSERT_TRUE(WinRegisterClass(hab_, "#5", PlainProc, 0, 0));
    HWND s = WinCreateWindow(w, WC_STATIC, "x", 0, 0, 0, 1, 1, w, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(s, NULLHANDLE);
    ASSERT_GT(WinQueryClassName(s, sizeof name, name), 0);
    EXPECT_STREQ(name, "#5");
}

// Each registration has just one bad argument, in turn the procedure, the name and the anchor
// block, so a refusal can be put down to that argument.
TEST_F(PmwinClass, UnknownClassOrBadRegistrationFails) {
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "PmwinNoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0,
                              nullptr, nullptr),
              NULLHANDLE);
    EXPECT_FALSE(WinRegisterClass(hab_, "PmwinNoProc", nullptr, 0, 0));
    EXPECT_FALSE(WinRegisterClass(hab_, nullptr, PlainProc, 0, 0));
    EXPECT_FALSE(WinRegisterClass(0x777, "PmwinBadHab", PlainProc, 0, 0));
}

// Window words of a class with 8 bytes: what each call does at each index.
struct WordCase {
    const char *name;
    LONG index;
    int size; // 2 or 4
    bool ok;
};
// An access fits when index + size is at most 8: a ULONG at 4 ends at 8, one at 5 would end at 9,
// and a USHORT fits at 6 but not at 7. An even index isn't what decides, only the end. The row at
// -7 shows that a negative index outside the reserved ones is refused too.
const WordCase kWordCases[] = {
    {"ULONG at 0 (QWL_USER)", 0, 4, true},
    {"ULONG at 4", 4, 4, true},
    {"ULONG at 5 runs past the end", 5, 4, false},
    {"ULONG at 8", 8, 4, false},
    {"USHORT at 6", 6, 2, true},
    {"USHORT at 7 runs past the end", 7, 2, false},
    {"ULONG at -7", -7, 4, false},
    {"USHORT at 100", 100, 2, false},
};

TEST_F(PmwinWords, IndexesInsideTheClassBytesOnly) {
    HWND w = Make(0, 0, 1, 1);
    for (const WordCase &c : kWordCases) {
        SCOPED_TRACE(c.name);
        if (c.size == 4) {
            EXPECT_EQ(WinSetWindowULong(w, c.index, 0xA1B2C3D4u) != FALSE, c.ok);
            // A refused read gives 0, which is also a valid value; only the error code checked
            // below tells the two apart.
            EXPECT_EQ(WinQueryWindowULong(w, c.index), c.ok ? 0xA1B2C3D4u : 0u);
        } else {
            EXPECT_EQ(WinSetWindowUShort(w, c.index, 0xBEEF) != FALSE, c.ok);
            EXPECT_EQ(WinQueryWindowUShort(w, c.index), c.ok ? 0xBEEF : 0);
        }
        if (!c.ok) {
            EXPECT_EQ(ERRORIDERROR(WinGetLastError(hab_)), PMERR_PARAMETER_OUT_OF_RANGE);
        }
    }
}

TEST_F(PmwinWords, NewWindowsStartWithZeroWords) {
    HWND w = Make(0, 0, 1, 1);
    EXPECT_EQ(WinQueryWindowULong(w, 0), 0u);
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0u);
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), nullptr);
}

// On a 64-bit host a pointer is wider than the class's four bytes, yet it must come back whole.
// The ULONG view of the same word holds only the low half, so code storing pointers has to use the
// Ptr calls for both writing and reading.
TEST_F(PmwinWords, PointerInFourBytesKeepsItsFullWidth) {
    ASSERT_TRUE(WinRegisterClass(hab_, "PmwinFour", PlainProc, 0, 4));
    HWND w = WinCreateWindow(HWND_DESKTOP, "PmwinFour", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr,
                             nullptr);
    ASSERT_NE(w, NULLHANDLE);
    static int anchor;
    void *p = &anchor;
    ASSERT_TRUE(WinSetWindowPtr(w, QWL_USER, p));
    EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), p);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_USER), ULONG(reinterpret_cast<uintptr_t>(p)))
        << "the ULONG view gives the low 32 bits";
    // Index 1 leaves three of the four bytes, so the word would run past the end.
    EXPECT_FALSE(WinSetWindowPtr(w, 1, p)) << "a pointer needs a whole 32-bit word";
    // Overwriting part of the word drops the pointer.
    ASSERT_TRUE(WinSetWindowUShort(w, 2, 0));
    // With the pointer dropped, the Ptr call can only widen the 32 bits left in the word, so both
    // views agree again.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(WinQueryWindowPtr(w, QWL_USER)),
              uintptr_t(WinQueryWindowULong(w, QWL_USER)));
}

TEST_F(PmwinWords, NeighbouringWordsAreLeftAlone) {
    HWND w = Make(0, 0, 1, 1);
    ASSERT_TRUE(WinSetWindowULong(w, 0, 0x11111111));
    ASSERT_TRUE(WinSetWindowULong(w, 4, 0x22222222));
    // Changes bytes 4 and 5 only. They are the low half of the second ULONG, as the low byte comes
    // first, so 0x22222222 becomes 0x22223333.
    ASSERT_TRUE(WinSetWindowUShort(w, 4, 0x3333));
    EXPECT_EQ(WinQueryWindowULong(w, 0), 0x11111111u);
    EXPECT_EQ(WinQueryWindowULong(w, 4), 0x22223333u);
}

// Reserved words have negative indexes and live outside the class's own bytes, so they work
// whatever count the class asked for.
TEST_F(PmwinWords, ReservedWords) {
    HWND w = Make(0, 0, 1, 1, HWND_DESKTOP, WS_VISIBLE, 42);
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 42);
    ASSERT_TRUE(WinSetWindowUShort(w, QWS_ID, 43));
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 43);
    EXPECT_TRUE(WinQueryWindowULong(w, QWL_STYLE) & WS_VISIBLE);
    // The last argument is the mask: only WS_DISABLED changes, and the other style bits keep their
    // values.
    ASSERT_TRUE(WinSetWindowBits(w, QWL_STYLE, WS_DISABLED, WS_DISABLED));
    EXPECT_FALSE(WinIsWindowEnabled(w));
    EXPECT_EQ(WinQueryWindowULong(w, QWL_HMQ), hmq_);
    // From here on w bypasses LogProc, so its messages no longer reach the log or the handlers.
    PFNWP old = WinSubclassWindow(w, PlainProc);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(reinterpret_cast<PFNWP>(WinQueryWindowPtr(w, QWP_PFNWP)), PlainProc);
    EXPECT_EQ(WinQueryWindowULong(0x80009999, QWL_STYLE), 0u);
}

} // namespace
