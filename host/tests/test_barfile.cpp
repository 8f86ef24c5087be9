// test_barfile.cpp: the bar file's format, round trip and atomic replacement.
#include "barfile.h"
#include "textutil.h"
#include "userbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// mkdtemp writes the unique name over the six X's in place, so the template must be a writable
// array and not a pointer to a literal; the returned string copies it before the array goes out of
// scope. Each call makes a new folder, which the calling test removes at its end.
std::string TempDir() {
    char dir[] = "/tmp/hostbarXXXXXX";
    return mkdtemp(dir);
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string &dir) {
    // The entries "." and ".." are skipped so that an empty folder compares equal to an empty
    // vector. A folder that cannot be opened gives the same empty result.
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so the sort is what lets a test compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostBarFile, RoundTripKeepsEveryByte) {
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    host::BarFileData data;
    // The flags and both colours differ from what a fresh BarFileData composes to (0, 808080,
    // FFFFFF), so a field lost on the way would show after the read.
    data.displayFlags = 2;
    data.frameColor1 = 0x102030;
    data.frameColor2 = 0xA0B0C0;
    std::string all;
    // The loop runs over 1 to 255 and leaves out 0, because a NUL byte in a setup is refused on
    // reading. The rest includes the newline, the backslash and the blank, which a format of one
    // widget per line has to escape to get back unchanged.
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
    // An ASSERT, since the loop below indexes three widgets and must not run on a shorter list.
    ASSERT_EQ(back.widgets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.widgets[i].className, data.widgets[i].className);
        EXPECT_EQ(back.widgets[i].setup, data.widgets[i].setup) << i;
    }
    // WriteBarFile goes through a file named after the target plus ".new"; stat failing here shows
    // that it is gone once the write has succeeded.
    struct stat st;
    EXPECT_NE(stat((path + ".new").c_str(), &st), 0) << "temporary file left behind";
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, MissingFileIsEmptyBar) {
    host::BarFileData data;
    // The widget put in beforehand shows that reading a file that is not there succeeds and also
    // clears what the caller's data held.
    data.widgets.push_back({"x", "y"});
    std::string error;
    ASSERT_TRUE(host::ReadBarFile("/nonexistent-dir-xyz/bar", data, error));
    EXPECT_TRUE(data.widgets.empty());
}

