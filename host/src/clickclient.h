// clickclient.h: `kymobar --click N --export DIR`: asks the bar that exports into DIR to
// double-click its widget N (clicksocket.h), as a panel's click on the widget's picture does.
#pragma once

#include <string>

namespace host {

// Name of the bar's click socket in its export folder.
inline constexpr const char ClickSocketName[] = ".kymobar-click";

// 0 when the bar took the click; 1 with a message on standard error when there is no running
// bar of this user in DIR, or it refused (no such widget).
int RunClickClient(const std::string &exportDir, long widget);

} // namespace host
