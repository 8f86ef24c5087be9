// test_xstring.cpp: the growable string helpers.
#define KYMO_HOST_IMPLEMENTATION
#include <kymohost.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Exercises the growable string through its life: xstrInit, appends with xstrcat, encoding and
// decoding in place, then xstrClear. The checks keep ulLength equal to the text length without the
// terminator.
TEST(HostXString, InitReserves) {
    HostXString x;
    std::memset(&x, 0x5A, sizeof x); // garbage before init is not looked at
    xstrInit(&x, 500);
    ASSERT_NE(x.psz, nullptr);
    EXPECT_STREQ(x.psz, "");
    EXPECT_EQ(x.ulLength, 0u);
    EXPECT_EQ(x.cbAllocated, 500u);
    xstrClear(&x);
    EXPECT_EQ(x.psz, nullptr);
    EXPECT_EQ(x.ulLength, 0u);
    // Reserving 0 leaves psz null, and clearing such a string must still work.
    xstrInit(&x, 0);
    EXPECT_EQ(x.psz, nullptr);
    xstrClear(&x);
}

TEST(HostXString, CatMeasuredAndCounted) {
    HostXString x;
    // Room for 4 bytes only, so the first append of 15 characters has to grow the buffer.
    xstrInit(&x, 4);
    EXPECT_EQ(xstrcat(&x, "BGNDCOL=C0C0C0;", 0), 15u);
    // A length of 10 takes "WIDTH=100;" and leaves the rest, giving 15 + 10 = 25; a length of 0
    // measures the text instead.
    EXPECT_EQ(xstrcat(&x, "WIDTH=100;xxxx", 10), 25u);
    EXPECT_STREQ(x.psz, "BGNDCOL=C0C0C0;WIDTH=100;");
    EXPECT_EQ(x.ulLength, 25u);
    EXPECT_EQ(xstrcat(&x, nullptr, 0), 25u);
    EXPECT_EQ(xstrcat(&x, "", 0), 25u);
    xstrClear(&x);
}

TEST(HostXString, GrowsLong) {
    HostXString x;
    xstrInit(&x, 0);
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        std::string piece = "K" + std::to_string(i) + "=v;";
        xstrcat(&x, piece.c_str(), 0);
        expected += piece;
    }
    EXPECT_EQ(x.ulLength, expected.size());
    EXPECT_EQ(std::string(x.psz), expected);
    // Strictly greater, because the terminator needs a byte that ulLength does not count.
    EXPECT_GT(x.cbAllocated, x.ulLength);
    xstrClear(&x);
}

TEST(HostXString, EncodeDecodeRoundTrip) {
    HostXString x;
    xstrInit(&x, 0);
    xstrcat(&x, "a;b=c%d\r\n", 0);
    // The '%' is encoded although it is not listed, otherwise decoding could not tell it from an
    // escape. That makes five replacements.
    EXPECT_EQ(xstrEncode(&x, ";=\r\n"), 5u);
    EXPECT_STREQ(x.psz, "a%3Bb%3Dc%25d%0D%0A");
    EXPECT_EQ(x.ulLength, std::strlen(x.psz));
    EXPECT_EQ(xstrDecode(&x), 5u);
    EXPECT_STREQ(x.psz, "a;b=c%d\r\n");
    EXPECT_EQ(x.ulLength, 9u);
    xstrClear(&x);
}

TEST(HostXString, DecodeLeavesMalformed) {
    const char *cases[][2] = {{"50%", "50%"}, {"%4", "%4"}, {"%G1x", "%G1x"}, {"%41%42", "AB"}};
    for (auto &c : cases) {
        HostXString x;
        xstrInit(&x, 0);
        xstrcat(&x, c[0], 0);
        xstrDecode(&x);
        EXPECT_STREQ(x.psz, c[1]) << c[0];
        xstrClear(&x);
    }
}

} // namespace