// The script limits as read, and as written back.
TEST(HostBarFile, ScriptLimitReadAndWrittenBack) {
    // One line of input and the three limits expected from it. The default for memory, 256 MiB, is
    // what a line without a third value must give.
    struct Case {
        const char *line;
        uint32_t sampling, dblClk;
        uint64_t memory = 256ull << 20;
        const char *written = nullptr; // the line written back, when it differs
    };
    // A second value left out depends on the first: 500 gives 10000, but 0 gives 0. Sizes take K,
    // M or G in either case and are written back in capitals with the largest unit that divides
    // them: 1024m is 1 << 30 bytes and becomes 1G, while 1500k is no whole number of M and stays
    // 1500K.
    const Case cases[] = {
        {"scriptlimit 500\n", 500, 10000},
        {"scriptlimit 0\n", 0, 0},
        {"scriptlimit 500 3000\n", 500, 3000},
        {"scriptlimit 0 3000\n", 0, 3000},
        {"scriptlimit 500 3000 64M\n", 500, 3000, 64ull << 20},
        {"scriptlimit 2000 10000 0\n", 2000, 10000, 0},
        {"scriptlimit 2000 10000 1024m\n", 2000, 10000, 1ull << 30, "scriptlimit 2000 10000 1G\n"},
        {"scriptlimit 2000 10000 1500k\n", 2000, 10000, 1500ull << 10,
         "scriptlimit 2000 10000 1500K\n"},
    };
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    for (const Case &c : cases) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before ReadBarFile opens it.
        std::ofstream(path) << c.line;
        host::BarFileData data;
        std::string error;
        ASSERT_TRUE(host::ReadBarFile(path, data, error)) << error;
        EXPECT_EQ(data.scriptLimitMs, c.sampling) << c.line;
        EXPECT_EQ(data.dblClkLimitMs, c.dblClk) << c.line;
        EXPECT_EQ(data.memoryLimitBytes, c.memory) << c.line;
        // Writing and reading again must give the same three limits, whatever form the line takes
        // in the rewritten file.
        ASSERT_TRUE(host::WriteBarFile(path, data, error)) << error;
        host::BarFileData again;
        ASSERT_TRUE(host::ReadBarFile(path, again, error)) << error;
        EXPECT_EQ(again.scriptLimitMs, c.sampling);
        EXPECT_EQ(again.dblClkLimitMs, c.dblClk);
        EXPECT_EQ(again.memoryLimitBytes, c.memory);
        // The exact text is compared only when the memory limit is not the default. For the
        // shorter input lines the limits read back above are the whole check.
        if (c.memory != 256ull << 20) {
            std::ifstream in(path);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            EXPECT_NE(text.find(c.written ? c.written : c.line), std::string::npos) << text;
        }
    }
    // The defaults are left out, however they were written.
    for (const char *line :
         {"", "scriptlimit 2000\n", "scriptlimit 2000 10000\n", "scriptlimit 2000 10000 256M\n"}) {
        std::ofstream(path) << line;
        host::BarFileData data;
        std::string error;
        ASSERT_TRUE(host::ReadBarFile(path, data, error)) << error;
        // ComposeBarFile returns the text without touching the disk, so the absence of the item
        // can be checked directly; find gives npos when the word occurs nowhere.
        EXPECT_EQ(host::ComposeBarFile(data).find("scriptlimit"), std::string::npos) << line;
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// The export's settings: read, kept through a rewrite, left out at their defaults; a bar file
// without them reads as before.
TEST(HostBarFile, ExportSettingsReadAndWrittenBack) {
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    // The two blanks between the thresholds are deliberate input: the composed text below has one.
    // In "1::95" the warning between the colons is left out, which reads as -1 and is written back
    // as nothing.
    std::ofstream(path) << "# mine\nsparkline 20\nthresholds 0:70:90  1::95\nwidget A X=1;\n";
    host::BarFileData data;
    std::string error;
    ASSERT_TRUE(host::ReadBarFile(path, data, error)) << error;
    EXPECT_EQ(data.panel.sparklineWidth, 20u);
    ASSERT_EQ(data.panel.thresholds.size(), 2u);
    EXPECT_EQ(data.panel.thresholds[1].widget, 1);
    EXPECT_EQ(data.panel.thresholds[1].warning, -1);
    EXPECT_EQ(data.panel.thresholds[1].critical, 95);
    // The settings present in the file keep their places below the comment. The display flags and
    // frame colours, which the file does not have, are added with their defaults after them and
    // ahead of the first widget.
    EXPECT_EQ(host::ComposeBarFile(data),
              "# mine\nsparkline 20\nthresholds 0:70:90 1::95\nbarflags 0\n"
              "framecolors 808080 FFFFFF\nwidget A X=1;\n");
    // The same data object is read into again, so the thresholds and the line order of the first
    // file must be dropped. A width of 8 is the default, so the sparkline line disappears from the
    // composed text although the file had it.
    std::ofstream(path) << "sparkline 8\nwidget A X=1;\n";
    ASSERT_TRUE(host::ReadBarFile(path, data, error)) << error;
    EXPECT_EQ(data.panel.sparklineWidth, 8u);
    EXPECT_TRUE(data.panel.thresholds.empty());
    const std::string text = host::ComposeBarFile(data);
    EXPECT_EQ(text.find("sparkline"), std::string::npos) << text;
    EXPECT_EQ(text.find("thresholds"), std::string::npos) << text;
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
        {"scriptlimit 1 2 3M 4\n", ":1: scriptlimit needs"},
        {"scriptlimit 1 2 3X\n", ":1: scriptlimit needs"},
        {"scriptlimit 1 2 2T\n", ":1: scriptlimit needs"},
        {"monitor\n", ":1: monitor needs one name"},
        {"monitor DP-1 HDMI-1\n", ":1: monitor needs one name"},
        {"\nmonitor \x01\r  \n", ":2: monitor needs one name"}, // written, its CR would go
        {"monitor DP\t1\n", ":1: monitor needs one name"},
        {"sparkline 0\n", ":1: sparkline needs"},
        {"sparkline 8 9\n", ":1: sparkline needs"},
        {"thresholds\n", ":1: thresholds needs"},
        {"thresholds 0:70:101\n", ":1: thresholds needs"},
    };
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    for (auto &c : cases) {
        std::ofstream(path) << c[0];
        host::BarFileData data;
        std::string error;
        // EXPECT and not ASSERT, so that one line wrongly accepted does not hide the results of
        // the cases after it.
        EXPECT_FALSE(host::ReadBarFile(path, data, error)) << c[0];
        // Only a part of the message is looked for, which leaves the words before the line number
        // and after the item free to change.
        EXPECT_NE(error.find(c[1]), std::string::npos) << "got: " << error;
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, ReplacesExistingFileWhole) {
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    // Reading this text would fail as an unknown item, so the successful read below proves that
    // WriteBarFile neither needs the old content to parse nor keeps any of it.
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
    // Writing does not make the folder, so this fails, while ReadBarFile takes a path in the same
    // absent folder as an empty bar.
    EXPECT_FALSE(host::WriteBarFile("/nonexistent-dir-xyz/bar", data, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

// Comment lines stay where the user wrote them, whatever happens to the widgets around them.
TEST(HostBarFile, CommentsStayWhereTheyWere) {
    // The text has no framecolors line on purpose: each expected result gains one directly after
    // barflags, where it must not push the closing comment out of last place.
    const std::string original = "# my bar\n"
                                 "\n"
                                 "widget A K=1;\n"
                                 "# between A and B\n"
                                 "widget B K=2;\n"
                                 "  # indented, after B\n"
                                 "barflags 3\n"
                                 "# the end\n";
    // The widgets and flags are set after the original has been read; expected is the whole
    // composed text. Widgets fill the old widget lines by position and not by class: with A
    // destroyed, B moves to the first widget line and so stands above "# between A and B". A
    // widget beyond the old count goes directly below the last widget line, ahead of the comment
    // that followed it.
    struct Case {
        const char *name;
        std::vector<host::BarFileWidget> widgets;
        uint32_t flags;
        const char *expected;
    } cases[] = {
        // clang-format off
        {"unchanged", {{"A", "K=1;"}, {"B", "K=2;"}}, 3,
         "# my bar\n\nwidget A K=1;\n# between A and B\nwidget B K=2;\n"
         "  # indented, after B\nbarflags 3\nframecolors 808080 FFFFFF\n# the end\n"},
        {"changed", {{"A", "K=9;"}, {"B", "K=2;"}}, 0,
         "# my bar\n\nwidget A K=9;\n# between A and B\nwidget B K=2;\n"
         "  # indented, after B\nbarflags 0\nframecolors 808080 FFFFFF\n# the end\n"},
        {"added after the last widget", {{"A", "K=1;"}, {"B", "K=2;"}, {"C", "K=3;"}}, 3,
         "# my bar\n\nwidget A K=1;\n# between A and B\nwidget B K=2;\n"
         "widget C K=3;\n  # indented, after B\nbarflags 3\nframecolors 808080 FFFFFF\n# the end\n"},
        {"one destroyed", {{"B", "K=2;"}}, 3,
         "# my bar\n\nwidget B K=2;\n# between A and B\n"
         "  # indented, after B\nbarflags 3\nframecolors 808080 FFFFFF\n# the end\n"},
        {"none left", {}, 3,
         "# my bar\n\n# between A and B\n"
         "  # indented, after B\nbarflags 3\nframecolors 808080 FFFFFF\n# the end\n"},
        // clang-format on
    };
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    for (const Case &c : cases) {
        std::ofstream(path, std::ios::binary) << original;
        host::BarFileData data;
        std::string error;
        ASSERT_TRUE(host::ReadBarFile(path, data, error)) << error;
        // Only the widgets and flags are replaced. The comments and the order of lines come from
        // what ReadBarFile stored in the same object, so building a new BarFileData here would
        // lose them.
        data.widgets = c.widgets;
        data.displayFlags = c.flags;
        EXPECT_EQ(host::ComposeBarFile(data), c.expected) << c.name;
        // Read back, the same text again: a rewrite of a rewrite changes nothing.
        ASSERT_TRUE(host::WriteBarFile(path, data, error)) << error;
        host::BarFileData again;
        ASSERT_TRUE(host::ReadBarFile(path, again, error)) << error;
        EXPECT_EQ(host::ComposeBarFile(again), c.expected) << c.name;
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, MissingSettingsGoAboveTheFirstWidgetsComments) {
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    // The blank line decides where the settings go: "# top" above it stays at the head of the
    // file, while "# the clock" touches the widget line and must stay attached to it. The two
    // settings are therefore put between them.
    std::ofstream(path) << "# top\n\n# the clock\nwidget A K=1;\n";
    host::BarFileData data;
    std::string error;
    ASSERT_TRUE(host::ReadBarFile(path, data, error)) << error;
    EXPECT_EQ(host::ComposeBarFile(data),
              "# top\n\nbarflags 0\nframecolors 808080 FFFFFF\n# the clock\nwidget A K=1;\n");
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(HostBarFile, NewFileHasHeaderSettingsThenWidgets) {
    // This data was never read from a file, so there are no stored lines to follow and
    // ComposeBarFile uses its own header and order.
    host::BarFileData data;
    data.widgets.push_back({"A", "K=1;"});
    EXPECT_EQ(host::ComposeBarFile(data),
              "# kymobar bar file: display flags, frame colours, widgets\nbarflags 0\n"
              "framecolors 808080 FFFFFF\nwidget A K=1;\n");
}

// A NUL byte would cut the setup string short; it is refused as a bad escape would be, and
// the file is left as it was.
TEST(HostBarFile, NulEscapeRefused) {
    std::string dir = TempDir();
    std::string path = dir + "/bar";
    // The doubled backslash puts the four characters \x00 into the file; it holds no real NUL
    // byte.
    const std::string text = "widget A K=1;\\x00L=2;\n";
    std::ofstream(path, std::ios::binary) << text;
    host::BarFileData data;
    std::string error;
    EXPECT_FALSE(host::ReadBarFile(path, data, error));
    EXPECT_NE(error.find(":1: bad escape"), std::string::npos) << error;
    std::string setup;
    EXPECT_FALSE(host::DecodeBarSetup("a\\x00", setup));
    // The length is given because a string made from the bare literal would end at the NUL and
    // hold just "a", which has nothing to refuse.
    EXPECT_FALSE(host::DecodeBarSetup(std::string("a\0b", 3), setup)); // would be written as \x00
    // Only the zero value is refused: another control byte in the same notation decodes, here to
    // the two bytes 'a' and 1.
    EXPECT_TRUE(host::DecodeBarSetup("a\\x01", setup));
    EXPECT_EQ(setup, "a\x01");
    std::string content;
    // The raw bytes are compared, since the parser cannot read this file.
    ASSERT_TRUE(host::ReadWholeFile(path, content, error));
    EXPECT_EQ(content, text);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// The check makes its temporary file and removes it: the folder is as it was.
TEST(HostBarFile, WritableCheckGivesTheReason) {
    std::string dir = TempDir();
    std::string error;
    // The file itself does not exist yet; a folder that can take it is enough for the check to
    // pass.
    EXPECT_TRUE(host::CheckBarFileWritable(dir + "/bar", error)) << error;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{}) << "the check left a file";
    EXPECT_FALSE(host::CheckBarFileWritable(dir + "/missing/bar", error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    // A FIFO is a telling case because opening one for writing waits for a reader; the check has
    // to recognise it by its type and return.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir, "it is a folder"},
        {dir + "/sub", "it is a folder"},
        {dir + "/fifo", "it is a FIFO"},
        {"/dev/null", "it is a character device"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(host::CheckBarFileWritable(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
        // The message must also name the path, so that the user can tell which file is meant.
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
    // The refused paths are still there and nothing was added beside them. The list is in sorted
    // order, as Entries returns it.
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"fifo", "sub"}));
    // The folder now holds a subfolder and a FIFO, so unlink of one file and rmdir would not clear
    // it.
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// The user's bar file: XDG_CONFIG_HOME when absolute, else HOME/.config; made once as a copy.
TEST(HostUserBar, PathFromTheEnvironmentAndFirstCopy) {
    std::string dir = TempDir();
    const char *oldHome = std::getenv("HOME");
    const char *oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The values are copied because the setenv calls below may invalidate what getenv returned.
    // Afterwards the two old pointers are used only to tell a variable that was unset from one
    // that was empty.
    std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
    // A trailing slash, as in "/c/", must not be doubled in the result, and a relative config path
    // is ignored in favour of HOME. HOME has to be an existing folder only when it is used: with
    // "/c" as the config path the absent home does no harm, while /dev/null exists but is no
    // folder and gives an error.
    struct Case {
        const char *home, *config, *expected; // null: unset; expected null: an error
    } cases[] = {
        {"/tmp", "/c/", "/c/kymo/kymo.bar"},
        {"/tmp", nullptr, "/tmp/.config/kymo/kymo.bar"},
        {"/tmp", "relative", "/tmp/.config/kymo/kymo.bar"},
        {"/nonexistent-home-of-kymo", "/c", "/c/kymo/kymo.bar"},
        {nullptr, nullptr, nullptr},
        // A home folder that is not there is not made: no bar file of the user's.
        {"/nonexistent-home-of-kymo", nullptr, nullptr},
        {"/dev/null", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(no HOME)");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        std::string path, error;
        // The checks in this loop are all EXPECTs: a failing ASSERT would leave the test at once
        // and skip the restoring of the environment below.
        bool ok = host::UserBarPath(path, error);
        EXPECT_EQ(ok, c.expected != nullptr) << (c.home ? c.home : "-");
        if (ok && c.expected)
            EXPECT_EQ(path, c.expected);
        else
            EXPECT_NE(error.find("--bar"), std::string::npos) << error;
    }
    // The environment belongs to the whole process, so tests that run later would see the changed
    // values. A variable that was unset is unset again, not set to an empty string.
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");

    // Neither cfg nor kymo exists yet, so the first call has to make both folders before it can
    // copy the example.
    std::string example = dir + "/example.bar", user = dir + "/cfg/kymo/kymo.bar";
    std::ofstream(example) << "# example\nwidget A K=1;\n";
    bool created = false;
    std::string error, content;
    ASSERT_TRUE(host::EnsureUserBar(user, example, created, error)) << error;
    EXPECT_TRUE(created);
    ASSERT_TRUE(host::ReadWholeFile(user, content, error));
    EXPECT_EQ(content, "# example\nwidget A K=1;\n");
    // The content is changed so that a second copy would show. EnsureUserBar must still return
    // true, and report through created that it made nothing.
    std::ofstream(user) << "# mine\n";
    ASSERT_TRUE(host::EnsureUserBar(user, example, created, error)) << error;
    EXPECT_FALSE(created) << "an existing bar file is the user's";
    ASSERT_TRUE(host::ReadWholeFile(user, content, error));
    EXPECT_EQ(content, "# mine\n");
    std::string empty = dir + "/other/kymo.bar";
    ASSERT_TRUE(host::EnsureUserBar(empty, "", created, error)) << error;
    EXPECT_TRUE(created);
    // A regular file stands where a folder is needed, so making kymo below it fails with the
    // system's "Not a directory", which must reach the caller's message.
    std::ofstream(dir + "/file") << "x";
    EXPECT_FALSE(host::EnsureUserBar(dir + "/file/kymo/kymo.bar", example, created, error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// The folders made for the user's bar are 0700 (XDG base directories); one that exists keeps
// its mode; nothing above the config folder's parent is made.
TEST(HostUserBar, FoldersMadeArePrivateAndExistingOnesKept) {
    std::string dir = TempDir();
    bool created = false;
    std::string error;
    ASSERT_TRUE(host::EnsureUserBar(dir + "/cfg/kymo/kymo.bar", "", created, error)) << error;
    EXPECT_TRUE(created);
    struct stat st;
    for (const char *folder : {"/cfg", "/cfg/kymo"}) {
        ASSERT_EQ(stat((dir + folder).c_str(), &st), 0) << folder;
        // The mask 07777 removes the file type from st_mode and keeps the permissions with the
        // set-id and sticky bits, so an extra bit would fail the comparison too.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    // mkdir applies the process's umask, so the folder has mode 0755 only under a umask such as
    // 022 that clears none of these bits.
    ASSERT_EQ(mkdir((dir + "/open").c_str(), 0755), 0);
    ASSERT_TRUE(host::EnsureUserBar(dir + "/open/kymo/kymo.bar", "", created, error)) << error;
    ASSERT_EQ(stat((dir + "/open").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "an existing folder was changed";
    ASSERT_EQ(stat((dir + "/open/kymo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Here home, .config and kymo are all absent. Making .config would need home first, so the
    // call fails with the system's reason.
    EXPECT_FALSE(host::EnsureUserBar(dir + "/home/.config/kymo/kymo.bar", "", created, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(stat((dir + "/home").c_str(), &st), 0) << "a missing home folder was made";
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(HostTextUtil, EscapeSetupValue) {
    // The characters that separate a setup's keys and values, '=' and ';', become %3D and %3B, and
    // the line break becomes %0D%0A; the blank in "say x" stays as it is.
    EXPECT_EQ(host::EscapeSetupValue("x=1;\r\nsay x"), "x%3D1%3B%0D%0Asay x");
    // The percent sign must be escaped as well, or text such as "50%25" could not be told from an
    // escape. The tab becomes %09, while the bytes E4 and 7F pass unchanged.
    EXPECT_EQ(host::EscapeSetupValue("50% \t\xe4\x7f"), "50%25 %09\xe4\x7f");
    // The explicit length of 1 keeps the NUL; from the literal alone the string would be empty.
    EXPECT_EQ(host::EscapeSetupValue(std::string("\0", 1)), "%00");
}

TEST(HostTextUtil, HelperNames) {
    // The count is fixed here, so adding or removing a helper name means changing this number too.
    EXPECT_EQ(host::HelperNames.size(), 25u);
    EXPECT_TRUE(host::IsHelperName("excHandlerLoud"));
    EXPECT_FALSE(host::IsHelperName("excHandlerQuiet"));
}

} // namespace
