// test_scale.cpp: the bar's scale: its text form (a table of numbers taken and refused), the
// round trip of its shortest form, which scale wins, the usual widget height, --scale on the
// command line and `scale` in the bar file (read, refused, written back, left out at 0).
#include "barfile.h"
#include "options.h"
#include "scale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Checks the scale from its text form to its use. One table of texts drives two tests, first
// through ParseScale and then through the --scale option, so both must take and refuse the same
// texts. The other tests cover the text written for a scale, the choice between command line, bar
// file and desktop, the widget height, and a bar file that is read, written and read again.
// Throughout, 0 means that no scale is set, and the next source decides.
struct ScaleText {
    const char *text;
    bool taken;
    double scale;
};

// 0 and the range from 0.5 to 4 are taken, ends included; 0.49 and 4.01 lie just outside. Signs,
// leading blanks, exponents, hexadecimal, inf and nan are refused although strtod would accept
// them, so a plain strtod call cannot replace the parser. The scale of a refused row is not used.
const ScaleText kScaleTexts[] = {
    {"2", true, 2},     {"1", true, 1},
    {"1.5", true, 1.5}, {"0", true, 0},
    {"0.5", true, 0.5}, {"4", true, 4},
    {"4.0", true, 4},   {".75", true, 0.75},
    {"1.", true, 1},    {"1.25", true, 1.25},
    {"0.0", true, 0},   {"02", true, 2},
    {"0.49", false, 0}, {"4.01", false, 0},
    {"5", false, 0},    {"-2", false, 0},
    {"+2", false, 0},   {"", false, 0},
    {".", false, 0},    {"1.5.2", false, 0},
    {"2x", false, 0},   {" 2", false, 0},
    {"1e0", false, 0},  {"inf", false, 0},
    {"nan", false, 0},  {"0x2", false, 0},
    {"1,5", false, 0},  {"2.00000000000000001", false, 0}, // longer than any scale needs
};

TEST(HostScale, ParseTakesZeroAndHalfToFour) {
    for (const ScaleText &c : kScaleTexts) {
        // -1 is a value no accepted text gives, so it shows whether a refused text left the output
        // alone.
        double scale = -1;
        EXPECT_EQ(host::ParseScale(c.text, scale), c.taken) << "'" << c.text << "'";
        EXPECT_DOUBLE_EQ(scale, c.taken ? c.scale : -1)
            << "'" << c.text << "' (untouched when refused)";
    }
}

TEST(HostScale, FormatIsShortestAndReadsBack) {
    const struct {
        double scale;
        const char *text;
    } rows[] = {{2, "2"},
                {1.5, "1.5"},
                {1.25, "1.25"},
                {0.5, "0.5"},
                {4, "4"},
                {1.1, "1.1"},
                {2.0 / 3 + 1, "1.6666666666666665"}};
    for (const auto &r : rows) {
        EXPECT_EQ(host::FormatScale(r.scale), r.text);
        double back = 0;
        // The last row's text has 18 characters, more than the parser is asked to take back here,
        // so only its formatting is checked.
        if (std::string(r.text).size() <= 16) {
            ASSERT_TRUE(host::ParseScale(host::FormatScale(r.scale), back)) << r.text;
            EXPECT_DOUBLE_EQ(back, r.scale);
        }
    }
}

TEST(HostScale, CommandLineThenBarFileThenDesktop) {
    // The arguments stand in order of rank, and the first that is not 0 wins; with all three at 0
    // the result is 1.
    EXPECT_DOUBLE_EQ(host::ChooseScale(2, 1.5, 1.25), 2);
    EXPECT_DOUBLE_EQ(host::ChooseScale(0, 1.5, 1.25), 1.5);
    EXPECT_DOUBLE_EQ(host::ChooseScale(0, 0, 1.25), 1.25);
    EXPECT_DOUBLE_EQ(host::ChooseScale(0, 0, 0), 1) << "a desktop that names none";
    EXPECT_DOUBLE_EQ(host::ChooseScale(1, 2, 2), 1) << "1 on the command line is a choice too";
}

