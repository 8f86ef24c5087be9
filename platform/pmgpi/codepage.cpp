// codepage.cpp: decoding text of the process code page: UTF-8 sequences, the single-byte
// tables of code pages 437 and 850, and the conversions to and from UTF-8.
#include <internal/codepage.h>
#include <os2.h>

namespace gpi {
namespace {

// Characters 0x80..0xFF.
constexpr uint16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Pages 437 and 850 agree over much of the range and differ in places: byte 0x9B is the cent sign
// 0x00A2 in the first table and 0x00F8 here. An entry's position is its byte minus 0x80, so
// reordering or dropping one shifts the meaning of the bytes after it.
constexpr uint16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Continuation bytes have the top bits 10, which is the range 0x80..0xBF.
bool Continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// A valid UTF-8 sequence at `at`: its length (2..4) and value; 0 when there is none.
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t *code) {
    // The caller must pass `at` below text.size(), as this byte is read without a check.
    const auto b0 = static_cast<unsigned char>(text[at]);
    size_t n = 0;
    uint32_t min = 0, v = 0;
    // The lead byte gives the length and the top bits of the value. 0xC0 and 0xC1 could only start
    // overlong forms and 0xF5 upwards would exceed 0x10FFFF, so they are refused here along with
    // bare continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2, min = 0x80, v = b0 & 0x1F;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        n = 3, min = 0x800, v = b0 & 0x0F;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        n = 4, min = 0x10000, v = b0 & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text counts as none. With `at` inside the text the
    // subtraction cannot wrap.
    if (text.size() - at < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if (!Continuation(b))
            return 0;
        // Each continuation byte adds six bits: for C3 A9, v starts at 3 and becomes 3 << 6 | 0x29
        // = 0xE9.
        v = (v << 6) | (b & 0x3F);
    }
    // The lead byte alone doesn't rule out everything: E0 80 80 gives 0, below the minimum of
    // 0x800, and F4 90 80 80 gives 0x110000. Surrogates are not characters either. On each failing
    // path *code stays unwritten.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *code = v;
    return n;
}

} // namespace

ULONG ProcessCodePage() {
    ULONG cps[1] = {0}, got = 0;
    // A failed query or an empty answer means 850, the same table that SingleByteUnicode uses for
    // pages it doesn't know.
    if (DosQueryCp(sizeof cps, cps, &got) != NO_ERROR || got == 0)
        return 850;
    return cps[0];
}

// Any page other than 437 is read through the 850 table, so a byte has a value whatever cp is.
// Bytes below 0x7F, control codes included, stand for themselves.
uint32_t SingleByteUnicode(uint8_t byte, ULONG cp) {
    if (byte >= 0x80)
        return cp == 437 ? kCp437[byte - 0x80] : kCp850[byte - 0x80];
    if (byte == 0x7F)
        return 0x2302; // both code pages draw a house here
    return byte;
}

// At or past the end the result is a default CharAt. For single bytes c.bytes also keeps its
// default, and the loops of this file step by that field.
CharAt DecodeChar(std::string_view text, size_t at, ULONG cp) {
    CharAt c;
    if (at >= text.size())
        return c;
    const auto b = static_cast<unsigned char>(text[at]);
    if (cp == kCodePageUtf8) {
        if (b < 0x80) {
            c.code = b;
            return c;
        }
        uint32_t v = 0;
        if (const size_t n = Utf8Sequence(text, at, &v)) {
            c.code = v;
            c.bytes = n;
            return c;
        }
        // A byte that starts no valid sequence is taken as one character of page 850, so malformed
        // text still yields something for each byte: a lone 0x82 decodes to 0x00E9.
        c.code = SingleByteUnicode(b, 850);
        return c;
    }
    c.code = SingleByteUnicode(b, cp);
    return c;
}

// The result never passes the end of the text, since DecodeChar accepts a sequence only if it lies
// wholly inside it.
size_t NextChar(std::string_view text, size_t at, ULONG cp) {
    if (at >= text.size())
        return text.size();
    return at + DecodeChar(text, at, cp).bytes;
}

