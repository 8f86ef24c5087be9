// setup_test.cpp: the settings record read from and written to setup strings: keys, defaults,
// number and flag rules, escaping, item order, and round trips.
#include "testhost.h"

#include "settings/setup.h"

#include <pmdriver.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// The host's helpers for the setup code, resolved through the module's own import table.
class QuavletSetup : public ::testing::Test {
  protected:
    // Runs once, before the first test, because parsing and composing need the resolved imports.
    // The module that holds the helpers is found from the address of one of them,
    // ctrScanSetupString. If a step fails, achError gives the reason in the test output.
    static void SetUpTestSuite() {
        WinInitialize(0);
        CHAR achError[500] = "";
        HMODULE hmodHost =
            DrvModuleFromAddress(reinterpret_cast<const void *>(&ctrScanSetupString));
        ASSERT_NE(hmodHost, NULLHANDLE);
        ASSERT_TRUE(RwgtResolveImports(hmodHost, achError, sizeof achError)) << achError;
    }
    // Releases the texts of the last Parse. It also runs after a test that has already freed them,
    // which works because RwgtFreeSetup sets the pointers to null.
    void TearDown() override { RwgtFreeSetup(&setup_); }

    // Reads pszSetup into the fixture's one record and returns a reference to it. A second Parse
    // frees the texts of the first, so a test must be done with an earlier result, or have copied
    // it, before it calls this again.
    RwgtSetup &Parse(const char *pszSetup) {
        RwgtFreeSetup(&setup_);
        // The texts are freed first, since clearing the record would lose their pointers. The
        // clearing itself matters for the font: RwgtParseSetup does not touch that field when the
        // string has no FONT item, so a stale pointer would stay in it.
        memset(&setup_, 0, sizeof setup_);
        RwgtParseSetup(pszSetup, &setup_);
        return setup_;
    }

    // Returns the composed string as a std::string and releases the host's buffer, so the result
    // outlives both the buffer and the record. A null buffer counts as an empty string.
    static std::string Compose(const RwgtSetup &setup) {
        HostXString str;
        // The fill pattern makes a compose that appended to the old contents, or tried to release
        // them, fail visibly.
        memset(&str, 0xA5, sizeof str); // what it held before is not looked at
        RwgtComposeSetup(&str, &setup);
        std::string text = str.psz != nullptr ? std::string(str.psz) : std::string();
        // ulLength counts the characters without the closing zero byte.
        EXPECT_EQ(str.ulLength, text.size());
        xstrClear(&str);
        return text;
    }

    RwgtSetup setup_{};
};

// Building a std::string from a null pointer is undefined, so null becomes a visible text and the
// comparison fails with a readable message.
std::string Str(PCSZ psz) {
    return psz != nullptr ? psz : "(null)";
}

// The record a setup string should give; members left out hold the defaults.
struct Expected {
    // The cases fill this struct with designated initializers, which must follow the order of
    // declaration. A new member therefore belongs at the place it has in RwgtSetup. The two
    // colours are asked from the desktop when an Expected is built, which is after SetUpTestSuite
    // has called WinInitialize.
    LONG bgndColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0);
    LONG textColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWSTATICTEXT, 0);
    const char *font = nullptr; // null: no font
    std::string script = "";
    std::string title = "";
    LONG color1 = 0x00FF00, color2 = 0xFFFF00, color3 = 0xFF0000;
    LONG height = 10, width = 100;
    ULONG refresh = 5000;
    std::string dblClk = "";
    // FILLED is the one flag that is on when its item is missing.
    BOOL sizeable = 0, filled = 1, average = 0, autoscale = 0, bmpScale = 0, blMode = 0;
};

