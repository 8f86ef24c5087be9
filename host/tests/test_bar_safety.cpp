// test_bar_safety.cpp: kymobar never damages a file and never writes where it should not:
// devices, FIFOs and huge files refused, planted links never followed, the bar file's mode,
// link and hard links kept, a read-only bar file left alone, one bar per bar file, paths fixed
// at start, the user's folders private and a missing home folder not made.
#include "kymotest/bar.h"
#include "kymotest/setuptext.h"
#include "kymotest/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kymotest;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// How long a running bar is given to show a change (a loaded machine is slow).
constexpr int kWaitMs = 20000;

// Runs the bar and waits at most `seconds` for it; a bar still running then is killed and
// -1 returned (a read without end or a blocked open).
Result RunWithin(const std::vector<std::string> &args, const TempDir &dir, double seconds = 30) {
    Result r;
    int pid = StartBar(args, dir);
    if (pid < 0)
        return r;
    r.status = WaitBarFor(pid, static_cast<int>(seconds * 1000));
    r.out = ReadFile(dir.file("out"));
    r.err = ReadFile(dir.file("err"));
    return r;
}

// Ends a bar left running when a test stops early (a failed ASSERT).
struct KillAtEnd {
    int pid;
    ~KillAtEnd() {
        if (pid > 0 && kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

std::string RealPath(const std::string &path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

struct stat StatOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::vector<std::string> Base(const TempDir &dir) {
    return {"--headless", "--plugins", TEST_PLUGIN_DIR, "--log", dir.file("log")};
}

// ---- what is read and what is replaced -------------------------------------------------------

// Scenario, script, snapshot and log on a FIFO or a device: refused at once with the file's
// name and exit 1, never read without end nor blocked on.
TEST(HostBarSafety, DevicesAndFifosAreRefusedAtOnce) {
    TempDir dir;
    dir.write("bar", "widget HostTest WIDTH=10;\n");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    const std::string null = DeviceNode(dir, "null"), zero = DeviceNode(dir, "zero");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--scenario", dir.file("fifo")}, dir.file("fifo") + "': it is a FIFO"},
        {{"--scenario", zero}, "'" + zero + "': it is a character device"},
        {{dir.file("fifo")}, dir.file("fifo") + "': it is a FIFO"},
        {{zero}, "'" + zero + "': it is a character device"},
        {{"--snapshot", dir.file("fifo")}, "snapshot " + dir.file("fifo") + ": it is a FIFO"},
        {{"--snapshot", null}, "snapshot " + null + ": it is a character device"},
        {{"--snapshot", dir.file("folder")}, "snapshot " + dir.file("folder") + ": it is a folder"},
        // A FIFO nobody reads: the log cannot be written, said at once.
        {{"--log", dir.file("fifo")}, "cannot write the log " + dir.file("fifo")},
        {{"--log", dir.file("folder")}, "cannot write the log " + dir.file("folder")},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"--headless", "--plugins", TEST_PLUGIN_DIR, "--duration",
                                      "0",          "--bar",     dir.file("bar")};
        Result r = RunWithin(With(args, c.args), dir);
        EXPECT_EQ(r.status, 1) << c.message << " (-1: still running after 30 s)";
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err;
    }
    EXPECT_TRUE(S_ISCHR(StatOf(null).st_mode)) << null << " was replaced";
    EXPECT_TRUE(S_ISFIFO(StatOf(dir.file("fifo")).st_mode));
}

// A log may go to a device or to a FIFO that a reader holds open: it is written there.
TEST(HostBarSafety, LogGoesToADeviceOrAReadFifo) {
    TempDir dir;
    dir.write("bar", "widget HostTest WIDTH=10;\n");
    Result r = RunWithin(
        With(Base(dir), {"--bar", dir.file("bar"), "--duration", "0", "--log", "/dev/null"}), dir);
    EXPECT_EQ(r.status, 2) << "--log twice: " << r.err; // Base has one already
    r = RunWithin({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"),
                   "--duration", "0", "--log", "/dev/null"},
                  dir);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    int reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    r = RunWithin({"--headless", "--plugins", TEST_PLUGIN_DIR, "--bar", dir.file("bar"),
                   "--duration", "0", "--log", dir.file("fifo")},
                  dir);
    EXPECT_EQ(r.status, 0) << r.err;
    char buffer[4096];
    ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(buffer, static_cast<size_t>(n)).find("\"ev\":\"size\""),
              std::string::npos);
}

// Above 64 MiB a bar file, scenario or script is refused, without reading it.
TEST(HostBarSafety, FilesAbove64MiBAreRefused) {
    TempDir dir;
    dir.write("small", "widget HostTest WIDTH=10;\n");
    for (const char *name : {"big.bar", "big.txt"}) {
        int fd = open(dir.file(name).c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, (off_t(64) << 20) + 1), 0); // sparse: no disk space
        close(fd);
    }
    struct Case {
        std::vector<std::string> args;
        std::string file;
    } cases[] = {
        {{"--bar", dir.file("big.bar")}, dir.file("big.bar")},
        {{"--bar", dir.file("small"), "--scenario", dir.file("big.txt")}, dir.file("big.txt")},
        {{"--bar", dir.file("small"), dir.file("big.txt")}, dir.file("big.txt")},
    };
    for (const Case &c : cases) {
        Result r = RunWithin(
            With({"--headless", "--plugins", TEST_PLUGIN_DIR, "--duration", "0"}, c.args), dir);
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_NE(r.err.find("'" + c.file + "': it holds more than 64 MiB"), std::string::npos)
            << r.err;
    }
}

