// font.cpp: resolving PP_FONTNAMESIZE texts to font files (fontconfig) and rendering glyphs
// (FreeType).
#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace gpi {
namespace {

// The face name and its attributes: "Helvetica Bold" and "Helv.Bold" are both Helvetica, bold.
struct FontRequest {
    double points = 0;
    std::string face;
    bool bold = false, italic = false;
};

bool TakeStyleWord(std::string &face, const char *word) {
    const size_t n = std::strlen(word);
    if (face.size() > n && face.compare(face.size() - n, n, word) == 0 &&
        face[face.size() - n - 1] == ' ') {
        face.erase(face.size() - n - 1);
        return true;
    }
    return false;
}

bool ParseFontName(const std::string &fontName, FontRequest *r) {
    size_t dot = fontName.find('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    double points = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (fontName[i] < '0' || fontName[i] > '9')
            return false;
        points = points * 10 + (fontName[i] - '0');
    }
    if (points <= 0 || points > 500)
        return false;
    r->points = points;
    std::string rest = fontName.substr(dot + 1);
    // Attributes after further dots.
    size_t attr = rest.find('.');
    r->face = rest.substr(0, attr);
    while (attr != std::string::npos) {
        size_t next = rest.find('.', attr + 1);
        std::string word =
            rest.substr(attr + 1, next == std::string::npos ? next : next - attr - 1);
        if (word == "Bold")
            r->bold = true;
        else if (word == "Italic")
            r->italic = true;
        attr = next;
    }
    for (bool more = true; more;) {
        more = false;
        if (TakeStyleWord(r->face, "Bold"))
            r->bold = more = true;
        if (TakeStyleWord(r->face, "Italic") || TakeStyleWord(r->face, "Oblique"))
            r->italic = more = true;
    }
    return !r->face.empty();
}

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// The library's own fontconfig configuration, released when the process ends.
FcConfig *Config() {
    struct Holder {
        FcConfig *config = FcInitLoadConfigAndFonts();
        ~Holder() {
            if (config)
                FcConfigDestroy(config);
        }
    };
    static Holder holder;
    return holder.config;
}

// Asks fontconfig for the face; DejaVu Sans stands in when nothing closer is installed.
bool Resolve(const FontRequest &r, std::string *file, int *index, bool *embolden) {
    FcConfig *config = Config();
    if (!config)
        return false;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(r.face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, r.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, r.points * kPelsPerInch / 72.0);
    // The configuration's aliases of the face come first, DejaVu Sans after them.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcValue fallback;
    fallback.type = FcTypeString;
    fallback.u.s = reinterpret_cast<const FcChar8 *>("DejaVu Sans");
    FcPatternAddWeak(pattern, FC_FAMILY, fallback, FcTrue);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8 *path = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        *file = reinterpret_cast<const char *>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
            *index = 0;
        FcBool bold = FcFalse;
        *embolden = FcPatternGetBool(match, FC_EMBOLDEN, 0, &bold) == FcResultMatch && bold;
    }
    FcPatternDestroy(match);
    return ok;
}

int RoundPels(FT_Pos v26_6) {
    return int((v26_6 + 32) >> 6);
}

Font *Load(const FontRequest &r) {
    std::string file;
    int index = 0;
    bool embolden = false;
    if (!Library() || !Resolve(r, &file, &index, &embolden))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.c_str(), index, &face) != 0)
        return nullptr;
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(r.points * 64)), FT_UInt(kPelsPerInch),
                         FT_UInt(kPelsPerInch)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto *font = new Font;
    font->file = file;
    font->family = face->family_name ? face->family_name : "";
    font->points = r.points;
    font->face = face;
    font->embolden = embolden;
    const FT_Size_Metrics &m = face->size->metrics;
    font->ascender = int((m.ascender + 63) >> 6);
    font->descender = int((-m.descender + 63) >> 6);
    if (FT_IS_SCALABLE(face)) {
        FT_Pos pos = FT_MulFix(face->underline_position, m.y_scale);
        FT_Pos thick = FT_MulFix(face->underline_thickness, m.y_scale);
        font->underlineOffset = std::max(1, RoundPels(-pos));
        font->underlineThickness = std::max(1, RoundPels(thick));
    }
    Trace("font %.0f.%s%s%s -> %s (%s), ascender %d, descender %d", r.points, r.face.c_str(),
          r.bold ? " bold" : "", r.italic ? " italic" : "", font->family.c_str(), file.c_str(),
          font->ascender, font->descender);
    return font;
}

// Code page 437, characters 0x80..0xFF.
constexpr uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

} // namespace

uint32_t UnicodeOf(uint8_t ch) {
    if (ch >= 0x80)
        return kHigh[ch - 0x80];
    if (ch == 0x7F)
        return 0x2302;
    return ch;
}

uint8_t Cp437Of(uint32_t unicode) {
    if (unicode < 0x7F)
        return static_cast<uint8_t>(unicode);
    for (unsigned ch = 0x80; ch <= 0xFF; ++ch)
        if (kHigh[ch - 0x80] == unicode)
            return static_cast<uint8_t>(ch);
    return 0;
}

Font::~Font() {
    if (face)
        FT_Done_Face(static_cast<FT_Face>(face));
}

Font *OpenFont(const std::string &fontName) {
    static std::map<std::string, std::unique_ptr<Font>> fonts;
    auto it = fonts.find(fontName);
    if (it != fonts.end())
        return it->second.get();
    FontRequest r;
    if (!ParseFontName(fontName, &r))
        return fontName == kDefaultFont ? nullptr : OpenFont(kDefaultFont);
    Font *font = Load(r);
    fonts[fontName].reset(font);
    return font;
}

const Glyph &GlyphOf(Font &font, uint8_t ch) {
    Glyph &g = font.glyphs[ch];
    if (g.loaded)
        return g;
    g.loaded = true;
    if (ch < 0x20)
        return g; // control characters take no room
    FT_Face face = static_cast<FT_Face>(font.face);
    if (FT_Load_Char(face, UnicodeOf(ch), FT_LOAD_DEFAULT) != 0)
        return g;
    if (font.embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &b = slot->bitmap;
    g.advance = RoundPels(slot->advance.x);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(b.width);
    g.rows = int(b.rows);
    g.coverage.assign(size_t(g.width) * size_t(g.rows), 0);
    for (int y = 0; y < g.rows; ++y) {
        const unsigned char *row = b.buffer + ptrdiff_t(y) * b.pitch;
        for (int x = 0; x < g.width; ++x) {
            uint8_t a = 0;
            if (b.pixel_mode == FT_PIXEL_MODE_GRAY)
                a = uint8_t(b.num_grays > 1 ? row[x] * 255 / (b.num_grays - 1) : row[x]);
            else if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = a;
        }
    }
    return g;
}

Font *FontOf(PresentationSpace &ps) {
    if (!ps.font)
        ps.font = OpenFont(ps.fontSpec.empty() ? kDefaultFont : ps.fontSpec);
    return ps.font;
}

} // namespace gpi
