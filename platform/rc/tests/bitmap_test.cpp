// bitmap_test.cpp: kymorc's file resources: a 1-bit bitmap file stored byte for byte, files
// relative to the script, the checks of the file kind, and the inputs a build depends on.
#include "testutil.h"

#include <os2/resources.h>

#include <algorithm>

using namespace rctest;

namespace {

// A 2 x 2 OS/2 bitmap file, 1 bit per pel: file header, 12-byte info header, two palette
// entries, two rows of 4 bytes.
constexpr unsigned char kOneBit[] = {
    'B',  'M', 40, 0,   0,    0,   0, 0, 0, 0, 32, 0, 0, 0, // usType, cbSize, hotspot, offBits
    12,   0,   0,  0,   2,    0,   2, 0, 1, 0, 1,  0,       // cbFix, cx, cy, cPlanes, cBitCount
    0,    0,   0,  255, 255,  255,                          // black, white
    0x80, 0,   0,  0,   0x40, 0,   0, 0,                    // rows, bottom first
};
static_assert(sizeof(kOneBit) == 40, "14 + 12 + 6 + 8 bytes");

const Bytes kOneBitBytes(std::begin(kOneBit), std::end(kOneBit));

TEST(RcBitmap, OneBitFileIsStoredByteForByteAtLowestAndHighestIds) {
    TempDir dir;
    writeFile(dir.file("one.bmp"), kOneBitBytes);
    auto r = compile("BITMAP 0 \"one.bmp\"\nBITMAP 65535 PRELOAD MOVEABLE \"one.bmp\"\n",
                     dir.path().string());
    ASSERT_TRUE(r.ok) << r.diagnostics;
    auto m = readBlob(r.blob);
    EXPECT_EQ(hex(m[Key(RT_BITMAP, 0)]), hex(kOneBitBytes));
    EXPECT_EQ(hex(m[Key(RT_BITMAP, 65535)]), hex(kOneBitBytes));
    // The build depends on the bitmap: it is one of the inputs.
    std::string abs = std::filesystem::absolute(dir.file("one.bmp")).lexically_normal().string();
    EXPECT_NE(std::find(r.inputs.begin(), r.inputs.end(), abs), r.inputs.end());
}

TEST(RcBitmap, FileKindsAndOtherFileResources) {
    TempDir dir;
    writeFile(dir.file("one.bmp"), kOneBitBytes);
    writeFile(dir.file("ptr.ptr"), std::string("CI\x1a\0\0\0", 6));
    writeFile(dir.file("raw.bin"), std::string("\0\1\2", 3));
    auto r = compile("POINTER 3 \"ptr.ptr\"\nICON 4 \"ptr.ptr\"\nRESOURCE 300, 2 \"raw.bin\"\n"
                     "DLGINCLUDE 1 \"dlg.h\"\n",
                     dir.path().string());
    ASSERT_TRUE(r.ok) << r.diagnostics;
    auto m = readBlob(r.blob);
    EXPECT_EQ(m[Key(RT_POINTER, 3)].size(), 6u);
    EXPECT_EQ(m[Key(RT_POINTER, 4)].size(), 6u);
    EXPECT_EQ(m[Key(300, 2)], (Bytes{0, 1, 2}));
    EXPECT_EQ(m[Key(RT_DLGINCLUDE, 1)], text("dlg.h"));
}

struct BadFile {
    const char *script;
    const char *message;
};

TEST(RcBitmap, BadFilesAreErrorsOnTheirLine) {
    TempDir dir;
    writeFile(dir.file("one.bmp"), kOneBitBytes);
    writeFile(dir.file("text.txt"), std::string("hello"));
    writeFile(dir.file("empty.bmp"), std::string());
    const BadFile cases[] = {
        {"\nBITMAP 1 \"missing.bmp\"\n", "cannot read"},
        {"\nBITMAP 1 \"text.txt\"\n", "is not an OS/2 bitmap file"},
        {"\nBITMAP 1 \"empty.bmp\"\n", "is not an OS/2 bitmap file"},
        {"\nPOINTER 1 \"one.bmp\"\n", "is not an OS/2 icon or pointer file"},
        {"\nBITMAP 1 one.bmp\n", "expected a file name"},
        {"\nBITMAP 70000 \"one.bmp\"\n", "resource id 70000 out of range"},
        {"BITMAP 1 \"one.bmp\"\nBITMAP 1 \"one.bmp\"\n",
         "BITMAP 1 defined twice (first at test.rc:1)"},
    };
    for (const auto &c : cases) {
        auto r = compile(c.script, dir.path().string());
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_NE(r.diagnostics.find("test.rc:2: error: "), std::string::npos) << r.diagnostics;
        EXPECT_NE(r.diagnostics.find(c.message), std::string::npos) << r.diagnostics;
    }
}

} // namespace

namespace {

// Resources that together pass what a module carries are refused with that reason; the same
// script up to the limit compiles.
TEST(RcBitmap, ResourcesBeyondWhatAModuleCarriesAreRefused) {
    TempDir dir;
    writeFile(dir.file("big.bin"), std::string(15u << 20, 'x')); // 15 MiB each
    std::string four, five;
    for (int i = 1; i <= 5; ++i) {
        const std::string line = "RESOURCE 300, " + std::to_string(i) + " \"big.bin\"\n";
        if (i <= 4)
            four += line;
        five += line;
    }
    auto fits = compile(four, dir.path().string());
    EXPECT_TRUE(fits.ok) << fits.diagnostics;
    auto r = compile(five, dir.path().string());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.blob.empty());
    EXPECT_NE(r.diagnostics.find("more than the 64 MiB that a module carries"), std::string::npos)
        << r.diagnostics;
    EXPECT_EQ(r.diagnostics.find("internal error"), std::string::npos) << r.diagnostics;
}

} // namespace
