// codepage_test.cpp: texts in the process code page: UTF-8 sequences and invalid bytes,
// character steps and cuts, conversions, and how the characters are drawn.
#include "support.h"

#include "internal/codepage.h"

#include <clocale>
#include <cstring>

using namespace pmgpitest;

namespace {

// The background doubles as the key for finding ink: a pel counts as ink when it differs from this
// value, so the text colour must differ from it.
constexpr ULONG kBack = 0x000040;
constexpr ULONG kFore = 0xFFFFFF;
// Used for the canvas and again for CharAdvance, so a measured text width can be compared with a
// single character's advance.
constexpr const char *kFont = "12.Helv";

// Chooses a code page for one test and follows the locale again afterwards.
class CodePage {
  public:
    explicit CodePage(ULONG cp) { EXPECT_EQ(DosSetProcessCp(cp), NO_ERROR); }
    ~CodePage() { DosSetProcessCp(0); }
    // A copy would run the destructor a second time and drop the chosen code page while the first
    // object still relies on it.
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;
};

// The pels a text leaves on a fresh canvas, drawn under code page cp.
struct Drawn {
    PointSet ink;
    // Counted in bytes, not characters, as returned by DrawTextLine.
    LONG taken = 0;
    LONG width = 0; // of the text box
};
// The canvas size, rectangle, font and colours are fixed, so the ink of two calls can be compared
// point by point; only the code page and the bytes differ. The code page is held until the
// function returns, so drawing and measuring read the bytes the same way.
Drawn Draw(ULONG cp, std::string_view text, const std::string &label) {
    CodePage page(cp);
    WindowCanvas canvas(120, 30, POINTL{0, 0}, RECTL{0, 0, 120, 30}, kBack, kFont, label);
    RECTL rect{2, 2, 118, 28};
    gpi::TextFormat f;
    f.vAlign = gpi::TextVAlign::Center;
    Drawn d;
    d.taken =
        gpi::DrawTextLine(canvas.hps(), LONG(text.size()), text.data(), &rect, LONG(kFore), 0, f);
    d.ink = canvas.PelsNot(kBack);
    POINTL box[TXTBOX_COUNT];
    EXPECT_TRUE(GpiQueryTextBox(canvas.hps(), LONG(text.size()), const_cast<PCH>(text.data()),
                                TXTBOX_COUNT, box));
    // The concatenation point is where a following text would start, so its x is the advance width
    // of the whole text rather than the extent of its ink.
    d.width = box[TXTBOX_CONCAT].x;
    canvas.SnapshotIfFailed(label);
    return d;
}

struct DecodeCase {
    const char *name;
    std::string text;
    size_t at;
    uint32_t code;
    size_t bytes;
};

class PmgpiDecodeUtf8 : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PmgpiDecodeUtf8, OneCharacter) {
    const DecodeCase &c = GetParam();
    const gpi::CharAt got = gpi::DecodeChar(c.text, c.at, gpi::kCodePageUtf8);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.bytes, c.bytes);
    // Stepping must agree with decoding: in "a\xC3\xA9" from offset 1, two bytes give U+00E9 and
    // the next character starts at 3.
    EXPECT_EQ(gpi::NextChar(c.text, c.at, gpi::kCodePageUtf8), c.at + c.bytes);
}

