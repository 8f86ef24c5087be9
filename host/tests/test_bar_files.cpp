// test_bar_files.cpp: kymobar as a program and its files: the bar file across kills, failing
// writes, comments and NUL bytes, the user's default bar, files that cannot be opened, the
// command line's --name=value form, run-time figures, and the export for other panels.
#include "kymotest/bar.h"
#include "kymotest/picture.h"
#include "kymotest/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kymotest;

namespace {

using Clock = std::chrono::steady_clock;

// Gives no bar file and no end of the run; callers add --bar or --scenario, and --duration or a
// signal.
std::vector<std::string> Base(const TempDir &dir) {
    return {"--headless", "--plugins", TEST_PLUGIN_DIR, "--log", dir.file("log")};
}

// `a` is taken by value, so the caller's list stays as it was and the additions come last.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The search goes on one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// Waits up to `seconds` for pred().
// How long a running bar is given to show a change (a loaded machine is slow).
constexpr int kWaitMs = 10000;

// A JSON object of one line, as the export writes it.
bool ParseJsonFile(const std::string &path, LogEvent &e) {
    // The closing newline is required, so a file cut short fails here even if the text before it
    // parses. It is then removed, as the parser is given the bare line.
    std::string text = ReadFile(path);
    if (text.empty() || text.back() != '\n')
        return false;
    text.pop_back();
    return ParseLogLine(text, e);
}

// The first pel where `part` differs from `whole` at x offset `x0` ("" when equal).
std::string ComparePart(const Picture &whole, int x0, const Picture &part) {
    // Keeps the loops inside `whole`: with x0 = 30 a part 20 wide just fits a bar 50 wide. A
    // narrower part passes, so callers that care about the width check cx themselves.
    if (part.cy != whole.cy || x0 + part.cx > whole.cx)
        return "size " + std::to_string(part.cx) + "x" + std::to_string(part.cy) + " at " +
               std::to_string(x0) + " of " + std::to_string(whole.cx) + "x" +
               std::to_string(whole.cy);
    for (int y = 0; y < part.cy; ++y)
        for (int x = 0; x < part.cx; ++x)
            if (part.atTop(x, y) != whole.atTop(x0 + x, y))
                return "pel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// ---- the bar file ----------------------------------------------------------------------------

// The file is written only with the whole bar: a bar killed at any moment of its start-up
// leaves every widget in it. The widgets of the real module change their setup strings while
// they are made (the font), so each start has something to write.
TEST(HostBarFileKill, KilledDuringStartUpKeepsEveryWidget) {
    TempDir dir;
    std::string bar = "# three hundred widgets\n";
    // The loop in each script makes the start long enough for kills to land at different points of
    // it. %3D and %3B stand for the equals sign and the semicolon, which would otherwise be read
    // as part of the setup string.
    for (int i = 0; i < 300; ++i)
        bar += "widget RexxKymr WIDTH=4;HEIGHT=10;SCRIPT=do i%3D1 to 2000%3B end;TITLE=w" +
               std::to_string(i) + ";\n";
    // The timed run and the killed runs share these arguments, so the time of the first is a fair
    // upper bound for the moments of the others.
    auto args = [&] {
        return std::vector<std::string>{"--headless", "--plugins", QUAVLET_PLUGIN_DIR, "--duration",
                                        "0",          "--bar",     dir.file("bar")};
    };
    dir.write("bar", bar);
    Clock::time_point start = Clock::now();
    // The full run measures the start and also proves, by the FONT= it leaves in the file, that
    // there is a write for a kill to interrupt.
    Result full = RunBar(args());
    const auto startUp = Clock::now() - start;
    ASSERT_EQ(full.status, 0) << full.err;
    std::string written = ReadFile(dir.file("bar"));
    // The pattern begins with a newline; the comment line at the top of the file lets the first
    // widget match as well.
    ASSERT_EQ(Count(written, "\nwidget RexxKymr "), 300u);
    ASSERT_NE(written.find("FONT="), std::string::npos) << "the start wrote nothing";

    std::random_device rd;
    // Printed with each failed widget count, so that the same moments can be drawn again.
    const unsigned seed = rd();
    std::mt19937 random(seed);
    long long maxUs = std::chrono::duration_cast<std::chrono::microseconds>(startUp).count();
    // Twenty kills must land during the start; one that comes after the bar has ended (a
    // busy machine makes the start's length vary) does not count and another moment is drawn,
    // earlier than the one that missed: the start was shorter than that.
    int killed = 0, tries = 0;
    for (; killed < 20 && tries < 100; ++tries) {
        // The text without fonts is put back for every try; otherwise a start that had finished
        // its write would leave the next one nothing to write.
        dir.write("bar", bar);
        long long us = std::uniform_int_distribution<long long>(0, maxUs)(random);
        int pid = StartBar(args(), dir);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        kill(pid, SIGKILL);
        // WaitBar reports a death by signal as 128 plus its number, here 128 + 9 = 137. Another
        // value means that the bar had ended before the kill.
        if (WaitBar(pid) == 128 + SIGKILL)
            ++killed;
        else
            maxUs = std::max(1LL, us);
        // Checked for missed kills too: old file or new, it must hold the whole bar.
        std::string after = ReadFile(dir.file("bar"));
        EXPECT_EQ(Count(after, "\nwidget RexxKymr "), 300u)
            << "try " << tries << " killed after " << us << " us (seed " << seed << ")";
        // The heading must still stand directly above the first widget, so lines that the writer
        // adds may not come between them.
        EXPECT_NE(after.find("# three hundred widgets\nwidget RexxKymr"), std::string::npos)
            << "try " << tries;
    }
    EXPECT_EQ(killed, 20) << "only " << killed << " of " << tries
                          << " kills landed during the start (" << maxUs << " us)";
}

// A bar whose file already says everything is not written at all (the file keeps its inode).
TEST(HostBarFile, UnchangedBarIsNotWritten) {
    TempDir dir;
    // Already in the form the bar writes, with its barflags and framecolors lines; without them
    // the run would have lines to add.
    const std::string text =
        "# mine\nbarflags 0\nframecolors 808080 FFFFFF\nwidget HostTest WIDTH=10;\n";
    dir.write("bar", text);
    struct stat before, after;
    ASSERT_EQ(stat(dir.file("bar").c_str(), &before), 0);
    Result r = RunBar(With(Base(dir), {"--bar", dir.file("bar"), "--duration", "1000"}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(stat(dir.file("bar").c_str(), &after), 0);
    // A replacement by rename gives the path another inode even when the contents are the same,
    // which comparing the text alone would not show.
    EXPECT_EQ(before.st_ino, after.st_ino) << "rewritten";
    EXPECT_EQ(ReadFile(dir.file("bar")), text);
}

TEST(HostBarFile, CommentsKeptAcrossARun) {
    TempDir dir;
    dir.write("bar",
              "# mine\nbarflags 0\n\n# the first widget\nwidget HostTest WIDTH=10;\n# after it\n");
    // The changed width forces a write. The expected text also gains the framecolors line, placed
    // after barflags and before the blank line that leads to the next comment.
    dir.write("s.txt", "setup WIDTH=20;\n");
    Result r = RunBar(With(Base(dir), {"--bar", dir.file("bar"), "--scenario", dir.file("s.txt")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.file("bar")),
              "# mine\nbarflags 0\nframecolors 808080 FFFFFF\n\n"
              "# the first widget\nwidget HostTest WIDTH=20;\n# after it\n");
}

TEST(HostBarFile, NulInTheBarFileIsRefusedAndTheFileKept) {
    TempDir dir;
    // The doubled backslash puts the four characters \x00 into the file, not a zero byte, so it is
    // the reading of escapes that has to refuse it.
    const std::string text = "widget HostTest WIDTH=10;\\x00TOOLTIP=x;\n";
    dir.write("bar", text);
    Result r = RunBar(With(Base(dir), {"--bar", dir.file("bar"), "--duration", "0"}));
    EXPECT_EQ(r.status, 1);
    // The 1 is the line of the bar file in which the escape stands.
    EXPECT_NE(r.err.find(":1: bad escape"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.file("bar")), text);
}

TEST(HostBarFile, UnwritableAtStartIsAnErrorBeforeAnythingRuns) {
    TempDir dir;
    dir.write("bar", "widget HostTest WIDTH=10;\n");
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(dir.file("folder").c_str(), dir.file("link-to-folder").c_str()), 0);
    const std::string null = DeviceNode(dir, "null"), zero = DeviceNode(dir, "zero");
    struct Case {
        std::string bar, reason;
    } cases[] = {
        {dir.file("folder"), "it is a folder, not a regular file"},
        {dir.file("link-to-folder"), "it is a folder, not a regular file"},
        {dir.file("missing/bar"), "No such file or directory"},
        // Neither read without end nor blocked on: refused before anything is read.
        {dir.file("fifo"), "it is a FIFO, not a regular file"},
        {null, "it is a character device, not a regular file"},
        {zero, "it is a character device, not a regular file"},
    };
    for (const Case &c : cases) {
        // All cases share one log path. None may get as far as creating the log, so it has to be
        // empty after each of them.
        Result r = RunBar(With(Base(dir), {"--bar", c.bar, "--duration", "0"}));
        EXPECT_EQ(r.status, 1) << c.bar;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.bar << ": " << r.err;
        EXPECT_NE(r.err.find(c.bar), std::string::npos) << "the file is not named: " << r.err;
        EXPECT_EQ(ReadFile(dir.file("log")), "") << "something ran: " << c.bar;
    }
    // lstat looks at the node itself. A bar that wrote a new file and renamed it over the path
    // would have left a regular file here.
    struct stat st;
    ASSERT_EQ(lstat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << null << " was replaced";
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // No case names this file, so it must be as it was written.
    EXPECT_EQ(ReadFile(dir.file("bar")), "widget HostTest WIDTH=10;\n");
}

// A write that fails while the bar runs: one message, the old file intact, the next change
// written once the file can be written again; exit status 1 when the last write failed.
TEST(HostBarFile, WriteFailingMidRunIsReportedOnceAndRetried) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    const std::string bar = dir.file("sub/bar");
    dir.write("sub/bar", "widget HostTest TIMER=100;ONTICK=count;\n");
    // The bar file's folder taken away and a file put in its place: every write now fails.
    auto breakFolder = [&] {
        // An ASSERT that fails in here leaves only the lambda; the test itself goes on.
        ASSERT_EQ(rename(dir.file("sub").c_str(), dir.file("away").c_str()), 0);
        dir.write("sub", "not a folder");
    };
    auto mendFolder = [&] {
        // The file has to go first, because a folder cannot be renamed onto an existing regular
        // file.
        ASSERT_EQ(unlink(dir.file("sub").c_str()), 0);
        ASSERT_EQ(rename(dir.file("away").c_str(), dir.file("sub").c_str()), 0);
    };
    int pid = StartBar(With(Base(dir), {"--realtime", "--bar", bar}), dir);
    ASSERT_GT(pid, 0);
    // TICKS= is not in the file as made, so its appearance proves that one write succeeded before
    // the folder is taken away.
    ASSERT_TRUE(
        WaitUntil([&] { return ReadFile(bar).find("TICKS=") != std::string::npos; }, kWaitMs));
    breakFolder();
    // Read after the move, when the bar's path no longer leads to this file. Read earlier, it
    // could miss a tick written in between.
    std::string before = ReadFile(dir.file("away/bar"));
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(dir.file("err")).find("cannot write") != std::string::npos; },
        kWaitMs));
    // At a tick every 100 ms this gives about five more failing writes, and still only one message
    // may be there.
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // several failing changes
    std::string err = ReadFile(dir.file("err"));
    EXPECT_EQ(Count(err, "cannot write"), 1u) << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(dir.file("away/bar")), before) << "the old file was touched";

