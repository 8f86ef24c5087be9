// x11_resources.h: the desktop's font resolution from the X resources of a screen (the text of
// the root window's RESOURCE_MANAGER, as xrdb writes it). A pure function, checked by a table.
#pragma once

#include <os2.h>

#include <string_view>

namespace pmwin::x11 {

// Xft.dpi of the resource text in pels per inch, as Xft reads it: `Xft.dpi` wins over
// `Xft*dpi`, which wins over `*dpi`; of equal ones the last line. Blanks around the name and
// the value are allowed, the value is a decimal number (a fraction too). 0 when the text
// names none or its value is not a number above 0.
OS2_API double XftDpiOf(std::string_view resources);

} // namespace pmwin::x11
