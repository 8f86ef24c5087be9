// loader_tests.cpp: RwgtLoadBitmapFile on real OS/2 bitmap files (single and array) and on
// small hand-built files: array selection by display, failure codes, malformed files.
#include "support.h"

#include <gtest/gtest.h>

#include <fstream>

#include <vector>

#include <sys/resource.h>

using namespace exchange_test;

namespace {

// Preset in the output handle before a load. Since it differs from NULLHANDLE, a test can tell an
// output the loader never wrote from one that a failed bitmap creation set to zero.
constexpr HBITMAP kSentinel = 0x5EB7;

// Size in pels and colour depth of the simulated screen, the two things that decide which entry of
// a bitmap array is chosen.
struct Display {
    LONG cx, cy, bits;
};

// The anchor is obtained before the display is changed. ASSERT_TRUE leaves only this helper, so
// when the change fails the calling test is marked as failed but still runs on to its loads.
void SetDisplay(const Display &d) {
    Anchor();
    ASSERT_TRUE(DrvSetDisplay(d.cx, d.cy, d.bits));
}

// What the loader is expected to leave in the output location.
enum class Stored { Created, Zero, Untouched };

// Code and handle are kept together because the code alone does not settle the handle: with result
// 13 it is normally untouched, but zero when GpiCreateBitmap itself refused the data.
struct LoadOutcome {
    APIRET rc;
    HBITMAP hbm;
};

// Starts from the sentinel, so an output the loader leaves alone comes back as kSentinel. The
// caller owns a created bitmap and hands it to Release.
LoadOutcome Load(const std::string &path) {
    LoadOutcome out = {0, kSentinel};
    out.rc = RwgtLoadBitmapFile(&out.hbm, MemoryPS(), path.c_str());
    return out;
}

// Accepts the handle of any outcome: NULLHANDLE and the sentinel are skipped because neither names
// a bitmap that could be deleted. Tests can therefore call it without looking at the result first.
void Release(HBITMAP hbm) {
    if (hbm && hbm != kSentinel)
        GpiDeleteBitmap(hbm);
}

// ---- Single bitmaps of the corpus ------------------------------------------------------------

struct SingleCase {
    const char *file;
    // 13 is ERROR_INVALID_DATA: the file has a bitmap signature but its contents cannot be used.
    APIRET rc;
    Stored stored;
    BitmapShape shape; // when created
};

// The display plays no part in these expectations, as a single bitmap offers no choice. A shape of
// {} stands in the rows that create nothing, where it is not compared.
const SingleCase kSingleCases[] = {
    // 12-byte headers, each depth
    {"single/gbm_g01bw_os2_11.bmp", 0, Stored::Created, {127, 64, 1}},
    {"single/newview_note_mask.bmp", 0, Stored::Created, {18, 18, 1}},
    {"bmpsuite/g/pal8os2.bmp", 0, Stored::Created, {127, 64, 8}},
    {"single/styler2_progress.bmp", 0, Stored::Created, {128, 22, 8}},
    {"single/nepmd_creadme.bmp", 0, Stored::Created, {121, 58, 24}},
    {"single/keyring2_CITGO.bmp", 0, Stored::Created, {58, 57, 24}},
    {"bmpsuite/q/pal8os2-hs.bmp", 0, Stored::Created, {127, 64, 8}},
    {"bmpsuite/q/pal8os2-sz.bmp", 0, Stored::Created, {127, 64, 8}},
    // a short palette: the pel data is found through offset 10
    {"bmpsuite/q/pal8os2sp.bmp", 0, Stored::Created, {127, 64, 8}},
    // 64-byte headers, each depth
    {"single/gbm_g01bw_os2_21.bmp", 0, Stored::Created, {127, 64, 1}},
    {"single/newview_back_mask.bmp", 0, Stored::Created, {18, 18, 1}},
    {"single/styler2_DEF.BMP", 0, Stored::Created, {16, 22, 4}},
    {"single/styler2_red.bmp", 0, Stored::Created, {320, 22, 8}},
    {"bmpsuite/q/pal8os2v2.bmp", 0, Stored::Created, {127, 64, 8}},
    {"bmpsuite/q/pal8os2v2-sz.bmp", 0, Stored::Created, {127, 64, 8}},
    {"single/wpsac_wpsac.bmp", 0, Stored::Created, {187, 87, 24}},
    // other header sizes of the 16..64 range
    {"bmpsuite/q/pal8os2v2-16.bmp", 0, Stored::Created, {127, 64, 8}},
    {"single/escriba_ZOOMSET.BMP", 0, Stored::Created, {353, 110, 4}},
    {"bmpsuite/q/pal8os2v2-40sz.bmp", 0, Stored::Created, {127, 64, 8}},
    {"bmpsuite/g/pal1.bmp", 0, Stored::Created, {127, 64, 1}},
    {"bmpsuite/g/pal4.bmp", 0, Stored::Created, {127, 64, 4}},
    {"bmpsuite/g/pal8.bmp", 0, Stored::Created, {127, 64, 8}},
    {"bmpsuite/g/rgb24.bmp", 0, Stored::Created, {127, 64, 24}},
    // compressed pels carry no length that creation could keep to
    {"single/gbm_g24rle_os2.bmp", 13, Stored::Untouched, {}},
    {"single/gbm_os2huff.bmp", 13, Stored::Untouched, {}},
    {"single/wpsac_wnd_pwd.bmp", 13, Stored::Untouched, {}},
    {"single/doodle_Padlock.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/q/pal1huffmsb.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/q/rgb24rle24.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/q/rgb32h52.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/q/rgba32h56.bmp", 13, Stored::Untouched, {}},
    // the bad files: fields nobody reads are harmless, the others give 13
    {"bmpsuite/b/badbitssize.bmp", 0, Stored::Created, {127, 64, 1}},
    {"bmpsuite/b/baddens1.bmp", 0, Stored::Created, {127, 64, 1}},
    {"bmpsuite/b/baddens2.bmp", 0, Stored::Created, {127, 64, 1}},
    {"bmpsuite/b/badfilesize.bmp", 0, Stored::Created, {127, 64, 1}},
    {"bmpsuite/b/pal8badindex.bmp", 0, Stored::Created, {127, 64, 8}},
    {"bmpsuite/b/badbitcount.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badheadersize.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badpalettesize.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badplanes.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badrle.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badrle4.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badrle4bis.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badrle4ter.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badrlebis.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badrleter.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/badwidth.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/reallybig.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/rgb16-880.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/rletopdown.bmp", 13, Stored::Untouched, {}},
    {"bmpsuite/b/shortfile.bmp", 13, Stored::Untouched, {}},
};

TEST(ExchangeLoader, CorpusSingleBitmaps) {
    // Set here so that the outcome does not hang on a display that an earlier test selected.
    SetDisplay({1024, 768, 24});
    for (const SingleCase &c : kSingleCases) {
        SCOPED_TRACE(c.file);
        LoadOutcome out = Load(CorpusPath(c.file));
        EXPECT_EQ(out.rc, c.rc);
        switch (c.stored) {
        case Stored::Created:
            EXPECT_NE(out.hbm, kSentinel);
            // The shape is read back from the created bitmap, so this checks what the loader
            // passed to creation and not merely that some handle came back.
            EXPECT_EQ(ShapeOf(out.hbm), c.shape)
                << "got " << Describe(ShapeOf(out.hbm)) << ", expected " << Describe(c.shape);
            break;
        case Stored::Zero:
            EXPECT_EQ(out.hbm, NULLHANDLE);
            break;
        case Stored::Untouched:
            EXPECT_EQ(out.hbm, kSentinel);
            break;
        }
        Release(out.hbm);
    }
}

// ---- Bitmap arrays of the corpus -------------------------------------------------------------

// Width, height and bits of the n-th entry (1-based, chain order) of an array file.
BitmapShape ArrayEntryShape(const std::vector<BYTE> &file, int n) {
    // Little-endian reads. The bytes 0x58 0x02 give 0x0258, which is 600. Using at() makes an
    // offset beyond the file throw instead of reading foreign memory.
    auto u16 = [&](size_t o) { return ULONG(file.at(o) | file.at(o + 1) << 8); };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    size_t off = 0;
    // Follows n - 1 links from the header at offset 0. The link is at offset 6 of an array header,
    // after the two signature bytes and the 4-byte size, and counts from the start of the file. A
    // link of 0 is not recognised as the end, so n must not exceed the length of the chain.
    for (int i = 1; i < n; i++)
        off = u32(off + 6);
    // The information header starts 28 bytes into an entry, after the 14-byte array header and the
    // 14-byte file header. Its first field is its own size: with 12, width and height are 16-bit
    // values at 32 and 34 and the bit count is at 38.
    if (u32(off + 28) == 12)
        return {LONG(u16(off + 32)), LONG(u16(off + 34)), LONG(u16(off + 38))};
    // In the longer headers width and height take 32 bits each, which moves the bit count to 28 +
    // 14 = 42.
    return {LONG(u32(off + 32)), LONG(u32(off + 36)), LONG(u16(off + 42))};
}

// The position in this list is the index into ArrayCase::entry, so the order must match the
// columns of kArrayCases, and another display needs another column there.
const Display kDisplays[] = {
    {1024, 768, 24}, {1024, 768, 8}, {800, 600, 24}, {640, 480, 4}, {640, 480, 1}};

struct ArrayCase {
    const char *file;
    int entry[5]; // per display of kDisplays: entry number, 0 = result 13
};

// A row reads across the displays: {3, 3, 2, 2, 2} expects the third entry on both 1024x768
// displays and the second on the three smaller ones. Entries are compared by shape, so two entries
// of equal size and depth in one file would not be told apart.
const ArrayCase kArrayCases[] = {
    {"bmpsuite/x/ba-bm.bmp", {1, 1, 1, 1, 1}},
    {"arrays/imagesharp_9S.BMP", {1, 1, 1, 1, 1}},
    {"arrays/imagesharp_GMARBLE.BMP", {2, 2, 1, 1, 1}},
    {"arrays/imagesharp_SKATER.BMP", {3, 3, 2, 2, 2}},
    {"arrays/imagesharp_WARPD.BMP", {6, 6, 6, 3, 1}},
    {"arrays/cppbmploader_BUTTERFL.BMP", {2, 2, 2, 2, 2}},
    {"arrays/clock60_CARROK.BMP", {2, 2, 1, 1, 1}},
    {"arrays/devcon12_BACKDNE.BMP", {2, 2, 2, 2, 1}},
    {"arrays/devcon12_COPY.BMP", {2, 2, 1, 1, 1}},
    {"arrays/vacpp4_chkmark.bmp", {2, 2, 1, 1, 1}},
    {"arrays/powerprog_PRODINFO.BMP", {2, 2, 1, 1, 1}},
    {"arrays/opendoc_ioddynam.ico", {7, 7, 4, 4, 3}},
    {"arrays/simblob_HexLava.BMP", {2, 2, 2, 1, 1}},
    {"arrays/simblob_Blob.BMP", {4, 4, 2, 2, 1}},
    {"arrays/gambler_ANTE.BMP", {2, 2, 2, 1, 1}},
    {"arrays/gambler_BACK0.BMP", {1, 1, 1, 1, 1}},
    {"arrays/login_007_64.BMP", {2, 2, 3, 3, 3}},
    {"arrays/os2tk20_PRODINFO.BMP", {1, 1, 1, 1, 1}},
    // only icons and pointers
    {"arrays/os2tk20_HELLO.ICO", {0, 0, 0, 0, 0}},
    {"arrays/os2tk20_DRAGDROP.PTR", {0, 0, 0, 0, 0}},
    {"arrays/fm2_lastitem.ico", {0, 0, 0, 0, 0}},
    {"arrays/sketchit_POP.ICO", {0, 0, 0, 0, 0}},
    {"arrays/nepmd_epmcall_crlf.ico", {0, 0, 0, 0, 0}},
};

TEST(ExchangeLoader, CorpusArraysPickTheEntryForTheDisplay) {
    for (const ArrayCase &c : kArrayCases) {
        std::vector<BYTE> bytes = ReadFileBytes(CorpusPath(c.file));
        // Without the bytes ArrayEntryShape would throw on its first read, so a missing corpus
        // file ends the test here with its name.
        ASSERT_FALSE(bytes.empty()) << c.file;
        for (size_t d = 0; d < std::size(kDisplays); d++) {
            const Display &display = kDisplays[d];
            SCOPED_TRACE(std::string(c.file) + " on " + std::to_string(display.cx) + "x" +
                         std::to_string(display.cy) + "@" + std::to_string(display.bits));
            SetDisplay(display);
            LoadOutcome out = Load(CorpusPath(c.file));
            if (c.entry[d] == 0) {
                EXPECT_EQ(out.rc, 13u);
                EXPECT_EQ(out.hbm, kSentinel);
            } else {
                // The expected shape is taken from the file's own headers, by a reader independent
                // of the loader; the table needs to hold entry numbers only.
                BitmapShape expected = ArrayEntryShape(bytes, c.entry[d]);
                EXPECT_EQ(out.rc, 0u);
                EXPECT_EQ(ShapeOf(out.hbm), expected)
                    << "got " << Describe(ShapeOf(out.hbm)) << ", expected entry #" << c.entry[d]
                    << " " << Describe(expected);
            }
            Release(out.hbm);
        }
    }
}

// ---- Hand-built arrays: the selection rule -----------------------------------------------------

// clang-format off
// One array entry: 14-byte array header, 14-byte file header, 12-byte information header.
#define ENTRY12(next, cxDisplay, cyDisplay, t0, t1, bits, cx, bpp)                              \
    'B', 'A', LE32(40), LE32(next), LE16(cxDisplay), LE16(cyDisplay), t0, t1, LE32(26), LE16(0), \
        LE16(0), LE32(bits), LE32(12), LE16(cx), LE16(1), LE16(1), LE16(bpp)
// Colours following a 12-byte header take three bytes each. A 1 bpp entry is therefore 40 + 2 * 3
// = 46 bytes long, the step between headers in several of the chains below.
#define PALETTE1 0, 0, 0, 255, 255, 255
#define ZERO4 0, 0, 0, 0
#define ZERO16 ZERO4, ZERO4, ZERO4, ZERO4
// Sixteen colours of three bytes, 48 in all, which makes a 4 bpp entry 40 + 48 = 88 bytes long.
#define PALETTE4 ZERO16, ZERO16, ZERO16

// Any display 1 bpp (1 pel wide), 640 x 480 4 bpp (2 wide), 1024 x 768 24 bpp (3 wide).
constexpr ULONG kThreeA = 0, kThreeB = 46, kThreeC = 134, kThreePels = 174;
// The entries share one block of pel data, and the width alone tells which was chosen. The block
// has 12 bytes because the widest row, 3 pels of 24 bits, takes 9 bytes and is padded to a
// multiple of four.
constexpr BYTE kThreeDisplays[] = {
    ENTRY12(kThreeB, 0, 0, 'B', 'M', kThreePels, 1, 1), PALETTE1,
    ENTRY12(kThreeC, 640, 480, 'B', 'M', kThreePels, 2, 4), PALETTE4,
    ENTRY12(0, 1024, 768, 'B', 'M', kThreePels, 3, 24),
    ZERO4, ZERO4, ZERO4};
// Offsets in the headers are absolute, so the constants must follow the sizes of the entries: 0 +
// 46 = 46, 46 + 88 = 134 and 134 + 40 = 174. A changed palette or depth stops the build here
// instead of silently breaking the chain.
static_assert(kThreeB == kThreeA + 40 + 6 && kThreeC == kThreeB + 40 + 48 && kThreePels == kThreeC + 40);
static_assert(sizeof kThreeDisplays == kThreePels + 12);

// Two entries for particular displays, the larger display first, and one for any display.
constexpr ULONG kTwoB = 88, kTwoC = 176, kTwoPels = 264;
// All three entries have the same depth, so only display size and position in the chain can decide
// between them.
constexpr BYTE kTwoFitting[] = {
    ENTRY12(kTwoB, 800, 600, 'B', 'M', kTwoPels, 1, 4), PALETTE4,
    ENTRY12(kTwoC, 640, 480, 'B', 'M', kTwoPels, 2, 4), PALETTE4,
    ENTRY12(0, 0, 0, 'B', 'M', kTwoPels, 3, 4), PALETTE4,
    ZERO4};
static_assert(kTwoB == 40 + 48 && kTwoC == kTwoB + 88 && kTwoPels == kTwoC + 88);
static_assert(sizeof kTwoFitting == kTwoPels + 4);

// Icons, pointers and a zero-width bitmap: nothing usable.
constexpr ULONG kNoneB = 46, kNoneC = 92, kNoneD = 138, kNonePels = 184;
// The first three differ from a usable entry in their type letters, the last one only in its width
// of 0. The pel data is present for all four, so a result of 13 cannot come from data missing at
// the end.
constexpr BYTE kNoBitmaps[] = {
    ENTRY12(kNoneB, 0, 0, 'C', 'I', kNonePels, 1, 1), PALETTE1,
    ENTRY12(kNoneC, 0, 0, 'I', 'C', kNonePels, 1, 1), PALETTE1,
    ENTRY12(kNoneD, 1024, 768, 'P', 'T', kNonePels, 1, 1), PALETTE1,
    ENTRY12(0, 0, 0, 'B', 'M', kNonePels, 0, 1), PALETTE1,
    ZERO4};
static_assert(sizeof kNoBitmaps == kNonePels + 4);

// Bitmaps whose information headers have 40 bytes: not usable in an array.
#define ENTRY40(next, bits, cx)                                                                   \
    'B', 'A', LE32(40), LE32(next), LE16(0), LE16(0), 'B', 'M', LE32(54), LE16(0), LE16(0),       \
        LE32(bits), LE32(40), LE32(cx), LE32(1), LE16(1), LE16(24), ZERO16, ZERO4, ZERO4
constexpr ULONG kFortyB = 68, kFortyPels = 136;
// The same header size is accepted in a single bitmap file, as the corpus cases with 40-byte
// headers show; the restriction belongs to arrays. An entry here is 14 + 14 + 40 = 68 bytes long,
// so the second starts at 68 and the pels at 136.
constexpr BYTE kFortyByteHeaders[] = {ENTRY40(kFortyB, kFortyPels, 1), ENTRY40(0, kFortyPels, 1),
                                      ZERO4};
static_assert(sizeof kFortyByteHeaders == kFortyPels + 4);

// A chain A -> B -> C -> B, any display: 4 bpp (1 wide), 4 bpp (2 wide), 1 bpp (3 wide).
constexpr ULONG kLA = 0, kLB = 88, kLC = 176, kLPels = 222;
// Width 3 is expected, the entry at C. It wins although it has fewer colours than the two before
// it, and meeting B again after C must not make B the later choice.
constexpr BYTE kLoopingChain[] = {
    ENTRY12(kLB, 0, 0, 'B', 'M', kLPels, 1, 4), PALETTE4,
    ENTRY12(kLC, 0, 0, 'B', 'M', kLPels, 2, 4), PALETTE4,
    ENTRY12(kLB, 0, 0, 'B', 'M', kLPels, 3, 1), PALETTE1,
    ZERO4};
static_assert(kLB == kLA + 88 && kLC == kLB + 88 && kLPels == kLC + 46);
static_assert(sizeof kLoopingChain == kLPels + 4);

// A chain whose second header points back at itself.
constexpr BYTE kSelfLoop[] = {
    ENTRY12(46, 0, 0, 'I', 'C', 92, 1, 1), PALETTE1,
    ENTRY12(46, 0, 0, 'B', 'M', 92, 2, 1), PALETTE1,
    ZERO4};
// 46 + 46 + 4 bytes. The first entry is an icon, so the expected width of 2 can come only from the
// entry that links to itself: it must be considered once and the walk must still end.
static_assert(sizeof kSelfLoop == 96);

// The next header lies past the end of the file: the walk ends, the first entry stays.
constexpr BYTE kNextPastEnd[] = {ENTRY12(5000, 0, 0, 'B', 'M', 46, 1, 1), PALETTE1, ZERO4};
// The 4 bytes after the entry are its single padded row at offset 46, so the first entry is
// complete in itself despite the bad link.
static_assert(sizeof kNextPastEnd == 50);

// The best entry's pel data lies past the end: 13, the other entry is not tried instead.
constexpr BYTE kBestPelsOutside[] = {
    ENTRY12(46, 0, 0, 'B', 'M', 92, 1, 1), PALETTE1,
    ENTRY12(0, 640, 480, 'B', 'M', 94, 2, 1), PALETTE1,
    ZERO4};
// One padded row takes 4 bytes. At offset 92 it ends at 96, exactly the end of the file; at 94 it
// would end at 98, two bytes too far.
static_assert(sizeof kBestPelsOutside == 96);

// The second entry's information header is cut by the end of the file: not usable.
constexpr BYTE kEntryCut[] = {ENTRY12(50, 0, 0, 'B', 'M', 46, 1, 1), PALETTE1, ZERO4,
                              'B', 'A', LE32(40), LE32(0), LE16(640), LE16(480),
                              'B', 'M', LE32(26), LE16(0), LE16(0), LE32(46), LE32(12), LE16(2)};
// The second entry starts at 50 and its information header at 78. That header would need 12 bytes,
// up to 90, but the file ends at 84, after the width.
static_assert(sizeof kEntryCut == 50 + 28 + 6);

// clang-format on

struct SelectionCase {
    const char *name;
    // A view only: it does not own the bytes, so it must refer to arrays that outlive the table,
    // like the constants above.
    std::span<const BYTE> file;
    Display display;
    APIRET rc;
    LONG cx; // width of the chosen entry; 0: nothing stored
};

// clang-format off
const SelectionCase kSelectionCases[] = {
    {"three entries, 1024x768@8: only 640x480 stays within 8 bits", kThreeDisplays, {1024, 768, 8}, 0, 2},
    {"three entries, 800x600@24: 1024x768 does not fit", kThreeDisplays, {800, 600, 24}, 0, 2},
    {"three entries, 640x400@24: no display entry fits", kThreeDisplays, {640, 400, 24}, 0, 1},
    {"three entries, 1024x768@24: the last fitting one", kThreeDisplays, {1024, 768, 24}, 0, 3},
    {"three entries, 640x480@1: the first fitting beats any-display", kThreeDisplays, {640, 480, 1}, 0, 2},
    {"two fitting entries: the later one", kTwoFitting, {1024, 768, 8}, 0, 2},
    {"two fitting entries, the display exactly as large as the first", kTwoFitting, {800, 600, 8}, 0, 2},
    {"two fitting entries, neither within 1 bit: the first", kTwoFitting, {1024, 768, 1}, 0, 1},
    {"799x600@1: only the second fits", kTwoFitting, {799, 600, 1}, 0, 2},
    {"two entries, 320x200: any-display", kTwoFitting, {320, 200, 24}, 0, 3},
    {"icons, pointers, zero width", kNoBitmaps, {1024, 768, 24}, 13, 0},
    {"40-byte information headers", kFortyByteHeaders, {1024, 768, 24}, 13, 0},
    {"chain leading back", kLoopingChain, {1024, 768, 24}, 0, 3},
    {"header pointing at itself", kSelfLoop, {1024, 768, 24}, 0, 2},
    {"next header past the end", kNextPastEnd, {1024, 768, 24}, 0, 1},
    {"best entry's pels outside", kBestPelsOutside, {1024, 768, 24}, 13, 0},
    {"best entry's pels outside, on a small display", kBestPelsOutside, {320, 200, 24}, 0, 1},
    {"entry cut by the end of the file", kEntryCut, {1024, 768, 24}, 0, 1},
};

// clang-format on

TEST(ExchangeLoader, ArraySelectionOnHandBuiltFiles) {
    // The rule the cases expect: an entry fits when its display is no larger than the actual one.
    // Among the fitting entries the last whose depth stays within the display's is taken, or the
    // first fitting one if none does. An any-display entry counts only when nothing fits. With
    // kTwoFitting, 1024x768@8 gives width 2, 1024x768@1 gives 1 and 320x200 gives 3.
    for (const SelectionCase &c : kSelectionCases) {
        SCOPED_TRACE(c.name);
        SetDisplay(c.display);
        LoadOutcome out = Load(WriteScratchFile("selection.bmp", c.file));
        EXPECT_EQ(out.rc, c.rc);
        if (c.cx == 0)
            EXPECT_EQ(out.hbm, kSentinel);
        else
            EXPECT_EQ(ShapeOf(out.hbm).cx, c.cx);
        Release(out.hbm);
    }
}

// A chain longer than the walk goes: only the first RWGT_BITMAP_MAX_ARRAY_ENTRIES headers count.
std::vector<BYTE> LongChain(ULONG cHeaders, ULONG iUsable) {
    std::vector<BYTE> file;
    // All headers point to one row stored behind the last of them. 46 is the size of one 1 bpp
    // entry, and the static_assert below ties the two together.
    ULONG pels = cHeaders * 46;
    for (ULONG i = 0; i < cHeaders; i++) {
        // The last header gets 0, which ends the chain. Three headers link to 46, 92 and 0.
        ULONG next = i + 1 < cHeaders ? (i + 1) * 46 : 0;
        // iUsable counts from 0. The other entries carry the type BA instead of BM and so can
        // never be chosen; a load succeeds only if the walk reaches this one.
        bool usable = i == iUsable;
        BYTE entry[] = {ENTRY12(next, 0, 0, 'B', BYTE(usable ? 'M' : 'A'), pels, 7, 1), PALETTE1};
        static_assert(sizeof entry == 46);
        file.insert(file.end(), entry, entry + sizeof entry);
    }
    // One row of 7 pels at 1 bpp, padded to 4 bytes.
    file.insert(file.end(), {0, 0, 0, 0});
    return file;
}

// Tests both sides of the limit. The only usable entry comes first at index
// RWGT_BITMAP_MAX_ARRAY_ENTRIES - 1, the last header that counts, then one place further.
TEST(ExchangeLoader, LongChainsAreCut) {
    SetDisplay({1024, 768, 24});
    LoadOutcome last = Load(WriteScratchFile(
        "chain.bmp", LongChain(RWGT_BITMAP_MAX_ARRAY_ENTRIES, RWGT_BITMAP_MAX_ARRAY_ENTRIES - 1)));
    EXPECT_EQ(last.rc, 0u);
    EXPECT_EQ(ShapeOf(last.hbm).cx, 7);
    Release(last.hbm);

    LoadOutcome beyond = Load(WriteScratchFile(
        "chain.bmp", LongChain(RWGT_BITMAP_MAX_ARRAY_ENTRIES + 1, RWGT_BITMAP_MAX_ARRAY_ENTRIES)));
    // A chain without a usable entry within the limit gives the same result as one that has none
    // at all.
    EXPECT_EQ(beyond.rc, 13u);
    EXPECT_EQ(beyond.hbm, kSentinel);
}

// ---- Hand-built single bitmaps and other files -------------------------------------------------

// clang-format off
// 2 x 2 pels, 4 bpp, 12-byte header, 16-colour palette, pels at 74.
#define SINGLE4(bits) 'B', 'M', LE32(82), LE16(0), LE16(0), LE32(bits), LE32(12), LE16(2), LE16(2), LE16(1), LE16(4)
// The headers take 14 + 12 = 26 bytes and the palette 48, so the pels start at 74. A row of 2 pels
// at 4 bpp fills one byte and is padded to 4; two rows end at 82.
constexpr BYTE kSmall[] = {SINGLE4(74), PALETTE4, 0x10, 0, 0, 0, 0x01, 0, 0, 0};
static_assert(sizeof kSmall == 82);
// Its last row one byte short.
constexpr BYTE kSmallCut[] = {SINGLE4(74), PALETTE4, 0x10, 0, 0, 0, 0x01, 0, 0};
// The header still claims 82 bytes, so the expected 13 depends on the length actually read and not
// on the size field.
static_assert(sizeof kSmallCut == 81);
// Pel data offset past the end.
constexpr BYTE kBitsPastEnd[] = {SINGLE4(0xFFFFFFF0), PALETTE4, ZERO4, ZERO4};
// The offset is just below 4 GB. Taken as a signed 32-bit value it would be -16 and would pass a
// plain comparison with the file length.
static_assert(sizeof kBitsPastEnd == 82);
// Colour table cut short by the end of the file.
constexpr BYTE kPaletteCut[] = {SINGLE4(26), ZERO16, ZERO16};
// The pels are said to start at 26 and would end at 34, inside the file. Only the palette is
// short: it needs 48 bytes from offset 26, up to 74, and the file ends at 58.
static_assert(sizeof kPaletteCut == 58);
// An information header that claims 4 GB.
constexpr BYTE kHugeHeader[] = {'B', 'M', LE32(0), LE16(0), LE16(0), LE32(26), LE32(0xFFFFFFFF), LE16(1), LE16(1), LE16(1), LE16(1), ZERO4};
// Added to the 14 bytes of the file header in 32 bits, this size wraps round to 13, which is less
// than the file's 30 bytes. The case fails if the length check is done with such a sum.
static_assert(sizeof kHugeHeader == 30);
// 64-byte header, 8 bpp with a two-entry colour table (cclrUsed 2).
constexpr BYTE kShortPalette8[] = {'B', 'M', LE32(0), LE16(0), LE16(0), LE32(86),
                                   LE32(64), LE32(3), LE32(1), LE16(1), LE16(8), LE32(0), LE32(0), LE32(0), LE32(0), LE32(2), LE32(0),
                                   LE16(0), LE16(0), LE16(0), LE16(0), LE32(0), LE32(0), LE32(0), LE32(0),
                                   0, 0, 0, 0, 255, 255, 255, 0, 0, 1, 0, 0};
// Colours after this header take four bytes: 14 + 64 + 2 * 4 = 86, where the pels start. A full
// table of 256 colours would need 1024 bytes and run past the end, so the load succeeds only if
// the colour count in the header is respected.
static_assert(sizeof kShortPalette8 == 86 + 4);
// A depth that creation refuses (2 bits per pel): GpiCreateBitmap is called and fails.
constexpr BYTE kTwoBits[] = {'B', 'M', LE32(0), LE16(0), LE16(0), LE32(38), LE32(12), LE16(2), LE16(2), LE16(1), LE16(2), ZERO4, ZERO4, ZERO4, ZERO4, ZERO4};
// Four colours of three bytes bring the pels to 26 + 12 = 38, and two padded rows add 8. The file
// is complete, so nothing but the depth stands in the way.
static_assert(sizeof kTwoBits == 38 + 8);
constexpr BYTE kOnlyBA[] = {'B', 'A'};
constexpr BYTE kBAHeaderCut[] = {'B', 'A', LE32(40), LE32(0), LE16(0)};
// Two bytes short of a full 14-byte array header.
static_assert(sizeof kBAHeaderCut == 12);
constexpr BYTE kOnlyBM[] = {'B', 'M', LE32(0), LE16(0), LE16(0), LE16(0)};
// Two bytes short of a full file header, so the offset of the pel data is incomplete.
static_assert(sizeof kOnlyBM == 12);
// Too short to hold a signature. This gives 13, whereas two bytes that are no bitmap signature
// count as a file of another kind and give 0.
constexpr BYTE kOneByte[] = {'B'};

// clang-format on

struct FileCase {
    const char *name;
    std::span<const BYTE> file;
    APIRET rc;
    Stored stored;
};

// The 2 bpp row is the one that expects Zero: its data passes the loader's own checks, and the
// failed creation leaves NULLHANDLE in the output. The others that give 13 are turned down before
// creation, with the output untouched. The {} of the last row is an empty span, which writes a
// file of length 0.
const FileCase kFileCases[] = {
    {"small 4 bpp", kSmall, 0, Stored::Created},
    {"last row one byte short", kSmallCut, 13, Stored::Untouched},
    {"pels past the end", kBitsPastEnd, 13, Stored::Untouched},
    {"colour table cut", kPaletteCut, 13, Stored::Untouched},
    {"header of 4 GB", kHugeHeader, 13, Stored::Untouched},
    {"8 bpp with two colours", kShortPalette8, 0, Stored::Created},
    {"2 bits per pel", kTwoBits, 13, Stored::Zero},
    {"only BA", kOnlyBA, 13, Stored::Untouched},
    {"BA header cut", kBAHeaderCut, 13, Stored::Untouched},
    {"BM without header", kOnlyBM, 13, Stored::Untouched},
    {"one byte", kOneByte, 13, Stored::Untouched},
    {"empty file", {}, 13, Stored::Untouched},
};

TEST(ExchangeLoader, HandBuiltFiles) {
    SetDisplay({1024, 768, 24});
    for (const FileCase &c : kFileCases) {
        SCOPED_TRACE(c.name);
        LoadOutcome out = Load(WriteScratchFile("file.bmp", c.file));
        EXPECT_EQ(out.rc, c.rc);
        if (c.stored == Stored::Created)
            EXPECT_NE(ShapeOf(out.hbm).cx, 0);
        else if (c.stored == Stored::Zero)
            EXPECT_EQ(out.hbm, NULLHANDLE);
        else
            EXPECT_EQ(out.hbm, kSentinel);
        Release(out.hbm);
    }
}

// RwgtLoadScriptBitmap relies on this pair of results. It clears its handle first, so success with
// the handle still NULLHANDLE tells it to show the module's own picture. The samples include a
// reversed signature and a lower-case one, as the comparison is exact.
TEST(ExchangeLoader, OtherKindsOfFileGiveSuccessWithoutABitmap) {
    for (const char *text : {"just some text\n", "BC", "MB rest", "backup.bat\r\n"}) {
        SCOPED_TRACE(text);
        LoadOutcome out = Load(WriteScratchFile("other.txt", std::string(text)));
        EXPECT_EQ(out.rc, 0u);
        EXPECT_EQ(out.hbm, kSentinel);
    }
}

// The first two letters match the array signature, so the text is taken as an array and not as
// another kind of file. Its 21 bytes cannot hold even the 28 bytes of an array header and a file
// header, so no entry is usable.
TEST(ExchangeLoader, TextBeginningWithBAIsUnusableData) {
    LoadOutcome out =
        Load(WriteScratchFile("BACKUPX.BAT", std::string("BACKUP C:\\*.* A: /S\r\n")));
    EXPECT_EQ(out.rc, 13u);
    EXPECT_EQ(out.hbm, kSentinel);
}

// 87 is ERROR_INVALID_PARAMETER. The path names a bitmap that loads, so the missing argument is
// the only possible reason for the failure.
TEST(ExchangeLoader, MissingArgumentsGive87) {
    HBITMAP hbm = kSentinel;
    std::string path = CorpusPath("bmpsuite/g/pal8os2.bmp");
    EXPECT_EQ(RwgtLoadBitmapFile(NULL, MemoryPS(), path.c_str()), 87u);
    EXPECT_EQ(RwgtLoadBitmapFile(&hbm, NULLHANDLE, path.c_str()), 87u);
    EXPECT_EQ(RwgtLoadBitmapFile(&hbm, MemoryPS(), NULL), 87u);
    EXPECT_EQ(hbm, kSentinel);
}

TEST(ExchangeLoader, FailedSystemCallsReturnTheirCode) {
    FILESTATUS3 fs3;
    for (std::string path : {(ScratchDir() / "no-such-file.bmp").string(),
                             (ScratchDir() / "no-such-dir" / "x.bmp").string()}) {
        SCOPED_TRACE(path);
        // The expected code is asked of the system instead of being written down, as a missing
        // file and a missing directory may give different ones. The ASSERT_NE below makes sure
        // that a real failure is being compared.
        APIRET expected = DosQueryPathInfo(path.c_str(), FIL_STANDARD, &fs3, sizeof fs3);
        ASSERT_NE(expected, 0u);
        LoadOutcome out = Load(path);
        EXPECT_EQ(out.rc, expected);
        EXPECT_EQ(out.hbm, kSentinel);
    }

    // A directory: its path can be queried but it cannot be opened as a file.
    std::string dir = ScratchDir().string();
    HFILE hf = 0;
    ULONG action = 0;
    // Uses the same open flags and mode as the loader, so that both calls are refused for the same
    // reason and with the same code.
    APIRET expected = DosOpen(dir.c_str(), &hf, &action, 0, FILE_NORMAL, 0x0001, 0x20A0, NULL);
    ASSERT_NE(expected, 0u);
    LoadOutcome out = Load(dir);
    EXPECT_EQ(out.rc, expected);
    EXPECT_EQ(out.hbm, kSentinel);
}

#if !defined(__SANITIZE_ADDRESS__)
// Not in sanitizer builds: their allocator reserves address space beyond any such limit.
TEST(ExchangeLoader, NoMemoryForTheFileGives8) {
    // A file of 60 MiB (sparse; longer ones are not read at all), loaded under an address-space
    // limit that leaves no room for it.
    std::string path = (ScratchDir() / "huge.bmp").string();
    { std::ofstream(path, std::ios::binary) << "BM"; }
    // Must stay below 64 MiB: a longer file is left unread and reported as success, so the
    // allocation under test would never be tried. The stream above is closed by its own block
    // before the file is resized.
    std::filesystem::resize_file(path, 60ull << 20);
    // Runs in a child process because the lowered limit would hamper the tests that follow. The
    // limit is the current address space plus 8 MiB, far less than the 60 MiB needed, and the
    // presentation space is obtained before it applies. The child exits with 8 only if both the
    // code and the untouched handle are right; otherwise with 100 plus the code, so that 113 would
    // mean result 13.
    EXPECT_EXIT(
        {
            HPS hps = MemoryPS();
            std::ifstream statm("/proc/self/statm");
            unsigned long long pages = 0;
            statm >> pages;
            rlimit limit = {};
            limit.rlim_cur = limit.rlim_max = pages * 4096 + (8ull << 20);
            setrlimit(RLIMIT_AS, &limit);
            HBITMAP hbm = kSentinel;
            APIRET rc = RwgtLoadBitmapFile(&hbm, hps, path.c_str());
            std::_Exit(rc == ERROR_NOT_ENOUGH_MEMORY && hbm == kSentinel ? 8 : 100 + int(rc));
        },
        ::testing::ExitedWithCode(8), "");
    std::filesystem::remove(path);
}
#endif

TEST(ExchangeLoader, FileStaysOpenOnlyDuringTheCall) {
    // The loader opens with "deny write"; afterwards the file can be opened for writing again.
    std::string path = WriteScratchFile("closed.bmp", kSmall);
    LoadOutcome out = Load(path);
    ASSERT_EQ(out.rc, 0u);
    Release(out.hbm);
    HFILE hf = 0;
    ULONG action = 0;
    // Asks for write access and denies all sharing, the strictest request, so a handle left open
    // by the loader would make it fail.
    EXPECT_EQ(DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, NULL),
              0u);
    DosClose(hf);
}

} // namespace