    mendFolder();
    // The folder comes back with the contents kept in `before`, so any difference is a new write
    // by the bar.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(bar) != before; }, kWaitMs)) << "no retry";
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(dir.file("err")).find("written again") != std::string::npos; },
        kWaitMs));

    // A failure after a success is reported anew: the count goes from one to two, once for each
    // time the folder is broken.
    breakFolder();
    EXPECT_TRUE(
        WaitUntil([&] { return Count(ReadFile(dir.file("err")), "cannot write") == 2; }, kWaitMs));
    // Stopped while the folder is still broken, so the last write cannot succeed and the exit
    // status has to say so.
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 1) << "the bar's last changes are not in its file";
    // The bar has ended, so what is read below is the file of its last successful write.
    mendFolder();
    auto errors = Events(ReadLog(dir.file("log")), "error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]["file"], bar);
    EXPECT_NE(errors[0]["text"].find("Not a directory"), std::string::npos);
    std::string last = ReadFile(bar);
    // rfind with position 0 can match only at the start, so this tests a prefix. It stops before
    // the tick number, which differs from run to run.
    EXPECT_EQ(
        last.rfind(
            "barflags 0\nframecolors 808080 FFFFFF\nwidget HostTest TIMER=100;ONTICK=count;TICKS=",
            0),
        0u)
        << last;
}

