// test_barfile.cpp: the bar file's format, round trip and atomic replacement.
#include "barfile.h"
#include "textutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string TempDir() {
    char dir[] = "/tmp/hostbarXXXXXX";
    return mkdtemp(dir);
}

TEST(HostBarFile, RoundTripKeepsEveryByte) {
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    host::BarFileData data;
    data.displayFlags = 2;
    data.frameColor1 = 0x102030;
    data.frameColor2 = 0xA0B0C0;
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    data.widgets.push_back({"RexxKymr", "SCRIPT=say%201;WIDTH=100;"});
    data.widgets.push_back({"Other", all});
    data.widgets.push_back({"Empty", ""});
    std::string error;
    ASSERT_TRUE(host::WriteBarFile(path, data, error)) << error;
    host::BarFileData back;
    ASSERT_TRUE(host::ReadBarFile(path, back, error)) << error;
    EXPECT_EQ(back.displayFlags, 2u);
    EXPECT_EQ(back.frameColor1, 0x102030u);
    EXPECT_EQ(back.frameColor2, 0xA0B0C0u);
    ASSERT_EQ(back.widgets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.widgets[i].className, data.widgets[i].className);
        EXPECT_EQ(back.widgets[i].setup, data.widgets[i].setup) << i;
    }
    struct stat st;
    EXPECT_NE(stat((path + ".new").c_str(), &st), 0) << "temporary file left behind";
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, MissingFileIsEmptyBar) {
    host::BarFileData data;
    data.widgets.push_back({"x", "y"});
    std::string error;
    ASSERT_TRUE(host::ReadBarFile("/nonexistent-dir-xyz/bar", data, error));
    EXPECT_TRUE(data.widgets.empty());
}

// The script limits as read, and as written back.
TEST(HostBarFile, ScriptLimitReadAndWrittenBack) {
    struct Case {
        const char *line;
        uint32_t sampling, dblClk;
    };
    const Case cases[] = {
        {"scriptlimit 500\n", 500, 10000},
        {"scriptlimit 0\n", 0, 0},
        {"scriptlimit 500 3000\n", 500, 3000},
        {"scriptlimit 0 3000\n", 0, 3000},
    };
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    for (const Case &c : cases) {
        std::ofstream(path) << c.line;
        host::BarFileData data;
        std::string error;
        ASSERT_TRUE(host::ReadBarFile(path, data, error)) << error;
        EXPECT_TRUE(data.hasScriptLimit);
        EXPECT_EQ(data.scriptLimitMs, c.sampling) << c.line;
        EXPECT_EQ(data.dblClkLimitMs, c.dblClk) << c.line;
        ASSERT_TRUE(host::WriteBarFile(path, data, error)) << error;
        host::BarFileData again;
        ASSERT_TRUE(host::ReadBarFile(path, again, error)) << error;
        EXPECT_TRUE(again.hasScriptLimit);
        EXPECT_EQ(again.scriptLimitMs, c.sampling);
        EXPECT_EQ(again.dblClkLimitMs, c.dblClk);
    }
    host::BarFileData none;
    std::string error;
    ASSERT_TRUE(host::WriteBarFile(path, none, error));
    host::BarFileData read;
    ASSERT_TRUE(host::ReadBarFile(path, read, error));
    EXPECT_FALSE(read.hasScriptLimit) << "no line when none was read";
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, MalformedLinesNamed) {
    const char *cases[][2] = {
        {"barflags x\n", ":1: barflags"},
        {"# c\nframecolors 12 34\n", ":2: framecolors"},
        {"widget\n", ":1: widget needs a class"},
        {"widget A bad\\q\n", ":1: bad escape"},
        {"\nhello there\n", ":2: unknown item 'hello'"},
        {"scriptlimit\n", ":1: scriptlimit needs"},
        {"scriptlimit 1 2 3\n", ":1: scriptlimit needs"},
        {"scriptlimit -5\n", ":1: scriptlimit needs"},
        {"scriptlimit 10 x\n", ":1: scriptlimit needs"},
        {"scriptlimit 4294967296\n", ":1: scriptlimit needs"},
    };
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    for (auto &c : cases) {
        std::ofstream(path) << c[0];
        host::BarFileData data;
        std::string error;
        EXPECT_FALSE(host::ReadBarFile(path, data, error)) << c[0];
        EXPECT_NE(error.find(c[1]), std::string::npos) << "got: " << error;
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, ReplacesExistingFileWhole) {
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    std::ofstream(path) << "garbage that is not a bar file\n";
    host::BarFileData data;
    data.widgets.push_back({"A", "K=1;"});
    std::string error;
    ASSERT_TRUE(host::WriteBarFile(path, data, error)) << error;
    host::BarFileData back;
    ASSERT_TRUE(host::ReadBarFile(path, back, error)) << error;
    ASSERT_EQ(back.widgets.size(), 1u);
    EXPECT_EQ(back.widgets[0].setup, "K=1;");
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, UnwritableFolderFails) {
    host::BarFileData data;
    std::string error;
    EXPECT_FALSE(host::WriteBarFile("/nonexistent-dir-xyz/bar", data, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST(HostTextUtil, EscapeSetupValue) {
    EXPECT_EQ(host::EscapeSetupValue("x=1;\r\nsay x"), "x%3D1%3B%0D%0Asay x");
    EXPECT_EQ(host::EscapeSetupValue("50% \t\xe4\x7f"), "50%25 %09\xe4\x7f");
    EXPECT_EQ(host::EscapeSetupValue(std::string("\0", 1)), "%00");
}

TEST(HostTextUtil, HelperNames) {
    EXPECT_EQ(host::HelperNames.size(), 25u);
    EXPECT_TRUE(host::IsHelperName("excHandlerLoud"));
    EXPECT_FALSE(host::IsHelperName("excHandlerQuiet"));
}

} // namespace