TEST(HostScale, UsualWidgetHeightGrowsWithTheScale) {
    EXPECT_EQ(host::UsualWidgetHeight(1), 24);
    EXPECT_EQ(host::UsualWidgetHeight(2), 48);
    // The height is 24 times the scale: 1.5 gives 36 and 1.25 gives 30.
    EXPECT_EQ(host::UsualWidgetHeight(1.5), 36);
    EXPECT_EQ(host::UsualWidgetHeight(1.25), 30);
    EXPECT_EQ(host::UsualWidgetHeight(0), 24) << "no scale: as at 1";
}

// Takes args by value because argv needs writable strings that live until the call returns. No
// program name is put in front: the first element is already an option.
bool Parse(std::vector<std::string> args, host::Options &o, std::string &error) {
    std::vector<char *> argv;
    // The loop must take references; pointers into copies would dangle after each round.
    for (std::string &a : args)
        argv.push_back(a.data());
    return host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(HostScale, ScaleOption) {
    for (const ScaleText &c : kScaleTexts) {
        // Options are made anew for each row, so no row sees the scale of an earlier one.
        host::Options o;
        std::string error;
        EXPECT_EQ(Parse({std::string("--scale=") + c.text}, o, error), c.taken) << c.text;
        if (c.taken)
            EXPECT_DOUBLE_EQ(o.scale, c.scale) << c.text;
        else
            EXPECT_NE(error.find("--scale"), std::string::npos) << c.text << ": " << error;
    }
    host::Options o;
    std::string error;
    EXPECT_DOUBLE_EQ(o.scale, 0) << "absent: the bar file's, else the desktop's";
    EXPECT_FALSE(Parse({"--scale", "2", "--scale", "1"}, o, error)) << "given twice";
    EXPECT_FALSE(Parse({"--scale"}, o, error)) << "without a value";
}

TEST(HostScale, BarFileLineReadAndWrittenBack) {
    char tmpl[] = "/tmp/hostscaleXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/bar";
    const struct {
        const char *line;
        bool ok;
        double scale;
        const char *written; // the setting line written back; "" left out
    } rows[] = {
        {"scale 2\n", true, 2, "scale 2\n"},
        {"scale 1.5\n", true, 1.5, "scale 1.5\n"},
        {"scale   1.25  \n", true, 1.25, "scale 1.25\n"},
        {"scale 1\n", true, 1, "scale 1\n"},
        {"scale 0\n", true, 0, ""},
        {"scale\n", false, 0, ""},
        {"scale 2 3\n", false, 0, ""},
        {"scale 8\n", false, 0, ""},
        {"scale two\n", false, 0, ""},
        {"barflags 2\n", true, 0, ""},
    };
    for (const auto &r : rows) {
        // Opening the file again cuts off the previous row's text, and the temporary stream is
        // closed before ReadBarFile opens the path.
        std::ofstream(path) << r.line;
        host::BarFileData data;
        std::string error;
        ASSERT_EQ(host::ReadBarFile(path, data, error), r.ok) << r.line << error;
        if (!r.ok) {
            EXPECT_NE(error.find("scale needs"), std::string::npos) << error;
            continue;
        }
        EXPECT_DOUBLE_EQ(data.scale, r.scale) << r.line;
        const std::string text = host::ComposeBarFile(data);
        // An empty written text means that the whole composed file must not contain the word
        // scale. That holds for "scale 0" and for a file without a scale line.
        if (*r.written)
            EXPECT_NE(text.find(r.written), std::string::npos) << r.line << text;
        else
            EXPECT_EQ(text.find("scale"), std::string::npos) << r.line << text;
        ASSERT_TRUE(host::WriteBarFile(path, data, error)) << error;
        // Read into a fresh struct, so the scale must come from the written file. For 0 it comes
        // from the missing line.
        host::BarFileData back;
        ASSERT_TRUE(host::ReadBarFile(path, back, error)) << error;
        EXPECT_DOUBLE_EQ(back.scale, r.scale) << r.line;
    }
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

} // namespace
