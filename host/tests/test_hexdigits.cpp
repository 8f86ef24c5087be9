// Hex digits as the host reads and writes them, checked over every byte against the C library.
#include "hexdigits.h"
#include "paneltext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The C library's reading of one byte as a base-16 number; -1 when it is not one digit.
int LibraryDigit(char c) {
    const char text[2] = {c, '\0'};
    char *end = nullptr;
    const long v = std::strtol(text, &end, 16);
    return c != '\0' && end == text + 1 ? static_cast<int>(v) : -1;
}

TEST(HexDigits, EveryByteReadsAsTheLibraryReadsIt) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(host::HexDigitValue(c), LibraryDigit(c)) << "byte " << b;
        const bool lower = c >= 'a' && c <= 'f';
        EXPECT_EQ(host::UpperHexDigitValue(c), lower ? -1 : LibraryDigit(c)) << "byte " << b;
    }
}

TEST(HexDigits, WrittenDigitsReadBack) {
    for (unsigned v = 0; v < 16; ++v) {
        const char d = host::UpperHexDigit(v);
        EXPECT_FALSE(d >= 'a' && d <= 'z') << v;
        EXPECT_EQ(host::UpperHexDigitValue(d), static_cast<int>(v)) << v;
        EXPECT_EQ(host::UpperHexDigit(v + 16), d) << "only the low four bits count: " << v;
    }
}

// The setup values' "%XX" are the widget's, always upper case: a lower-case one stays as it is,
// where the colour and escape readers take either case.
TEST(HexDigits, SetupValuesTakeUpperCaseEscapesOnly) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"a%3Bb", "a;b"}, {"a%3bb", "a%3bb"}, {"%4", "%4"},   {"%41%", "A%"},
        {"x%00y", "x"},   {"%G1", "%G1"},     {"%%41", "%A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(host::DecodeSetupValue(c.in), c.out) << c.in;
}

} // namespace
