// textutil.cpp: setup-value escaping, file reading, strict number/colour parsing, helper names.
#include "textutil.h"

#include "hexdigits.h"
#include "safefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

// IsHelperName searches this list linearly, so the order is free, but the count is fixed. A name
// added without raising 25 does not compile; one removed without lowering it leaves a null entry
// that the comparison there would read as text.
const std::array<const char *, 25> HelperNames = {
    "cmnQueryDefaultFont", "cmnSetControlsFont", "ctrDisplayHelp",    "ctrFreeSetupValue",
    "ctrParseColorString", "ctrScanSetupString", "ctrSetSetupString", "gpihDraw3DFrame",
    "gpihSwitchToRGB",     "gpihCreateXBitmap",  "gpihBox",           "gpihDestroyXBitmap",
    "tmrStartXTimer",      "tmrStopXTimer",      "winhFree",          "winhQueryPresColor",
    "winhQueryWindowFont", "winhSetWindowFont",  "winhCenterWindow",  "xstrcat",
    "xstrClear",           "xstrInit",           "xstrEncode",        "xstrDecode",
    "excHandlerLoud"};

bool IsHelperName(std::string_view name) {
    for (const char *n : HelperNames)
        if (name == n)
            return true;
    return false;
}

std::string EscapeSetupValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the c < 0x20 test,
        // so UTF-8 text would be escaped.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == '%' || c == ';' || c == '=') {
            out += '%';
            out += UpperHexDigit(c >> 4);
            out += UpperHexDigit(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool ReadWholeFile(const std::string &path, std::string &content, std::string &error) {
    return ReadRegularFile(path, content, error);
}

bool ParseLong(std::string_view text, long long &value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Empty text and a lone sign end here; value is written only on success.
    if (i >= text.size())
        return false;
    unsigned long long v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so v is within the limit before the next multiplication and v
        // * 10 + 9 cannot wrap round.
        if (v > 0x7FFFFFFFFFFFull)
            return false;
    }
    value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

bool ParseRgb(std::string_view text, uint32_t &rgb) {
    if (!text.empty() && text[0] == '#')
        text.remove_prefix(1);
    // Only one '#' is dropped: "##12345" passes this length test but fails on its second '#'.
    if (text.size() != 6)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        // The first digit ends up highest: "1A2B3C" goes through 0x1, 0x1A, 0x1A2 to 0x1A2B3C.
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    rgb = v;
    return true;
}

} // namespace host
