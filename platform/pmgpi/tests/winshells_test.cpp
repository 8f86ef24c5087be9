// winshells_test.cpp: WinDrawText and WinDrawBitmap (libpmwin's shells over libpmgpi): their
// DT_* and DBM_* flags reach the layout and the copy.
#include "support.h"

using namespace pmgpitest;

namespace {

constexpr ULONG kBack = 0x000040;

// Draws the same text through WinDrawText and DrawTextLine and compares the pictures.
void ExpectSameText(ULONG flags, const gpi::TextFormat &format, const char *what) {
    // Both canvases start out alike, so the bytes taken, the pels changed and the rectangle must
    // agree whichever call drew the text. The caller has to pass flags and a format that mean the
    // same layout.
    WindowCanvas win(100, 20, POINTL{0, 0}, RECTL{0, 0, 100, 20}, kBack, "9.WarpSans", "win");
    WindowCanvas gpi(100, 20, POINTL{0, 0}, RECTL{0, 0, 100, 20}, kBack, "9.WarpSans", "gpi");
    RECTL a{1, 1, 99, 19}, b{1, 1, 99, 19};
    const LONG taken = WinDrawText(win.hps(), -1, "~Kymo 42", &a, 0xFFFF00, 0x00FF00, flags);
    EXPECT_EQ(taken, gpi::DrawTextLine(gpi.hps(), -1, "~Kymo 42", &b, 0xFFFF00, 0x00FF00, format))
        << what;
    EXPECT_EQ(win.PelsNot(kBack), gpi.PelsNot(kBack)) << what;
    // Two untouched canvases would also compare equal, so something must have been drawn.
    EXPECT_FALSE(win.PelsNot(kBack).empty()) << what;
    EXPECT_EQ(a.xLeft, b.xLeft) << what;
    EXPECT_EQ(a.yTop, b.yTop) << what;
}

TEST(PmgpiWinDrawText, FlagsSelectTheLayout) {
    gpi::TextFormat f;
    f.hAlign = gpi::TextHAlign::Center;
    f.vAlign = gpi::TextVAlign::Center;
    ExpectSameText(DT_CENTER | DT_VCENTER, f, "centred (0x0500)");
    EXPECT_EQ(DT_CENTER | DT_VCENTER, 0x0500);
    gpi::TextFormat g;
    g.hAlign = gpi::TextHAlign::Right;
    g.vAlign = gpi::TextVAlign::Bottom;
    g.eraseRect = true;
    g.mnemonic = true;
    ExpectSameText(DT_RIGHT | DT_BOTTOM | DT_ERASERECT | DT_MNEMONIC, g, "right bottom erased");
    gpi::TextFormat h;
    h.queryExtent = true;
    WindowCanvas win(100, 20, POINTL{0, 0}, RECTL{0, 0, 100, 20}, kBack, "9.WarpSans");
    RECTL r{1, 1, 99, 19};
    // With no alignment flag the line starts at the left edge: xLeft stays 1 and xRight becomes 1
    // plus the text's width. The 4 returned counts the bytes taken.
    EXPECT_EQ(WinDrawText(win.hps(), 4, "Kymo", &r, 0xFFFFFF, 0, DT_QUERYEXTENT), 4);
    EXPECT_TRUE(win.PelsNot(kBack).empty()) << "DT_QUERYEXTENT draws nothing";
    EXPECT_EQ(r.xLeft, 1);
    EXPECT_GT(r.xRight, 10);
    EXPECT_EQ(WinDrawText(win.hps(), 4, nullptr, &r, 0, 0, 0), 0);
}

// The width of `text`'s first `bytes` bytes drawn as one line.
LONG WidthOf(HPS hps, const std::string &text, size_t bytes) {
    RECTL r{0, 0, 100000, 20};
    WinDrawText(hps, LONG(bytes), text.c_str(), &r, 0, 0, DT_QUERYEXTENT);
    return r.xRight - r.xLeft;
}

// DT_WORDBREAK: one line a call, as much as fits the rectangle's width; the result counts the
// blanks after the break and one line end, so that the caller can go on from there.
TEST(PmgpiWinDrawText, WordBreakDrawsWhatFitsAndReturnsWhereTheNextLineStarts) {
    WindowCanvas win(400, 20, POINTL{0, 0}, RECTL{0, 0, 400, 20}, kBack, "9.WarpSans");
    const HPS hps = win.hps();
    const std::string words = "The gauge is stopped.  To restart it, you must fix the script.";
    // Where a 100-pel line breaks: after the last word that fits, the two blanks taken too.
    size_t fit = 0;
    for (size_t end = words.find(' '); end != std::string::npos; end = words.find(' ', end + 1))
        if (WidthOf(hps, words, end) <= 100)
            fit = end;
    ASSERT_GT(fit, 0u);
    size_t afterBlanks = fit;
    while (words[afterBlanks] == ' ')
        ++afterBlanks;
    // A word wider than the line: as many characters as fit.
    const std::string wide(40, 'W');
    size_t cut = 1;
    while (WidthOf(hps, wide, cut + 1) <= 100)
        ++cut;
    ASSERT_LT(cut, wide.size());
    struct Case {
        std::string text;
        LONG width;
        LONG taken;
        const char *what;
    } cases[] = {
        {"Kymo 42", 100, 7, "a line that fits is taken whole"},
        {words, 100, LONG(afterBlanks), "breaks after the last word that fits"},
        {words, 400, LONG(words.size()), "a wide rectangle takes the whole line"},
        {"one\r\ntwo", 100, 5, "the CR LF after a line is taken with it"},
        {"one\ntwo", 100, 4, "so is a lone LF"},
        {"one  \ntwo", 100, 6, "blanks before the line end too"},
        {"\n\nx", 100, 1, "an empty line takes its line end"},
        {wide, 100, LONG(cut), "a word wider than the line is cut between characters"},
        {"W", 1, 1, "at least one character"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RECTL r{0, 0, c.width, 20};
        EXPECT_EQ(WinDrawText(hps, LONG(c.text.size()), c.text.c_str(), &r, 0xFFFFFF, 0,
                              DT_WORDBREAK | DT_QUERYEXTENT),
                  c.taken);
    }
    // -1: up to the NUL.
    RECTL r{0, 0, 100, 20};
    EXPECT_EQ(WinDrawText(hps, -1, words.c_str(), &r, 0xFFFFFF, 0, DT_WORDBREAK),
              LONG(afterBlanks));
    EXPECT_EQ(WinDrawText(0, -1, words.c_str(), &r, 0xFFFFFF, 0, DT_WORDBREAK), 0)
        << "no space: nothing taken";
}

// A caller that advances by the result and moves the rectangle down a line each call draws
// every word, each line within the width; without DT_WORDBREAK only the first line is drawn.
TEST(PmgpiWinDrawText, WordBreakLoopDrawsTheWholeText) {
    const std::string text = "An interpreter error occured while executing the script.  The "
                             "error code was 36.\r\nThe gauge is stopped.";
    WindowCanvas win(160, 200, POINTL{0, 0}, RECTL{0, 0, 160, 200}, kBack, "9.WarpSans");
    const HPS hps = win.hps();
    std::string joined;
    LONG top = 200, lines = 0;
    for (size_t at = 0; at < text.size() && lines < 20; ++lines) {
        RECTL line{10, top - 16, 150, top};
        const LONG used = WinDrawText(hps, LONG(text.size() - at), text.c_str() + at, &line,
                                      0xFFFFFF, 0, DT_WORDBREAK);
        ASSERT_GT(used, 0) << "line " << lines;
        std::string piece = text.substr(at, size_t(used));
        while (!piece.empty() &&
               (piece.back() == ' ' || piece.back() == '\n' || piece.back() == '\r'))
            piece.pop_back();
        EXPECT_LE(WidthOf(hps, piece, piece.size()), 140) << piece;
        joined += (joined.empty() ? "" : " ") + piece;
        at += size_t(used);
        top -= 16;
    }
    EXPECT_GE(lines, 4);
    // The texts with their runs of blanks and line ends made one blank.
    auto words = [](const std::string &t) {
        std::string w;
        for (char ch : t) {
            const bool gap = ch == ' ' || ch == '\r' || ch == '\n';
            if (!gap)
                w += ch;
            else if (!w.empty() && w.back() != ' ')
                w += ' ';
        }
        return w;
    };
    EXPECT_EQ(words(joined), words(text));
    // Every line has pels, within the rectangle's width.
    const PointSet drawn = win.PelsNot(kBack);
    for (LONG i = 0; i < lines; ++i) {
        bool any = false;
        for (const auto &p : drawn)
            any = any || (p.second >= 200 - 16 * (i + 1) && p.second < 200 - 16 * i);
        EXPECT_TRUE(any) << "line " << i << " is empty";
    }
    for (const auto &p : drawn) {
        EXPECT_GE(p.first, 10);
        EXPECT_LT(p.first, 150);
    }
}

TEST(PmgpiWinDrawBitmap, NormalAtAPointAndStretchedIntoARectangle) {
    Canvas target(8, 6, 0x000000);
    // 2 x 2, 24 bits: red, green / blue, white.
    Bytes info;
    info.U32(12).U16(2).U16(2).U16(1).U16(24);
    // Rows run bottom up and each pel is blue, green, red; 2 pels need 6 bytes, padded to 8, so
    // two rows make 16.
    const uint8_t rows[16] = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
    HBITMAP hbm = gpi::CreateBitmapBounded(target.hps(), info.data.data(), info.size(), rows, 16);
    ASSERT_NE(hbm, 0u);
    // The top right pel of the 8 x 6 target: the bitmap's bottom left pel lands here and its other
    // three fall outside.
    POINTL at{7, 5};
    EXPECT_TRUE(WinDrawBitmap(target.hps(), hbm, nullptr, &at, 0, 0, DBM_NORMAL));
    EXPECT_EQ(target.PelsNot(0x000000), (PointSet{{7, 5}})) << "cut at the target's edges";
    EXPECT_EQ(target.Pel(7, 5), 0xFF0000u);
    // The right column alone, as xRight and yTop are exclusive: green with white above it, and x =
    // 1 stays black.
    RECTL src{1, 0, 2, 2};
    POINTL at2{0, 0};
    EXPECT_TRUE(WinDrawBitmap(target.hps(), hbm, &src, &at2, 0, 0, DBM_NORMAL));
    EXPECT_EQ(target.Pel(0, 0), 0x00FF00u);
    EXPECT_EQ(target.Pel(0, 1), 0xFFFFFFu);
    EXPECT_EQ(target.Pel(1, 0), 0x000000u);
    target.Fill(0x000000);
    // 4 x 4 pels, so each source pel becomes a 2 x 2 block: red covers 2 to 3 both ways and green
    // starts at x = 4. DBM_STRETCH takes a rectangle through the point argument, hence the cast.
    RECTL dst{2, 2, 6, 6};
    EXPECT_TRUE(WinDrawBitmap(target.hps(), hbm, nullptr, reinterpret_cast<PPOINTL>(&dst), 0, 0,
                              DBM_STRETCH));
    EXPECT_EQ(target.Pel(2, 2), 0xFF0000u);
    EXPECT_EQ(target.Pel(3, 3), 0xFF0000u);
    EXPECT_EQ(target.Pel(5, 2), 0x00FF00u);
    EXPECT_EQ(target.Pel(2, 5), 0x0000FFu);
    EXPECT_EQ(target.Pel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(target.PelsNot(0x000000).size(), 16u);
    EXPECT_FALSE(WinDrawBitmap(target.hps(), 0, nullptr, &at, 0, 0, DBM_NORMAL));
    EXPECT_FALSE(WinDrawBitmap(target.hps(), hbm, nullptr, nullptr, 0, 0, DBM_NORMAL));
    GpiDeleteBitmap(hbm);
}

} // namespace
