// setuptext.cpp: the setup string's escaping of values, for building and reading setups.
#include "kymotest/setuptext.h"

namespace kymotest {

namespace {

// Turns bytes that have a meaning in a setup string into %HH and back. Escaping covers control
// characters below 32 and the three separators, so the value cannot end early. Unescaping asks
// UpperHexDigit about both digits and copies anything incomplete or lower-case unchanged.
int UpperHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string EscapeSetupText(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte such as 0xE9 is not negative, which would count as a control
    // character.
    for (unsigned char c : text) {
        if (c < 32 || c == '%' || c == ';' || c == '=') {
            out += '%';
            // High digit first: ';' is 0x3B and becomes "%3B".
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string UnescapeSetupText(const std::string &value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() && UpperHexDigit(value[i + 1]) >= 0 &&
            UpperHexDigit(value[i + 2]) >= 0) {
            out +=
                static_cast<char>(UpperHexDigit(value[i + 1]) * 16 + UpperHexDigit(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace kymotest
