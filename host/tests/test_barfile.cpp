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

TEST(HostBarFile, MalformedLinesNamed) {
    const char *cases[][2] = {
        {"barflags x\n", ":1: barflags"},
        {"# c\nframecolors 12 34\n", ":2: framecolors"},
        {"widget\n", ":1: widget needs a class"},
        {"widget A bad\\q\n", ":1: bad escape"},
        {"\nhello there\n", ":2: unknown item 'hello'"},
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
