// font.cpp: resolving PP_FONTNAMESIZE texts to font files (fontconfig), rendering glyphs
// (FreeType), and taking the characters a font's face lacks from fallback faces (fontconfig's
// sorted list for the same request, the first face whose character set has the character).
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
#include <strings.h>

namespace gpi {
namespace {

// The face name and its attributes: "Helvetica Bold" and "Helv.Bold" are both Helvetica, bold.
struct FontRequest {
    double points = 0;
    double pelsPerInch = kPelsPerInch;
    std::string face;
    bool bold = false, italic = false;
};

// Removes word from the end of the face when a space precedes it. A face that consists of the word
// alone stays, so a font called "Bold" keeps its name. The comparison is case-sensitive.
bool TakeStyleWord(std::string &face, const char *word) {
    const size_t n = std::strlen(word);
    if (face.size() > n && face.compare(face.size() - n, n, word) == 0 &&
        face[face.size() - n - 1] == ' ') {
        face.erase(face.size() - n - 1);
        return true;
    }
    return false;
}

// Splits "12.Helv.Bold" into 12 points, the face "Helv" and bold. On failure *r may be partly
// filled, so callers use it only when the result is true.
bool ParseFontName(const std::string &fontName, FontRequest *r) {
    size_t dot = fontName.find('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    double points = 0;
    // Only digits may stand before the first dot. Summing in a double means that a very long
    // number grows past the limit of 500 instead of wrapping round to a small one.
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
        // Each pass takes the word between two dots, or up to the end after the last one. Words
        // other than Bold and Italic are skipped.
        size_t next = rest.find('.', attr + 1);
        std::string word =
            rest.substr(attr + 1, next == std::string::npos ? next : next - attr - 1);
        if (word == "Bold")
            r->bold = true;
        else if (word == "Italic")
            r->italic = true;
        attr = next;
    }
    // Repeats until a pass removes nothing, since style words come in any order: "Helvetica Bold
    // Italic" loses Italic in the first pass and Bold in the second.
    for (bool more = true; more;) {
        more = false;
        if (TakeStyleWord(r->face, "Bold"))
            r->bold = more = true;
        if (TakeStyleWord(r->face, "Italic") || TakeStyleWord(r->face, "Oblique"))
            r->italic = more = true;
    }
    return !r->face.empty();
}

// The OS/2 face names and what fontconfig is asked for: a family whose metric-compatible
// stand-ins fontconfig's aliases know (Nimbus Sans, Liberation Sans... where installed), then
// the generic family, which every installation resolves (DejaVu with the default packages).
struct FaceAlias {
    const char *os2Name;
    const char *family;
    const char *generic;
};
constexpr FaceAlias kFaceAliases[] = {
    {"Helv", "Helvetica", "sans-serif"},
    {"Helvetica", "Helvetica", "sans-serif"},
    {"System Proportional", "Helvetica", "sans-serif"},
    {"WarpSans", "Helvetica", "sans-serif"},
    {"Tms Rmn", "Times", "serif"},
    {"Times New Roman", "Times", "serif"},
    {"Courier", "Courier", "monospace"},
    {"System VIO", "Courier", "monospace"},
};

// The comparison ignores case. Null means that the face isn't an OS/2 name and goes to fontconfig
// unchanged.
const FaceAlias *AliasOf(const std::string &face) {
    for (const FaceAlias &a : kFaceAliases)
        if (strcasecmp(a.os2Name, face.c_str()) == 0)
            return &a;
    return nullptr;
}

FT_Library Library() {
    // Initialised once; a failure is remembered as null and not tried again. The library isn't
    // released here, so the faces that ~Font closes at process end still have it.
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
    // Loaded at the first request, as reading the installed fonts is slow. Null when fontconfig
    // could not set up, which Resolve reports as failure.
    static Holder holder;
    return holder.config;
}

// Asks fontconfig for the face (through the alias table for OS/2 names, other names as they
// are); DejaVu Sans stands in when nothing closer is installed.
// The pattern fontconfig is asked with for a request, substituted as for a match.
FcPattern *RequestPattern(FcConfig *config, const FontRequest &r) {
    FcPattern *pattern = FcPatternCreate();
    if (const FaceAlias *alias = AliasOf(r.face)) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(alias->family));
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(alias->generic));
    } else {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(r.face.c_str()));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, r.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, r.points * r.pelsPerInch / 72.0);
    // The configuration's aliases of the face come first, DejaVu Sans after them.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcValue fallback;
    fallback.type = FcTypeString;
    fallback.u.s = reinterpret_cast<const FcChar8 *>("DejaVu Sans");
    FcPatternAddWeak(pattern, FC_FAMILY, fallback, FcTrue);
    FcDefaultSubstitute(pattern);
    return pattern;
}

