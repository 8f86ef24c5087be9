// paneltext.h: texts for other panels: JSON strings, XML character data, and the setup-string
// escapes undone as a widget reads them.
#pragma once

#include <string>
#include <string_view>

namespace host {

// How a JSON string literal writes line ends and tab: as \n \r \t, or as \u00XX like every
// other control character.
enum class JsonControls { Short, Unicode };
// Appends text to out as a JSON string literal: valid UTF-8 kept as the characters it encodes,
// '"', '\\' and control characters escaped, a byte that is not part of valid UTF-8 read as
// Latin-1 (\u00XX), so that a reader that takes \u00XX for its byte gets every byte back.
void AppendJsonString(std::string &out, std::string_view text, JsonControls controls);

// Text as a JSON string literal with the short escapes: valid UTF-8 kept, '"', '\\' and control characters escaped,
// a byte that is not UTF-8 read as Latin-1 (\u00XX).
std::string JsonString(std::string_view text);
// Text for XML character data: '<', '>', '&', '"', '\'' as entities, valid UTF-8 kept, a byte
// that is not UTF-8 read as Latin-1 (&#xXX;), control characters but tab and line ends as blanks.
std::string XmlText(std::string_view text);

// Undoes the setup-string escapes "%XX" (upper-case hex digits) as the widget reads them; the
// text ends at an escaped NUL.
std::string DecodeSetupValue(std::string_view value);

} // namespace host
