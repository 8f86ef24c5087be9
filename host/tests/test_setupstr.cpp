// test_setupstr.cpp: key lookup in setup strings and colour parsing.
#define KYMO_HOST_IMPLEMENTATION
#include <kymohost.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One lookup and its result. A null expected means the key is not found, while "" means the key is
// there with nothing after its '=', so the two must stay apart.
struct ScanCase {
    const char *setup;
    const char *key;
    const char *expected; // null: absent
};

const ScanCase ScanCases[] = {
    {"WIDTH=100;HEIGHT=10;", "WIDTH", "100"},
    {"WIDTH=100;HEIGHT=10;", "HEIGHT", "10"},
    {"WIDTH=100;HEIGHT=10", "HEIGHT", "10"}, // last item without ';'
    {"width=100;", "WIDTH", "100"},          // case-insensitive key
    {"WIDTH=100;", "width", "100"},
    {"XWIDTH=5;WIDTH=7;", "WIDTH", "7"}, // only at an item start
    {"WIDTHX=5;", "WIDTH", nullptr},     // whole key only
    {"COLOR10=1;COLOR1=2;", "COLOR1", "2"},
    {"TITLE=a WIDTH=3;", "WIDTH", nullptr}, // inside a value
    {"TITLE=x;WIDTH=;", "WIDTH", ""},       // empty value: empty text
    {"WIDTH=1;WIDTH=2;", "WIDTH", "1"},     // first wins
    {"", "WIDTH", nullptr},
    {";;WIDTH=4;", "WIDTH", "4"},
    {"WIDTH", "WIDTH", nullptr}, // no '='
    {"SCRIPT=x%3D1%3B%0D%0Asay x;", "SCRIPT", "x%3D1%3B%0D%0Asay x"},
    {"FONT=9.WarpSans Bold;", "FONT", "9.WarpSans Bold"},
    {"T=\xe4\xff;", "T", "\xe4\xff"},
};

// Runs each row through one scan. A missing value where text is expected ends the whole test
// through ASSERT_NE, so later rows are then not tried.
TEST(HostSetupString, ScanTable) {
    for (const ScanCase &c : ScanCases) {
        PSZ value = ctrScanSetupString(c.setup, c.key);
        if (c.expected == nullptr) {
            EXPECT_EQ(value, nullptr) << "setup '" << c.setup << "' key " << c.key;
        } else {
            ASSERT_NE(value, nullptr) << "setup '" << c.setup << "' key " << c.key;
            EXPECT_STREQ(value, c.expected) << "setup '" << c.setup << "' key " << c.key;
        }
        // Reached for rows with a null result too, so the free function has to accept null.
        ctrFreeSetupValue(value);
    }
}

TEST(HostSetupString, ValueIsACopy) {
    char setup[] = "A=xyz;";
    PSZ value = ctrScanSetupString(setup, "A");
    ASSERT_NE(value, nullptr);
    // Index 2 is the 'x' after "A=". A result that pointed into the buffer would now read "Qyz"
    // instead of "xyz".
    setup[2] = 'Q';
    EXPECT_STREQ(value, "xyz");
    value[0] = 'w'; // writable heap copy
    EXPECT_STREQ(setup, "A=Qyz;");
    ctrFreeSetupValue(value);
}

TEST(HostSetupString, NullArguments) {
    EXPECT_EQ(ctrScanSetupString(nullptr, "A"), nullptr);
    EXPECT_EQ(ctrScanSetupString("A=1;", nullptr), nullptr);
    // The item's key part is empty here, yet an empty key must not match it and yield "1".
    EXPECT_EQ(ctrScanSetupString("=1;", ""), nullptr);
    ctrFreeSetupValue(nullptr);
}

// A result of 0 is ambiguous: "000000" is valid black, and text that cannot be parsed gives 0 as
// well.
struct ColorCase {
    const char *text;
    LONG expected;
};

const ColorCase ColorCases[] = {
    {"C0C0C0", 0xC0C0C0},
    {"00FF00", 0x00FF00},
    {"#FF0000", 0xFF0000},
    {"abcdef", 0xABCDEF},
    {" 123456 ", 0x123456},
    {"000000", 0},
    {"FFFFFF", 0xFFFFFF},
    // bad text: 0
    {"", 0},
    {"12345", 0},
    {"1234567", 0},
    {"GGGGGG", 0},
    {"#", 0},
    {"0x1234", 0},
    {"12 3456", 0},
    {"##123456", 0},
};

TEST(HostSetupString, ParseColorTable) {
    for (const ColorCase &c : ColorCases)
        EXPECT_EQ(ctrParseColorString(c.text), c.expected) << "'" << c.text << "'";
    // Null text gives the same 0 as malformed text.
    EXPECT_EQ(ctrParseColorString(nullptr), 0);
}

} // namespace