bool Resolve(const FontRequest &r, std::string *file, int *index, bool *embolden) {
    FcConfig *config = Config();
    if (!config)
        return false;
    FcPattern *pattern = RequestPattern(config, r);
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

// FreeType's 26.6 values count 1/64 pel. Halves go up: 96, which is 1.5 pels, gives 2, and 95
// gives 1.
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
    const FT_UInt dpi = FT_UInt(std::lround(r.pelsPerInch));
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(r.points * 64)), dpi, dpi) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto *font = new Font;
    font->file = file;
    font->family = face->family_name ? face->family_name : "";
    font->style = face->style_name ? face->style_name : "";
    font->points = r.points;
    font->pelsPerInch = r.pelsPerInch;
    font->face = face;
    font->embolden = embolden;
    font->requestedFace = r.face;
    font->bold = r.bold;
    font->italic = r.italic;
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

} // namespace

Font::~Font() {
    for (FallbackFace &f : fallbacks)
        if (f.face)
            FT_Done_Face(static_cast<FT_Face>(f.face));
    if (sortedFonts)
        FcFontSetDestroy(static_cast<FcFontSet *>(sortedFonts));
    if (face)
        FT_Done_Face(static_cast<FT_Face>(face));
}

namespace {

bool FaceHas(void *face, uint32_t code) {
    return face && FT_Get_Char_Index(static_cast<FT_Face>(face), code) != 0;
}

// The fallback face of `file` and `index` at the font's size, opened once; -1 when it cannot be.
int FallbackIndex(Font &font, const std::string &file, int index, bool embolden) {
    for (size_t i = 0; i < font.fallbacks.size(); ++i)
        if (font.fallbacks[i].file == file && font.fallbacks[i].index == index)
            return font.fallbacks[i].face ? int(i) : -1;
    FallbackFace f;
    f.file = file;
    f.index = index;
    f.embolden = embolden;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.c_str(), index, &face) == 0) {
        const FT_UInt dpi = FT_UInt(std::lround(font.pelsPerInch));
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(font.points * 64)), dpi, dpi) == 0)
            f.face = face;
        else
            FT_Done_Face(face);
    }
    Trace("fallback face for %s: %s (%d)%s", font.family.c_str(), file.c_str(), index,
          f.face ? "" : ", cannot be opened");
    font.fallbacks.push_back(std::move(f));
    return font.fallbacks.back().face ? int(font.fallbacks.size() - 1) : -1;
}

// A face that has the character the font's own face lacks: the one that served its block
// last, else the first of fontconfig's sorted fonts whose character set holds it. Null when no
// installed font has it.
const FallbackFace *FallbackFor(Font &font, uint32_t code) {
    const uint32_t block = code >> 8;
    if (auto it = font.blockFallback.find(block);
        it != font.blockFallback.end() && it->second >= 0 &&
        FaceHas(font.fallbacks[size_t(it->second)].face, code))
        return &font.fallbacks[size_t(it->second)];
    FcConfig *config = Config();
    if (!font.sortTried && config) {
        font.sortTried = true;
        FontRequest r;
        r.points = font.points;
        r.pelsPerInch = font.pelsPerInch;
        r.face = font.requestedFace;
        r.bold = font.bold;
        r.italic = font.italic;
        FcPattern *pattern = RequestPattern(config, r);
        FcResult result = FcResultNoMatch;
        font.sortedFonts = FcFontSort(config, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    const auto *set = static_cast<const FcFontSet *>(font.sortedFonts);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern *p = set->fonts[i];
        FcCharSet *chars = nullptr;
        FcChar8 *path = nullptr;
        if (FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) != FcResultMatch ||
            !FcCharSetHasChar(chars, code) ||
            FcPatternGetString(p, FC_FILE, 0, &path) != FcResultMatch || !path)
            continue;
        int index = 0;
        if (FcPatternGetInteger(p, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        if (reinterpret_cast<const char *>(path) == font.file)
            continue; // the font's own face: its character map said no
        // A bold request that the fallback has no bold face for is emboldened, as the main
        // face would be.
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(p, FC_WEIGHT, 0, &weight) != FcResultMatch)
            weight = FC_WEIGHT_REGULAR;
        const int at = FallbackIndex(font, reinterpret_cast<const char *>(path), index,
                                     font.bold && weight < FC_WEIGHT_DEMIBOLD);
        if (at >= 0 && FaceHas(font.fallbacks[size_t(at)].face, code)) {
            font.blockFallback[block] = at;
            return &font.fallbacks[size_t(at)];
        }
    }
    font.blockFallback[block] = -1;
    return nullptr;
}

} // namespace

