// text_test.cpp: one line of text laid out in a rectangle (what WinDrawText does), in the
// space's font, colours and clipping; GpiCharStringAt and GpiQueryTextBox.
#include "support.h"

#include <cctype>
#include <cmath>
#include <cstring>

using namespace pmgpitest;

namespace {

constexpr ULONG kBack = 0x000040;
// Differs from kBack in all three channels, and not in one direction: red and green rise from the
// background to the text while blue falls from 0x40 to 0. Tests that look for blends depend on
// this.
constexpr ULONG kFore = 0xFF8000;
// Layout tests need one face whatever else is installed: DejaVu Sans, which the setup installs.
constexpr const char *kFont = "9.DejaVu Sans";

// Sets the two alignments and leaves the other members at the defaults of gpi::TextFormat; a test
// that needs eraseRect, mnemonic or queryExtent sets it on its own copy.
gpi::TextFormat Format(gpi::TextHAlign h, gpi::TextVAlign v) {
    gpi::TextFormat f;
    f.hAlign = h;
    f.vAlign = v;
    return f;
}

const gpi::TextFormat kCentred = Format(gpi::TextHAlign::Center, gpi::TextVAlign::Center);

// A window space on a surface of cx x cy in the background colour, font kFont.
struct TextCanvas : WindowCanvas {
    // Origin 0,0 and a clip of the whole surface make space coordinates equal surface coordinates,
    // so a rectangle given to Draw can be compared directly with the pels read back.
    TextCanvas(LONG cx, LONG cy, PCSZ font = kFont, const std::string &label = "text")
        : WindowCanvas(cx, cy, POINTL{0, 0}, RECTL{0, 0, cx, cy}, kBack, font, label) {}
    // The rectangle comes by value because DrawTextLine takes a pointer and can write the extent
    // back through it; here that change stays in the copy. Tests that need the result call
    // DrawTextLine themselves. The length -1 means the text runs to its NUL.
    LONG Draw(const char *text, RECTL rect, const gpi::TextFormat &f, LONG fg = LONG(kFore),
              LONG bg = 0) {
        return gpi::DrawTextLine(hps(), -1, text, &rect, fg, bg, f);
    }
};

// One text and the rectangle it is centred in. The text also becomes the test's name, so two cases
// must not turn into the same name once their punctuation is replaced.
struct CentreCase {
    const char *text;
    RECTL rect;
};

// Texts without descenders: their ink is the cell's upper part, which the layout centres.
const CentreCase kCentres[] = {
    {"KYMO 42", {1, 1, 99, 19}}, {"100%", {1, 1, 99, 19}},    {"CPU 7", {0, 0, 100, 20}},
    {"H", {10, 3, 41, 17}},      {"88.5 MB", {1, 1, 79, 18}}, {"ABC", {-20, -5, 60, 24}},
};

class PmgpiTextCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(PmgpiTextCentre, InkBoxIsCentredWithinAPel) {
    const CentreCase &c = GetParam();
    TextCanvas canvas(100, 20, kFont, "centre");
    // The result is the number of characters taken from the text, here the whole string, even
    // where the rectangle reaches beyond the surface as in the "ABC" case.
    const LONG taken = canvas.Draw(c.text, c.rect, kCentred);
    EXPECT_EQ(taken, LONG(std::strlen(c.text)));
    const InkBox ink = canvas.BoxNot(kBack);
    ASSERT_FALSE(ink.empty);
    // Centres of the ink box and of the rectangle's pels (xRight, yTop are exclusive).
    const double inkX = (ink.left + ink.right) / 2.0, inkY = (ink.bottom + ink.top) / 2.0;
    // The 1 comes off because xRight is one past the last pel, while the ink box is inclusive at
    // both ends. For {1, 1, 99, 19} the centre is (1 + 99 - 1) / 2 = 49.5 across and 9.5 up;
    // dividing by 2.0 keeps the half pel.
    const double rectX = (c.rect.xLeft + c.rect.xRight - 1) / 2.0;
    const double rectY = (c.rect.yBottom + c.rect.yTop - 1) / 2.0;
    EXPECT_LE(std::fabs(inkX - rectX), 1.0) << "ink x " << ink.left << ".." << ink.right;
    EXPECT_LE(std::fabs(inkY - rectY), 1.0) << "ink y " << ink.bottom << ".." << ink.top;
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiTextCentre, ::testing::ValuesIn(kCentres),
                         [](const ::testing::TestParamInfo<CentreCase> &info) {
                             // GoogleTest wants parameter names of letters, digits and
                             // underscores, so "88.5 MB" becomes "88_5_MB" and "100%" becomes
                             // "100_".
                             std::string name = info.param.text;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Anti-aliasing gives edge pels some mixture of text and background, so exact colours can't be
// expected there. The test instead requires each channel to lie between its two end values, and
// some pels to be the pure text colour.
TEST(PmgpiText, DrawnInTheRequestedColourBlendedOntoTheBackground) {
    TextCanvas canvas(100, 20);
    canvas.Draw("KYMO 42", RECTL{1, 1, 99, 19}, kCentred);
    const PointSet ink = canvas.PelsNot(kBack);
    ASSERT_GT(ink.size(), 30u);
    EXPECT_GT(canvas.PelsOf(kFore).size(), 10u) << "fully covered pels have the text colour";
    for (const Point &p : ink) {
        const ULONG v = canvas.Pel(p.first, p.second);
        for (int shift : {16, 8, 0}) {
            // The lower end is not the background in every channel: red runs 0x00..0xFF and green
            // 0x00..0x80 from background to text, but blue runs from 0x40 down to 0x00. Taking min
            // and max handles both directions.
            const ULONG c = (v >> shift) & 0xFF,
                        lo = std::min((kBack >> shift) & 0xFF, (kFore >> shift) & 0xFF),
                        hi = std::max((kBack >> shift) & 0xFF, (kFore >> shift) & 0xFF);
            ASSERT_TRUE(c >= lo && c <= hi)
                << "pel " << p.first << "," << p.second << " = " << Hex(v) << " is no blend of "
                << Hex(kBack) << " and " << Hex(kFore);
        }
    }
    EXPECT_GT(ink.size(), canvas.PelsOf(kFore).size()) << "edges are anti-aliased";
}

TEST(PmgpiText, IndexModeColours) {
    WindowCanvas canvas(60, 20, POINTL{0, 0}, RECTL{0, 0, 60, 20}, kBack, kFont);
    // The canvas starts in RGB mode; resetting to the default table makes the colour arguments
    // indices, so CLR_RED must come out as 0xFF0000 and an index without an entry, 99, must make
    // the call fail with 0.
    GpiCreateLogColorTable(canvas.hps(), LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
    RECTL r{0, 0, 60, 20};
    EXPECT_GT(gpi::DrawTextLine(canvas.hps(), 2, "HI", &r, CLR_RED, CLR_BACKGROUND, kCentred), 0);
    EXPECT_FALSE(canvas.PelsOf(0xFF0000).empty());
    EXPECT_EQ(gpi::DrawTextLine(canvas.hps(), 2, "HI", &r, 99, 0, kCentred), 0) << "bad colour";
}

struct AlignCase {
    const char *name;
    gpi::TextHAlign h;
    gpi::TextVAlign v;
};

// Each horizontal and each vertical alignment occurs at least once; the name labels both the test
// and its picture.
const AlignCase kAligns[] = {
    {"left_top", gpi::TextHAlign::Left, gpi::TextVAlign::Top},
    {"right_top", gpi::TextHAlign::Right, gpi::TextVAlign::Top},
    {"left_bottom", gpi::TextHAlign::Left, gpi::TextVAlign::Bottom},
    {"right_bottom", gpi::TextHAlign::Right, gpi::TextVAlign::Bottom},
    {"center_top", gpi::TextHAlign::Center, gpi::TextVAlign::Top},
    {"left_vcenter", gpi::TextHAlign::Left, gpi::TextVAlign::Center},
};

class PmgpiTextAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(PmgpiTextAlign, InkLiesAtTheAskedEdges) {
    const AlignCase &c = GetParam();
    TextCanvas canvas(120, 50, kFont, c.name);
    const RECTL rect{10, 5, 110, 45};
    // The text is chosen for its extents: 'H' reaches up towards the top of the cell and 'g' goes
    // below the base line, so both vertical edges can be checked with one string.
    canvas.Draw("Hxg", rect, Format(c.h, c.v));
    const InkBox ink = canvas.BoxNot(kBack);
    ASSERT_FALSE(ink.empty);
    // Inside the rectangle always; then within the side bearing / the cell's room of the edge.
    EXPECT_GE(ink.left, rect.xLeft);
    // Strict here and for the top, since xRight and yTop are exclusive; left and bottom belong to
    // the rectangle and may be touched.
    EXPECT_LT(ink.right, rect.xRight);
    EXPECT_GE(ink.bottom, rect.yBottom);
    EXPECT_LT(ink.top, rect.yTop);
    if (c.h == gpi::TextHAlign::Left) {
        EXPECT_LE(ink.left - rect.xLeft, 2);
    }
    if (c.h == gpi::TextHAlign::Right) {
        EXPECT_LE(rect.xRight - 1 - ink.right, 2);
    }
    if (c.h == gpi::TextHAlign::Center) {
        // Compares doubled centres to stay in integers: the rectangle's is 10 + 110 - 1 = 119, and
        // a difference of 2 in the sums is one pel of real offset.
        EXPECT_LE(std::abs((ink.left + ink.right) - (rect.xLeft + rect.xRight - 1)), 2);
    }
    if (c.v == gpi::TextVAlign::Top) {
        EXPECT_LE(rect.yTop - 1 - ink.top, 3) << "the 'H' reaches near the top";
    }
    if (c.v == gpi::TextVAlign::Bottom) {
        EXPECT_LE(ink.bottom - rect.yBottom, 1) << "the 'g' descends to the bottom";
    }
    if (c.v == gpi::TextVAlign::Center) {
        // The rectangle is 40 rows high, so text in the middle must leave more than 10 free rows
        // on both sides; text at the top or bottom would fail one of the two checks.
        EXPECT_GT(ink.bottom - rect.yBottom, 10);
        EXPECT_GT(rect.yTop - 1 - ink.top, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiTextAlign, ::testing::ValuesIn(kAligns),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PmgpiText, NothingIsErasedUnlessAsked) {
    TextCanvas canvas(80, 20);
    const InkBox before = canvas.BoxNot(kBack);
    EXPECT_TRUE(before.empty);
    // A background colour is passed although eraseRect is off, to show that the argument alone
    // paints nothing, neither behind the letters nor in the rest of the rectangle.
    canvas.Draw("AB", RECTL{0, 0, 80, 20}, kCentred, LONG(kFore), 0x00FF00);
    EXPECT_TRUE(canvas.PelsOf(0x00FF00).empty()) << "the background colour is not drawn";
    EXPECT_EQ(canvas.Pel(0, 0), kBack);
}

TEST(PmgpiText, EraseRectFillsTheRectangleOnly) {
    TextCanvas canvas(80, 20);
    gpi::TextFormat f = kCentred;
    f.eraseRect = true;
    canvas.Draw("AB", RECTL{10, 2, 50, 18}, f, LONG(kFore), 0x00FF00);
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 80; ++x) {
            const bool inside = x >= 10 && x < 50 && y >= 2 && y < 18;
            if (!inside) {
                ASSERT_EQ(canvas.Pel(x, y), kBack) << x << "," << y;
            } else {
                // Inside, a pel is the erase colour, the text colour or a blend of the two. Both
                // have a blue channel of 0, so none of these can equal kBack with its blue of
                // 0x40.
                ASSERT_NE(canvas.Pel(x, y), kBack) << x << "," << y;
            }
        }
    EXPECT_FALSE(canvas.PelsOf(kFore).empty());
}

TEST(PmgpiText, ClippedToTheRectangle) {
    // Laid out in rectangles of one centre, the narrow one shows the wide one's pels inside it
    // and nothing outside.
    const char *text = "A much longer text than fits";
    TextCanvas narrow(100, 30, kFont, "narrow"), wide(100, 30, kFont, "wide");
    const RECTL rect{20, 8, 40, 22};
    narrow.Draw(text, rect, kCentred);
    // The centres agree: (20 + 40) / 2 and (-70 + 130) / 2 are both 30, and the vertical range is
    // the same, so the glyphs land on the same pels in both canvases.
    wide.Draw(text, RECTL{-70, 8, 130, 22}, kCentred);
    const InkBox all = wide.BoxNot(kBack);
    // Makes sure the text really overruns the narrow rectangle on both sides; otherwise the
    // comparison below would pass without any clipping.
    ASSERT_LT(all.left, rect.xLeft);
    ASSERT_GE(all.right, rect.xRight);
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 100; ++x) {
            const bool inside =
                x >= rect.xLeft && x < rect.xRight && y >= rect.yBottom && y < rect.yTop;
            ASSERT_EQ(narrow.Pel(x, y), inside ? wide.Pel(x, y) : kBack) << x << "," << y;
        }
}

TEST(PmgpiText, MnemonicUnderlinesTheMarkedCharacterOnly) {
    TextCanvas plain(60, 20, kFont, "plain"), marked(60, 20, kFont, "marked");
    // Left alignment pins the first letter to x = 2 in both canvases, so a '~' that took up room
    // would shift the glyphs and show up as differences beyond the underline.
    gpi::TextFormat f = Format(gpi::TextHAlign::Left, gpi::TextVAlign::Center);
    EXPECT_EQ(plain.Draw("File", RECTL{2, 0, 60, 20}, f), 4);
    f.mnemonic = true;
    EXPECT_EQ(marked.Draw("~File", RECTL{2, 0, 60, 20}, f), 5) << "the '~' counts as taken";
    // The same glyphs at the same places; the difference is one row below the 'F'.
    PointSet differ;
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 60; ++x)
            if (plain.Pel(x, y) != marked.Pel(x, y))
                differ.insert({x, y});
    ASSERT_FALSE(differ.empty()) << "no underline";
    // The set is ordered by x first, so begin() is the leftmost differing pel; its row is the one
    // the others are held to.
    const LONG row = differ.begin()->second;
    LONG right = 0;
    for (const Point &p : differ) {
        EXPECT_EQ(p.second, row) << "the underline is one row";
        EXPECT_EQ(marked.Pel(p.first, p.second), kFore);
        right = std::max(right, p.first);
    }
    const InkBox ink = plain.BoxNot(kBack);
    // y grows upward, so a smaller row is lower. The bound lets the underline share the lowest row
    // of the letters' ink or lie anywhere beneath it.
    EXPECT_LT(row, plain.BoxNot(kBack).bottom + 1) << "below the letters' base";
    EXPECT_EQ(differ.begin()->first, 2) << "starts at the 'F'";
    // The 'F' is one of four letters, so an underline that ends before the middle of the whole ink
    // width has not been drawn under the full word.
    EXPECT_LT(right, 2 + (ink.right - ink.left) / 2) << "does not run under the other letters";
}

// The result stops before the CR or LF and does not count it, and a given length ends the text
// early. Zero length, a null text, a null rectangle and a missing space each give 0.
TEST(PmgpiText, StopsAtTheEndOfTheLine) {
    TextCanvas canvas(60, 20);
    EXPECT_EQ(canvas.Draw("AB\nCD", RECTL{0, 0, 60, 20}, kCentred), 2);
    EXPECT_EQ(canvas.Draw("AB\rCD", RECTL{0, 0, 60, 20}, kCentred), 2);
    RECTL r{0, 0, 60, 20};
    EXPECT_EQ(gpi::DrawTextLine(canvas.hps(), 3, "ABCDEF", &r, LONG(kFore), 0, kCentred), 3);
    EXPECT_EQ(gpi::DrawTextLine(canvas.hps(), 0, "ABCDEF", &r, LONG(kFore), 0, kCentred), 0);
    EXPECT_EQ(gpi::DrawTextLine(canvas.hps(), -1, nullptr, &r, LONG(kFore), 0, kCentred), 0);
    EXPECT_EQ(gpi::DrawTextLine(canvas.hps(), -1, "A", nullptr, LONG(kFore), 0, kCentred), 0);
    EXPECT_EQ(gpi::DrawTextLine(0, -1, "A", &r, LONG(kFore), 0, kCentred), 0);
}

TEST(PmgpiText, QueryExtentDrawsNothingAndGivesTheTextBox) {
    TextCanvas canvas(100, 30);
    gpi::TextFormat f = kCentred;
    f.queryExtent = true;
    RECTL r{0, 0, 100, 30};
    // With queryExtent the rectangle is both input and output: it gives the area to centre in and
    // is overwritten with the text's box, while the result still counts the characters.
    EXPECT_EQ(gpi::DrawTextLine(canvas.hps(), -1, "Kymo", &r, LONG(kFore), 0, f), 4);
    EXPECT_TRUE(canvas.BoxNot(kBack).empty);
    POINTL box[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(canvas.hps(), 4, const_cast<PCH>("Kymo"), TXTBOX_COUNT, box));
    // The width is the advance to where a following string would start, not the width of the ink,
    // so it must equal TXTBOX_CONCAT; the height is that of the whole text box.
    EXPECT_EQ(r.xRight - r.xLeft, box[TXTBOX_CONCAT].x);
    EXPECT_EQ(r.yTop - r.yBottom, box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y);
    // For a centred box xLeft + xRight is 0 + 100; when the free room is odd, one side gets a pel
    // more and the sum is off by 1.
    EXPECT_LE(std::abs((r.xLeft + r.xRight) - 100), 1) << "centred";
    // Drawn for real, the ink lies inside the extent.
    canvas.Draw("Kymo", RECTL{0, 0, 100, 30}, kCentred);
    const InkBox ink = canvas.BoxNot(kBack);
    EXPECT_GE(ink.left, r.xLeft - 1);
    EXPECT_LE(ink.right, r.xRight);
    EXPECT_GE(ink.bottom, r.yBottom);
    EXPECT_LT(ink.top, r.yTop);
}

// ---- Fonts -----------------------------------------------------------------------------------

InkBox InkOf(PCSZ font, const char *text) {
    // Each call draws on a fresh canvas, so sizes can be compared without ink left from an earlier
    // font; 200 x 60 leaves room around the single letters measured.
    TextCanvas canvas(200, 60, font, "font");
    canvas.Draw(text, RECTL{0, 0, 200, 60}, kCentred);
    return canvas.BoxNot(kBack);
}

TEST(PmgpiFont, SizeInPointsScalesTheText) {
    const InkBox small = InkOf("10.WarpSans", "H"), large = InkOf("20.WarpSans", "H");
    ASSERT_FALSE(small.empty);
    ASSERT_FALSE(large.empty);
    const LONG hs = small.top - small.bottom + 1, hl = large.top - large.bottom + 1;
    // 96 pels per inch: 10 points are 13.3 pels, a capital about 0.73 of that.
    EXPECT_NEAR(hs, 10, 1);
    // Rounding to whole pels blurs the ratio: with a small capital of 10 rows, the large one may
    // have 18 to 22.
    EXPECT_NEAR(double(hl) / hs, 2.0, 0.25);
}

TEST(PmgpiFont, BoldFacesAreHeavier) {
    // Like with like: whatever is installed, the bold face is the same family's.
    gpi::FontFace regularFace, boldFace;
    ASSERT_TRUE(gpi::DescribeFont("10.Helvetica", &regularFace));
    ASSERT_TRUE(gpi::DescribeFont("10.Helvetica Bold", &boldFace));
    EXPECT_EQ(boldFace.family, regularFace.family) << regularFace.file << " and " << boldFace.file;
    EXPECT_TRUE(boldFace.style.find("Bold") != std::string::npos || boldFace.emboldened)
        << boldFace.style;
    TextCanvas regular(200, 30, "10.Helvetica", "regular"),
        bold(200, 30, "10.Helvetica Bold", "bold");
    regular.Draw("Kymo", RECTL{0, 0, 200, 30}, kCentred, 0xFFFFFF);
    bold.Draw("Kymo", RECTL{0, 0, 200, 30}, kCentred, 0xFFFFFF);
    // Demands more than a quarter extra ink, in integer arithmetic: 200 regular pels call for at
    // least 251 bold ones. A merely different rendering of the same weight should not reach that.
    EXPECT_GT(bold.PelsNot(kBack).size(), regular.PelsNot(kBack).size() * 5 / 4);
    TextCanvas dotted(200, 30, "10.Helv.Bold", "dotted");
    dotted.Draw("Kymo", RECTL{0, 0, 200, 30}, kCentred, 0xFFFFFF);
    // Compares the sets of inked positions, not the shades of the pels at them.
    EXPECT_EQ(dotted.PelsNot(kBack), bold.PelsNot(kBack)) << "\"10.Helv.Bold\" is bold too";
}

TEST(PmgpiFont, UnknownFacesFallBackAndBadTextsAreRefused) {
    EXPECT_FALSE(InkOf("9.NoSuchFaceAnywhere", "H").empty);
    TextCanvas canvas(10, 10);
    // The refused texts each break the "size.face" form in one way: no size and dot, no face after
    // the dot, no digits before it, and a size of zero. An unknown face in a well-formed text is
    // different and still draws, as above.
    EXPECT_FALSE(gpi::SetPSFont(canvas.hps(), "WarpSans"));
    EXPECT_FALSE(gpi::SetPSFont(canvas.hps(), "9."));
    EXPECT_FALSE(gpi::SetPSFont(canvas.hps(), ".WarpSans"));
    EXPECT_FALSE(gpi::SetPSFont(canvas.hps(), "0.WarpSans"));
    EXPECT_TRUE(gpi::SetPSFont(canvas.hps(), "12.WarpSans"));
    EXPECT_TRUE(gpi::SetPSFont(canvas.hps(), nullptr)) << "back to the default font";
    EXPECT_EQ(gpi::CreateWindowPS(nullptr, POINTL{0, 0}, RECTL{0, 0, 1, 1}, nullptr), 0u);
}

TEST(PmgpiFont, ChangingTheFontChangesTheText) {
    TextCanvas canvas(200, 60, "8.WarpSans");
    canvas.Draw("H", RECTL{0, 0, 200, 60}, kCentred);
    const InkBox small = canvas.BoxNot(kBack);
    TextCanvas other(200, 60, "8.WarpSans");
    // Replaces the font of an existing space, so the next draw must use the new size rather than
    // the one the space was created with.
    ASSERT_TRUE(gpi::SetPSFont(other.hps(), "24.WarpSans"));
    other.Draw("H", RECTL{0, 0, 200, 60}, kCentred);
    const InkBox large = other.BoxNot(kBack);
    // From 8 to 24 points the height should about triple; asking for more than double leaves room
    // for rounding at the small size.
    EXPECT_GT(large.top - large.bottom, 2 * (small.top - small.bottom));
}

// ---- GpiCharStringAt -----------------------------------------------------------------------

TEST(PmgpiCharString, DrawsOnTheBaseLineAndMovesThePosition) {
    TextCanvas canvas(100, 30);
    // GpiCharStringAt has no colour arguments and draws in the space's current colour, unlike
    // DrawTextLine, which is given one on each call.
    GpiSetColor(canvas.hps(), LONG(kFore));
    POINTL at{5, 10};
    EXPECT_EQ(GpiCharStringAt(canvas.hps(), &at, 2, const_cast<PCH>("HH")), GPI_OK);
    POINTL box[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(canvas.hps(), 2, const_cast<PCH>("HH"), TXTBOX_COUNT, box));
    POINTL pos{};
    GpiQueryCurrentPosition(canvas.hps(), &pos);
    // The position moves by the string's advance, the same value the text box reports as its
    // concatenation point, and stays on the base line at y = 10.
    EXPECT_EQ(pos.x, 5 + box[TXTBOX_CONCAT].x);
    EXPECT_EQ(pos.y, 10);
    const InkBox ink = canvas.BoxNot(kBack);
    EXPECT_EQ(ink.bottom, 10) << "capitals stand on the base line";
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, pos.x);
    // The box is relative to the start point on the base line, so its top is positive and its
    // bottom, which includes the room for descenders, is negative.
    EXPECT_GT(box[TXTBOX_TOPLEFT].y, 0);
    EXPECT_LT(box[TXTBOX_BOTTOMLEFT].y, 0);
    // The next string continues where the first ended.
    EXPECT_EQ(GpiCharString(canvas.hps(), 1, const_cast<PCH>("H")), GPI_OK);
    POINTL next{};
    GpiQueryCurrentPosition(canvas.hps(), &next);
    EXPECT_GT(next.x, pos.x);
}

TEST(PmgpiCharString, BackgroundOnlyWithOverpaintBackMix) {
    TextCanvas canvas(60, 30);
    GpiSetColor(canvas.hps(), LONG(kFore));
    GpiSetBackColor(canvas.hps(), 0x00FF00);
    POINTL at{5, 10};
    GpiCharStringAt(canvas.hps(), &at, 1, const_cast<PCH>("H"));
    EXPECT_TRUE(canvas.PelsOf(0x00FF00).empty());
    GpiSetBackMix(canvas.hps(), BM_OVERPAINT);
    // Placed at x = 30, clear of the first letter at x = 5, so the green found afterwards comes
    // from this call's background.
    POINTL at2{30, 10};
    GpiCharStringAt(canvas.hps(), &at2, 1, const_cast<PCH>("H"));
    EXPECT_FALSE(canvas.PelsOf(0x00FF00).empty());
}

} // namespace
