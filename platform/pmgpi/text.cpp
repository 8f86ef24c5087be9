// text.cpp: character strings: GpiCharStringAt, GpiCharString, GpiQueryTextBox, and the
// one-line layout that WinDrawText uses.
#include "font.h"
#include "glyphblend.h"
#include "textlayout.h"

#include <internal/codepage.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace gpi {
namespace {

// Where the first line of a text ends: at its first carriage return or line feed, or at its
// end. Eight bytes are looked at a step (a byte of a word is 0 after an exclusive or with
// its value exactly where the word holds that value); find_first_of would call memchr for
// every byte.
size_t LineEnd(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto hasZero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (hasZero(word ^ (kOnes * '\r')) || hasZero(word ^ (kOnes * '\n')))
            break;
    }
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        ++i;
    return i;
}

struct Run {
    std::vector<uint32_t> chars; // the characters drawn, Unicode
    std::vector<bool> underline; // per drawn character (mnemonic)
};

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

// The characters of a text up to its first carriage return or line feed and their mnemonic
// marks; `taken` is the number of bytes up to there.
Run LineRun(std::string_view all, ULONG cp, bool mnemonic, size_t *taken) {
    const size_t drawn = DrawnLength(all.substr(0, LineEnd(all)), cp);
    Run run;
    size_t at = 0;
    bool mark = false;
    while (at < all.size()) {
        const char ch = all[at];
        if (ch == '\r' || ch == '\n')
            break;
        const CharAt c = DecodeChar(all, at, cp);
        if (at >= drawn) {
            at += c.bytes;
            continue;
        }
        at += c.bytes;
        if (mnemonic && ch == '~' && !mark) {
            mark = true;
            continue;
        }
        run.chars.push_back(c.code);
        run.underline.push_back(mark);
        mark = false;
    }
    *taken = at;
    return run;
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

// Text drawn character by character with the scalar blend, as the reference that the kept
// layouts and the fast blend are compared with.
bool referenceDrawing = false;

using CoverageBlender = void (*)(const Target &, CoverageView, int64_t, int64_t, uint32_t);

// Draws `chars` with the pen starting at (x, baseline), anti-aliased in rgb; returns the pen's
// x behind the last character.
int64_t DrawRun(const Target &t, Font &font, const Run &run, int64_t x, int64_t baseline,
                uint32_t rgb, CoverageBlender blend = BlendCoverage) {
    for (size_t i = 0; i < run.chars.size(); ++i) {
        const Glyph &g = GlyphOf(font, run.chars[i]);
        blend(t, CoverageView{g.coverage.data(), g.width, g.rows}, x + g.left, baseline + g.top - 1,
              rgb);
        if (i < run.underline.size() && run.underline[i] && g.advance > 0)
            DrawUnderline(t, font, x, g.advance, baseline, rgb);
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
    const std::string_view line = all.substr(0, LineEnd(all));
    Run run; // the reference's characters
    LineLayout *layout = nullptr;
    int64_t width = 0;
    size_t bytes = line.size();
    if (referenceDrawing) {
        run = LineRun(all, cp, format.mnemonic, &bytes);
        width = Width(*font, run.chars);
    } else {
        layout = &LayOutLine(*font, line, cp, format.mnemonic,
                             !format.queryExtent && ps->mix != FM_LEAVEALONE);
        width = layout->width;
    }
    const LONG taken = LONG(bytes);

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
        return taken;
    }

    Target t = TargetOf(*ps);
    t.clip = Intersect(t.clip, Rect{left + t.ox, bottom + t.oy, right + t.ox, top + t.oy});
    if (format.eraseRect)
        FillBox(t, left, bottom, right - 1, top - 1, back);
    if (ps->mix != FM_LEAVEALONE) {
        if (layout)
            DrawLayout(t, *font, *layout, x, baseline, fore);
        else
            DrawRun(t, *font, run, x, baseline, fore, BlendCoverageReference);
        if (format.underscore)
            DrawUnderline(t, *font, x, width, baseline, fore);
        if (format.strikeout) {
            const int64_t y = baseline + font->ascender / 3;
            FillBox(t, x, y, x + width - 1, y, fore);
        }
    }
    return taken;
}

void UseReferenceTextDrawing(bool on) {
    referenceDrawing = on;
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
