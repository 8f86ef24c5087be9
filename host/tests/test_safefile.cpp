// test_safefile.cpp: reading regular files only, and replacing files without damage: planted
// links, modes, links to the file, hard links, read-only files, temporary names, failed writes.
#include "safefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises the host's reading and replacing of files on a real folder under /tmp. A test makes
// its own Scratch, plants files, links, modes or FIFOs in it, calls the host function, and then
// checks both the returned status and what is left on disk. The constructor makes the folder and
// the destructor removes it, so tests share no files. StatOf looks at a name without following a
// link, and entries() also lists dot names, so a forgotten temporary file shows up. Within one
// test the order matters, because later steps reuse files that earlier steps wrote. AbsolutePath
// alone is tested without a folder.
class Scratch {
  public:
    Scratch() {
        // mkdtemp writes the chosen letters over the XXXXXX in the buffer it is given, so this
        // must be a writable array and not a pointer to a literal.
        char dir[] = "/tmp/hostsafeXXXXXX";
        path_ = mkdtemp(dir);
    }
    ~Scratch() {
        std::string cmd = "rm -rf '" + path_ + "'";
        // ADD_FAILURE records the failure and carries on; an ASSERT macro would return from the
        // function, which does not work in a destructor.
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << path_;
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &text) const {
        // The stream is a temporary, closed at the end of the statement, so the text is in the
        // file before the next line runs. Opening cuts an existing file to nothing but keeps its
        // inode and mode.
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string &name) const {
        std::ifstream f(file(name), std::ios::binary);
        // A file that cannot be opened reads as "", the same as an empty one, so compare with a
        // non-empty text to prove that a file exists.
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The folder's names, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR *d = opendir(path_.c_str())) {
            // Only "." and ".." are left out. Other dot names stay in the list, so a hidden
            // temporary file makes the comparisons with entries() fail.
            while (dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(d);
        }
        // readdir gives names in no fixed order; sorting lets tests compare with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// Uses lstat, so a link is reported as a link and the S_ISLNK checks mean something. On failure
// the test is marked as failed and a zeroed struct comes back, not random bytes.
struct stat StatOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(HostSafeFile, ReadsOnlyRegularFilesAndRefusesTheRest) {
    Scratch s;
    s.write("file", "some text\n");
    // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a writer,
    // so a reader that opens first and checks later would hang the test here.
    ASSERT_EQ(mkfifo(s.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(s.file("dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink(s.file("file").c_str(), s.file("link").c_str()), 0);
    struct Case {
        std::string path;
        bool ok;
        std::string expected; // the content, or a part of the message
    } cases[] = {
        {s.file("file"), true, "some text\n"},
        {s.file("link"), true, "some text\n"}, // a link to a regular file is read through
        {s.file("fifo"), false, "it is a FIFO, not a regular file"},
        {s.file("dir"), false, "it is a folder, not a regular file"},
        {"/dev/zero", false, "it is a character device, not a regular file"},
        {"/dev/null", false, "it is a character device, not a regular file"},
        {s.file("missing"), false, "No such file or directory"},
    };
    for (const Case &c : cases) {
        // The text starts non-empty so that the check for "" below proves a refusal clears the
        // output, not merely that it was left alone.
        std::string content = "sentinel", error;
        bool ok = host::ReadRegularFile(c.path, content, error);
        EXPECT_EQ(ok, c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(content, c.expected) << c.path;
        } else {
            EXPECT_EQ(content, "") << c.path;
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.path << ": " << error;
            EXPECT_NE(error.find("'" + c.path + "'"), std::string::npos) << error;
        }
    }
}

TEST(HostSafeFile, ReadIsCappedAtTheLimit) {
    Scratch s;
    s.write("ten", "0123456789");
    // Ten bytes at a limit of 10 are accepted and eleven are refused: the limit itself is still
    // allowed.
    s.write("eleven", "0123456789A");
    std::string content, error;
    EXPECT_TRUE(host::ReadRegularFile(s.file("ten"), content, error, 10)) << error;
    EXPECT_EQ(content, "0123456789");
    EXPECT_FALSE(host::ReadRegularFile(s.file("eleven"), content, error, 10));
    // content still held the ten digits from the call before, so "" here shows that the refused
    // read emptied it.
    EXPECT_EQ(content, "");
    EXPECT_NE(error.find("holds more than"), std::string::npos) << error;
    // The default cap: 64 MiB, one byte more is refused (a sparse file: no disk space used).
    int fd = open(s.file("big").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate grows the empty file to 67108864 + 1 bytes without writing data. The cast comes
    // before the addition, so the sum is made in off_t.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(host::MaxInputFileBytes) + 1), 0);
    close(fd);
    EXPECT_FALSE(host::ReadRegularFile(s.file("big"), content, error));
    EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
}

TEST(HostSafeFile, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
    Scratch s;
    // None of these modes is 0644, which is what a new file gets under the common umask 022, so a
    // replacement that took the default mode instead of the old file's would be caught.
    for (mode_t mode : {0600, 0640, 0755, 0604}) {
        s.write("f", "old");
        ASSERT_EQ(chmod(s.file("f").c_str(), mode), 0);
        std::string error;
        ASSERT_EQ(host::ReplaceFileText(s.file("f"), "new text", error), host::ReplaceStatus::Done)
            << error;
        EXPECT_EQ(s.read("f"), "new text");
        EXPECT_EQ(StatOf(s.file("f")).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(s.entries(), std::vector<std::string>{"f"});
    }
    // A new file: 0666 less the umask (0600 for a file asked for as 0600).
    mode_t mask = umask(022);
    // The umask can only be read by setting it, so the call above set 022 for a moment and this
    // one puts the old value back before any file is made.
    umask(mask);
    std::string error;
    ASSERT_EQ(host::ReplaceFileText(s.file("new"), "x", error), host::ReplaceStatus::Done);
    EXPECT_EQ(StatOf(s.file("new")).st_mode & 0777, 0666u & ~mask);
    host::ReplaceOptions own;
    own.newMode = 0600;
    ASSERT_EQ(host::ReplaceFileText(s.file("own"), "x", error, own), host::ReplaceStatus::Done);
    EXPECT_EQ(StatOf(s.file("own")).st_mode & 0777, 0600u & ~mask);
}

// A read-only file stays as it is (also for root, who could write it: no write bit is meant).
TEST(HostSafeFile, ReadOnlyFileIsNotReplaced) {
    Scratch s;
    s.write("f", "old");
    ASSERT_EQ(chmod(s.file("f").c_str(), 0444), 0);
    // The inode is noted because writing a new file and renaming it over the old one would change
    // it, even if text and mode looked the same.
    const ino_t inode = StatOf(s.file("f")).st_ino;
    std::string error;
    EXPECT_EQ(host::CheckReplaceable(s.file("f"), error), host::ReplaceStatus::ReadOnly);
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(host::ReplaceFileText(s.file("f"), "new", error), host::ReplaceStatus::ReadOnly);
    EXPECT_EQ(s.read("f"), "old");
    EXPECT_EQ(StatOf(s.file("f")).st_ino, inode);
    EXPECT_EQ(StatOf(s.file("f")).st_mode & 07777, 0444u);
    EXPECT_EQ(s.entries(), std::vector<std::string>{"f"});
}

// A link (~/.config/kymo/kymo.bar -> ~/dotfiles/kymo.bar, even through a chain or to a file not
// made yet) stays a link; its final target gets the text.
TEST(HostSafeFile, LinkIsWrittenThroughToItsTarget) {
    Scratch s;
    ASSERT_EQ(mkdir(s.file("dotfiles").c_str(), 0755), 0);
    s.write("dotfiles/kymo.bar", "old");
    ASSERT_EQ(chmod(s.file("dotfiles/kymo.bar").c_str(), 0600), 0);
    // A relative link target counts from the folder that holds the link, not from the current
    // folder, so this one means dotfiles in the scratch folder.
    ASSERT_EQ(symlink("dotfiles/kymo.bar", s.file("relative").c_str()), 0);
    // Two hops: chain leads by an absolute path to relative, and that by a relative path to the
    // file.
    ASSERT_EQ(symlink(s.file("relative").c_str(), s.file("chain").c_str()), 0);
    ASSERT_EQ(symlink("dotfiles/later.bar", s.file("dangling").c_str()), 0);
    std::string error, target;
    ASSERT_TRUE(host::ResolveWriteTarget(s.file("chain"), target, error)) << error;
    char real[PATH_MAX];
    // The expected folder goes through realpath because /tmp may itself be a link, and the
    // resolved target is compared in its final form.
    ASSERT_NE(realpath(s.file("dotfiles").c_str(), real), nullptr);
    EXPECT_EQ(target, std::string(real) + "/kymo.bar");
    for (const char *link : {"relative", "chain"}) {
        // The text differs for each link, so the second pass cannot succeed on what the first one
        // wrote.
        std::string text = std::string("through ") + link;
        ASSERT_EQ(host::ReplaceFileText(s.file(link), text, error), host::ReplaceStatus::Done)
            << error;
        EXPECT_TRUE(S_ISLNK(StatOf(s.file(link)).st_mode)) << link << " is no longer a link";
        EXPECT_EQ(s.read("dotfiles/kymo.bar"), text);
        EXPECT_EQ(StatOf(s.file("dotfiles/kymo.bar")).st_mode & 07777, 0600u);
    }
    ASSERT_EQ(host::ReplaceFileText(s.file("dangling"), "made", error), host::ReplaceStatus::Done)
        << error;
    EXPECT_TRUE(S_ISLNK(StatOf(s.file("dangling")).st_mode));
    EXPECT_EQ(s.read("dotfiles/later.bar"), "made");
    // Each link names the other, so following them has no end and the system reports ELOOP, whose
    // text is expected below.
    ASSERT_EQ(symlink("loop2", s.file("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", s.file("loop2").c_str()), 0);
    EXPECT_EQ(host::ReplaceFileText(s.file("loop1"), "x", error), host::ReplaceStatus::Failed);
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
}

// A file with other hard links is rewritten in place: the links stay one file.
TEST(HostSafeFile, HardLinkedFileStaysLinked) {
    Scratch s;
    // The old text has 39 characters and the new one 5. Writing in place without cutting would
    // leave 34 old characters after "short".
    s.write("f", "a much longer old text than the new one");
    ASSERT_EQ(link(s.file("f").c_str(), s.file("g").c_str()), 0);
    const ino_t inode = StatOf(s.file("f")).st_ino;
    std::string error;
    ASSERT_EQ(host::ReplaceFileText(s.file("f"), "short", error), host::ReplaceStatus::Done)
        << error;
    EXPECT_EQ(s.read("f"), "short") << "not cut to its new length";
    EXPECT_EQ(s.read("g"), "short");
    // Renaming a new file over f would give it another inode and leave g with the old text and a
    // link count of 1.
    EXPECT_EQ(StatOf(s.file("f")).st_ino, inode);
    EXPECT_EQ(StatOf(s.file("f")).st_nlink, 2u);
    EXPECT_EQ(s.entries(), (std::vector<std::string>{"f", "g"}));
}

// Names planted where the bar once put its temporary file are never written through; a
// non-regular file at the name is not replaced.
TEST(HostSafeFile, PlantedNamesAreNeverFollowed) {
    Scratch s;
    s.write("victim", "precious");
    s.write("bar", "old");
    for (const char *planted : {"bar.new", ".bar.new", "bar.tmp"})
        ASSERT_EQ(symlink(s.file("victim").c_str(), s.file(planted).c_str()), 0);
    std::string error;
    ASSERT_EQ(host::ReplaceFileText(s.file("bar"), "new", error), host::ReplaceStatus::Done)
        << error;
    EXPECT_EQ(s.read("bar"), "new");
    EXPECT_EQ(s.read("victim"), "precious");
    ASSERT_EQ(mkfifo(s.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(host::ReplaceFileText(s.file("fifo"), "x", error), host::ReplaceStatus::Failed);
    EXPECT_NE(error.find("it is a FIFO"), std::string::npos) << error;
    EXPECT_TRUE(S_ISFIFO(StatOf(s.file("fifo")).st_mode));
    // The bar's own outputs replace whatever is at the name, a link too, never its target.
    ASSERT_EQ(symlink(s.file("victim").c_str(), s.file("out.png").c_str()), 0);
    host::ReplaceOptions own;
    // With replaceName the name itself is replaced: out.png turns from a link into a regular file,
    // and victim keeps its text.
    own.replaceName = true;
    ASSERT_EQ(host::ReplaceFileText(s.file("out.png"), "picture", error, own),
              host::ReplaceStatus::Done)
        << error;
    EXPECT_TRUE(S_ISREG(StatOf(s.file("out.png")).st_mode));
    EXPECT_EQ(s.read("out.png"), "picture");
    EXPECT_EQ(s.read("victim"), "precious");
}

TEST(HostSafeFile, TemporaryFilesAreNewUniqueAndPrivate) {
    Scratch s;
    std::set<std::string> names;
    // The files are closed but not removed, so each new name has to differ from all those already
    // in the folder.
    for (int i = 0; i < 200; ++i) {
        std::string name;
        int fd = host::CreateTempFile(s.path(), ".t.", name);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        // rfind with position 0 can only match at the start, so this tests that the name begins
        // with the folder and the prefix.
        EXPECT_EQ(name.rfind(s.path() + "/.t.", 0), 0u) << name;
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        close(fd);
        EXPECT_TRUE(names.insert(name).second) << "name made twice: " << name;
    }
    std::string name;
    EXPECT_LT(host::CreateTempFile(s.file("missing"), ".t.", name), 0);
    // Callers learn the reason from errno, so it must still hold the failed call's value on
    // return.
    EXPECT_EQ(errno, ENOENT);
}

// A writer that fails leaves the old file and no temporary file.
TEST(HostSafeFile, FailedWriteChangesNothing) {
    Scratch s;
    s.write("f", "old");
    std::string error;
    // Writes four bytes before it gives up, so the test covers a file left half written. If the
    // write itself fails, err stays unset and the message check below tells the cases apart.
    auto failing = [](int fd, std::string &err) {
        if (write(fd, "half", 4) != 4)
            return false;
        err = "the writer gave up";
        return false;
    };
    EXPECT_EQ(host::ReplaceFile(s.file("f"), failing, error), host::ReplaceStatus::Failed);
    EXPECT_EQ(error, "the writer gave up");
    EXPECT_EQ(s.read("f"), "old");
    EXPECT_EQ(s.entries(), std::vector<std::string>{"f"});
    EXPECT_EQ(host::ReplaceFileText(s.file("missing/f"), "x", error), host::ReplaceStatus::Failed);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    host::ReplaceOptions named;
    // The role is put into the message in front of the path, as the full text below shows.
    named.role = "snapshot";
    EXPECT_EQ(host::CheckReplaceable(s.file("missing/f"), error, named),
              host::ReplaceStatus::Failed);
    EXPECT_EQ(error,
              "cannot write the snapshot " + s.file("missing/f") + ": No such file or directory");
}

TEST(HostSafeFile, AbsolutePathAgainstTheCurrentFolder) {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // An empty path stays empty; it does not turn into the current folder.
    EXPECT_EQ(host::AbsolutePath(""), "");
    EXPECT_EQ(host::AbsolutePath("/a/b"), "/a/b");
    EXPECT_EQ(host::AbsolutePath("b.png"), std::string(cwd) + "/b.png");
    // The ".." is kept: if x were a link, dropping "x/.." could name a different file.
    EXPECT_EQ(host::AbsolutePath("x/../y"), std::string(cwd) + "/x/../y");
}

} // namespace
