// textlayout.h: one line of text laid out in a font and drawn from that layout; the last lines
// of each font are kept, so that a paint of the same text neither decodes it nor looks its
// glyphs up, and a line whose glyphs cover no pel twice blends in one pass a row.
#pragma once

#include "font.h"

#include <cstddef>
#include <string_view>

namespace gpi {

// Where the text stops being drawn: under UTF-8 an unfinished sequence at the very end is the
// part of a character that a byte limit left over, and is not drawn.
size_t DrawnLength(std::string_view text, ULONG cp);

// The layout of `line` (no carriage return or line feed) in code page cp; with mnemonics '~'
// marks the next character and is not drawn. A line to be drawn is kept (`draw`), one only
// measured is not. Valid until the font lays out another line.
LineLayout &LayOutLine(Font &font, std::string_view line, ULONG cp, bool mnemonic, bool draw);

// The font's underline under `width` pels from x, on the line's baseline, in rgb.
void DrawUnderline(const Target &t, const Font &font, int64_t x, int64_t width, int64_t baseline,
                   uint32_t rgb);

// Draws the line with the pen starting at (x, baseline) in rgb, mnemonic underlines included
// (a composed line remembers what it drew, see LineLayout).
void DrawLayout(const Target &t, const Font &font, LineLayout &line, int64_t x, int64_t baseline,
                uint32_t rgb);

} // namespace gpi
