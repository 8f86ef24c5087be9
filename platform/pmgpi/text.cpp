// text.cpp: character strings: GpiCharStringAt, GpiCharString, GpiQueryTextBox, and the
// one-line layout that WinDrawText uses.
#include "font.h"

#include <internal/codepage.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace gpi {
namespace {

struct Run {
    std::vector<uint32_t> chars; // the characters drawn, Unicode
    std::vector<bool> underline; // per drawn character (mnemonic)
};

// Where the text stops being drawn: under UTF-8 an unfinished sequence at the very end is
// the part of a character that a byte limit left over, and is not drawn.
size_t DrawnLength(std::string_view text, ULONG cp) {
    if (cp != kCodePageUtf8 || text.empty())
        return text.size();
    size_t lead = text.size();
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto b = static_cast<unsigned char>(text[text.size() - back]);
        if ((b & 0xC0) != 0x80) {
            lead = text.size() - back;
            break;
        }
    }
    if (lead == text.size())
        return text.size();
    const auto b = static_cast<unsigned char>(text[lead]);
    const size_t need = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                        : (b >= 0xF0 && b <= 0xF4)   ? 4
                                                     : 0;
    return need > text.size() - lead ? lead : text.size();
}

// The characters of a text of the process code page.
std::vector<uint32_t> Decode(std::string_view text) {
    const ULONG cp = ProcessCodePage();
    text = text.substr(0, DrawnLength(text, cp));
    std::vector<uint32_t> chars;
    chars.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const CharAt c = DecodeChar(text, at, cp);
        chars.push_back(c.code);
        at += c.bytes;
    }
    return chars;
}

int64_t Width(Font &font, const std::vector<uint32_t> &chars) {
    int64_t w = 0;
    for (uint32_t ch : chars)
        w += GlyphOf(font, ch).advance;
    return w;
}

int64_t FloorHalf(int64_t v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// One colour channel blend per 16-bit lane: each lane holds f * a + d * (255 - a) + 127 (at
// most 65152), divided by 255 exactly as (v + 1 + (v >> 8)) >> 8 does for v below 65535.
constexpr uint64_t kLaneMask = 0x000000FF00FF00FFull;

uint64_t SpreadChannels(uint32_t rgb) {
    return (uint64_t(rgb & 0xFF0000) << 16) | (uint64_t(rgb & 0xFF00) << 8) | (rgb & 0xFF);
}

uint32_t JoinChannels(uint64_t lanes) {
    return uint32_t(((lanes >> 16) & 0xFF0000) | ((lanes >> 8) & 0xFF00) | (lanes & 0xFF));
}

// Blends a glyph's coverage onto the target with its top left pel at (left, top), a row at a
// time within the clip: pels of full coverage take the colour, pels of none stay, the rest
// blend as BlendPel does.
void BlendGlyph(const Target &t, const Glyph &g, int64_t left, int64_t top, uint32_t rgb) {
    if (!t.surface || g.width <= 0 || g.rows <= 0)
        return;
    const int64_t sx0 = left + t.ox;
    const int64_t c0 = std::max<int64_t>(0, t.clip.left - sx0);
    const int64_t c1 = std::min<int64_t>(g.width, t.clip.right - sx0);
    if (c0 >= c1)
        return;
    const uint64_t fore = SpreadChannels(rgb);
    const size_t cx = size_t(t.surface->cx);
    for (int r = 0; r < g.rows; ++r) {
        const int64_t sy = top - r + t.oy;
        if (sy < t.clip.bottom || sy >= t.clip.top)
            continue;
        const uint8_t *cover = g.coverage.data() + size_t(r) * size_t(g.width);
        uint32_t *dst = t.surface->pels.data() + size_t(sy) * cx;
        for (int64_t c = c0; c < c1; ++c) {
            uint32_t &pel = dst[size_t(sx0 + c)];
            const unsigned a = cover[c];
            if (a == 0)
                continue;
            if (a == 255) {
                pel = rgb;
                continue;
            }
            const uint64_t v = fore * a + SpreadChannels(pel) * (255 - a) + 0x0000007F007F007Full;
            pel = JoinChannels(((v + 0x0000000100010001ull + ((v >> 8) & kLaneMask)) >> 8) &
                                  kLaneMask);
        }
    }
}

// Draws `chars` with the pen starting at (x, baseline), anti-aliased in rgb; returns the pen's
// x behind the last character.
int64_t DrawRun(const Target &t, Font &font, const Run &run, int64_t x, int64_t baseline,
                uint32_t rgb) {
    for (size_t i = 0; i < run.chars.size(); ++i) {
        const Glyph &g = GlyphOf(font, run.chars[i]);
        BlendGlyph(t, g, x + g.left, baseline + g.top - 1, rgb);
        if (i < run.underline.size() && run.underline[i] && g.advance > 0)
            FillBox(t, x, baseline - font.underlineOffset, x + g.advance - 1,
                    baseline - font.underlineOffset - (font.underlineThickness - 1), rgb);
        x += g.advance;
    }
    return x;
}

bool TextColor(const PresentationSpace &ps, uint32_t *rgb) {
    return ps.mix != FM_LEAVEALONE && ResolveColor(ps, ps.color, true, rgb);
}

} // namespace