// Without --bar, scripts and scenario: the user's bar file, made from the example bar once.
TEST(HostUserBar, MadeOnceFromTheExampleThenUsed) {
    TempDir dir;
    const char *oldConfig = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv gave. At the end
    // the pointer only tells whether the variable was set, so an empty value is restored as empty
    // and not removed.
    std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    const std::string user = dir.file("cfg") + "/kymo/kymo.bar";

    // Neither --bar nor --plugins is given: this run depends on the program's own defaults for
    // both.
    Result first = RunBar({"--headless", "--duration", "0", "--log", dir.file("log")});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Count(first.err, "made the bar file " + user + " from the example bar"), 1u)
        << first.err;
    std::string made = ReadFile(user);
    EXPECT_EQ(made.rfind("# desktop.bar", 0), 0u) << made;
    EXPECT_EQ(Count(made, "\nwidget RexxKymr "), 4u);
    EXPECT_EQ(Events(ReadLog(dir.file("log")), "size").size(), 4u);

    Result second = RunBar({"--headless", "--duration", "0"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err.find("made the bar file"), std::string::npos) << second.err;

    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the next bar starts. Width 33 then shows that the user's edit is used and not made over from
    // the example.
    std::ofstream(user) << "widget HostTest WIDTH=33;\n";
    Result third = RunBar(
        {"--headless", "--duration", "0", "--plugins", TEST_PLUGIN_DIR, "--log", dir.file("log")});
    EXPECT_EQ(third.status, 0) << third.err;
    auto sizes = Events(ReadLog(dir.file("log")), "size");
    // The first run logged four sizes under the same name; a single one here also means that the
    // log was begun afresh.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0]["cx"], "33");
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// ---- files that cannot be opened, the command line -------------------------------------------

TEST(HostBarErrors, FilesThatCannotBeOpenedCarryTheReason) {
    TempDir dir;
    mkdir(dir.file("empty").c_str(), 0755);
    // A regular file used as a folder in the last case, which gives "Not a directory" where a
    // missing folder gives "No such file or directory".
    dir.write("file", "x");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--plugins", dir.file("missing")},
         "cannot open the plug-in folder '" + dir.file("missing") + "': No such file or directory"},
        {{"--plugins", dir.file("empty")}, "holds no module"},
        {{"--plugins", TEST_PLUGIN_DIR, "--scenario", dir.file("missing.txt")},
         "No such file or directory"},
        {{"--plugins", TEST_PLUGIN_DIR, "--log", dir.file("missing/log")},
         "cannot write the log " + dir.file("missing/log") + ": No such file or directory"},
        {{"--plugins", TEST_PLUGIN_DIR, "--snapshot", dir.file("missing/b.png")},
         "cannot write the snapshot " + dir.file("missing/b.png") + ": No such file or directory"},
        {{"--plugins", TEST_PLUGIN_DIR, "--export", dir.file("file/out")}, "Not a directory"},
    };
    // The cases bring their own --plugins, since an option given twice is refused. The message is
    // checked besides the status, because an unrelated error would end with 1 as well.
    for (const Case &c : cases) {
        Result r =
            RunBar(With({"--headless", "--duration", "0", "--bar", dir.file("bar")}, c.args));
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err;
    }
}