// Compares field by field and adds what to each message, so that a failure in a table run names
// its case.
void ExpectRecord(const RwgtSetup &s, const Expected &e, const std::string &what) {
    EXPECT_EQ(s.bgndColor, e.bgndColor) << what;
    EXPECT_EQ(s.textColor, e.textColor) << what;
    // The font is the one text that may be null after parsing: null means no FONT item, while
    // "FONT=;" gives an empty string.
    if (e.font == nullptr) {
        EXPECT_EQ(s.font, nullptr) << what;
    } else {
        EXPECT_EQ(Str(s.font), e.font) << what;
    }
    // These three must be present even when their items are missing. The asserts come before the
    // std::string conversions below, which would not survive a null; a failed one leaves this
    // function but not the calling test.
    ASSERT_NE(s.script, nullptr) << what;
    ASSERT_NE(s.title, nullptr) << what;
    ASSERT_NE(s.dblClk, nullptr) << what;
    EXPECT_EQ(std::string(s.script), e.script) << what;
    // The length is that of the decoded script: "abc%00def" decodes to "abc", so 3 is expected.
    EXPECT_EQ(s.scriptLength, e.script.size()) << what;
    EXPECT_EQ(std::string(s.title), e.title) << what;
    EXPECT_EQ(std::string(s.dblClk), e.dblClk) << what;
    EXPECT_EQ(s.color1, e.color1) << what;
    EXPECT_EQ(s.color2, e.color2) << what;
    EXPECT_EQ(s.color3, e.color3) << what;
    EXPECT_EQ(s.height, e.height) << what;
    EXPECT_EQ(s.width, e.width) << what;
    EXPECT_EQ(s.refresh, e.refresh) << what;
    EXPECT_EQ(s.sizeable, e.sizeable) << what;
    EXPECT_EQ(s.filled, e.filled) << what;
    EXPECT_EQ(s.average, e.average) << what;
    EXPECT_EQ(s.autoscale, e.autoscale) << what;
    EXPECT_EQ(s.bmpScale, e.bmpScale) << what;
    EXPECT_EQ(s.blMode, e.blMode) << what;
}

} // namespace