// An offset past the end is pulled back to the end, and the start of the text has no predecessor,
// so 0 stays 0.
size_t PrevChar(std::string_view text, size_t at, ULONG cp) {
    if (at > text.size())
        at = text.size();
    if (at == 0)
        return 0;
    if (cp == kCodePageUtf8) {
        // The sequence that ends right before `at`, if a valid one does.
        for (size_t back = 2; back <= 4 && back <= at; ++back) {
            uint32_t v = 0;
            // The length must equal `back`, or the sequence would end before `at`. In C3 A9 A9
            // with `at` 3, the valid sequence at 0 has length 2 and not 3, so the last A9 is a
            // stray byte and the answer is 2.
            if (Utf8Sequence(text, at - back, &v) == back)
                return at - back;
            // All bytes after the lead must be continuations. Once the byte just behind the tried
            // start isn't one, no longer sequence can end at `at`.
            if (!Continuation(static_cast<unsigned char>(text[at - back + 1])))
                break;
        }
    }
    return at - 1;
}

// Length of the longest prefix of whole characters that fits into limit bytes. For "a" followed by
// C3 A9 and a limit of 2, the walk reaches 1, sees that the next character ends at 3, and returns
// 1.
size_t WholeChars(std::string_view text, size_t limit, ULONG cp) {
    if (limit >= text.size())
        return text.size();
    size_t at = 0;
    while (at < limit) {
        const size_t next = NextChar(text, at, cp);
        if (next > limit)
            break;
        at = next;
    }
    return at;
}

// In a single-byte page bytes and characters are the same number. In UTF-8 a stray byte counts as
// one character, in step with DecodeChar.
size_t CharCount(std::string_view text, ULONG cp) {
    if (cp != kCodePageUtf8)
        return text.size();
    size_t n = 0;
    for (size_t at = 0; at < text.size(); at = NextChar(text, at, cp))
        ++n;
    return n;
}

void AppendUtf8(std::string &out, uint32_t code) {
    // Values that UTF-8 cannot carry, surrogates among them, are written as the replacement
    // character U+FFFD.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // The value is split into 4, 6 and 6 bits: 0x2502 is written as E2 94 82.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string ToUtf8(std::string_view text, ULONG cp) {
    std::string out;
    // Only a first estimate, as one byte of a code page can grow to three in UTF-8.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const CharAt c = DecodeChar(text, at, cp);
        // A valid sequence is copied unchanged. A stray byte of UTF-8 text goes through AppendUtf8
        // instead, so the output is well formed even if the input isn't.
        if (cp == kCodePageUtf8 && c.bytes > 1)
            out.append(text.substr(at, c.bytes));
        else if (static_cast<unsigned char>(text[at]) == 0x7F)
            out += '\x7F'; // DEL stays DEL outside the display
        else
            AppendUtf8(out, c.code);
        at += c.bytes;
    }
    return out;
}

std::string FromUtf8(std::string_view utf8, ULONG cp) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const CharAt c = DecodeChar(utf8, at, kCodePageUtf8);
        if (cp == kCodePageUtf8) {
            if (c.bytes > 1 || static_cast<unsigned char>(utf8[at]) < 0x80)
                out.append(utf8.substr(at, c.bytes));
            else
                AppendUtf8(out, c.code); // a stray byte becomes the character it is drawn as
        } else if (c.code < 0x80) {
            out += static_cast<char>(c.code);
        } else {
            // The tables run from byte to character, so the way back is a search, and the lowest
            // matching byte wins. U+00E9 in page 850 is found at 0x82; U+20AC is in neither table
            // and becomes '?'.
            char byte = '?';
            for (int b = 0x80; b < 0x100; ++b)
                if (SingleByteUnicode(static_cast<uint8_t>(b), cp) == c.code) {
                    byte = static_cast<char>(b);
                    break;
                }
            out += byte;
        }
        at += c.bytes;
    }
    return out;
}

} // namespace gpi
