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