// Every edge case of reading a setup string, and what the record composes back to (empty:
// not checked).
TEST_F(QuavletSetup, ParseAndComposeCases) {
    // What a record of defaults composes to. Null fonts and empty texts give no item, and neither
    // do flags that are 0, except FILLED. That one is written as 0 too, because leaving it out
    // would read back as 1.
    const std::string defaults =
        "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;FILLED=1;"
        "HEIGHT=10;WIDTH=100;REFRESH=5000;";
    struct Case {
        const char *what;
        // Null is allowed and must act like the empty string.
        const char *setup;
        // Numbers wrap at 32 bits before the lower limit is applied: REFRESH=4294967797 is
        // 4294967296 + 501 and gives 501. REFRESH=-1 becomes 4294967295, which is above 500 and so
        // stays, and is composed as -1 again. A failed escape uses up the characters it has looked
        // at: in %2%41 the second % belongs to the failed one, so 41 stays plain text, while in
        // %4G%41 the scan restarts at the second % and gives A.
        Expected expected;
        // Compared character by character, so it also fixes the order of the items, which does not
        // depend on their order in the input.
        std::string composed;
    } cases[] = {
        {"empty string", "", {}, defaults},
        {"null string", nullptr, {}, defaults},
        {"REFRESH=100", "REFRESH=100;", {.refresh = 500}, ""},
        {"REFRESH=0", "REFRESH=0;", {.refresh = 500}, ""},
        {"REFRESH=abc", "REFRESH=abc;", {.refresh = 500}, ""},
        {"REFRESH=500", "REFRESH=500;", {.refresh = 500}, ""},
        {"REFRESH=501", "REFRESH=501", {.refresh = 501}, ""},
        {"REFRESH=-1",
         "REFRESH=-1;",
         {.refresh = 4294967295u},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;FILLED=1;"
         "HEIGHT=10;WIDTH=100;REFRESH=-1;"},
        {"REFRESH wraps", "REFRESH=4294967797;", {.refresh = 501}, ""},
        {"REFRESH white space and sign", "REFRESH= \t+7000ms;", {.refresh = 7000}, ""},
        {"WIDTH=abc", "WIDTH=abc;", {.width = 0}, ""},
        {"WIDTH=-5",
         "WIDTH=-5;",
         {.width = -5},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;FILLED=1;"
         "HEIGHT=10;WIDTH=-5;REFRESH=5000;"},
        {"WIDTH=+120", "WIDTH=+120;", {.width = 120}, ""},
        {"WIDTH=120px", "WIDTH=120px;", {.width = 120}, ""},
        {"WIDTH sign then blank", "WIDTH=- 5;", {.width = 0}, ""},
        {"WIDTH two signs", "WIDTH=+-5;", {.width = 0}, ""},
        {"WIDTH wraps", "WIDTH=2147483648;", {.width = (LONG)0x80000000u}, ""},
        {"HEIGHT", "HEIGHT=\n\v\f\r 30;", {.height = 30}, ""},
        {"FILLED=0",
         "FILLED=0;",
         {.filled = 0},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;FILLED=0;"
         "HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"FILLED empty", "FILLED=;", {.filled = 0}, ""},
        {"FILLED=yes", "FILLED=yes;", {.filled = 0}, ""},
        {"SIZEABLE=1", "SIZEABLE=1;", {.sizeable = 1}, ""},
        {"SIZEABLE=01", "SIZEABLE=01;", {.sizeable = 0}, ""},
        {"SIZEABLE=true", "SIZEABLE=true;", {.sizeable = 0}, ""},
        {"SIZEABLE empty", "SIZEABLE=;", {.sizeable = 0}, ""},
        {"SIZEABLE with blank", "SIZEABLE=1 ;", {.sizeable = 0}, ""},
        {"every flag",
         "BLMODE=1;AVERAGE=1;BMPSCALE=1;AUTOSCALE=1;FILLED=1;SIZEABLE=1;",
         {.sizeable = 1, .filled = 1, .average = 1, .autoscale = 1, .bmpScale = 1, .blMode = 1},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;SIZEABLE=1;"
         "FILLED=1;AUTOSCALE=1;BMPSCALE=1;AVERAGE=1;BLMODE=1;HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"colours",
         "BGNDCOL=102030;TEXTCOL=ffffff;COLOR1=ABCDEF;COLOR2=00000A;COLOR3=000000;",
         {.bgndColor = 0x102030,
          .textColor = 0xFFFFFF,
          .color1 = 0xABCDEF,
          .color2 = 0x00000A,
          .color3 = 0},
         "BGNDCOL=102030;TEXTCOL=FFFFFF;COLOR1=ABCDEF;COLOR2=00000A;COLOR3=000000;FILLED=1;"
         "HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"script with CR LF",
         "SCRIPT=x%3D1%3B%0D%0Asay x;",
         {.script = "x=1;\r\nsay x"},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;"
         "SCRIPT=x%3D1%3B%0D%0Asay x;FILLED=1;HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"title 50%25 load",
         "TITLE=50%25 load;",
         {.title = "50% load"},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;"
         "TITLE=50%25 load;FILLED=1;HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"title 50%2 load", "TITLE=50%2 load;", {.title = "50%2 load"}, ""},
        {"title ending in %", "TITLE=100%;", {.title = "100%"}, ""},
        {"title ending in %4", "TITLE=load %4", {.title = "load %4"}, ""},
        {"lower-case escape", "TITLE=a%3bb;", {.title = "a%3bb"}, ""},
        {"doubled percent", "TITLE=%%41;", {.title = "%%41"}, ""},
        {"% and a non-digit", "TITLE=%G1;", {.title = "%G1"}, ""},
        {"% digit non-digit", "TITLE=%4G%41;", {.title = "%4GA"}, ""},
        {"% digit then %", "TITLE=%2%41;", {.title = "%2%41"}, ""},
        {"escapes back to back", "TITLE=%41%42%43;", {.title = "ABC"}, ""},
        {"%00 in the middle", "SCRIPT=abc%00def;", {.script = "abc"}, ""},
        {"%00 first", "DBLCLK=%00def;", {.dblClk = ""}, ""},
        {"code-page bytes",
         "TITLE=\x80\xe9\xff;",
         {.title = "\x80\xe9\xff"},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;"
         "TITLE=\x80\xe9\xff;FILLED=1;HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"empty texts give no items", "SCRIPT=;DBLCLK=;TITLE=;", {}, defaults},
        {"empty font",
         "FONT=;",
         {.font = ""},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;FONT=;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;"
         "FILLED=1;HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"font raw", "FONT=9.WarpSans%41;", {.font = "9.WarpSans%41"}, ""},
        {"double-click script",
         "DBLCLK=say arg(1)%0A;",
         {.dblClk = "say arg(1)\n"},
         "BGNDCOL=C0C0C0;TEXTCOL=000000;COLOR1=00FF00;COLOR2=FFFF00;COLOR3=FF0000;"
         "DBLCLK=say arg(1)%0A;FILLED=1;HEIGHT=10;WIDTH=100;REFRESH=5000;"},
        {"all items in order",
         "REFRESH=750;WIDTH=80;HEIGHT=12;BLMODE=1;TITLE=T;DBLCLK=D;SCRIPT=S;COLOR3=000003;"
         "COLOR2=000002;COLOR1=000001;FONT=8.Helv;TEXTCOL=111111;BGNDCOL=222222;SIZEABLE=1;",
         {.bgndColor = 0x222222,
          .textColor = 0x111111,
          .font = "8.Helv",
          .script = "S",
          .title = "T",
          .color1 = 1,
          .color2 = 2,
          .color3 = 3,
          .height = 12,
          .width = 80,
          .refresh = 750,
          .dblClk = "D",
          .sizeable = 1,
          .blMode = 1},
         "BGNDCOL=222222;TEXTCOL=111111;FONT=8.Helv;COLOR1=000001;COLOR2=000002;COLOR3=000003;"
         "SCRIPT=S;DBLCLK=D;TITLE=T;SIZEABLE=1;FILLED=1;BLMODE=1;HEIGHT=12;WIDTH=80;"
         "REFRESH=750;"},
        {"unknown keys and near names", "FILLEDX=0;XFILLED=0;WIDTHS=5;", {}, ""},
    };
    // The exact default string needs the desktop's default colours.
    ASSERT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONMIDDLE, 0), 0xC0C0C0);
    ASSERT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWSTATICTEXT, 0), 0x000000);
    for (const Case &c : cases) {
        const RwgtSetup &s = Parse(c.setup);
        ExpectRecord(s, c.expected, c.what);
        std::string composed = Compose(s);
        // An empty text skips this comparison, but the read-back below still runs for the case.
        if (!c.composed.empty()) {
            EXPECT_EQ(composed, c.composed) << c.what;
        }
        // Whatever was composed reads back to the same record.
        RwgtSetup again{};
        // The second record starts zeroed for the same reason as in Parse: a font that was not
        // composed has to be found as null.
        RwgtParseSetup(composed.c_str(), &again);
        ExpectRecord(again, c.expected, std::string(c.what) + " (read back)");
        RwgtFreeSetup(&again);
    }
}

