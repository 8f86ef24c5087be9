// loadstring_test.cpp: WinLoadString on the lookup test module: copies, truncation to cchMax,
// missing ids, and the bytes past cchMax left untouched.
#include "testutil.h"

#include <os2.h>

#include <cstring>

#include "data/lookup.h"

using namespace rctest;

namespace {

// Loads the test module and calls WinLoadString with many buffer limits and ids, checking the
// return value, the text and the bytes that must stay as they were. Buffers are filled with '#'
// first, so a stray write shows up as a changed byte. The first test compares stored bytes with
// plain truncation, the second switches the process code page before each call and expects
// converted text. Both hold the module handle until the last lookup is done.
struct LoadCase {
    const char *name;
    ULONG id;
    LONG cchMax;
    LONG result;        // characters copied
    const char *buffer; // the buffer's text afterwards; null: untouched
};

TEST(RcLoadString, CopiesTruncatesAndNeverWritesPastTheMaximum) {
    char failed[260] = "";
    HMODULE hmod = NULLHANDLE;
    ASSERT_EQ(DosLoadModule(failed, sizeof failed, RC_TESTMOD, &hmod), NO_ERROR) << failed;
    // The maximum counts the NUL, but the result does not. With 9 the nine-character title loses
    // its last letter and returns 8; with 1 only the NUL fits. A missing id gives an empty string
    // if there is room, while a maximum of 0 or below writes nothing.
    const LoadCase cases[] = {
        {"whole text", IDS_TITLE, 500, 9, "REXX Kymo"},
        {"exactly fits", IDS_TITLE, 10, 9, "REXX Kymo"},
        {"one short", IDS_TITLE, 9, 8, "REXX Kym"},
        {"two bytes", IDS_TITLE, 2, 1, "R"},
        {"room for the NUL only", IDS_TITLE, 1, 0, ""},
        {"no room", IDS_TITLE, 0, 0, nullptr},
        {"negative maximum", IDS_TITLE, -5, 0, nullptr},
        {"lowest id", IDS_LOWEST, 500, 6, "lowest"},
        {"highest id", IDS_HIGHEST, 500, 7, "highest"},
        {"code page 437 bytes", IDS_CP437, 500, 7,
         "Gr\x81\xE1"
         "e \x82"},
        {"empty string", IDS_EMPTY, 500, 0, ""},
        {"percent signs kept", IDS_LONG, 500, 24, "Line %d of %d  Column %d"},
        {"missing id", 4711, 500, 0, ""},
        {"missing id, no room", 4711, 0, 0, nullptr},
    };
    for (const auto &c : cases) {
        char buf[600];
        // The buffer is larger than the highest maximum of 500, so writes beyond the permitted
        // length still land in memory that the loop below inspects.
        std::memset(buf, '#', sizeof buf);
        LONG got = WinLoadString(NULLHANDLE, hmod, c.id, c.cchMax, buf);
        EXPECT_EQ(got, c.result) << c.name;
        // Stays 0 for a case that must write nothing, so all 600 bytes are then checked; otherwise
        // the text and its NUL are left out.
        std::size_t written = 0;
        if (c.buffer) {
            EXPECT_STREQ(buf, c.buffer) << c.name;
            written = std::strlen(c.buffer) + 1;
        }
        for (std::size_t i = written; i < sizeof buf; ++i) {
            if (buf[i] != '#') {
                ADD_FAILURE() << c.name << ": byte " << i << " written";
                // One report per case is enough; a long overrun would otherwise give hundreds.
                break;
            }
        }
    }
    EXPECT_EQ(WinLoadString(NULLHANDLE, hmod, IDS_TITLE, 500, nullptr), 0);
    EXPECT_EQ(WinLoadString(NULLHANDLE, 0x7FFF1234, IDS_TITLE, 500, failed), 0) << "no module";
    EXPECT_STREQ(failed, "");
    DosFreeModule(hmod);
}

} // namespace

namespace {

// One call under a given process code page. The expected return value is not listed, because it
// must equal the length of buffer in bytes.
struct CodePageCase {
    const char *name;
    ULONG processCp;
    LONG cchMax;
    const char *buffer;
};

// The string table is written in code page 437: under UTF-8 its characters arrive as UTF-8
// sequences, cut between characters at the buffer's size; single-byte code pages get the bytes.
TEST(RcLoadString, StringsInTheProcessCodePage) {
    char failed[260] = "";
    HMODULE hmod = NULLHANDLE;
    ASSERT_EQ(DosLoadModule(failed, sizeof failed, RC_TESTMOD, &hmod), NO_ERROR) << failed;
    // The stored bytes 81, E1 and 82 each become two bytes in UTF-8, so the full text takes 10
    // bytes plus the NUL. A maximum of 10 leaves 9 for text: 8 are used and the last character is
    // dropped whole. With 4, half of the third character would fit, so the text stops after
    // \"Gr\".
    const CodePageCase cases[] = {
        {"UTF-8", 1208, 500,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xC3\xA9"},
        {"UTF-8, room for the first character", 1208, 5, "Gr\xC3\xBC"},
        {"UTF-8, cut inside a character", 1208, 4, "Gr"},
        {"UTF-8, cut inside the last character", 1208, 10,
         "Gr\xC3\xBC\xC3\x9F"
         "e "},
        {"850", 850, 500,
         "Gr\x81\xE1"
         "e \x82"},
        {"437", 437, 500,
         "Gr\x81\xE1"
         "e \x82"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(DosSetProcessCp(c.processCp), NO_ERROR) << c.name;
        char buf[600];
        std::memset(buf, '#', sizeof buf);
        const LONG got = WinLoadString(NULLHANDLE, hmod, IDS_CP437, c.cchMax, buf);
        EXPECT_STREQ(buf, c.buffer) << c.name;
        // The result counts bytes and not characters: the whole string gives 10 under UTF-8 and 7
        // under 437.
        EXPECT_EQ(got, static_cast<LONG>(std::strlen(c.buffer))) << c.name;
        EXPECT_EQ(buf[std::strlen(c.buffer) + 1], '#') << c.name << ": written past the text";
    }
    ASSERT_EQ(DosSetProcessCp(1208), NO_ERROR);
    char buf[64];
    EXPECT_EQ(WinLoadString(NULLHANDLE, hmod, IDS_TITLE, sizeof buf, buf), 9) << "ASCII unchanged";
    EXPECT_STREQ(buf, "REXX Kymo");
    // The code page belongs to the whole process, so the value used here would otherwise carry
    // over into tests that run later.
    DosSetProcessCp(0);
    DosFreeModule(hmod);
}

} // namespace
