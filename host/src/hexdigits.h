// hexdigits.h: hexadecimal digits read and written, for the host's escapes ("%XX", "\xHH") and
// colours (RRGGBB).
#pragma once

namespace host {

// The value of a hex digit of either case; -1 for any other byte.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The value of a digit as a widget writes its "%XX" escapes (upper case only); -1 for any other
// byte, a lower-case digit included.
constexpr int UpperHexDigitValue(char c) {
    return c >= 'a' && c <= 'f' ? -1 : HexDigitValue(c);
}

// The upper-case digit of the low four bits of v.
constexpr char UpperHexDigit(unsigned v) {
    return "0123456789ABCDEF"[v & 15];
}

} // namespace host
