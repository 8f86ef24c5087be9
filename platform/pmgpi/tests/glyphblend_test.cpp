// glyphblend_test.cpp: the fast coverage blend against the scalar reference (rows of every
// coverage, clipped glyphs, surface edges, pels with a top byte), and DrawTextLine's kept
// layouts against text drawn character by character with the reference blend.
#include "support.h"

#include "glyphblend.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

using namespace pmgpitest;
using gpi::BlendRow;
using gpi::BlendRowReference;

namespace {

// Pels of every kind: channels 0, 255 and between, top bytes 0 and not.
std::vector<uint32_t> PatternPels(size_t n, uint32_t seed) {
    // The same size and seed give the same pels, which callers rely on: a test can rebuild the
    // untouched surface later instead of keeping a copy.
    std::vector<uint32_t> pels(n);
    uint32_t v = seed;
    // A linear congruential step. The unsigned product wraps at 32 bits, which is defined, and the
    // top byte varies along with the channels.
    for (uint32_t &p : pels) {
        v = v * 1664525u + 1013904223u;
        p = v;
    }
    // The extremes are put in by hand because the sequence need not hit them. The size checks keep
    // rows of 0 and 1 pels within bounds.
    if (n > 0)
        pels[0] = 0x00000000;
    if (n > 1)
        pels[1] = 0xFFFFFFFF;
    return pels;
}

// The last colour has a top byte of its own, to show what becomes of it at full and at partial
// coverage.
constexpr uint32_t kColours[] = {0x00FFFFFF, 0x00000000, 0x00FF8000, 0x0012C3A5, 0xAB5A0FF0};

// The blend written out for one pel, apart from both implementations.
uint32_t ExpectedPel(uint32_t dst, uint32_t rgb, unsigned a) {
    // Coverage 0 and 255 copy a whole pel, top byte included. In between, the result is built from
    // three channels and its top byte is 0, so these two cases cannot be folded into the formula.
    if (a == 0)
        return dst;
    if (a == 255)
        return rgb;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned f = (rgb >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        // Adding 127 before the division rounds to the nearest value. With f = 200, d = 100 and a
        // = 128: 25600 + 12700 + 127 = 38427, and 38427 / 255 gives 150.
        out |= uint32_t((f * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

TEST(PmgpiGlyphBlend, EveryCoverageOnEveryKindOfPelMatchesTheReference) {
    // 256 coverage values, each at every place of a four-pel group, between runs of 0 and 255.
    std::vector<uint8_t> cover;
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned at = 0; at < 4; ++at) {
            // Even coverages get neighbours of 0 and odd ones neighbours of 255, so a = 0 and a =
            // 255 form uniform groups and the others mixed ones. A blend that handles four pels at
            // once has to get both kinds right.
            const uint8_t around = (a & 1) ? 255 : 0;
            for (unsigned i = 0; i < 4; ++i)
                cover.push_back(i == at ? uint8_t(a) : around);
        }
    // Adds a group of zeros, a group of 255s, an alternating one and a mixed one to the 4096
    // values above.
    cover.insert(cover.end(), {0, 0, 0, 0, 255, 255, 255, 255, 0, 255, 0, 255, 7, 128, 250, 1});
    for (uint32_t rgb : kColours) {
        // The seed depends on the colour, so each colour is blended over a different row of pels.
        const std::vector<uint32_t> before = PatternPels(cover.size(), rgb ^ 0x5bd1e995u);
        std::vector<uint32_t> fast = before, reference = before;
        BlendRow(fast.data(), cover.data(), cover.size(), rgb);
        BlendRowReference(reference.data(), cover.data(), cover.size(), rgb);
        for (size_t i = 0; i < cover.size(); ++i) {
            SCOPED_TRACE("colour " + Hex(rgb) + ", pel " + std::to_string(i) + " " +
                         Hex(before[i]) + ", coverage " + std::to_string(cover[i]));
            // The reference is checked first, so a failure of the next assertion points at the
            // fast blend and not at the formula.
            ASSERT_EQ(reference[i], ExpectedPel(before[i], rgb, cover[i]));
            ASSERT_EQ(fast[i], reference[i]);
        }
    }
}

// Every colour channel value over every pel channel value at every coverage, in colours and
// pels of top byte 0 and not.
TEST(PmgpiGlyphBlend, EveryChannelValueAtEveryCoverageMatchesTheReference) {
    // One element for each pair of 256 coverages and 256 channel values: the high byte of k is the
    // coverage, the low byte the channel.
    std::vector<uint8_t> cover(65536);
    std::vector<uint32_t> before(65536);
    for (size_t k = 0; k < 65536; ++k) {
        cover[k] = uint8_t(k >> 8);
        const uint32_t d = uint32_t(k & 0xFF);
        // Green is inverted so that the channels differ and a mix-up would show: d = 0x12 gives
        // 0x12ED12. The top byte is set where the coverage is odd.
        before[k] = (d * 0x010101u) ^ 0x00FF00u ^ ((k & 0x100) ? 0x7F000000u : 0u);
    }
    for (uint32_t f = 0; f < 256; ++f) {
        // Here blue is inverted: f = 0x12 gives 0x1212ED. As f and d run through their full
        // ranges, so do their complements, and red, green and blue each meet every pair of values.
        const uint32_t rgb = (f * 0x010101u) ^ 0x0000FFu ^ ((f & 1) ? 0xC0000000u : 0u);
        std::vector<uint32_t> fast = before, reference = before;
        BlendRow(fast.data(), cover.data(), fast.size(), rgb);
        BlendRowReference(reference.data(), cover.data(), reference.size(), rgb);
        for (size_t k = 0; k < 65536; ++k) {
            const uint32_t expected = ExpectedPel(before[k], rgb, cover[k]);
            // Compared by hand because this runs more than 16 million times; the message is built
            // only for a mismatch, and FAIL ends the test at the first one.
            if (fast[k] != expected || reference[k] != expected)
                FAIL() << "colour " << Hex(rgb) << " over " << Hex(before[k]) << " at coverage "
                       << int(cover[k]) << ": " << Hex(fast[k]) << ", reference "
                       << Hex(reference[k]) << ", expected " << Hex(expected);
        }
    }
}

TEST(PmgpiGlyphBlend, RowsOfEveryLengthLeaveThePelsBesideThemAlone) {
    // 0 to 13 pels cover an empty row, rows shorter than a group of four, and up to three full
    // groups with every possible remainder.
    for (size_t n = 0; n <= 13; ++n) {
        std::vector<uint8_t> cover(n);
        // Steps of 40 from 3 give uneven coverages; from i = 7 the value passes 255 and wraps, 283
        // becoming 27.
        for (size_t i = 0; i < n; ++i)
            cover[i] = uint8_t(40 * i + 3);
        // Sentinels on both sides of the row.
        const std::vector<uint32_t> before = PatternPels(n + 2, uint32_t(n));
        std::vector<uint32_t> fast = before, reference = before;
        // The row starts one pel into the vector, which leaves a sentinel before it and one after
        // it.
        BlendRow(fast.data() + 1, cover.data(), n, 0x00336699);
        BlendRowReference(reference.data() + 1, cover.data(), n, 0x00336699);
        EXPECT_EQ(fast, reference) << n << " pels";
        // Equality of the two results is not enough, since both blends could overrun in the same
        // way. The end pels are therefore held against their old values too.
        EXPECT_EQ(fast.front(), before.front()) << n << " pels";
        EXPECT_EQ(fast.back(), before.back()) << n << " pels";
    }
}

// A glyph-like coverage of 11 x 9: empty border columns, full strokes, soft edges.
std::vector<uint8_t> SampleCoverage(int64_t width, int64_t rows) {
    std::vector<uint8_t> c(size_t(width * rows));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t x = 0; x < width; ++x) {
            // Squared distance from the middle pel. In an 11 pel wide glyph the outer columns are
            // at least 25 away and stay empty.
            const int64_t d = (x - width / 2) * (x - width / 2) + (r - rows / 2) * (r - rows / 2);
            // The soft edge covers d from 5 to 20, giving 195 down to 15, so the cast to a byte
            // loses nothing.
            c[size_t(r * width + x)] = d < 5 ? 255 : d > 20 ? 0 : uint8_t(255 - 12 * d);
        }
    return c;
}

// Placement and clip use different coordinates: left and top are moved by the origin before the
// clip applies. "moved by the origin" puts 2, 5 at 11, 19 on the surface.
struct PlaceCase {
    const char *name;
    int64_t left, top; // the coverage's top left pel, space coordinates
    gpi::Rect clip;    // surface coordinates
    int64_t ox, oy;    // the space's origin on the surface
};

// On a 40 x 30 surface; the coverage is 11 x 9.
const PlaceCase kPlaces[] = {
    {"inside", 10, 20, {0, 0, 40, 30}, 0, 0},
    {"clip cuts the left", 10, 20, {14, 0, 40, 30}, 0, 0},
    {"clip cuts the right", 10, 20, {0, 0, 17, 30}, 0, 0},
    {"clip cuts the top", 10, 20, {0, 0, 40, 16}, 0, 0},
    {"clip cuts the bottom", 10, 20, {0, 15, 40, 30}, 0, 0},
    {"clip inside the glyph", 10, 20, {13, 14, 18, 18}, 0, 0},
    {"over the left edge", -4, 20, {0, 0, 40, 30}, 0, 0},
    {"over the right edge", 34, 20, {0, 0, 40, 30}, 0, 0},
    {"over the top edge", 10, 32, {0, 0, 40, 30}, 0, 0},
    {"over the bottom edge", 10, 3, {0, 0, 40, 30}, 0, 0},
    {"over a corner", -5, 2, {0, 0, 40, 30}, 0, 0},
    {"outside", 50, 20, {0, 0, 40, 30}, 0, 0},
    {"beside the clip", 10, 20, {25, 0, 40, 30}, 0, 0},
    {"moved by the origin", 2, 5, {0, 0, 40, 30}, 9, 14},
    {"origin and clip", 2, 5, {12, 10, 20, 17}, 9, 14},
    {"empty clip", 10, 20, {0, 0, 0, 0}, 0, 0},
};

TEST(PmgpiGlyphBlend, ClippedCoverageMatchesTheReference) {
    constexpr int64_t kW = 11, kRows = 9;
    const std::vector<uint8_t> cover = SampleCoverage(kW, kRows);
    for (const PlaceCase &c : kPlaces) {
        SCOPED_TRACE(c.name);
        gpi::Surface fast;
        fast.cx = 40;
        fast.cy = 30;
        fast.pels = PatternPels(40 * 30, 77);
        gpi::Surface reference = fast;
        const std::vector<uint32_t> before = fast.pels;
        gpi::Target tf{&fast, c.ox, c.oy, c.clip}, tr{&reference, c.ox, c.oy, c.clip};
        gpi::BlendCoverage(tf, gpi::CoverageView{cover.data(), kW, kRows}, c.left, c.top,
                           0x00E0F010);
        gpi::BlendCoverageReference(tr, gpi::CoverageView{cover.data(), kW, kRows}, c.left, c.top,
                                    0x00E0F010);
        size_t changed = 0;
        for (int64_t y = 0; y < 30; ++y)
            for (int64_t x = 0; x < 40; ++x) {
                const size_t i = size_t(y * 40 + x);
                ASSERT_EQ(fast.pels[i], reference.pels[i]) << "pel " << x << "," << y;
                const bool inClip =
                    x >= c.clip.left && x < c.clip.right && y >= c.clip.bottom && y < c.clip.top;
                if (!inClip) {
                    ASSERT_EQ(fast.pels[i], before[i]) << "outside the clip: " << x << "," << y;
                }
                changed += fast.pels[i] != before[i];
            }
        const std::string name = c.name;
        if (name == "outside" || name == "beside the clip" || name == "empty clip")
            EXPECT_EQ(changed, 0u);
        else
            EXPECT_GT(changed, 0u);
    }
}

// ---- Whole lines: kept layouts and the fast blend against the reference ---------------------

// Turns the reference drawing on for one scope.
struct ReferenceDrawing {
    // The switch is global, and the destructor turns it off without looking at its earlier state.
    // Guards must not be nested, and their scope has to close before the fast drawing starts.
    ReferenceDrawing() { gpi::UseReferenceTextDrawing(true); }
    ~ReferenceDrawing() { gpi::UseReferenceTextDrawing(false); }
};

struct LineCase {
    const char *name;
    const char *font;
    const char *text;
    LONG count;    // -1: up to the NUL
    RECTL rect;    // space coordinates
    POINTL origin; // of the space on the 120 x 50 surface
    RECTL clip;    // surface coordinates
    ULONG flags;   // DT_ flags
    ULONG fore;
};

constexpr RECTL kWhole{0, 0, 120, 50};
constexpr ULONG kCentre = DT_CENTER | DT_VCENTER;

// clang-format off
const LineCase kLines[] = {
    {"widget text", "9.DejaVu Sans", "0.42 37%", -1, {1, 1, 99, 19}, {0, 0}, kWhole, kCentre,
     0xFFFFFF},
    {"left top", "9.DejaVu Sans", "Load 1.25", -1, {3, 3, 100, 40}, {0, 0}, kWhole, 0, 0x102030},
    {"right bottom", "9.DejaVu Sans", "Mem 88%", -1, {0, 0, 118, 48}, {0, 0}, kWhole,
     DT_RIGHT | DT_BOTTOM, 0x00FF00},
    {"cut on the left", "9.DejaVu Sans", "Network 12 kB/s", -1, {30, 0, 60, 20}, {0, 0}, kWhole,
     kCentre, 0xFFFF00},
    {"cut at the top and bottom", "12.DejaVu Sans", "Qjy|", -1, {0, 5, 120, 13}, {0, 0}, kWhole,
     kCentre, 0xFFFFFF},
    {"over the surface's edges", "12.DejaVu Sans", "Edges", -1, {-30, -8, 150, 12}, {0, 0},
     kWhole, DT_LEFT | DT_BOTTOM, 0xFF0000},
    {"window clip", "9.DejaVu Sans", "Clipped text", -1, {0, 0, 80, 20}, {20, 10},
     {35, 14, 70, 24}, kCentre, 0xFFFFFF},
    {"overlapping ff", "9.DejaVu Sans", "offfice", -1, {0, 0, 120, 20}, {0, 0}, kWhole, kCentre,
     0xFFFFFF},
    {"overlapping slashes", "30.DejaVu Sans", "/\\/\\", -1, {0, 0, 120, 50}, {0, 0}, kWhole,
     kCentre, 0x00FF80},
    {"overlapping underscores", "9.DejaVu Sans Mono", "a___b", -1, {0, 0, 120, 20}, {0, 0},
     kWhole, kCentre, 0xFFFFFF},
    {"mnemonic", "9.DejaVu Sans", "~File and ~~ ~Quit", -1, {0, 0, 120, 20}, {0, 0}, kWhole,
     kCentre | DT_MNEMONIC, 0x000000},
    {"underscore and strikeout", "9.DejaVu Sans", "Both lines", -1, {0, 0, 120, 20}, {0, 0},
     kWhole, kCentre | DT_UNDERSCORE | DT_STRIKEOUT, 0x8080FF},
    {"erased", "9.DejaVu Sans", "Erased", -1, {10, 10, 90, 30}, {0, 0}, kWhole,
     kCentre | DT_ERASERECT, 0xFFFFFF},
    {"ends at a line feed", "9.DejaVu Sans", "first\nsecond", -1, {0, 0, 120, 20}, {0, 0},
     kWhole, kCentre, 0xFFFFFF},
    {"counted bytes", "9.DejaVu Sans", "counted and more", 7, {0, 0, 120, 20}, {0, 0}, kWhole,
     kCentre, 0xFFFFFF},
    {"utf-8 and a cut character", "9.DejaVu Sans", "caf\xC3\xA9 \xE2\x82", -1, {0, 0, 120, 20},
     {0, 0}, kWhole, kCentre, 0xFFFFFF},
    {"control characters", "9.DejaVu Sans", "a\tb\x01" "c", -1, {0, 0, 120, 20}, {0, 0}, kWhole,
     kCentre, 0xFFFFFF},
    {"spaces only", "9.DejaVu Sans", "   ", -1, {0, 0, 120, 20}, {0, 0}, kWhole, kCentre,
     0xFFFFFF},
    {"empty", "9.DejaVu Sans", "", -1, {0, 0, 120, 20}, {0, 0}, kWhole, kCentre, 0xFFFFFF},
    {"query extent", "9.DejaVu Sans", "Extent", -1, {0, 0, 120, 20}, {0, 0}, kWhole,
     kCentre | DT_QUERYEXTENT, 0xFFFFFF},
};
// clang-format on

// What WinDrawText makes of its flags.
gpi::TextFormat FormatOf(ULONG flags) {
    gpi::TextFormat f;
    // Centre wins if both bits are set, and no bit means left. The vertical choice below works
    // alike, with top as the fallback.
    f.hAlign = (flags & DT_CENTER)  ? gpi::TextHAlign::Center
               : (flags & DT_RIGHT) ? gpi::TextHAlign::Right
                                    : gpi::TextHAlign::Left;
    f.vAlign = (flags & DT_VCENTER)  ? gpi::TextVAlign::Center
               : (flags & DT_BOTTOM) ? gpi::TextVAlign::Bottom
                                     : gpi::TextVAlign::Top;
    f.eraseRect = (flags & DT_ERASERECT) != 0;
    f.mnemonic = (flags & DT_MNEMONIC) != 0;
    f.underscore = (flags & DT_UNDERSCORE) != 0;
    f.strikeout = (flags & DT_STRIKEOUT) != 0;
    f.queryExtent = (flags & DT_QUERYEXTENT) != 0;
    return f;
}

struct Drawn {
    std::vector<uint32_t> pels;
    LONG taken = 0;
    // The rectangle as DrawTextLine leaves it, compared because a query reports its result there.
    RECTL rect{};
};

// Draws the case on a surface of patterned pels (top bytes set too), with the pel at `changed`
// (surface coordinates) given another value when it lies on the surface.
Drawn DrawCase(const LineCase &c, POINTL changed = {-1, -1}) {
    gpi::Surface *surface = gpi::CreateSurface(120, 50, 0);
    surface->pels = PatternPels(surface->pels.size(), 99);
    if (changed.x >= 0 && changed.y >= 0)
        surface->pels[size_t(changed.y * 120 + changed.x)] ^= 0x00010101;
    HPS hps = gpi::CreateWindowPS(surface, c.origin, c.clip, c.font);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    Drawn d;
    d.rect = c.rect;
    d.taken =
        gpi::DrawTextLine(hps, c.count, c.text, &d.rect, LONG(c.fore), 0x404040, FormatOf(c.flags));
    d.pels = surface->pels;
    gpi::DestroyWindowPS(hps);
    gpi::DestroySurface(surface);
    return d;
}

class PmgpiKeptLine : public ::testing::TestWithParam<LineCase> {};

// The reference comes first, in a scope of its own, so that its guard is gone when the two fast
// drawings run.
TEST_P(PmgpiKeptLine, DrawsWhatTheReferenceDraws) {
    const LineCase &c = GetParam();
    Drawn reference;
    {
        ReferenceDrawing on;
        reference = DrawCase(c);
    }
    const Drawn first = DrawCase(c);  // laid out now
    const Drawn second = DrawCase(c); // from the kept layout
    for (const Drawn *d : {&first, &second}) {
        const char *which = d == &first ? "first" : "second";
        EXPECT_EQ(d->taken, reference.taken) << which;
        EXPECT_EQ(d->rect.xLeft, reference.rect.xLeft) << which;
        EXPECT_EQ(d->rect.xRight, reference.rect.xRight) << which;
        EXPECT_EQ(d->rect.yBottom, reference.rect.yBottom) << which;
        EXPECT_EQ(d->rect.yTop, reference.rect.yTop) << which;
        size_t differ = 0;
        // The counter rises only for pels that differ, and it goes on counting after the first
        // five have been reported.
        for (size_t i = 0; i < d->pels.size(); ++i)
            if (d->pels[i] != reference.pels[i] && differ++ < 5)
                ADD_FAILURE() << which << " drawing, pel " << i % 120 << "," << i / 120 << ": "
                              << Hex(d->pels[i]) << ", reference " << Hex(reference.pels[i]);
        EXPECT_EQ(differ, 0u) << which;
    }
    // Equal drawings prove little if nothing was drawn, so the result must differ from the rebuilt
    // pattern of seed 99. Extent queries and texts of up to three bytes, here the blank and the
    // empty one, are left out.
    if (!(c.flags & DT_QUERYEXTENT) && std::strlen(c.text) > 3) {
        EXPECT_NE(first.pels, PatternPels(first.pels.size(), 99)) << "the case draws something";
    }
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiKeptLine, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase> &info) {
                             // Test names allow only letters, digits and underscores. The cast is
                             // needed because isalnum is undefined for a negative char.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Inked pels of each character of `text` drawn alone at its pen position.
std::vector<PointSet> InkPerCharacter(const char *font, const char *text) {
    // Advances byte by byte and draws with a count of 1, so the text must consist of single-byte
    // characters.
    std::vector<PointSet> inks;
    LONG pen = 0;
    for (size_t i = 0; text[i]; ++i) {
        // A canvas for each character: on a shared one, pels inked by two glyphs could not be told
        // from pels inked by one.
        WindowCanvas canvas(120, 50, POINTL{0, 0}, kWhole, 0x000000, font, "ink");
        GpiCreateLogColorTable(canvas.hps(), 0, LCOLF_RGB, 0, 0, nullptr);
        // The 10 pels on the left leave room for a glyph that reaches back before its pen
        // position.
        RECTL r{10 + pen, 0, 120, 50};
        gpi::DrawTextLine(canvas.hps(), 1, text + i, &r, 0xFFFFFF, 0, FormatOf(DT_VCENTER));
        inks.push_back(canvas.PelsNot(0x000000));
        // Without the cast a byte above 0x7F could become a negative number and then a wrong
        // character code.
        pen += gpi::CharAdvance(font, static_cast<unsigned char>(text[i]));
    }
    return inks;
}

// The overlap cases above only test the glyph-by-glyph path if their glyphs share pels.
TEST(PmgpiKeptLine, TheOverlapCasesHaveGlyphsThatSharePels) {
    for (const char *name : {"overlapping ff", "overlapping slashes", "overlapping underscores"}) {
        const LineCase *c = nullptr;
        for (const LineCase &l : kLines)
            if (std::strcmp(l.name, name) == 0)
                c = &l;
        // Catches a renamed or removed case, which would otherwise be read through a null pointer.
        ASSERT_NE(c, nullptr) << name;
        const std::vector<PointSet> inks = InkPerCharacter(c->font, c->text);
        size_t shared = 0;
        // Compares each pair once, neighbours or not, and adds up the pels of the earlier glyph
        // that the later one inks as well.
        for (size_t i = 0; i < inks.size(); ++i)
            for (size_t j = i + 1; j < inks.size(); ++j)
                for (const Point &p : inks[i])
                    shared += inks[j].count(p);
        EXPECT_GT(shared, 0u) << name;
    }
}

// Different texts in one font, more than the font keeps, each drawn again after the others.
TEST(PmgpiKeptLine, TextsBeyondWhatTheFontKeepsAreDrawnAlike) {
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back(std::to_string(i * 7) + "." + std::to_string(i % 10) + " " +
                        std::to_string(100 - i) + "%");
    for (int round = 0; round < 2; ++round)
        for (const std::string &text : texts) {
            LineCase c{"changing", "9.DejaVu Sans", text.c_str(), -1,      {1, 1, 99, 19},
                       {0, 0},     kWhole,          kCentre,      0xFFFFFF};
            Drawn reference;
            {
                ReferenceDrawing on;
                reference = DrawCase(c);
            }
            const Drawn fast = DrawCase(c);
            ASSERT_EQ(fast.pels, reference.pels) << text << ", round " << round;
            ASSERT_EQ(fast.taken, reference.taken) << text;
        }
}

// A line drawn again takes its remembered result only where it finds the same pels, in the same
// colour and the same part of its coverage visible.
TEST(PmgpiKeptLine, WhatALineDrewBeforeIsReusedOnlyWhereNothingChanged) {
    const LineCase base{"again", "9.DejaVu Sans", "Again 42", -1,      {1, 1, 99, 19},
                        {0, 0},  kWhole,          kCentre,    0xFFFFFF};
    LineCase otherColour = base, moved = base, clipped = base;
    otherColour.fore = 0xFFFF00;
    moved.rect = RECTL{2, 1, 100, 19};
    clipped.clip = RECTL{0, 0, 60, 50};
    struct Step {
        const char *name;
        const LineCase &c;
        POINTL changed;
    };
    // The text's ink lies about x 28..71, y 5..14.
    const Step steps[] = {
        {"first", base, {-1, -1}},
        {"the same", base, {-1, -1}},
        {"a pel under the text changed", base, {50, 9}},
        {"a pel at the text's left changed", base, {30, 12}},
        {"the same again", base, {-1, -1}},
        {"another colour", otherColour, {-1, -1}},
        {"moved by a pel", moved, {-1, -1}},
        {"clipped", clipped, {-1, -1}},
        {"as first", base, {-1, -1}},
    };
    for (const Step &step : steps) {
        Drawn reference;
        {
            ReferenceDrawing on;
            reference = DrawCase(step.c, step.changed);
        }
        const Drawn fast = DrawCase(step.c, step.changed);
        EXPECT_EQ(fast.pels, reference.pels) << step.name;
    }
}

// Lines only measured and lines too long to keep are laid out apart from the kept ones; lines
// measured first and drawn after, and long lines, draw what the reference draws.
TEST(PmgpiKeptLine, MeasuredAndLongLinesAreDrawnAlike) {
    std::string longLine;
    while (longLine.size() < 600)
        longLine += "long line " + std::to_string(longLine.size()) + " ";
    const std::string texts[] = {"Measured 1", longLine, "Measured 1", "Widget 9%", longLine};
    for (const std::string &text : texts) {
        LineCase measure{"measured", "9.DejaVu Sans", text.c_str(),   -1,      {1, 1, 99, 19},
                         {0, 0},     kWhole,          DT_QUERYEXTENT, 0xFFFFFF};
        LineCase draw = measure;
        draw.flags = kCentre;
        draw.rect = RECTL{-2000, 1, 99, 19};
        for (const LineCase *c : {&measure, &draw, &measure, &draw}) {
            Drawn reference;
            {
                ReferenceDrawing on;
                reference = DrawCase(*c);
            }
            const Drawn fast = DrawCase(*c);
            ASSERT_EQ(fast.pels, reference.pels) << text.substr(0, 20) << ", " << c->flags;
            ASSERT_EQ(fast.taken, reference.taken) << text.substr(0, 20);
            ASSERT_EQ(fast.rect.xRight, reference.rect.xRight) << text.substr(0, 20);
        }
    }
}

// Glyphs rendered anew take the place of the kept layout's: a composed line, and one drawn
// glyph by glyph (underlined) with a character beyond U+00FF (0xB0 is U+2591 in code page 850
// and, as an invalid byte, under UTF-8).
TEST(PmgpiKeptLine, DroppedGlyphsAreLaidOutAgain) {
    // clang-format off
    const LineCase cases[] = {
        {"composed", "9.DejaVu Sans", "Kept 42", -1, {1, 1, 99, 19}, {0, 0}, kWhole, kCentre,
         0xFFFFFF},
        {"glyph by glyph", "9.DejaVu Sans", "~Kept \xB0 42", -1, {1, 1, 99, 19}, {0, 0}, kWhole,
         kCentre | DT_MNEMONIC, 0xFFFFFF},
    };
    // clang-format on
    for (const LineCase &c : cases) {
        // This drawing fills the kept layout and is also the yardstick: the test compares drawings
        // before and after the drop, not with the reference.
        const Drawn before = DrawCase(c);
        // From here on the layout kept above must not be used with its old glyphs; the next
        // drawing has to render them again and reach the same pels.
        gpi::DropRenderedGlyphs();
        const Drawn after = DrawCase(c);
        EXPECT_EQ(after.pels, before.pels) << c.name;
        EXPECT_EQ(after.taken, before.taken) << c.name;
    }
}

} // namespace
