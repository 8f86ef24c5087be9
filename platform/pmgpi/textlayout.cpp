// textlayout.cpp: lines of text laid out once per font and kept (glyphs, underlines, width, the
// line's composed coverage), and drawn from that layout.
#include "textlayout.h"

#include "glyphblend.h"

#include <internal/codepage.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace gpi {
namespace {

// Larger lines are drawn glyph by glyph rather than composed (bytes of coverage).
constexpr int64_t kMaxComposedCoverage = int64_t(1) << 16;
// Larger visible parts of a composed line are blended without remembering the result (pels).
constexpr size_t kMaxMemoPels = 4096;

// Copies a short row of coverage: two overlapping moves for most glyph widths.
void CopyRow(uint8_t *to, const uint8_t *from, size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        std::memcpy(to, from, n);
    }
}

// Composes the glyphs' coverage into one image of the line when no pel has coverage from two
// glyphs: blending it then equals blending glyph after glyph, pel for pel.
void Compose(LineLayout &l) {
    l.composeTried = true;
    l.composed = false;
    l.memoValid = false;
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
    int64_t inkedRight = std::numeric_limits<int64_t>::min(); // of the glyphs so far
    for (const Glyph *g : l.glyphs) {
        const int64_t x0 = pen + g->left - left, y0 = top - (g->top - 1);
        pen += g->advance;
        if (g->width <= 0 || g->rows <= 0)
            continue;
        const bool apart = x0 >= inkedRight; // no glyph before reaches into its columns
        inkedRight = std::max<int64_t>(inkedRight, x0 + g->width);
        for (int r = 0; r < g->rows; ++r) {
            const uint8_t *from = g->coverage.data() + size_t(r) * size_t(g->width);
            uint8_t *to = l.coverage.data() + size_t(y0 + r) * size_t(width) + size_t(x0);
            if (apart) {
                CopyRow(to, from, size_t(g->width));
                continue;
            }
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

// Blends a composed line, row by row from what its last blend found and left where the row
// finds the same pels in the same colour and place of the coverage again.
void BlendComposed(const Target &t, LineLayout &l, int64_t left, int64_t top, uint32_t rgb) {
    const CoverageView c{l.coverage.data(), l.coverWidth, l.coverRows};
    VisibleCoverage v;
    if (!VisiblePart(t, c, left, top, &v))
        return;
    const size_t w = size_t(v.c1 - v.c0), rows = size_t(v.r1 - v.r0);
    if (w * rows > kMaxMemoPels) {
        l.memoValid = false;
        BlendCoverage(t, c, left, top, rgb);
        return;
    }
    const bool memo = l.memoValid && l.memoRgb == rgb && l.memoC0 == v.c0 && l.memoC1 == v.c1 &&
                      l.memoR0 == v.r0 && l.memoR1 == v.r1;
    if (!memo) {
        l.memoBefore.resize(w * rows);
        l.memoAfter.resize(w * rows);
    }
    const size_t bytes = w * sizeof(uint32_t);
    const size_t cx = size_t(t.surface->cx), coverWidth = size_t(c.width);
    // Offsets of the top visible row in the surface and in the coverage; rows go down.
    uint32_t *const pels = t.surface->pels.data();
    size_t at = size_t(v.syTop - v.r0) * cx + size_t(v.sx0 + v.c0);
    const uint8_t *const cover = c.data + size_t(v.r0) * coverWidth + size_t(v.c0);
    uint32_t *before = l.memoBefore.data(), *after = l.memoAfter.data();
    size_t r = 0;
    // Rows that find the pels of the last blend take its result; from the first that does not,
    // the rows are blended and remembered anew.
    if (memo) {
        for (; r < rows; ++r, at -= cx, before += w, after += w) {
            uint32_t *dst = pels + at;
            if (std::memcmp(dst, before, bytes) != 0)
                break;
            std::memcpy(dst, after, bytes);
        }
    }
    for (; r < rows; ++r, at -= cx, before += w, after += w) {
        uint32_t *dst = pels + at;
        if (memo && std::memcmp(dst, before, bytes) == 0) {
            std::memcpy(dst, after, bytes);
            continue;
        }
        std::memcpy(before, dst, bytes);
        BlendRow(dst, cover + r * coverWidth, w, rgb);
        std::memcpy(after, dst, bytes);
    }
    l.memoValid = true;
    l.memoRgb = rgb;
    l.memoC0 = v.c0, l.memoC1 = v.c1, l.memoR0 = v.r0, l.memoR1 = v.r1;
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
    l.composeTried = l.composed = l.memoValid = false;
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
    const size_t need = (b >= 0xC2 && b <= 0xDF)   ? 2
                        : (b >= 0xE0 && b <= 0xEF) ? 3
                        : (b >= 0xF0 && b <= 0xF4) ? 4
                                                   : 0;
    return need > text.size() - lead ? lead : text.size();
}

LineLayout &LayOutLine(Font &font, std::string_view line, ULONG cp, bool mnemonic, bool draw) {
    auto same = [&](const LineLayout &l) {
        return l.used && l.bytes.size() == line.size() && l.codePage == cp &&
               l.mnemonic == mnemonic && std::string_view(l.bytes) == line;
    };
    size_t found = font.lastLine, oldest = 0;
    if (!same(font.lines[found])) {
        found = kKeptLines;
        for (size_t i = 0; i < kKeptLines && found == kKeptLines; ++i) {
            if (same(font.lines[i]))
                found = i;
            else if (font.lines[i].lastUse < font.lines[oldest].lastUse)
                oldest = i;
        }
        if (found == kKeptLines) {
            if (same(font.scratchLine))
                return font.scratchLine;
            if (!draw || line.size() > kMaxKeptLineBytes) {
                Fill(font, font.scratchLine, line, cp, mnemonic);
                return font.scratchLine;
            }
            Fill(font, font.lines[oldest], line, cp, mnemonic);
            found = oldest;
        }
    }
    font.lastLine = found;
    font.lines[found].lastUse = ++font.layoutClock;
    return font.lines[found];
}

void DrawUnderline(const Target &t, const Font &font, int64_t x, int64_t width, int64_t baseline,
                   uint32_t rgb) {
    FillBox(t, x, baseline - font.underlineOffset, x + width - 1,
            baseline - font.underlineOffset - (font.underlineThickness - 1), rgb);
}

void DrawLayout(const Target &t, const Font &font, LineLayout &line, int64_t x, int64_t baseline,
                uint32_t rgb) {
    if (!line.composeTried)
        Compose(line);
    if (line.composed) {
        BlendComposed(t, line, x + line.coverLeft, baseline + line.coverTop, rgb);
        return;
    }
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        const Glyph &g = *line.glyphs[i];
        BlendCoverage(t, CoverageView{g.coverage.data(), g.width, g.rows}, x + g.left,
                      baseline + g.top - 1, rgb);
        if (line.underlined[i] && g.advance > 0)
            DrawUnderline(t, font, x, g.advance, baseline, rgb);
        x += g.advance;
    }
}

} // namespace gpi