TEST(HostBarCli, ValuesAfterEqualsSignsAndRepeatedOptions) {
    TempDir dir;
    dir.write("bar", "widget HostTest WIDTH=21;\n");
    // The folder's name is joined to the option by the compiler, so TEST_PLUGIN_DIR has to be a
    // string literal.
    Result r = RunBar({"--headless", "--plugins=" TEST_PLUGIN_DIR, "--duration=0",
                       "--bar=" + dir.file("bar"), "--log=" + dir.file("log")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto sizes = Events(ReadLog(dir.file("log")), "size");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0]["cx"], "21");
    // The two ways of writing the option count as the same one. A wrong command line ends with 2,
    // while files that cannot be opened end with 1.
    Result twice = RunBar({"--headless", "--log", dir.file("a"), "--log=" + dir.file("b")});
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("option --log is given more than once"), std::string::npos)
        << twice.err;
}

TEST(HostBarSignals, SnapshotWrittenAfterASignal) {
    TempDir dir;
    dir.write("bar", "widget HostTest WIDTH=25;BG=FF0000;\n");
    // Without --duration this bar runs until the signal, so the snapshot can only come from an
    // orderly end.
    int pid = StartBar(With(Base(dir), {"--realtime", "--bar", dir.file("bar"), "--snapshot",
                                        dir.file("bar.png")}),
                       dir);
    ASSERT_GT(pid, 0);
    // The logged size shows that the widget has been made; a signal sent earlier might find an
    // empty bar.
    ASSERT_TRUE(
        WaitUntil([&] { return !Events(ReadLog(dir.file("log")), "size").empty(); }, kWaitMs));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
    Picture pic;
    ASSERT_TRUE(ReadPng(dir.file("bar.png"), pic));
    EXPECT_EQ(pic.cx, 25);
    EXPECT_EQ(pic.atTop(5, 5), 0xFF0000u);
    EXPECT_EQ(Events(ReadLog(dir.file("log")), "signal").size(), 1u);
}

