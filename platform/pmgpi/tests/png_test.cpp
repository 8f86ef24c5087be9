// png_test.cpp: gpi::WritePng: the area asked for, top row first, read back with libpng.
#include "support.h"

#include "kymotest/picture.h"

#include <cstdio>
#include <filesystem>

#include <unistd.h>

using namespace pmgpitest;

namespace {

using kymotest::Picture;
using kymotest::ReadPng;

// Each pel gets a colour made from its own coordinates, so a shifted, flipped or transposed copy
// gives a wrong value at the corners read back. The surface counts y upward from the bottom while
// the picture counts from the top, which is why the area's highest row, y = 2, must come out as
// picture row 0.
TEST(PmgpiPng, WritesTheAreaTopRowFirst) {
    gpi::Surface *s = gpi::CreateSurface(5, 4, 0x000000);
    HPS hps = gpi::CreateWindowPS(s, POINTL{0, 0}, RECTL{0, 0, 5, 4}, nullptr);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 5; ++x) {
            // x counts in the red byte and y in the green one: (1, 2) gives 0x102030 + 0x010000 +
            // 0x000200 = 0x112230, and (3, 1) gives 0x132130.
            GpiSetColor(hps, LONG(0x102030 + x * 0x010000 + y * 0x000100));
            POINTL p{x, y};
            GpiSetPel(hps, &p);
        }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pmgpi_png_test_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    // The area 1..3 x 1..2, and past the surface (cut to it).
    ASSERT_TRUE(gpi::WritePng(s, RECTL{1, 1, 4, 3}, path.c_str()));
    Picture picture;
    ASSERT_TRUE(ReadPng(path, picture));
    ASSERT_EQ(picture.cx, 3);
    ASSERT_EQ(picture.cy, 2);
    EXPECT_EQ(picture.atTop(0, 0), 0x112230u) << "top left is surface (1, 2)";
    EXPECT_EQ(picture.atTop(2, 1), 0x132130u) << "bottom right is surface (3, 1)";
    ASSERT_TRUE(gpi::WritePng(s, RECTL{-10, -10, 100, 100}, path.c_str()));
    ASSERT_TRUE(ReadPng(path, picture));
    EXPECT_EQ(picture.cx, 5);
    EXPECT_EQ(picture.cy, 4);
    // xRight and yTop are exclusive, so x = 5 is the first column past a surface 5 wide and the
    // cut area is empty.
    EXPECT_FALSE(gpi::WritePng(s, RECTL{5, 0, 9, 4}, path.c_str())) << "nothing of the surface";
    EXPECT_FALSE(gpi::WritePng(s, RECTL{0, 0, 5, 4}, "/nonexistent-folder/x.png"));
    EXPECT_FALSE(gpi::WritePng(nullptr, RECTL{0, 0, 5, 4}, path.c_str()));
    std::filesystem::remove(path);
    gpi::DestroyWindowPS(hps);
    gpi::DestroySurface(s);
}

TEST(PmgpiSurface, ResizeKeepsTheLowerLeftPart) {
    gpi::Surface *s = gpi::CreateSurface(3, 2, 0x111111);
    HPS hps = gpi::CreateWindowPS(s, POINTL{0, 0}, RECTL{0, 0, 3, 2}, nullptr);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, 0xABCDEF);
    POINTL p{2, 1};
    GpiSetPel(hps, &p);
    // Growing from 3 x 2 to 4 x 3 adds column 3 and row 2, which take the new fill 0x222222; old
    // pels keep their coordinates because the origin is the lower left.
    ASSERT_TRUE(gpi::ResizeSurface(s, 4, 3, 0x222222));
    EXPECT_EQ(gpi::SurfaceWidth(s), 4);
    EXPECT_EQ(gpi::SurfaceHeight(s), 3);
    EXPECT_EQ(gpi::SurfacePel(s, 2, 1), 0xABCDEFu);
    EXPECT_EQ(gpi::SurfacePel(s, 0, 0), 0x111111u);
    EXPECT_EQ(gpi::SurfacePel(s, 3, 2), 0x222222u);
    EXPECT_EQ(gpi::SurfacePel(s, 4, 0), 0u) << "outside";
    EXPECT_FALSE(gpi::ResizeSurface(s, 0, 3, 0));
    EXPECT_FALSE(gpi::ResizeSurface(s, 100000, 100000, 0));
    EXPECT_EQ(gpi::CreateSurface(-1, 5, 0), nullptr);
    gpi::DestroyWindowPS(hps);
    gpi::DestroySurface(s);
}

} // namespace