// Invalid bytes are one character each, the character of code page 850 for that byte.
const DecodeCase kDecodes[] = {
    {"ascii", "A", 0, 'A', 1},
    {"degree", "\xC2\xB0", 0, 0x00B0, 2},
    {"euro", "\xE2\x82\xAC", 0, 0x20AC, 3},
    {"four_bytes", "\xF0\x9F\x98\x80", 0, 0x1F600, 4},
    {"lone_continuation", "\xB0", 0, 0x2591, 1},
    {"overlong_slash", "\xC0\xAF", 0, 0x2514, 1},
    {"surrogate", "\xED\xA0\x80", 0, 0x00DD, 1},
    {"beyond_u10ffff", "\xF4\x90\x80\x80", 0, 0x00B6, 1},
    {"cut_at_the_end", "\xE2\x82", 0, 0x00D4, 1},
    {"cut_by_ascii", "\xE2\x82x", 0, 0x00D4, 1},
    {"latin1_byte", "caf\xE9", 3, 0x00DA, 1},
    {"second_of_two", "a\xC3\xA9", 1, 0x00E9, 2},
};
// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiDecodeUtf8, ::testing::ValuesIn(kDecodes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PmgpiCodePage, SingleByteTables) {
    EXPECT_EQ(gpi::SingleByteUnicode(0xF8, 850), 0x00B0u) << "degree sign";
    EXPECT_EQ(gpi::SingleByteUnicode(0xF8, 437), 0x00B0u);
    EXPECT_EQ(gpi::SingleByteUnicode(0x9B, 850), 0x00F8u) << "o with stroke";
    EXPECT_EQ(gpi::SingleByteUnicode(0x9B, 437), 0x00A2u) << "cent sign";
    EXPECT_EQ(gpi::SingleByteUnicode(0xD5, 850), 0x0131u);
    EXPECT_EQ(gpi::SingleByteUnicode('a', 850), uint32_t('a'));
    // Bytes 0x20 to 0xFF without 0x7F, 223 in all. The round trip below succeeds only if no two of
    // them share a Unicode character, since one of the pair would come back as the other.
    const std::string all850 = [] {
        std::string s;
        for (int b = 0x20; b < 0x100; ++b)
            if (b != 0x7F)
                s += char(b);
        return s;
    }();
    EXPECT_EQ(gpi::FromUtf8(gpi::ToUtf8(all850, 850), 850), all850) << "850 round trip";
    // In UTF-8 these four bytes are "a", the two-byte degree sign and the invalid 0xFF, which
    // counts as a character of its own.
    EXPECT_EQ(gpi::CharCount("a\xC2\xB0\xFF", gpi::kCodePageUtf8), 3u);
    EXPECT_EQ(gpi::CharCount("a\xC2\xB0\xFF", 850), 4u);
}

TEST(PmgpiCodePage, StepsAndCutsKeepCharactersWhole) {
    // Characters start at bytes 0, 1, 3 and 4, and the text is 7 bytes long. The literal is split
    // because "b" is a hex digit and would otherwise extend the escape before it.
    const std::string text = "a\xC2\xB0"
                             "b\xE2\x82\xAC"; // a ° b €
    const ULONG u = gpi::kCodePageUtf8;
    EXPECT_EQ(gpi::NextChar(text, 1, u), 3u);
    EXPECT_EQ(gpi::PrevChar(text, 3, u), 1u);
    EXPECT_EQ(gpi::PrevChar(text, text.size(), u), 4u);
    EXPECT_EQ(gpi::PrevChar(text, 4, u), 3u);
    EXPECT_EQ(gpi::PrevChar("\x82\x82", 2, u), 1u) << "stray continuation bytes one by one";
    // Pairs of byte limit and expected cut. Limit 2 falls inside the degree sign and goes back to
    // 1, limits 5 and 6 fall inside the euro sign and go back to 4, and 99 is held to the length,
    // 7.
    const size_t cuts[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {5, 4}, {6, 4}, {7, 7}, {99, 7}};
    for (const auto &c : cuts)
        EXPECT_EQ(gpi::WholeChars(text, c[0], u), c[1]) << "limit " << c[0];
    EXPECT_EQ(gpi::WholeChars(text, 2, 850), 2u) << "every byte is a character";
}

