// scale.h: the bar's scale as `--scale N` and the bar file's `scale N` write it (1, 2, 1.5; 0:
// the desktop's), which one wins, and the sizes the bar itself gives that follow it.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The scales a bar takes (the platform's range).
constexpr double MinScale = 0.5, MaxScale = 4.0;

// A decimal number, a fraction allowed ("2", "1.5", ".75"), that is 0 or within
// MinScale..MaxScale; false (scale untouched) for anything else.
bool ParseScale(std::string_view text, double &scale);
// The shortest form that reads back the same: "2", "1.5", "1.25".
std::string FormatScale(double scale);

// The scale a bar runs at: the command line's, else the bar file's, else the desktop's (0 is
// none for each); a live bar's desktop tells its own, a headless bar's desktop is 1.
double ChooseScale(double option, double barFile, double desktop);

// The height the bar gives a widget that it makes without one of its own (a script named on
// the command line): 24 pels at scale 1, grown with the scale.
long UsualWidgetHeight(double scale);

} // namespace host
