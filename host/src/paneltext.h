// paneltext.h: texts for other panels: JSON strings, XML character data, and the setup-string
// escapes undone as a widget reads them.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Text as a JSON string literal: valid UTF-8 kept, '"', '\\' and control characters escaped,
// a byte that is not UTF-8 read as Latin-1 (\u00XX).
std::string JsonString(std::string_view text);
// Text for XML character data: '<', '>', '&', '"', '\'' as entities, valid UTF-8 kept, a byte
// that is not UTF-8 read as Latin-1 (&#xXX;), control characters but tab and line ends as blanks.
std::string XmlText(std::string_view text);

// Undoes the setup-string escapes "%XX" (upper-case hex digits) as the widget reads them; the
// text ends at an escaped NUL.
std::string DecodeSetupValue(std::string_view value);

} // namespace host
