// fallback_test.cpp: characters the font's face lacks (CJK, Hangul) drawn from a fallback face
// that has them, with fontconfig pointed at two named font packages only (fonts-dejavu-core,
// fonts-wqy-zenhei; tools/setup installs both), whatever else the machine has.
#include "../support.h"

#include <internal/codepage.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace pmgpitest;

namespace {

constexpr const char *kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char *kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr ULONG kBack = 0x000040;
constexpr ULONG kFore = 0xFFFFFF;

bool Exists(const char *path) {
    return access(path, R_OK) == 0;
}

// The text drawn in one line in font `font`, on a window space of 200 x 40.
struct Drawn : WindowCanvas {
    Drawn(const char *font, const char *text, const std::string &label)
        : WindowCanvas(200, 40, POINTL{0, 0}, RECTL{0, 0, 200, 40}, kBack, font, label) {
        RECTL r{0, 0, 200, 40};
        gpi::TextFormat f;
        f.hAlign = gpi::TextHAlign::Left;
        f.vAlign = gpi::TextVAlign::Center;
        gpi::DrawTextLine(hps(), -1, text, &r, LONG(kFore), 0, f);
    }
};

class PmgpiFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Exists(kDejaVu) || !Exists(kZenHei))
            GTEST_SKIP() << "needs " << kDejaVu << " and " << kZenHei
                         << " (fonts-dejavu-core, fonts-wqy-zenhei: tools/setup installs them)";
        DosSetProcessCp(1208);
    }
    void TearDown() override { DosSetProcessCp(0); }
};

struct Case {
    const char *what, *text;
};
const Case kCases[] = {
    {"CJK", "\xE6\xBC\xA2\xE5\xAD\x97"},          // 漢字
    {"Hangul", "\xED\x95\x9C\xEA\xB8\x80"},       // 한글
    {"Kana", "\xE3\x81\x8B\xE3\x81\xAA"},         // かな
    {"mixed", "CPU \xE6\xB8\xA9\xE5\xBA\xA6 42"}, // CPU 温度 42
};

// Each text shows ink where its characters are, unlike characters that no face has, and two
// different texts show different pels; the main face (DejaVu Sans) has none of them.
TEST_F(PmgpiFallback, MissingCharactersComeFromAFaceThatHasThem) {
    gpi::FontFace face;
    ASSERT_TRUE(gpi::DescribeFont("10.Helv", &face));
    EXPECT_EQ(face.file, kDejaVu) << "fontconfig is not the test's";
    // Private-use characters: no face has them, so they stay as the face's .notdef.
    const Drawn nowhere("10.Helv", "\xF3\xB0\x80\x80\xF3\xB0\x80\x81", "nowhere");
    for (const Case &c : kCases) {
        const Drawn text("10.Helv", c.text, c.what);
        const PointSet ink = text.PelsNot(kBack);
        EXPECT_GT(ink.size(), 60u) << c.what << ": drawn as blanks";
        EXPECT_NE(ink, nowhere.PelsNot(kBack)) << c.what << ": drawn as missing characters";
        text.SnapshotIfFailed(c.what);
    }
    const Drawn one("10.Helv", kCases[0].text, "one"), other("10.Helv", kCases[1].text, "other");
    EXPECT_NE(one.PelsNot(kBack), other.PelsNot(kBack));
}

// Characters the main face has are drawn from it as before: a Latin text is the same with
// CJK after it as alone (its pels left of the CJK part).
TEST_F(PmgpiFallback, CharactersOfTheMainFaceAreUntouched) {
    const Drawn alone("10.Helv", "Kymo", "alone"),
        followed("10.Helv", "Kymo\xE6\xBC\xA2", "followed");
    const InkBox box = alone.BoxNot(kBack);
    ASSERT_FALSE(box.empty);
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x <= box.right; ++x)
            ASSERT_EQ(alone.Pel(x, y), followed.Pel(x, y)) << x << "," << y;
    EXPECT_GT(followed.BoxNot(kBack).right, box.right + 5) << "the CJK character took no room";
}

// A bold request: the fallback face has no bold one, so its glyphs are emboldened.
TEST_F(PmgpiFallback, BoldTextsTakeBoldFallbacks) {
    const Drawn regular("10.Helv", kCases[0].text, "regular"),
        bold("10.Helv.Bold", kCases[0].text, "bold");
    EXPECT_GT(bold.PelsNot(kBack).size(), regular.PelsNot(kBack).size());
}

} // namespace

// fontconfig reads the test's own configuration: the two font folders, a cache of its own.
int main(int argc, char **argv) {
    char dir[] = "/tmp/kymo-fc-XXXXXX";
    if (mkdtemp(dir)) {
        const std::string conf = std::string(dir) + "/fonts.conf";
        std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                               "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                               "<dir>/usr/share/fonts/truetype/wqy</dir>\n"
                               "<cachedir>"
                            << dir << "/cache</cachedir>\n</fontconfig>\n";
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (dir[0]) {
        const std::string rm = std::string("rm -rf '") + dir + "'";
        if (std::system(rm.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", dir);
    }
    return status;
}
