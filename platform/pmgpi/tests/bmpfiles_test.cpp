// bmpfiles_test.cpp: the real OS/2 bitmap files of the shared corpus, decoded through
// GpiCreateBitmap (with a small reader of "BM" files here) and through the bitmap-file path
// of GpiLoadBitmap ("BM" and "BA"), compared with the pels of an independent decoder
// (data/bmp_reference.txt, made by data/make_bmp_reference.py); bad files are refused or
// drawn without a read outside the file (run under ASan to see that).
#include "support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

using namespace pmgpitest;

namespace {

struct Reference {
    std::string path;    // relative to the corpus
    std::string display; // "-" or WIDTHxHEIGHTxBITS
    std::string verdict; // ok, drawn, refused
    LONG cx = 0, cy = 0;
    uint64_t hash = 0;
    std::vector<std::pair<Point, ULONG>> samples;
};

std::vector<Reference> LoadReferences() {
    std::vector<Reference> out;
    std::ifstream in(std::string(PMGPI_TEST_DATA) + "/bmp_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        line = line.substr(0, line.find("  #"));
        std::istringstream words(line);
        Reference r;
        words >> r.path >> r.display >> r.verdict;
        if (r.verdict != "refused")
            words >> r.cx >> r.cy;
        std::string hash, sample;
        if (r.verdict == "ok" && words >> hash)
            r.hash = std::stoull(hash, nullptr, 16);
        while (words >> sample) {
            LONG x = 0, y = 0;
            unsigned rgb = 0;
            if (std::sscanf(sample.c_str(), "%d,%d=%x", &x, &y, &rgb) == 3)
                r.samples.push_back({{x, y}, rgb});
        }
        out.push_back(r);
    }
    return out;
}

// Test names tell the case; the record need not be printed.
void PrintTo(const Reference &r, std::ostream *out) {
    *out << r.path << " " << r.display;
}

const std::vector<Reference> &References() {
    static const std::vector<Reference> refs = LoadReferences();
    return refs;
}

// The file in a heap block of exactly its size, so that ASan reports any read past its end.
struct FileBlock {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

FileBlock Exact(const std::vector<uint8_t> &data) {
    FileBlock b;
    b.size = data.size();
    b.bytes.reset(new uint8_t[b.size ? b.size : 1]);
    if (b.size)
        std::memcpy(b.bytes.get(), data.data(), b.size);
    return b;
}

uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The test's reader of "BM" files: information header at 14, pel data at the offset stored at
// 10, handed to the bounded creation.
HBITMAP ReadSingleFile(HPS hps, const FileBlock &f) {
    if (f.size < 14 || f.bytes[0] != 'B' || f.bytes[1] != 'M')
        return 0;
    const uint32_t offBits = Le32(f.bytes.get() + 10);
    if (offBits > f.size)
        return 0;
    return gpi::CreateBitmapBounded(hps, f.bytes.get() + 14, f.size - 14, f.bytes.get() + offBits,
                                    f.size - offBits);
}

uint64_t Fnv1a(const gpi::Surface *s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (LONG y = 0; y < gpi::SurfaceHeight(s); ++y)
        for (LONG x = 0; x < gpi::SurfaceWidth(s); ++x) {
            const ULONG p = gpi::SurfacePel(s, x, y);
            for (int shift : {16, 8, 0}) {
                h ^= (p >> shift) & 0xFF;
                h *= 0x100000001b3ull;
            }
        }
    return h;
}

void SetDisplay(const std::string &display) {
    LONG cx = 1024, cy = 768, bits = 24;
    if (display != "-")
        std::sscanf(display.c_str(), "%dx%dx%d", &cx, &cy, &bits);
    gpi::SetDisplayCaps(cx, cy, bits);
}

std::string TestName(const Reference &r) {
    std::string name = r.path + (r.display == "-" ? "" : "_" + r.display);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

void ExpectMatches(HBITMAP hbm, const Reference &r, const std::string &how) {
    if (r.verdict == "refused") {
        EXPECT_EQ(hbm, 0u) << how << ": the file is refused";
        return;
    }
    ASSERT_NE(hbm, 0u) << how << ": the file decodes";
    const gpi::Surface *s = gpi::BitmapSurface(hbm);
    ASSERT_EQ(gpi::SurfaceWidth(s), r.cx) << how;
    ASSERT_EQ(gpi::SurfaceHeight(s), r.cy) << how;
    if (r.verdict != "ok")
        return;
    for (const auto &[at, rgb] : r.samples)
        EXPECT_EQ(gpi::SurfacePel(s, at.first, at.second), rgb)
            << how << ": pel " << at.first << "," << at.second << " is "
            << Hex(gpi::SurfacePel(s, at.first, at.second)) << ", expected " << Hex(rgb);
    EXPECT_EQ(Fnv1a(s), r.hash) << how << ": the pels differ from the reference decoder's";
    if (::testing::Test::HasFailure()) {
        const std::string png = FailurePng(how);
        gpi::WritePng(s, RECTL{0, 0, r.cx, r.cy}, png.c_str());
    }
}

class PmgpiBitmapCorpus : public ::testing::TestWithParam<Reference> {
  protected:
    void TearDown() override { gpi::SetDisplayCaps(1024, 768, 24); }
};

TEST_P(PmgpiBitmapCorpus, DecodesAsTheReferenceOrIsRefused) {
    const Reference &r = GetParam();
    const std::vector<uint8_t> data = ReadFile(std::string(PMGPI_BMP_CORPUS) + "/" + r.path);
    ASSERT_FALSE(data.empty()) << "missing corpus file " << r.path;
    const FileBlock file = Exact(data);
    SetDisplay(r.display);
    Canvas canvas(1, 1);

    // The bitmap-file path (single files and arrays).
    HBITMAP fromImage =
        gpi::CreateBitmapFromFileImage(canvas.hps(), file.bytes.get(), file.size, 0, 0);
    ExpectMatches(fromImage, r, "file_image");
    GpiDeleteBitmap(fromImage);

    if (r.display != "-")
        return;
    // A reader of single files over the bounded creation.
    HBITMAP bounded = ReadSingleFile(canvas.hps(), file);
    ExpectMatches(bounded, r, "bounded");
    GpiDeleteBitmap(bounded);

    // GpiCreateBitmap itself, where the file holds every row its header implies (it trusts
    // its caller for that, as the module's loader does).
    if (r.verdict == "ok") {
        uint8_t *header = file.bytes.get() + 14;
        HBITMAP trusted = GpiCreateBitmap(
            canvas.hps(), reinterpret_cast<PBITMAPINFOHEADER2>(header), CBM_INIT,
            file.bytes.get() + Le32(file.bytes.get() + 10), reinterpret_cast<PBITMAPINFO2>(header));
        ExpectMatches(trusted, r, "GpiCreateBitmap");
        GpiDeleteBitmap(trusted);
    }
}

INSTANTIATE_TEST_SUITE_P(Pmgpi, PmgpiBitmapCorpus, ::testing::ValuesIn(References()),
                         [](const auto &info) { return TestName(info.param); });

TEST(PmgpiBitmapCorpusIndex, EveryCorpusFileHasAReference) {
    std::set<std::string> listed;
    for (const Reference &r : References())
        listed.insert(r.path);
    const std::filesystem::path root(PMGPI_BMP_CORPUS);
    ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
    size_t files = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(entry.path(), root).string();
        if (!entry.is_regular_file() || rel == "README.md" || rel == "bmpsuite/readme.txt")
            continue;
        ++files;
        EXPECT_TRUE(listed.count(rel)) << rel << " has no line in bmp_reference.txt";
    }
    EXPECT_GE(files, 70u);
}

// ---- Damaged copies of real files: every prefix, and bytes changed at random --------------

HBITMAP Decode(HPS hps, const std::vector<uint8_t> &data) {
    const FileBlock f = Exact(data);
    HBITMAP hbm = gpi::CreateBitmapFromFileImage(hps, f.bytes.get(), f.size, 0, 0);
    HBITMAP single = ReadSingleFile(hps, f);
    GpiDeleteBitmap(single);
    return hbm;
}

TEST(PmgpiBitmapDamaged, EveryTruncationIsRefusedOrDecodedWithinTheData) {
    Canvas canvas(1, 1);
    for (const char *path : {"single/newview_note_mask.bmp", "single/styler2_DEF.BMP",
                             "arrays/clock60_CARROK.BMP", "arrays/vacpp4_chkmark.bmp"}) {
        const std::vector<uint8_t> whole = ReadFile(std::string(PMGPI_BMP_CORPUS) + "/" + path);
        ASSERT_FALSE(whole.empty()) << path;
        size_t decoded = 0;
        for (size_t n = 0; n < whole.size(); ++n) {
            HBITMAP hbm = Decode(canvas.hps(),
                                 std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(n)));
            decoded += hbm != 0;
            GpiDeleteBitmap(hbm);
        }
        HBITMAP full = Decode(canvas.hps(), whole);
        EXPECT_NE(full, 0u) << path;
        GpiDeleteBitmap(full);
        // A single file needs all of its rows; an array's chosen entry may end before the file.
        if (path[0] == 's') {
            EXPECT_EQ(decoded, 0u) << path << ": a cut file decoded";
        }
    }
}

TEST(PmgpiBitmapDamaged, RandomlyChangedBytesNeverReadOutside) {
    Canvas canvas(1, 1);
    std::mt19937 random(77);
    for (const char *path :
         {"single/gbm_g01bw_os2_21.bmp", "arrays/opendoc_ioddynam.ico", "arrays/simblob_Blob.BMP",
          "bmpsuite/q/pal8os2v2-16.bmp", "arrays/nepmd_epmcall_crlf.ico"}) {
        const std::vector<uint8_t> whole = ReadFile(std::string(PMGPI_BMP_CORPUS) + "/" + path);
        ASSERT_FALSE(whole.empty()) << path;
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> data = whole;
            // Mostly the headers: the first 200 bytes.
            const size_t span = std::min<size_t>(data.size(), 200);
            for (int k = 0; k < 1 + round % 4; ++k)
                data[random() % span] = uint8_t(random());
            GpiDeleteBitmap(Decode(canvas.hps(), data));
        }
    }
}

