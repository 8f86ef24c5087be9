// facenames_test.cpp: the OS/2 face names resolve to one sans-serif, one serif and one
// monospace family, whichever fonts are installed; other names go to fontconfig as they are.
#include "support.h"

#include <map>

namespace {

std::string FamilyOf(const std::string &fontName) {
    gpi::FontFace face;
    EXPECT_TRUE(gpi::DescribeFont(fontName.c_str(), &face)) << fontName;
    return face.family;
}

struct FaceGroup {
    const char *kind;
    std::vector<const char *> names;
};

const FaceGroup kGroups[] = {
    {"sans-serif", {"Helv", "Helvetica", "System Proportional", "WarpSans", "helv"}},
    {"serif", {"Tms Rmn", "Times New Roman"}},
    {"monospace", {"Courier", "System VIO"}},
};

} // namespace

TEST(PmgpiFaceNames, EachGroupIsOneFamilyAndTheGroupsDiffer) {
    std::map<std::string, std::string> familyOfKind;
    for (const FaceGroup &g : kGroups) {
        const std::string first = FamilyOf(std::string("10.") + g.names.front());
        EXPECT_FALSE(first.empty()) << g.kind;
        for (const char *name : g.names)
            EXPECT_EQ(FamilyOf(std::string("10.") + name), first) << name << " (" << g.kind << ")";
        familyOfKind[g.kind] = first;
    }
    EXPECT_NE(familyOfKind["sans-serif"], familyOfKind["serif"]);
    EXPECT_NE(familyOfKind["sans-serif"], familyOfKind["monospace"]);
    EXPECT_NE(familyOfKind["serif"], familyOfKind["monospace"]);
    gpi::FontFace defaultFace;
    ASSERT_TRUE(gpi::DescribeFont(nullptr, &defaultFace));
    EXPECT_EQ(defaultFace.family, familyOfKind["sans-serif"])
        << "the default font is System Proportional";
}

TEST(PmgpiFaceNames, MonospaceNamesGiveEqualAdvances) {
    for (const char *name : {"10.Courier", "12.System VIO"}) {
        const LONG i = gpi::CharAdvance(name, 'i'), m = gpi::CharAdvance(name, 'M');
        EXPECT_GT(i, 0) << name;
        EXPECT_EQ(i, m) << name << " is monospaced";
    }
    EXPECT_LT(gpi::CharAdvance("10.Helv", 'i'), gpi::CharAdvance("10.Helv", 'M'));
}

TEST(PmgpiFaceNames, OtherNamesGoToFontconfigAsTheyAre) {
    // DejaVu Sans is installed by the setup everywhere; asked by name it is what comes back.
    EXPECT_EQ(FamilyOf("10.DejaVu Sans Mono"), "DejaVu Sans Mono");
    EXPECT_EQ(FamilyOf("10.DejaVu Serif"), "DejaVu Serif");
    EXPECT_FALSE(FamilyOf("10.No Such Face At All").empty()) << "falls back without an error";
}