// A link planted where the bar once made its temporary file ("BAR.new") is never followed:
// neither at start nor while the bar runs; the bar file stays a regular file.
TEST(HostBarSafety, PlantedTemporaryLinkIsNeverFollowed) {
    TempDir dir;
    dir.write("victim", "precious\n");
    dir.write("bar", "widget HostTest TIMER=100;ONTICK=count;\n");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("bar.new").c_str()), 0);
    int pid = StartBar(With(Base(dir), {"--realtime", "--bar", dir.file("bar")}), dir);
    KillAtEnd guard_pid{pid};
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(dir.file("bar")).find("TICKS=2") != std::string::npos; }, kWaitMs))
        << ReadFile(dir.file("err"));
    // Planted again during the run, under the names a careless writer might use.
    unlink(dir.file("bar.new").c_str());
    for (const char *name : {"bar.new", ".bar.new", "bar.tmp", "bar~"})
        ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file(name).c_str()), 0);
    const std::string seen = ReadFile(dir.file("bar"));
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(dir.file("bar")) != seen; }, kWaitMs));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitBar(pid), 0) << ReadFile(dir.file("err"));
    EXPECT_EQ(ReadFile(dir.file("victim")), "precious\n");
    EXPECT_TRUE(S_ISREG(StatOf(dir.file("bar")).st_mode)) << "the bar file became a link";
    EXPECT_NE(ReadFile(dir.file("bar")).find("TICKS="), std::string::npos);
}

// The export's probe and its files: a link planted at a name is replaced, never written
// through, and the victim keeps its text.
TEST(HostBarSafety, ExportNeverWritesThroughPlantedLinks) {
    TempDir dir;
    dir.write("victim", "precious\n");
    dir.write("bar", "widget HostTest WIDTH=20;BG=FF0000;\n");
    ASSERT_EQ(mkdir(dir.file("exp").c_str(), 0755), 0);
    for (const char *name : {".kymobar-probe", "0.png", "bar.png", "0.genmon"})
        ASSERT_EQ(symlink(dir.file("victim").c_str(), (dir.file("exp") + "/" + name).c_str()), 0);
    Result r = RunWithin(With(Base(dir), {"--bar", dir.file("bar"), "--duration", "500", "--export",
                                          dir.file("exp")}),
                         dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.file("victim")), "precious\n");
    for (const char *name : {"0.png", "bar.png", "0.genmon"}) {
        struct stat st = StatOf(dir.file("exp") + "/" + name);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_GT(st.st_size, 0) << name;
    }
    EXPECT_EQ(ReadFile(dir.file("exp") + "/0.png").rfind("\x89PNG", 0), 0u);
}

// ---- the owner's choices ---------------------------------------------------------------------

