// paneltext.cpp: texts for other panels: JSON strings, XML character data, setup values.
#include "paneltext.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {

// Length of the valid UTF-8 sequence at s[i] (0: not one). Overlong forms, surrogates and
// code points above U+10FFFF are not valid.
size_t Utf8Length(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    // Lead bytes C0 and C1 could only begin overlong forms of ASCII, so the range starts at C2; F5
    // and above would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
    // inside the view.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (d & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0 (overlong), ED A0 80 gives the
    // surrogate 0xD800, F4 90 80 80 gives 0x110000.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

} // namespace

// Undoes the setup-string escapes "%XX" (upper-case hex digits) as the widget reads them; the
// text ends at an escaped NUL.
std::string DecodeSetupValue(std::string_view v) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
    };
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // Anything but a complete escape stays as it is, so "%3b" with its lower-case digit and a
        // "%2" at the end are copied literally.
        if (v[i] == '%' && i + 2 < v.size() && hex(v[i + 1]) >= 0 && hex(v[i + 2]) >= 0) {
            char b = static_cast<char>(hex(v[i + 1]) * 16 + hex(v[i + 2]));
            if (b == '\0')
                break;
            out += b;
            // Decoded output is not scanned again: "%2541" gives "%41", not "A".
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

std::string JsonString(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = Utf8Length(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || n == 0) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out.append(text.substr(i, n));
            // The whole sequence is consumed here, so the single-byte step at the end of the loop
            // must be skipped.
            i += n;
            continue;
        }
        ++i;
    }
    return out + "\"";
}

std::string XmlText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = Utf8Length(text, i);
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // ASCII always has length 1, so the bytes arriving here are 0x80 or above; E9 on its
            // own becomes "&#xE9;".
            if (n == 0) {
                char ref[16];
                std::snprintf(ref, sizeof ref, "&#x%02X;", c);
                out += ref;
            } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                out += ' '; // not allowed in XML 1.0, not even as a reference
            } else {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        ++i;
    }
    return out;
}

} // namespace host