// ---- run-time figures ------------------------------------------------------------------------

double Number(const LogEvent &e, const std::string &key) {
    // atof gives 0 for text that is not a number.
    return std::atof(e[key].c_str());
}

TEST(HostBarStats, FiguresGrowWithTheScriptsWork) {
    TempDir dir;
    // The loops differ by a factor of 10000. The averages are only asked to differ by more than 5,
    // as each run also has a cost that does not depend on its loop.
    dir.write("bar", "widget RexxKymr REFRESH=500;SCRIPT=do i%3D1 to 100%3B end;\n"
                     "widget RexxKymr REFRESH=500;SCRIPT=do i%3D1 to 1000000%3B end;\n");
    Result r = RunBar({"--headless", "--plugins", QUAVLET_PLUGIN_DIR, "--bar", dir.file("bar"),
                       "--duration", "3000", "--stats", "--log-runs", "--log", dir.file("log")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto log = ReadLog(dir.file("log"));
    auto stats = Events(log, "stats");
    ASSERT_EQ(stats.size(), 2u);
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(stats[w]["widget"], std::to_string(w));
        EXPECT_EQ(stats[w]["ticks"], "6") << "a tick every 500 ms for 3 s";
        EXPECT_GE(Number(stats[w], "paints"), 1);
        EXPECT_GE(Number(stats[w], "tick_worst_ms"), Number(stats[w], "tick_average_ms"));
        // The ticks are counted again from the single events that --log-runs writes, so the
        // summary is checked against another source.
        size_t ticks = 0;
        for (const LogEvent &e : Events(log, "tick"))
            ticks += e["widget"] == std::to_string(w);
        EXPECT_EQ(ticks, 6u);
    }
    EXPECT_GT(Number(stats[1], "tick_average_ms"), 5 * Number(stats[0], "tick_average_ms"))
        << "a script that loops longer shows a larger average";
    EXPECT_NE(r.err.find("run-time figures"), std::string::npos) << r.err;
    // The exact spaces are part of the check: widget number, class and tick count stand in fixed
    // columns.
    EXPECT_NE(r.err.find("     1 RexxKymr            6 "), std::string::npos) << r.err;
}

TEST(HostBarStats, Sigusr1PrintsTheFiguresWhileTheBarRuns) {
    TempDir dir;
    dir.write("bar", "widget HostTest TIMER=100;ONTICK=count;\n");
    int pid = StartBar(With(Base(dir), {"--realtime", "--bar", dir.file("bar")}), dir);
    ASSERT_GT(pid, 0);
    // SIGUSR1 ends a process that has not set a handler for it, so the signal must wait until the
    // bar is known to be running.
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(dir.file("bar")).find("TICKS=") != std::string::npos; }, kWaitMs));
    kill(pid, SIGUSR1);
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(dir.file("err")).find("run-time figures") != std::string::npos; }, 3,
        kWaitMs));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0);
    EXPECT_EQ(Count(ReadFile(dir.file("err")), "run-time figures"), 1u)
        << "without --stats, only on SIGUSR1";
}

// ---- export for other panels -----------------------------------------------------------------

const char Tooltip[] = "a<b&c\"d \xc3\xa4 \xe4";

