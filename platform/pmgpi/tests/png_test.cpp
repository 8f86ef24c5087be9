// png_test.cpp: gpi::WritePng: the area asked for, top row first, read back with libpng.
#include "support.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

using namespace pmgpitest;

namespace {

// Pixels are three bytes each in red, green, blue order with no padding between rows, which At
// relies on for its index arithmetic.
struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
};

// Uses libpng's simplified API in two calls: the first reads the header into image, the second
// decodes into a buffer sized in between.
bool ReadPng(const std::string &path, Picture *out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Must be set before PNG_IMAGE_SIZE and the final read, as both go by it; RGB makes the buffer
    // width * height * 3 bytes whatever the file's own format.
    image.format = PNG_FORMAT_RGB;
    out->width = image.width;
    out->height = image.height;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 tells libpng that the rows are packed tightly, top row first.
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

ULONG At(const Picture &p, png_uint_32 x, png_uint_32 rowFromTop) {
    // In a picture 3 wide, pixel (2, 1) starts at byte (1 * 3 + 2) * 3 = 15.
    const uint8_t *q = p.rgb.data() + (size_t(rowFromTop) * p.width + x) * 3;
    return ULONG(q[0]) << 16 | ULONG(q[1]) << 8 | q[2];
}

TEST(PmgpiPng, WritesTheAreaTopRowFirst) {
    gpi::Surface *s = gpi::CreateSurface(5, 4, 0x000000);
    HPS hps = gpi::CreateWindowPS(s, POINTL{0, 0}, RECTL{0, 0, 5, 4}, nullptr);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 5; ++x) {
            // Each pel's colour encodes its place, x in red and y in green: (1, 2) gives 0x112230
            // and (3, 1) gives 0x132130, so a shifted or flipped picture shows up.
            GpiSetColor(hps, LONG(0x102030 + x * 0x010000 + y * 0x000100));
            POINTL p{x, y};
            GpiSetPel(hps, &p);
        }
    // The process id keeps test processes running side by side from overwriting each other's file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pmgpi_png_test_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    // The area 1..3 x 1..2, and past the surface (cut to it).
    ASSERT_TRUE(gpi::WritePng(s, RECTL{1, 1, 4, 3}, path.c_str()));
    Picture picture;
    ASSERT_TRUE(ReadPng(path, &picture));
    ASSERT_EQ(picture.width, 3u);
    ASSERT_EQ(picture.height, 2u);
    EXPECT_EQ(At(picture, 0, 0), 0x112230u) << "top left is surface (1, 2)";
    EXPECT_EQ(At(picture, 2, 1), 0x132130u) << "bottom right is surface (3, 1)";
    ASSERT_TRUE(gpi::WritePng(s, RECTL{-10, -10, 100, 100}, path.c_str()));
    ASSERT_TRUE(ReadPng(path, &picture));
    EXPECT_EQ(picture.width, 5u);
    EXPECT_EQ(picture.height, 4u);
    // The left edge 5 is one past the last column 4, so cutting to the surface leaves no area and
    // the call must report failure.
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
    ASSERT_TRUE(gpi::ResizeSurface(s, 4, 3, 0x222222));
    EXPECT_EQ(gpi::SurfaceWidth(s), 4);
    EXPECT_EQ(gpi::SurfaceHeight(s), 3);
    EXPECT_EQ(gpi::SurfacePel(s, 2, 1), 0xABCDEFu);
    EXPECT_EQ(gpi::SurfacePel(s, 0, 0), 0x111111u);
    // (3, 2) lies in both the added column and the added row, so it has the new fill colour, while
    // (0, 0) above keeps the old one.
    EXPECT_EQ(gpi::SurfacePel(s, 3, 2), 0x222222u);
    EXPECT_EQ(gpi::SurfacePel(s, 4, 0), 0u) << "outside";
    EXPECT_FALSE(gpi::ResizeSurface(s, 0, 3, 0));
    // This would be 10,000,000,000 pels, more than a 32-bit count can hold; the call has to refuse
    // it.
    EXPECT_FALSE(gpi::ResizeSurface(s, 100000, 100000, 0));
    EXPECT_EQ(gpi::CreateSurface(-1, 5, 0), nullptr);
    gpi::DestroyWindowPS(hps);
    gpi::DestroySurface(s);
}

} // namespace
