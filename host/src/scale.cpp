// scale.cpp: the bar's scale: its text form, its choice, and the sizes that follow it.
#include "scale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

bool ParseScale(std::string_view text, double &scale) {
    // Digits with at most one point among them, and at least one digit; nothing else.
    bool digit = false, point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digit || text.size() > 16)
        return false;
    const double v = std::strtod(std::string(text).c_str(), nullptr);
    if (v != 0 && (v < MinScale || v > MaxScale))
        return false;
    scale = v;
    return true;
}

std::string FormatScale(double scale) {
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, scale);
        if (std::strtod(text, nullptr) == scale)
            break;
    }
    return text;
}

double ChooseScale(double option, double barFile, double desktop) {
    if (option > 0)
        return option;
    if (barFile > 0)
        return barFile;
    return desktop > 0 ? desktop : 1.0;
}

long UsualWidgetHeight(double scale) {
    return std::lround(24 * (scale > 0 ? scale : 1.0));
}

} // namespace host
