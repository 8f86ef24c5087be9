// font.h: fonts of presentation spaces: PP_FONTNAMESIZE texts resolved through fontconfig,
// glyphs rendered by FreeType (8-bit coverage) and kept per font; a character the font's face
// lacks comes from a fallback face that has it.
#pragma once

#include "gpi.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gpi {

struct Glyph {
    bool loaded = false;
    int width = 0, rows = 0; // coverage bitmap size
    int left = 0, top = 0;   // from the pen position on the base line to the bitmap's top left
    int advance = 0;         // whole pels
    std::vector<uint8_t> coverage; // rows top first, 0..255
};

// One line of text laid out in a font (textlayout.cpp): what a paint of the same text again
// needs, so that it neither decodes the text nor looks its glyphs up.
struct LineLayout {
    bool used = false;
    uint64_t lastUse = 0; // the font's layout clock when last asked for
    std::string bytes;    // the line (no carriage return or line feed)
    ULONG codePage = 0;
    bool mnemonic = false;
    std::vector<const Glyph *> glyphs; // per drawn character
    std::vector<uint8_t> underlined;   // per drawn character: marked by '~'
    bool anyUnderlined = false;
    int64_t width = 0; // the sum of the advances
    // The whole line's coverage, its top left pel at (coverLeft, coverTop) from the pen's start
    // on the base line; composed when the line is first drawn, and only when no two glyphs
    // cover one pel and nothing is underlined (otherwise the line is drawn glyph by glyph).
    bool composeTried = false;
    bool composed = false;
    int64_t coverLeft = 0, coverTop = 0, coverWidth = 0, coverRows = 0;
    std::vector<uint8_t> coverage;
    // The pels under the composed line's visible part before and after its last blend, row by
    // row, in colour memoRgb: a row that finds the same pels again takes the same result.
    bool memoValid = false;
    uint32_t memoRgb = 0;
    int64_t memoC0 = 0, memoC1 = 0, memoR0 = 0, memoR1 = 0;
    std::vector<uint32_t> memoBefore, memoAfter;
};
// Lines kept per font: a bar's widgets that share a font each keep their text. Longer lines
// and lines only measured are laid out in the font's scratch line and not kept.
constexpr size_t kKeptLines = 16;
constexpr size_t kMaxKeptLineBytes = 512;

// A face that gives a font the characters its own face lacks (CJK, Hangul, Hebrew...), at the
// font's size.
struct FallbackFace {
    std::string file;
    int index = 0;
    bool embolden = false;
    void *face = nullptr; // FT_Face
};

struct Font {
    Font() = default;
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;
    ~Font();
    std::string file;   // the font file fontconfig chose
    std::string family; // its family name
    std::string style;  // its style name
    double points = 0;
    double pelsPerInch = 96; // the resolution its points were turned into pels at
    int ascender = 0;        // pels above the base line (cell)
    int descender = 0;       // pels below the base line (cell), positive
    int underlineOffset = 1; // pels below the base line
    int underlineThickness = 1;
    bool embolden = false;
    void *face = nullptr; // FT_Face
    // What fontconfig was asked for (for the fallback faces).
    std::string requestedFace;
    bool bold = false, italic = false;
    // Fallback faces: the fonts fontconfig sorts for the request (read when the first missing
    // character comes), the faces opened from them, and per character block (code / 256) the
    // face that gave its last missing character (-1: none had it).
    void *sortedFonts = nullptr; // FcFontSet
    bool sortTried = false;
    std::vector<FallbackFace> fallbacks;
    std::unordered_map<uint32_t, int> blockFallback;
    // Rendered glyphs, kept for the life of the font: the first 256 Unicode values in a
    // table, the others by value.
    std::array<Glyph, 256> glyphs;
    std::unordered_map<uint32_t, Glyph> moreGlyphs;
    // The last lines laid out (they point at the glyphs above, and go with them).
    std::array<LineLayout, kKeptLines> lines;
    LineLayout scratchLine;
    uint64_t layoutClock = 0;
    size_t lastLine = 0; // the kept line asked for last
};

// Text sizes: points at the display's font resolution, 96 pels per inch unless the display is
// scaled (SetFontResolution: 192 at scale 2).
constexpr double kPelsPerInch = 96.0;
double FontResolution();
// The font of a space that names none: PM's default.
constexpr const char *kDefaultFont = "10.System Proportional";

// The font for a PP_FONTNAMESIZE text ("9.WarpSans", "10.Helvetica Bold", "8.Helv.Bold");
// fonts stay loaded for the life of the process. Null only when no font file can be opened.
Font *OpenFont(std::string_view fontName);
// The glyph of a Unicode character; control characters (below U+0020, U+007F) take no room.
const Glyph &GlyphOf(Font &font, uint32_t code);

} // namespace gpi
