// test_codepage.cpp: DosQueryCp follows LC_CTYPE unless DosSetProcessCp chose a code page.
#include <os2.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Checks which code page DosQueryCp reports: the one that fits LC_CTYPE, or the one set with
// DosSetProcessCp until 0 is set. Both settings belong to the whole process, so the fixture puts
// them back after each test.
ULONG Current() {
    ULONG cps[4] = {0, 0, 0, 0}, bytes = 0;
    EXPECT_EQ(DosQueryCp(sizeof cps, cps, &bytes), NO_ERROR);
    EXPECT_GE(bytes, sizeof(ULONG));
    return cps[0];
}

class DosCodePage : public ::testing::Test {
  protected:
    // The name is copied into a string because a later setlocale call may overwrite the buffer it
    // returned.
    void SetUp() override { saved_ = std::setlocale(LC_CTYPE, nullptr); }
    void TearDown() override {
        // Gives up a code page the test chose, so the next test starts by following the locale.
        DosSetProcessCp(0);
        std::setlocale(LC_CTYPE, saved_.c_str());
    }
    std::string saved_;
};

} // namespace

TEST_F(DosCodePage, FollowsTheLocale) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "C.UTF-8 exists in every glibc";
    EXPECT_EQ(Current(), 1208u);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(Current(), 850u) << "the Western single-byte code page";
}

TEST_F(DosCodePage, ChosenCodePageHoldsOverTheLocale) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(DosSetProcessCp(437), NO_ERROR);
    EXPECT_EQ(Current(), 437u);
    EXPECT_EQ(DosSetProcessCp(1252), ERROR_INVALID_CODE_PAGE);
    EXPECT_EQ(Current(), 437u) << "a refused code page changes nothing";
    EXPECT_EQ(DosSetProcessCp(0), NO_ERROR);
    EXPECT_EQ(Current(), 1208u) << "0 follows the locale again";
}

TEST_F(DosCodePage, ListAndBufferSizes) {
    ASSERT_EQ(DosSetProcessCp(850), NO_ERROR);
    ULONG cps[4] = {0, 0, 0, 0}, bytes = 0;
    ASSERT_EQ(DosQueryCp(sizeof cps, cps, &bytes), NO_ERROR);
    EXPECT_EQ(bytes, 3 * sizeof(ULONG)) << "the current one, then the others";
    EXPECT_EQ(cps[0], 850u);
    EXPECT_EQ(cps[1], 437u);
    EXPECT_EQ(cps[2], 1208u);
    EXPECT_EQ(cps[3], 0u) << "untouched";
    // Room for one entry is enough: the current page is stored and the list is cut without an
    // error. The 77 behind it shows a write past cb. Two bytes cannot hold even one ULONG, so that
    // call overflows.
    ULONG one[2] = {0, 77};
    ASSERT_EQ(DosQueryCp(sizeof(ULONG), one, &bytes), NO_ERROR);
    EXPECT_EQ(bytes, sizeof(ULONG));
    EXPECT_EQ(one[1], 77u) << "nothing past cb";
    EXPECT_EQ(DosQueryCp(2, one, &bytes), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryCp(sizeof one, nullptr, &bytes), ERROR_INVALID_PARAMETER);
}
