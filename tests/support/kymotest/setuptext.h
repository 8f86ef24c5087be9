// setuptext.h: a value (script, title, double-click script) as a setup string carries it.
#pragma once

#include <string>

namespace kymotest {

// %, ;, = and control characters as %HH.
std::string EscapeSetupText(const std::string &text);
// Every %HH (upper-case digits) back to its byte; anything else as it is.
std::string UnescapeSetupText(const std::string &value);

} // namespace kymotest
