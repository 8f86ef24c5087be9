// resources_test.cpp: the desktop's font resolution read from X resource texts (Xft.dpi), for a
// table of texts.
#include "../x11_resources.h"

#include <gtest/gtest.h>

namespace {

struct DpiCase {
    const char *what;
    const char *resources;
    // Zero means that the text gives no usable value, so a missing name, a malformed number, zero
    // itself and a negative number all expect the same result.
    double dpi;
};

// How closely a name matches counts before its place in the text: 192 from Xft.dpi stands although
// *dpi: 96 follows it. Place decides only between equal names, where the last usable value holds,
// so 144 followed by x still gives 144.
const DpiCase kDpiCases[] = {
    {"xrdb's own form", "Xft.dpi:\t192\n", 192},
    {"among other resources",
     "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\n"
     "Xft.hinting:\t1\n",
     144},
    {"blanks around name and value", "  Xft.dpi  :  120  \r\n", 120},
    {"a fraction", "Xft.dpi: 110.5\n", 110.5},
    {"no line end at the end", "Xft.dpi: 96", 96},
    {"the exact name wins over a looser one after it", "Xft.dpi: 192\n*dpi: 96\n", 192},
    {"the class pattern wins over any program's", "*dpi: 96\nXft*dpi: 144\n", 144},
    {"any program's dpi when nothing closer", "*dpi: 120\n", 120},
    {"of equal names the last line", "Xft.dpi: 96\nXft.dpi: 192\n", 192},
    {"none named", "Xft.antialias: 1\nXcursor.size: 24\n", 0},
    {"an empty text", "", 0},
    {"another program's dpi", "Emacs.dpi: 192\n", 0},
    {"a name that only starts alike", "Xft.dpix: 192\n", 0},
    {"not a number", "Xft.dpi: big\n", 0},
    {"a number with words after it", "Xft.dpi: 192 dots\n", 0},
    {"zero", "Xft.dpi: 0\n", 0},
    {"negative", "Xft.dpi: -96\n", 0},
    {"a bad value does not hide a good one before it", "Xft.dpi: 144\nXft.dpi: x\n", 144},
    {"no colon", "Xft.dpi 192\n", 0},
};

TEST(PmwinScaleResources, XftDpiAsXftReadsIt) {
    // EXPECT lets the loop go on after a failed row, and the row's text tells which one it was.
    for (const DpiCase &c : kDpiCases)
        EXPECT_DOUBLE_EQ(pmwin::x11::XftDpiOf(c.resources), c.dpi) << c.what;
}

} // namespace
