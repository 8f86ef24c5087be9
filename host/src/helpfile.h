// helpfile.h: the help library reader. A help library is a text file of panels; each panel
// starts with a line ":panel NNNN Title of the panel" and runs to the next such line.
#pragma once

#include <string>

namespace host {

enum class HelpLookup { Found, NoFile, NoPanel };

// Finds panel `panel` in the library `path` and returns its title (trailing blanks and CR
// removed).
HelpLookup FindHelpPanel(const std::string &path, unsigned long panel, std::string &title);

} // namespace host