LONG DrawTextLine(HPS hps, LONG count, PCSZ text, RECTL *rect, LONG fg, LONG bg,
                  const TextFormat &format) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !text || !rect)
        return 0;
    const size_t length = count < 0 ? std::strlen(text) : size_t(count);
    Font *font = FontOf(*ps);
    if (!font)
        return 0;
    uint32_t fore = 0, back = 0;
    if (!ResolveColor(*ps, format.useAttrs ? ps->color : fg, true, &fore) ||
        !ResolveColor(*ps, format.useAttrs ? ps->backColor : bg, false, &back))
        return 0;

    // One line: up to a carriage return or line feed; with mnemonics '~' marks the next
    // character and is not drawn.
    const ULONG cp = ProcessCodePage();
    const std::string_view all(text, length);
    const size_t drawn = DrawnLength(all.substr(0, all.find_first_of("\r\n")), cp);
    Run run;
    run.chars.reserve(drawn); // no character takes less than a byte
    run.underline.reserve(drawn);
    size_t taken = 0;
    bool mark = false;
    while (taken < length) {
        const char ch = text[taken];
        if (ch == '\r' || ch == '\n')
            break;
        const CharAt c = DecodeChar(all, taken, cp);
        if (taken >= drawn) {
            taken += c.bytes;
            continue;
        }
        taken += c.bytes;
        if (format.mnemonic && ch == '~' && !mark) {
            mark = true;
            continue;
        }
        run.chars.push_back(c.code);
        run.underline.push_back(mark);
        mark = false;
    }

    const int64_t width = Width(*font, run.chars);
    const int64_t cell = font->ascender + font->descender;
    const int64_t left = rect->xLeft, right = rect->xRight;
    const int64_t bottom = rect->yBottom, top = rect->yTop;
    int64_t x = left, baseline = top - font->ascender;
    if (format.hAlign == TextHAlign::Center)
        x = left + FloorHalf(right - left - width);
    else if (format.hAlign == TextHAlign::Right)
        x = right - width;
    if (format.vAlign == TextVAlign::Center)
        baseline = bottom + FloorHalf(top - bottom - cell) + font->descender;
    else if (format.vAlign == TextVAlign::Bottom)
        baseline = bottom + font->descender;

    if (format.queryExtent) {
        auto clamp = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        rect->xLeft = clamp(x);
        rect->xRight = clamp(x + width);
        rect->yBottom = clamp(baseline - font->descender);
        rect->yTop = clamp(baseline + font->ascender);
        return LONG(taken);
    }

    Target t = TargetOf(*ps);
    t.clip = Intersect(t.clip, Rect{left + t.ox, bottom + t.oy, right + t.ox, top + t.oy});
    if (format.eraseRect)
        FillBox(t, left, bottom, right - 1, top - 1, back);
    if (ps->mix != FM_LEAVEALONE) {
        DrawRun(t, *font, run, x, baseline, fore);
        if (format.underscore)
            FillBox(t, x, baseline - font->underlineOffset, x + width - 1,
                    baseline - font->underlineOffset - (font->underlineThickness - 1), fore);
        if (format.strikeout) {
            const int64_t y = baseline + font->ascender / 3;
            FillBox(t, x, y, x + width - 1, y, fore);
        }
    }
    return LONG(taken);
}

LONG CharAdvance(PCSZ fontNameSize, uint32_t code) {
    Font *font = OpenFont(fontNameSize && *fontNameSize ? fontNameSize : kDefaultFont);
    return font ? GlyphOf(*font, code).advance : 0;
}

} // namespace gpi

using namespace gpi;

extern "C" {

OS2_API LONG APIENTRY GpiCharStringAt(HPS hps, PPOINTL pptlPoint, LONG lCount, PCH pchString) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || !pptlPoint || lCount < 0 || (lCount > 0 && !pchString))
        return GPI_ERROR;
    Font *font = FontOf(*ps);
    if (!font)
        return GPI_ERROR;
    Run run;
    run.chars = Decode(std::string_view(pchString ? pchString : "", size_t(lCount)));
    const int64_t x = pptlPoint->x, y = pptlPoint->y;
    const int64_t width = Width(*font, run.chars);
    const Target t = TargetOf(*ps);
    uint32_t back = 0, fore = 0;
    if (ps->backMix == BM_OVERPAINT && ResolveColor(*ps, ps->backColor, false, &back) && width)
        FillBox(t, x, y - font->descender, x + width - 1, y + font->ascender - 1, back);
    if (TextColor(*ps, &fore))
        DrawRun(t, *font, run, x, y, fore);
    ps->position.x = LONG(std::clamp<int64_t>(x + width, INT32_MIN, INT32_MAX));
    ps->position.y = pptlPoint->y;
    return GPI_OK;
}

OS2_API LONG APIENTRY GpiCharString(HPS hps, LONG lCount, PCH pchString) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps)
        return GPI_ERROR;
    POINTL at = ps->position;
    return GpiCharStringAt(hps, &at, lCount, pchString);
}

OS2_API BOOL APIENTRY GpiQueryTextBox(HPS hps, LONG lCount1, PCH pchString, LONG lCount2,
                                      PPOINTL aptlPoints) {
    PresentationSpace *ps = LookupPs(hps);
    if (!ps || lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 ||
        (lCount2 > 0 && !aptlPoints))
        return FALSE;
    Font *font = FontOf(*ps);
    if (!font)
        return FALSE;
    const LONG w = LONG(std::min<int64_t>(
        Width(*font, Decode(std::string_view(pchString ? pchString : "", size_t(lCount1)))),
        INT32_MAX));
    const POINTL box[TXTBOX_COUNT] = {{0, font->ascender},
                                      {0, -font->descender},
                                      {w, font->ascender},
                                      {w, -font->descender},
                                      {w, 0}};
    for (LONG i = 0; i < lCount2 && i < TXTBOX_COUNT; ++i)
        aptlPoints[i] = box[i];
    return TRUE;
}

} // extern "C"
