// uitext.cpp: text measuring through WinDrawText's extent query.
#include "uitext.h"

namespace host {

TextExtent MeasureText(HPS hps, std::string_view text) {
    RECTL r{0, 0, 0x7FFF, 0x7FFF};
    static const char blank[] = " ";
    // An empty text still has the font's height.
    const char *p = text.empty() ? blank : text.data();
    const LONG n = text.empty() ? 1 : static_cast<LONG>(text.size());
    if (WinDrawText(hps, n, p, &r, 0, 0, DT_LEFT | DT_TOP | DT_QUERYEXTENT) == 0)
        return {};
    return {text.empty() ? 0 : r.xRight - r.xLeft, r.yTop - r.yBottom};
}

} // namespace host