TEST(PmgpiCodePage, ProcessCodePageFollowsTheLocale) {
    // Copied into a string because later setlocale calls may overwrite the buffer the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "C.UTF-8 exists in every glibc";
    EXPECT_EQ(gpi::ProcessCodePage(), gpi::kCodePageUtf8);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(gpi::ProcessCodePage(), 850u);
    {
        // The locale is still "C" here, which alone would give 850, so 437 can only come from the
        // explicit choice.
        CodePage chosen(437);
        EXPECT_EQ(gpi::ProcessCodePage(), 437u) << "a chosen code page holds over the locale";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// A degree sign and a euro sign, written in UTF-8, are one glyph each.
TEST(PmgpiCodePage, Utf8CharactersAreOneGlyphEach) {
    const Drawn utf8Degree = Draw(gpi::kCodePageUtf8,
                                  "45\xC2\xB0"
                                  "C",
                                  "utf8_degree");
    const Drawn cp850Degree = Draw(850,
                                   "45\xF8"
                                   "C",
                                   "cp850_degree");
    EXPECT_FALSE(utf8Degree.ink.empty());
    EXPECT_EQ(utf8Degree.ink, cp850Degree.ink) << "the same glyph as 850's degree sign";
    // Two digits, two bytes for the degree sign and the "C" make five bytes, though only four
    // glyphs are drawn.
    EXPECT_EQ(utf8Degree.taken, 5);
    EXPECT_EQ(utf8Degree.width, cp850Degree.width);

    const Drawn euro = Draw(gpi::kCodePageUtf8, "\xE2\x82\xAC", "utf8_euro");
    // The same three bytes are three separate characters under 850, which gives the ink that a
    // failure to decode UTF-8 would leave.
    const Drawn bytes = Draw(850, "\xE2\x82\xAC", "cp850_euro_bytes");
    EXPECT_EQ(euro.width, gpi::CharAdvance(kFont, 0x20AC)) << "one glyph wide";
    EXPECT_GT(euro.width, 0);
    EXPECT_NE(euro.ink, bytes.ink) << "not three characters of code page 850";
    EXPECT_FALSE(euro.ink.empty());
}

// Invalid UTF-8 is drawn byte by byte through the 850 table, never dropped.
TEST(PmgpiCodePage, InvalidUtf8IsDrawnByteByByte) {
    // None of these ends in an unfinished sequence, because such an ending is not drawn. That is
    // why "!" follows 0xE9, which would otherwise be a lead byte cut off at the end.
    const char *texts[] = {"caf\xE9!",
                           "\xB0\xB1\xB2",
                           "a\xC0\xAF"
                           "b",
                           "\xED\xA0\x80x",
                           "\xE2\x82x",
                           "\xFF\xFE"};
    for (const char *text : texts) {
        const Drawn utf8 = Draw(gpi::kCodePageUtf8, text, "invalid_utf8");
        const Drawn cp850 = Draw(850, text, "invalid_cp850");
        EXPECT_FALSE(utf8.ink.empty()) << text;
        EXPECT_EQ(utf8.ink, cp850.ink) << text;
        EXPECT_EQ(utf8.taken, LONG(std::strlen(text)));
    }
}

// A byte limit that ends inside a character leaves a sequence cut short at the very end: the
// rest of the text is drawn, the cut character is not.
TEST(PmgpiCodePage, CharacterCutByALimitIsNotDrawn) {
    const Drawn whole = Draw(gpi::kCodePageUtf8, "45", "limit_whole");
    // Sequences of two, three and four bytes, each lacking its last byte. Each must leave the same
    // ink as "45" alone.
    for (std::string_view cut : {"45\xC2", "45\xE2\x82", "45\xF0\x9F\x98"}) {
        const Drawn got = Draw(gpi::kCodePageUtf8, cut, "limit_cut");
        EXPECT_EQ(got.ink, whole.ink) << cut.size() << " bytes";
        // For the four-byte sequence this is 5: two digits and three bytes that draw nothing.
        EXPECT_EQ(got.taken, LONG(cut.size())) << "the bytes are taken all the same";
    }
    const Drawn cp850 = Draw(850, "45\xC2", "limit_850");
    // Under 850 the byte 0xC2 is a complete character, so it adds ink after "45".
    EXPECT_NE(cp850.ink, whole.ink) << "a single-byte code page has no cut characters";
}

} // namespace
