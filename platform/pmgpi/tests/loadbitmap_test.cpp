// loadbitmap_test.cpp: GpiLoadBitmap from the RT_BITMAP resources of a module: a single bitmap
// and an array whose entry follows the display, at their own size and stretched.
#include "support.h"

using namespace pmgpitest;

namespace {

class PmgpiLoadBitmap : public ::testing::Test {
  protected:
    void SetUp() override {
        char failed[260] = {};
        ASSERT_EQ(DosLoadModule(failed, sizeof failed, PMGPI_RESOURCE_MODULE, &module_), 0u)
            << "could not load " << PMGPI_RESOURCE_MODULE << " (" << failed << ")";
    }
    void TearDown() override {
        if (module_)
            DosFreeModule(module_);
        gpi::SetDisplayCaps(1024, 768, 24);
    }
    HMODULE module_ = 0;
};

void ExpectPels(HBITMAP hbm, LONG cx, LONG cy, const std::vector<ULONG> &bottomFirst) {
    const gpi::Surface *s = gpi::BitmapSurface(hbm);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(gpi::SurfaceWidth(s), cx);
    ASSERT_EQ(gpi::SurfaceHeight(s), cy);
    for (LONG y = 0; y < cy; ++y)
        for (LONG x = 0; x < cx; ++x)
            EXPECT_EQ(gpi::SurfacePel(s, x, y), bottomFirst[size_t(y * cx + x)])
                << "pel " << x << "," << y;
}

// resmodule/single.bmp: 3 x 2, 4 bits; bottom row red, green, blue; top yellow, cyan, magenta.
const std::vector<ULONG> kSingle = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

TEST_F(PmgpiLoadBitmap, SingleBitmapAtItsOwnSize) {
    Canvas canvas(1, 1);
    HBITMAP hbm = GpiLoadBitmap(canvas.hps(), module_, 1, 0, 0);
    ASSERT_NE(hbm, 0u);
    ExpectPels(hbm, 3, 2, kSingle);
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &h));
    EXPECT_EQ(h.cBitCount, 4);
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
}

TEST_F(PmgpiLoadBitmap, StretchedToTheAskedSize) {
    Canvas canvas(1, 1);
    HBITMAP hbm = GpiLoadBitmap(canvas.hps(), module_, 1, 6, 2);
    ASSERT_NE(hbm, 0u);
    ExpectPels(hbm, 6, 2,
               {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0xFFFF00, 0xFFFF00,
                0x00FFFF, 0x00FFFF, 0xFF00FF, 0xFF00FF});
    GpiDeleteBitmap(hbm);
}

TEST_F(PmgpiLoadBitmap, ArrayEntryFollowsTheDisplay) {
    Canvas canvas(1, 1);
    // resmodule/array.bmp: entry 1 for any display (2 x 2, 1 bit, a checkerboard), entry 2 for
    // 1024 x 768 displays (3 x 3, 24 bits, 0xABCDEF at the bottom-left, else 0x123456).
    gpi::SetDisplayCaps(1024, 768, 24);
    HBITMAP large = GpiLoadBitmap(canvas.hps(), module_, 2, 0, 0);
    ASSERT_NE(large, 0u);
    ExpectPels(
        large, 3, 3,
        {0xABCDEF, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456});
    GpiDeleteBitmap(large);
    gpi::SetDisplayCaps(800, 600, 24);
    HBITMAP small = GpiLoadBitmap(canvas.hps(), module_, 2, 0, 0);
    ASSERT_NE(small, 0u);
    ExpectPels(small, 2, 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000});
    GpiDeleteBitmap(small);
}

TEST_F(PmgpiLoadBitmap, MissingResourcesAndBadArgumentsGiveNoBitmap) {
    Canvas canvas(1, 1);
    EXPECT_EQ(GpiLoadBitmap(canvas.hps(), module_, 3, 0, 0), 0u) << "no bitmap 3";
    EXPECT_EQ(GpiLoadBitmap(canvas.hps(), 0x7777, 1, 0, 0), 0u) << "no such module";
    EXPECT_EQ(GpiLoadBitmap(0, module_, 1, 0, 0), 0u) << "no space";
    EXPECT_EQ(GpiLoadBitmap(canvas.hps(), module_, 1, -1, 2), 0u) << "negative size";
}

} // namespace