// A caller that fills in a font before parsing keeps it when the string names none.
TEST_F(QuavletSetup, MissingFontLeavesTheFieldAlone) {
    RwgtSetup s{};
    // The font has to be a heap block, because RwgtFreeSetup releases it at the end.
    PSZ pszFont = strdup("10.System VIO");
    s.font = pszFont;
    RwgtParseSetup("WIDTH=5;", &s);
    // Compares the pointers, not the texts: the field must hold the very same block, not a copy.
    EXPECT_EQ(s.font, pszFont);
    RwgtFreeSetup(&s);
}

TEST_F(QuavletSetup, FreeReleasesTheTextsOnly) {
    // s is the fixture's own record, so TearDown will free it once more after this test.
    RwgtSetup &s = Parse("FONT=8.Helv;SCRIPT=abc;TITLE=t;DBLCLK=d;WIDTH=33;SIZEABLE=1;");
    RwgtFreeSetup(&s);
    EXPECT_EQ(s.font, nullptr);
    EXPECT_EQ(s.script, nullptr);
    EXPECT_EQ(s.title, nullptr);
    EXPECT_EQ(s.dblClk, nullptr);
    // The length goes back to 0 along with the script, so the two still agree; plain values such
    // as the width stay as parsed.
    EXPECT_EQ(s.scriptLength, 0u);
    EXPECT_EQ(s.width, 33);
    EXPECT_EQ(s.sizeable, 1u);
    RwgtFreeSetup(&s); // a second release finds nothing
    RwgtFreeSetup(nullptr);
}

// Every byte from 1 to 255, alone and all together, escapes as the rules say and decodes back.
TEST_F(QuavletSetup, EscapingRoundTripOfEveryByte) {
    // Collects the 255 bytes for the second half of the test. Zero is left out because it ends a
    // string.
    std::string all;
    for (int b = 1; b <= 255; b++) {
        const char text[2] = {(char)b, '\0'};
        all += text[0];
        PSZ pszEscaped = RwgtEncodeSetupValue(text);
        ASSERT_NE(pszEscaped, nullptr);
        // Control bytes, the escape sign itself and the two separators of a setup string are
        // escaped. Bytes from 127 up pass through raw.
        bool fEscaped = b < 32 || b == '%' || b == ';' || b == '=';
        // Room for a percent sign, two hex digits and the closing zero: byte 59 gives %3B, while
        // byte 65 stays A.
        char achExpected[4];
        if (fEscaped)
            snprintf(achExpected, sizeof achExpected, "%%%02X", b);
        else
            snprintf(achExpected, sizeof achExpected, "%c", b);
        EXPECT_STREQ(pszEscaped, achExpected) << "byte " << b;
        PSZ pszDecoded = RwgtDecodeSetupValue(pszEscaped);
        ASSERT_NE(pszDecoded, nullptr);
        EXPECT_STREQ(pszDecoded, text) << "byte " << b;
        // Both functions return a new string that the caller has to free.
        free(pszEscaped);
        free(pszDecoded);
    }
    // 31 control bytes and three signs take three characters each and the other 221 take one, so
    // the escaped text is 323 characters long.
    PSZ pszEscaped = RwgtEncodeSetupValue(all.c_str());
    ASSERT_NE(pszEscaped, nullptr);
    for (PCSZ pch = pszEscaped; *pch != '\0'; pch++) {
        // Where char is signed, bytes from 128 up are negative and would pass for control bytes
        // without this cast. A raw % is not an error here, since the escapes are made of it.
        UCHAR uch = (UCHAR)*pch;
        EXPECT_FALSE(uch < 32 || uch == ';' || uch == '=') << "raw byte " << (int)uch;
    }
    PSZ pszDecoded = RwgtDecodeSetupValue(pszEscaped);
    ASSERT_NE(pszDecoded, nullptr);
    EXPECT_EQ(std::string(pszDecoded), all);
    // And through a whole setup string.
    RwgtSetup s{};
    // scriptLength stays 0, so this also shows that composing goes by the closing zero of the
    // script and not by that field.
    s.script = strdup(all.c_str());
    s.title = strdup(all.c_str());
    s.dblClk = strdup(all.c_str());
    std::string composed = Compose(s);
    // The composed text is a copy, so the source record can go before the text is parsed.
    RwgtFreeSetup(&s);
    const RwgtSetup &back = Parse(composed.c_str());
    EXPECT_EQ(Str(back.script), all);
    EXPECT_EQ(back.scriptLength, all.size());
    EXPECT_EQ(Str(back.title), all);
    EXPECT_EQ(Str(back.dblClk), all);
    free(pszEscaped);
    free(pszDecoded);
}