TEST(HostBarExport, FilesHoldThePelsAndTheEscapedTexts) {
    TempDir dir;
    // The tooltip holds markup characters, a quote, an a-umlaut in UTF-8 and the single byte E4,
    // which is not valid UTF-8. The %25 in the title is an escaped percent sign.
    dir.write("bar", std::string("widget HostTest WIDTH=30;BG=FF0000;TOOLTIP=") + Tooltip +
                         ";TITLE=Load 50%25;\nwidget HostTest WIDTH=20;BG=00FF00;\n");
    // A link planted where a file goes is replaced, never written through.
    ASSERT_EQ(mkdir(dir.file("exp").c_str(), 0755), 0);
    dir.write("target", "keep");
    ASSERT_EQ(symlink(dir.file("target").c_str(), (dir.file("exp") + "/0.json").c_str()), 0);
    Result r = RunBar(With(Base(dir), {"--bar", dir.file("bar"), "--duration", "500", "--export",
                                       dir.file("exp"), "--snapshot", dir.file("bar.png")}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The exported files name their folder by its resolved path, which differs from the one given
    // when the temporary folder lies behind a link.
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.file("exp").c_str(), real), nullptr);
    const std::string exp = real;

    LogEvent json;
    ASSERT_TRUE(ParseJsonFile(exp + "/0.json", json)) << ReadFile(exp + "/0.json");
    EXPECT_EQ(json["tooltip"], Tooltip);
    EXPECT_EQ(json["text"], Tooltip);
    // "Load 50%" becomes load-50: lower case, a hyphen for the space, and the percent sign
    // dropped.
    EXPECT_EQ(json["class"], "[\"load-50\"]") << "a CSS-safe name of the title";
    // A widget that does not answer the host's query of its samples: the tooltip's first
    // line as text, no percentage and no line of blocks.
    EXPECT_EQ(
        ReadFile(exp + "/0.json"),
        "{\"text\":\"a<b&c\\\"d \xc3\xa4 \\u00e4\",\"tooltip\":\"a<b&c\\\"d \xc3\xa4 \\u00e4\","
        "\"class\":[\"load-50\"]}\n");
    EXPECT_NE(access((exp + "/0.txt").c_str(), F_OK), 0);
    // The tooltip is escaped for markup here, and the single byte becomes &#xE4;. The program and
    // the folder are in single quotes because the click is run as a shell command.
    EXPECT_EQ(ReadFile(exp + "/0.genmon"),
              "<img>" + exp +
                  "/0.png</img><tool>a&lt;b&amp;c&quot;d \xc3\xa4 &#xE4;</tool><click>'" +
                  KYMOBAR_PATH + "' --export '" + exp + "' --click 0</click>\n");
    ASSERT_TRUE(ParseJsonFile(exp + "/1.json", json)) << ReadFile(exp + "/1.json");
    EXPECT_EQ(json["class"], "[\"hosttest\"]") << "without a title: the widget's class";
    EXPECT_EQ(json["tooltip"], "");

    Picture whole, bar, w0, w1;
    ASSERT_TRUE(ReadPng(dir.file("bar.png"), whole));
    ASSERT_TRUE(ReadPng(exp + "/bar.png", bar));
    ASSERT_TRUE(ReadPng(exp + "/0.png", w0));
    ASSERT_TRUE(ReadPng(exp + "/1.png", w1));
    EXPECT_EQ(ComparePart(whole, 0, bar), "");
    // ComparePart accepts a part that is too narrow, so the full width of 30 + 20 is checked
    // separately.
    EXPECT_EQ(bar.cx, 50);
    EXPECT_EQ(w0.cx, 30);
    EXPECT_EQ(ComparePart(whole, 0, w0), "");
    // The second widget begins at x = 30, where the first one ends.
    EXPECT_EQ(ComparePart(whole, 30, w1), "");
    EXPECT_EQ(w1.atTop(3, 3), 0x00FF00u);
    std::string left;
    if (DIR *d = opendir(exp.c_str())) {
        // Every name with a leading dot counts, so the click socket .kymobar-click must be gone as
        // well once the bar has ended.
        while (dirent *e = readdir(d))
            if (e->d_name[0] == '.' && std::string(e->d_name) != "." &&
                std::string(e->d_name) != "..")
                left += std::string(e->d_name) + " ";
        closedir(d);
    }
    EXPECT_EQ(left, "") << "temporary files left";
    EXPECT_EQ(ReadFile(dir.file("target")), "keep");
    struct stat st;
    // lstat does not follow links, so a regular file here means that the planted link itself was
    // replaced.
    ASSERT_EQ(lstat((exp + "/0.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// A widget destroyed on purpose leaves no files behind for a panel to show frozen.
TEST(HostBarExport, DestroyedWidgetsFilesGo) {
    TempDir dir;
    // Both widgets get 300 ms before the first is destroyed, and the bar gets 300 more to export
    // what remains.
    dir.write("s.txt",
              "widget WIDTH=10;\nwidget WIDTH=12;\nadvance 300\n@0 destroy\nadvance 300\n");
    Result r =
        RunBar(With(Base(dir), {"--scenario", dir.file("s.txt"), "--export", dir.file("exp")}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *f : {"0.png", "0.json", "0.genmon"})
        EXPECT_NE(access((dir.file("exp") + "/" + f).c_str(), F_OK), 0) << f;
    Picture bar;
    ASSERT_TRUE(ReadPng(dir.file("exp") + "/bar.png", bar));
    // Only the second widget is left, 12 wide of the former 22. It keeps its number, so its files
    // are still called 1.
    EXPECT_EQ(bar.cx, 12);
    EXPECT_EQ(access((dir.file("exp") + "/1.json").c_str(), F_OK), 0);
}

// A widget that repaints every 20 ms is exported at most every 100 ms of the bar's clock.
TEST(HostBarExport, AtMostTenTimesASecond) {
    TempDir dir;
    dir.write("bar", "widget HostTest TIMER=20;ONTICK=count;\n");
    Result r = RunBar(With(
        Base(dir), {"--bar", dir.file("bar"), "--duration", "2000", "--export", dir.file("exp")}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<LogEvent> exports;
    // The export at the end may follow the one before it by less than 100 ms, so it is left out of
    // the count and the distances.
    for (const LogEvent &e : Events(ReadLog(dir.file("log")), "export"))
        if (!e.has("end")) // the last picture when the bar ends
            exports.push_back(e);
    // In 2000 ms the widget ticks about 100 times, but one export per 100 ms allows 20 and one at
    // the start. The lower bound catches a bar that hardly exports.
    EXPECT_GE(exports.size(), 15u);
    EXPECT_LE(exports.size(), 21u);
    for (size_t i = 1; i < exports.size(); ++i)
        EXPECT_GE(Number(exports[i], "clock") - Number(exports[i - 1], "clock"), 100) << i;
}

// Readers never see a file half written: each is written beside its place and renamed.
TEST(HostBarExport, ReaderInALoopNeverSeesAPartialFile) {
    TempDir dir;
    dir.write("bar",
              std::string("widget HostTest TIMER=20;ONTICK=count;WIDTH=200;HEIGHT=40;TOOLTIP=") +
                  Tooltip + ";\n");
    const std::string exp = dir.file("exp");
    // The flag is the only variable both threads use at the same time. The counters and badWhat
    // are plain because they are read after the join.
    std::atomic<bool> done{false};
    int reads = 0, bad = 0;
    std::string badWhat;
    std::thread reader([&] {
        while (!done) {
            // Before the first export there is no file, and that is not counted as a bad read.
            if (access((exp + "/0.json").c_str(), F_OK) == 0) {
                LogEvent e;
                ++reads;
                if (!ParseJsonFile(exp + "/0.json", e) || e["tooltip"] != Tooltip) {
                    ++bad;
                    badWhat = ReadFile(exp + "/0.json");
                }
            }
            Picture pic;
            if (access((exp + "/0.png").c_str(), F_OK) == 0) {
                ++reads;
                if (!ReadPng(exp + "/0.png", pic) || pic.cx != 200 || pic.cy != 40) {
                    ++bad;
                    badWhat = "0.png";
                }
            }
        }
    });
    // Run in real time, so that the exports are spread over 1.5 s while the reader loops beside
    // them.
    Result r = RunBar(With(Base(dir), {"--bar", dir.file("bar"), "--realtime", "--duration", "1500",
                                       "--export", exp}));
    // The thread is stopped and joined before the first ASSERT: leaving the test with it still
    // running would terminate the whole program.
    done = true;
    reader.join();
    ASSERT_EQ(r.status, 0) << r.err;
    // Both counts guard against an empty success: there were replacements to catch, and the reader
    // looked often enough to meet them.
    EXPECT_GT(Events(ReadLog(dir.file("log")), "export").size(), 8u);
    EXPECT_GT(reads, 50);
    EXPECT_EQ(bad, 0) << badWhat;
}

} // namespace
