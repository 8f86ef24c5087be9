// textlayout.cpp: lines of text laid out once per font and kept (glyphs, underlines, width, the
// line's composed coverage), and drawn from that layout.
#include "textlayout.h"

#include "glyphblend.h"

#include <internal/codepage.h>

#include <algorithm>
#include <limits>

namespace gpi {
namespace {

// Larger lines are drawn glyph by glyph rather than composed (bytes of coverage).
constexpr int64_t kMaxComposedCoverage = int64_t(1) << 16;

// Composes the glyphs' coverage into one image of the line when no pel has coverage from two
// glyphs: blending it then equals blending glyph after glyph, pel for pel.
void Compose(LineLayout &l) {
    l.composed = false;
    l.coverWidth = l.coverRows = 0;
    l.coverage.clear();
    if (l.anyUnderlined)
        return; // the underlines are drawn between the glyphs
    int64_t left = std::numeric_limits<int64_t>::max(), right = std::numeric_limits<int64_t>::min();
    int64_t top = right, bottom = left;
    int64_t pen = 0;
    for (const Glyph *g : l.glyphs) {
        if (g->width > 0 && g->rows > 0) {
            left = std::min<int64_t>(left, pen + g->left);
            right = std::max<int64_t>(right, pen + g->left + g->width);
            top = std::max<int64_t>(top, g->top - 1);
            bottom = std::min<int64_t>(bottom, int64_t(g->top) - g->rows);
        }
        pen += g->advance;
    }
    if (left > right) { // nothing with ink
        l.composed = true;
        return;
    }
    const int64_t width = right - left, rows = top - bottom + 1;
    if (width * rows > kMaxComposedCoverage)
        return;
    l.coverage.assign(size_t(width * rows), 0);
    pen = 0;
    for (const Glyph *g : l.glyphs) {
        const int64_t x0 = pen + g->left - left, y0 = top - (g->top - 1);
        pen += g->advance;
        for (int r = 0; r < g->rows; ++r) {
            const uint8_t *from = g->coverage.data() + size_t(r) * size_t(g->width);
            uint8_t *to = l.coverage.data() + size_t(y0 + r) * size_t(width) + size_t(x0);
            for (int c = 0; c < g->width; ++c) {
                if (from[c] == 0)
                    continue;
                if (to[c] != 0) { // two glyphs cover this pel: their order counts
                    l.coverage.clear();
                    return;
                }
                to[c] = from[c];
            }
        }
    }
    l.composed = true;
    l.coverLeft = left;
    l.coverTop = top;
    l.coverWidth = width;
    l.coverRows = rows;
}

void Fill(Font &font, LineLayout &l, std::string_view line, ULONG cp, bool mnemonic) {
    l.used = true;
    l.bytes.assign(line);
    l.codePage = cp;
    l.mnemonic = mnemonic;
    l.glyphs.clear();
    l.underlined.clear();
    l.anyUnderlined = false;
    l.width = 0;
    const size_t drawn = DrawnLength(line, cp);
    bool mark = false;
    for (size_t at = 0; at < drawn;) {
        const char ch = line[at];
        const CharAt c = DecodeChar(line, at, cp);
        at += c.bytes;
        if (mnemonic && ch == '~' && !mark) {
            mark = true;
            continue;
        }
        const Glyph &g = GlyphOf(font, c.code);
        l.glyphs.push_back(&g);
        l.underlined.push_back(mark);
        l.anyUnderlined = l.anyUnderlined || mark;
        l.width += g.advance;
        mark = false;
    }
    Compose(l);
}

} // namespace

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

const LineLayout &LayOutLine(Font &font, std::string_view line, ULONG cp, bool mnemonic) {
    LineLayout *oldest = &font.lines[0];
    for (LineLayout &l : font.lines) {
        if (l.used && l.bytes.size() == line.size() && l.codePage == cp &&
            l.mnemonic == mnemonic && std::string_view(l.bytes) == line) {
            l.lastUse = ++font.layoutClock;
            return l;
        }
        if (l.lastUse < oldest->lastUse)
            oldest = &l;
    }
    Fill(font, *oldest, line, cp, mnemonic);
    oldest->lastUse = ++font.layoutClock;
    return *oldest;
}

void DrawLayout(const Target &t, const Font &font, const LineLayout &line, int64_t x,
                int64_t baseline, uint32_t rgb) {
    if (line.composed) {
        BlendCoverage(t, CoverageView{line.coverage.data(), line.coverWidth, line.coverRows},
                      x + line.coverLeft, baseline + line.coverTop, rgb);
        return;
    }
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        const Glyph &g = *line.glyphs[i];
        BlendCoverage(t, CoverageView{g.coverage.data(), g.width, g.rows}, x + g.left,
                      baseline + g.top - 1, rgb);
        if (line.underlined[i] && g.advance > 0)
            FillBox(t, x, baseline - font.underlineOffset, x + g.advance - 1,
                    baseline - font.underlineOffset - (font.underlineThickness - 1), rgb);
        x += g.advance;
    }
}

} // namespace gpi
