// textutil.h: small text and file utilities of the host: setup-value escaping, whole-file
// reading, strict number and colour parsing, the names of the exported helpers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Escapes a value for a setup string as plug-ins do: control characters (0-31), '%', ';' and
// '=' become "%XX" (upper-case hex); every other byte is kept.
std::string EscapeSetupValue(std::string_view text);

// Reads a whole regular file of at most 64 MiB (safefile.h); false with a message naming the
// file when it cannot be read.
bool ReadWholeFile(const std::string &path, std::string &content, std::string &error);

// A decimal number with optional sign, nothing else; false on anything else or overflow.
bool ParseLong(std::string_view text, long long &value);
// Exactly six hex digits RRGGBB (an optional '#' before them); false otherwise.
bool ParseRgb(std::string_view text, uint32_t &rgb);

// The 25 helpers the host exports to plug-ins, by name.
extern const std::array<const char *, 25> HelperNames;
bool IsHelperName(std::string_view name);

} // namespace host