TEST(PmgpiBitmapDamaged, HandMadeArraysEndTheirWalk) {
    Canvas canvas(1, 1);
    // A chain whose next offset points back at itself, one that points past the end, and a
    // text that happens to start with "BA".
    Bytes loop;
    loop.U16(0x4142).U32(40).U32(0).U16(0).U16(0).U16(0x4349).Zeros(30);
    Bytes past;
    past.U16(0x4142).U32(40).U32(1000000).U16(0).U16(0).U16(0x4349).Zeros(30);
    Bytes text;
    for (char c : std::string("BACKUP C:\\*.* A: /S\r\n"))
        text.U8(uint8_t(c));
    for (Bytes *b : {&loop, &past, &text})
        EXPECT_EQ(Decode(canvas.hps(), b->data), 0u);
    EXPECT_EQ(Decode(canvas.hps(), {}), 0u);
    EXPECT_EQ(Decode(canvas.hps(), {'B'}), 0u);
    EXPECT_EQ(Decode(canvas.hps(), {'B', 'M'}), 0u);
}

TEST(PmgpiBitmapDamaged, ArrayEntriesWithFortyByteHeadersAreUnusable) {
    // Two "BM" entries with 40-byte headers: the array has no entry that may be chosen.
    Canvas canvas(1, 1);
    Bytes b;
    for (int e = 0; e < 2; ++e) {
        b.U16(0x4142).U32(40).U32(e == 0 ? 14 + 14 + 40 : 0).U16(0).U16(0);
        b.U16(0x4D42).U32(54).U16(0).U16(0).U32(200);
        b.U32(40).U32(1).U32(1).U16(1).U16(24).Zeros(24);
    }
    b.Zeros(300 - b.size());
    EXPECT_EQ(Decode(canvas.hps(), b.data), 0u);
}

} // namespace
