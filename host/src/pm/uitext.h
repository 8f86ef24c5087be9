// uitext.h: text measuring for the host's own windows (tooltip, menu, help window), in the
// presentation space's font.
#pragma once

#include <os2.h>

#include <string_view>

namespace host {

struct TextExtent {
    LONG cx = 0; // advance width of the text, pels
    LONG cy = 0; // cell height of the font (ascender + descender), pels
};

// Extent of one line of text (up to its first line break).
TextExtent MeasureText(HPS hps, std::string_view text);

} // namespace host