// The bar file keeps its mode, stays a link to its target, keeps its hard links.
TEST(HostBarSafety, BarFileKeepsModeLinkAndHardLinks) {
    TempDir dir;
    const std::string text = "widget HostTest WIDTH=10;\n";
    const std::string scenario = "setup WIDTH=20;\n";
    dir.write("s.txt", scenario);
    auto run = [&](const std::string &bar) {
        return RunWithin(With(Base(dir), {"--bar", bar, "--scenario", dir.file("s.txt")}), dir);
    };
    for (mode_t mode : {0600, 0640, 0700}) {
        dir.write("bar", text);
        ASSERT_EQ(chmod(dir.file("bar").c_str(), mode), 0);
        Result r = run(dir.file("bar"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(ReadFile(dir.file("bar")).find("WIDTH=20;"), std::string::npos);
        EXPECT_EQ(StatOf(dir.file("bar")).st_mode & 07777, mode) << std::oct << mode;
    }
    // ~/.config/kymo/kymo.bar -> ~/dotfiles/kymo.bar
    ASSERT_EQ(mkdir(dir.file("dotfiles").c_str(), 0755), 0);
    dir.write("dotfiles/kymo.bar", text);
    ASSERT_EQ(symlink("dotfiles/kymo.bar", dir.file("linked.bar").c_str()), 0);
    Result r = run(dir.file("linked.bar"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(S_ISLNK(StatOf(dir.file("linked.bar")).st_mode)) << "the link was replaced";
    EXPECT_NE(ReadFile(dir.file("dotfiles/kymo.bar")).find("WIDTH=20;"), std::string::npos)
        << "the target kept the old text";
    // Hard links stay one file.
    dir.write("hard.bar", text);
    ASSERT_EQ(link(dir.file("hard.bar").c_str(), dir.file("other-name.bar").c_str()), 0);
    r = run(dir.file("hard.bar"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(StatOf(dir.file("hard.bar")).st_nlink, 2u) << "the hard link was split";
    EXPECT_EQ(ReadFile(dir.file("other-name.bar")), ReadFile(dir.file("hard.bar")));
    EXPECT_NE(ReadFile(dir.file("other-name.bar")).find("WIDTH=20;"), std::string::npos);
}

// A read-only bar file: said once on standard error and in the log, never replaced, and the
// bar runs all the same.
TEST(HostBarSafety, ReadOnlyBarFileIsReportedOnceAndKept) {
    TempDir dir;
    const std::string text = "widget HostTest TIMER=100;ONTICK=count;\n";
    dir.write("bar", text);
    ASSERT_EQ(chmod(dir.file("bar").c_str(), 0444), 0);
    const ino_t inode = StatOf(dir.file("bar")).st_ino;
    Result r = RunWithin(With(Base(dir), {"--bar", dir.file("bar"), "--duration", "1000"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    size_t first = r.err.find("read-only");
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("read-only", first + 1), std::string::npos) << "more than once: " << r.err;
    auto log = ReadLog(dir.file("log"));
    auto errors = Events(log, "error");
    ASSERT_EQ(errors.size(), 1u) << DumpLog(log);
    EXPECT_EQ(errors[0]["file"], dir.file("bar"));
    EXPECT_EQ(Events(log, "size").size(), 1u) << "the bar did not run";
    EXPECT_EQ(ReadFile(dir.file("bar")), text);
    EXPECT_EQ(StatOf(dir.file("bar")).st_ino, inode);
    EXPECT_EQ(StatOf(dir.file("bar")).st_mode & 07777, 0444u);
}

// ---- one bar per bar file --------------------------------------------------------------------

TEST(HostBarSafety, SecondBarOnTheSameFileIsRefusedUntilTheFirstEnds) {
    TempDir dir;
    TempDir second;
    dir.write("bar", "widget HostTest TIMER=100;ONTICK=count;\n");
    ASSERT_EQ(symlink(dir.file("bar").c_str(), second.file("same.bar").c_str()), 0);
    int first = StartBar(With(Base(dir), {"--realtime", "--bar", dir.file("bar")}), dir);
    KillAtEnd guard_first{first};
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(dir.file("bar")).find("TICKS=") != std::string::npos; }, kWaitMs));
    const std::string expected = "the bar file " + RealPath(dir.file("bar")) +
                                 " is in use by process " + std::to_string(first);
    // By the same name and through a link to it.
    for (const std::string &name : {dir.file("bar"), second.file("same.bar")}) {
        Result r = RunWithin({"--headless", "--plugins", TEST_PLUGIN_DIR, "--duration", "0",
                              "--bar", name, "--log", second.file("log")},
                             second);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find(expected), std::string::npos) << "got: " << r.err;
        EXPECT_EQ(ReadFile(second.file("log")), "") << "the second bar ran";
    }
    // A bar killed outright leaves no lock behind.
    kill(first, SIGKILL);
    EXPECT_EQ(WaitBar(first), 128 + SIGKILL);
    Result r = RunWithin(
        {"--headless", "--plugins", TEST_PLUGIN_DIR, "--duration", "0", "--bar", dir.file("bar")},
        second);
    EXPECT_EQ(r.status, 0) << r.err;
    // Two at once again, the second started while the first holds it, then the first ends.
    int again = StartBar({"--headless", "--plugins", TEST_PLUGIN_DIR, "--log", dir.file("log2"),
                          "--realtime", "--bar", dir.file("bar")},
                         dir);
    KillAtEnd guard_again{again};
    ASSERT_GT(again, 0);
    ASSERT_TRUE(
        WaitUntil([&] { return Events(ReadLog(dir.file("log2")), "size").size() >= 1; }, kWaitMs))
        << ReadFile(dir.file("log2"));
    r = RunWithin(
        {"--headless", "--plugins", TEST_PLUGIN_DIR, "--duration", "0", "--bar", dir.file("bar")},
        second);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is in use by process " + std::to_string(again)), std::string::npos)
        << r.err;
    kill(again, SIGTERM);
    EXPECT_EQ(WaitBar(again), 0);
}

// ---- paths are fixed at start ----------------------------------------------------------------

// A script that changes the process's folder does not move where the bar writes: the relative
// bar file, log and snapshot stay in the folder the bar was started in.
TEST(HostBarSafety, ScriptsChangingTheFolderDoNotMoveTheBarsFiles) {
    TempDir dir;
    TempDir elsewhere;
    const std::string script = "call directory '" + elsewhere.path() +
                               "'; call lineout 'moved', 'here'; call lineout 'moved'";
    dir.write("bar",
              "widget RexxKymr WIDTH=30;REFRESH=500;SCRIPT=" + EscapeSetupText(script) + ";\n");
    dir.write("s.txt", "advance 1200\nsetup WIDTH=44;\n");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    Result r = RunWithin({"--headless", "--plugins", QUAVLET_PLUGIN_DIR, "--bar", "bar",
                          "--scenario", "s.txt", "--log", "log", "--snapshot", "shot.png"},
                         dir);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(elsewhere.file("moved")).rfind("here\n", 0), 0u)
        << "the script did not change folder";
    EXPECT_NE(ReadFile(dir.file("bar")).find("WIDTH=44;"), std::string::npos)
        << ReadFile(dir.file("bar"));
    struct stat st;
    for (const char *name : {"bar", "log", "shot.png"})
        EXPECT_NE(stat(elsewhere.file(name).c_str(), &st), 0)
            << name << " went to the script's folder";
    EXPECT_EQ(ReadFile(dir.file("shot.png")).rfind("\x89PNG", 0), 0u);
    EXPECT_FALSE(Events(ReadLog(dir.file("log")), "snapshot").empty());
}

// ---- the user's default bar ------------------------------------------------------------------

TEST(HostBarSafety, MissingHomeIsNotMadeAndTheUsersFoldersArePrivate) {
    TempDir dir;
    const char *oldHome = std::getenv("HOME");
    const char *oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
    unsetenv("XDG_CONFIG_HOME");
    const std::string missing = dir.file("nonexistent");
    setenv("HOME", missing.c_str(), 1);
    Result r = RunWithin({"--headless", "--duration", "0"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the home folder '" + missing + "' (HOME) does not exist"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("made the"), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(stat(missing.c_str(), &st), 0) << "the home folder was made";

    ASSERT_EQ(mkdir(dir.file("home").c_str(), 0755), 0);
    setenv("HOME", dir.file("home").c_str(), 1);
    r = RunWithin({"--headless", "--duration", "0"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char *folder : {"home/.config", "home/.config/kymo"})
        EXPECT_EQ(StatOf(dir.file(folder)).st_mode & 07777, 0700u) << folder;
    EXPECT_EQ(StatOf(dir.file("home")).st_mode & 07777, 0755u) << "the home folder was changed";
    EXPECT_TRUE(S_ISREG(StatOf(dir.file("home/.config/kymo/kymo.bar")).st_mode));
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

} // namespace