// Decoding is wider than encoding: %41 gives A, although the encoder would leave A as it is.
TEST_F(QuavletSetup, UpperCaseEscapesOfEveryByteDecode) {
    for (int b = 1; b <= 255; b++) {
        char achEscape[4];
        snprintf(achEscape, sizeof achEscape, "%%%02X", b);
        PSZ pszDecoded = RwgtDecodeSetupValue(achEscape);
        ASSERT_NE(pszDecoded, nullptr);
        // A length of 1 shows that the whole escape was used up and nothing of it was left behind.
        EXPECT_EQ(strlen(pszDecoded), 1u) << achEscape;
        EXPECT_EQ((UCHAR)pszDecoded[0], b) << achEscape;
        free(pszDecoded);
        // Lower-case digits are no escape.
        snprintf(achEscape, sizeof achEscape, "%%%02x", b);
        pszDecoded = RwgtDecodeSetupValue(achEscape);
        ASSERT_NE(pszDecoded, nullptr);
        // Escapes made of decimal digits look the same in both spellings, so %41 is not checked
        // again here. %3b is, and must come back unchanged. The search starts after the percent
        // sign.
        bool fHasLower = strpbrk(achEscape + 1, "abcdef") != nullptr;
        if (fHasLower) {
            EXPECT_STREQ(pszDecoded, achEscape);
        }
        free(pszDecoded);
    }
}

// A long script travels whole: its escaped item is three times its length.
TEST_F(QuavletSetup, LongTextsAreNeverCut) {
    RwgtSetup s{};
    // 6000 separators are the worst case for growth, giving 18000 escaped characters. The length
    // is also above the 5000 at which the dialog's OK cuts a script; the record itself has no such
    // limit.
    std::string script(6000, ';');
    s.script = strdup(script.c_str());
    s.title = strdup(std::string(300, 'x').c_str());
    std::string composed = Compose(s);
    RwgtFreeSetup(&s);
    std::string escaped;
    for (int i = 0; i < 6000; i++)
        escaped += "%3B";
    // Searching with the key in front and the ';' behind makes sure that the item is complete, not
    // just that it starts correctly.
    EXPECT_NE(composed.find("SCRIPT=" + escaped + ";"), std::string::npos);
    const RwgtSetup &back = Parse(composed.c_str());
    EXPECT_EQ(Str(back.script), script);
    EXPECT_EQ(back.scriptLength, 6000u);
    EXPECT_EQ(Str(back.title), std::string(300, 'x'));
}

TEST_F(QuavletSetup, NullArgumentsAreHarmless) {
    // Without a record there is nowhere to put the result. The check is that the call returns.
    RwgtParseSetup("WIDTH=5;", nullptr);
    EXPECT_EQ(RwgtEncodeSetupValue(nullptr), nullptr);
    EXPECT_EQ(RwgtDecodeSetupValue(nullptr), nullptr);
    HostXString str;
    // str is not initialized, so the call has to set it up even without settings; otherwise the
    // length check and xstrClear would work on random contents.
    RwgtComposeSetup(&str, nullptr);
    EXPECT_EQ(str.ulLength, 0u);
    xstrClear(&str);
    // setup_ is still zeroed here, with null texts, and there is no string to write to.
    RwgtComposeSetup(nullptr, &setup_);
}