namespace {
// Fonts by resolution (whole pels per inch) and name: a font opened before the resolution
// changed stays valid for the spaces that hold it.
using FontKey = std::pair<long, std::string>;
std::map<FontKey, std::unique_ptr<Font>, std::less<>> &OpenFonts() {
    static std::map<FontKey, std::unique_ptr<Font>, std::less<>> fonts;
    return fonts;
}

double &Resolution() {
    static double pelsPerInch = kPelsPerInch;
    return pelsPerInch;
}

// The font opened last, asked for again at every paint of a window (a new space each time).
struct LastOpened {
    // The requested text, not the family that was found for it.
    std::string name;
    Font *font = nullptr;
};
LastOpened &Last() {
    static LastOpened last;
    return last;
}
} // namespace

// Empties the caches but keeps the fonts open, so Font pointers stay good. References obtained
// from GlyphOf must not be used across this call.
void DropRenderedGlyphs() {
    for (auto &[name, font] : OpenFonts()) {
        // A name whose font failed to load has a null entry.
        if (!font)
            continue;
        font->glyphs.fill(Glyph{});
        font->moreGlyphs.clear();
        font->lines.fill(LineLayout{});
        font->scratchLine = LineLayout{};
    }
}

namespace {
// A font not opened last: from the open fonts, or loaded.
Font *OpenFontAfresh(std::string_view fontName) {
    LastOpened &last = Last();
    auto &fonts = OpenFonts();
    Font *font = nullptr;
    FontKey key{std::lround(Resolution()), std::string(fontName)};
    if (auto it = fonts.find(key); it != fonts.end()) {
        font = it->second.get();
    } else {
        FontRequest r;
        if (!ParseFontName(key.second, &r))
            return fontName == kDefaultFont ? nullptr : OpenFont(kDefaultFont);
        r.pelsPerInch = Resolution();
        font = Load(r);
        fonts[std::move(key)].reset(font);
    }
    if (font) {
        last.name.assign(fontName);
        last.font = font;
    }
    return font;
}
} // namespace

double FontResolution() {
    return Resolution();
}

void SetFontResolution(double pelsPerInch) {
    if (!(pelsPerInch >= kMinPelsPerInch && pelsPerInch <= kMaxPelsPerInch))
        return;
    if (std::lround(pelsPerInch) != std::lround(Resolution()))
        Last() = LastOpened{};
    Resolution() = pelsPerInch;
    Trace("font resolution %.1f pels per inch", pelsPerInch);
}

// The font asked for last is found before anything else is set up.
Font *OpenFont(std::string_view fontName) {
    const LastOpened &last = Last();
    if (last.font && last.name == fontName)
        return last.font;
    return OpenFontAfresh(fontName);
}

const Glyph &GlyphOf(Font &font, uint32_t code) {
    Glyph &g = code < font.glyphs.size() ? font.glyphs[code] : font.moreGlyphs[code];
    if (g.loaded)
        return g;
    g.loaded = true;
    if (code < 0x20 || code == 0x7F)
        return g; // control characters take no room
    FT_Face face = static_cast<FT_Face>(font.face);
    bool embolden = font.embolden;
    if (code >= 0x80 && !FaceHas(face, code)) {
        if (const FallbackFace *f = FallbackFor(font, code)) {
            face = static_cast<FT_Face>(f->face);
            embolden = f->embolden;
        }
    }
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
        return g;
    if (embolden)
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

bool DescribeFont(PCSZ fontNameSize, FontFace *face) {
    // Null and an empty text both ask for the default font.
    Font *font = OpenFont(fontNameSize && *fontNameSize ? fontNameSize : kDefaultFont);
    if (!font || !face)
        return false;
    // *face is written only on success, with copies of the names.
    face->family = font->family;
    face->style = font->style;
    face->file = font->file;
    face->emboldened = font->embolden;
    return true;
}

Font *FontOf(PresentationSpace &ps) {
    // The font is looked up once and kept in the space, so whoever changes fontSpec must also
    // clear ps.font or the old font stays in use. A failed lookup leaves null and is repeated at
    // the next call.
    if (!ps.font)
        ps.font = OpenFont(ps.fontSpec.empty() ? std::string_view(kDefaultFont)
                                               : std::string_view(ps.fontSpec));
    return ps.font;
}

} // namespace gpi
