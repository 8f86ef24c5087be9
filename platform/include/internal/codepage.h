// codepage.h: text in the process code page (DosQueryCp): character by character under UTF-8
// (1208), byte by byte under the single-byte code pages 850 and 437. Shared by the graphics
// library (drawing) and the window manager (editing, clipboard). Internal to the platform.
#pragma once

#include "../os2/os2def.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gpi {

constexpr ULONG kCodePageUtf8 = 1208;

// The process code page as DosQueryCp reports it.
OS2_API ULONG ProcessCodePage();

// One character of a text: its Unicode value and how many bytes it takes.
struct CharAt {
    uint32_t code = 0;
    size_t bytes = 1;
};
// The character that starts at `at` (at < text.size()). Under UTF-8 a byte that does not begin
// a valid sequence (overlong, surrogate, cut short, beyond U+10FFFF) is one character of its
// own, read through the code page 850 table; nothing is read past the text's end.
OS2_API CharAt DecodeChar(std::string_view text, size_t at, ULONG cp);
// The Unicode value of a byte of a single-byte code page (437; 850 for every other).
OS2_API uint32_t SingleByteUnicode(uint8_t byte, ULONG cp);
// Where the character after / before the one at `at` starts (clamped to 0..size).
OS2_API size_t NextChar(std::string_view text, size_t at, ULONG cp);
OS2_API size_t PrevChar(std::string_view text, size_t at, ULONG cp);
// The longest prefix of at most `limit` bytes that ends between two characters.
OS2_API size_t WholeChars(std::string_view text, size_t limit, ULONG cp);
// The number of characters of a text.
OS2_API size_t CharCount(std::string_view text, ULONG cp);
// Text of code page cp as UTF-8, and back. Characters that a single-byte code page lacks
// become '?'; invalid UTF-8 bytes are taken through the 850 table.
OS2_API std::string ToUtf8(std::string_view text, ULONG cp);
OS2_API std::string FromUtf8(std::string_view utf8, ULONG cp);
// Appends the UTF-8 form of a Unicode value (U+FFFD for values that have none).
OS2_API void AppendUtf8(std::string &out, uint32_t code);

} // namespace gpi
