// test_barfilestate.cpp: the bar file's state in the running bar, on files of a scratch folder:
// what is written and when, holds, outside changes, failures said once, an edit taken over.
#include "barfilestate.h"
#include "hoststate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

// Each test gets a scratch folder of its own, and the log of the one process-wide host is opened
// inside it, because some tests judge a failure by what the log says.
class BarFileStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/kymo-barstate-XXXXXX";
        // mkdtemp fills in the X's in place, so the name has to be a writable array and is copied
        // to dir_ afterwards.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        ASSERT_TRUE(TheHost().log.Open(Path("log")));
    }
    void TearDown() override {
        // The log is closed before its folder is removed, so the next test can open it anew in
        // another folder.
        TheHost().log.Close();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    static void Write(const std::string &path, const std::string &text) {
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the caller goes on. An existing file is overwritten.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Gives 0 when the file can't be queried. A file swapped for a new one by a rename has another
    // inode, which shows a rewrite that the text alone would hide.
    static ino_t Inode(const std::string &path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // How many `error` events the log holds so far, naming `file`.
    size_t Errors(const std::string &file) {
        // From here on the log goes to another file, while the count reads the first one. Call
        // this once in a test, after the events to be counted: a second call would miss what came
        // later.
        TheHost().log.Close();
        const std::string log = Read(Path("log"));
        EXPECT_TRUE(TheHost().log.Open(Path("log.more")));
        std::istringstream lines(log);
        size_t n = 0;
        for (std::string line; std::getline(lines, line);)
            n +=
                line.find("\"error\"") != std::string::npos && line.find(file) != std::string::npos;
        return n;
    }
    std::string dir_;
};

const char kText[] = "# my bar\nbarflags 2\nwidget A X=1;\n";

TEST_F(BarFileStateTest, TheTextReadAtStartIsNotWrittenAgain) {
    Write(Path("b.bar"), kText);
    const ino_t before = Inode(Path("b.bar"));
    BarFileState file;
    // The test hands over just the path; that Knows(kText) holds below shows that Open itself
    // reads the text.
    file.Open(Path("b.bar"), BarFileData{});
    EXPECT_FALSE(file.Ready()) << "not before every start widget exists";
    file.StartSaving();
    EXPECT_TRUE(file.Ready());
    EXPECT_TRUE(file.Knows(kText));
    EXPECT_EQ(file.Write(kText), BarFileState::WriteResult::Unchanged);
    EXPECT_EQ(Inode(Path("b.bar")), before) << "replaced although unchanged";
    EXPECT_EQ(file.Write("barflags 3\n"), BarFileState::WriteResult::Written);
    EXPECT_EQ(Read(Path("b.bar")), "barflags 3\n");
    EXPECT_TRUE(file.Knows("barflags 3\n"));
    EXPECT_FALSE(file.Knows(kText));
}

TEST_F(BarFileStateTest, WithoutAPathThereIsNothingToSave) {
    BarFileState file;
    file.Open("", BarFileData{});
    file.StartSaving();
    EXPECT_FALSE(file.Ready());
    EXPECT_FALSE(file.ChangedOutside());
}

// A write that fails is said once; after it a text is written even when it is the one last
// written (the file may hold anything), and the first success after the failures is said too.
TEST_F(BarFileStateTest, AFailingWriteIsSaidOnceAndTriedAgain) {
    // The folder doesn't exist yet, so the write fails whatever rights the user running the test
    // has.
    const std::string folder = Path("gone"), path = folder + "/b.bar";
    BarFileState file;
    file.Open(path, BarFileData{});
    file.StartSaving();
    EXPECT_EQ(file.Write(kText), BarFileState::WriteResult::Failed);
    EXPECT_EQ(file.Write(kText), BarFileState::WriteResult::Failed);
    EXPECT_EQ(Errors(path), 1u) << "said once for a run of failures";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(file.Write(kText), BarFileState::WriteResult::Written);
    EXPECT_EQ(file.Write(kText), BarFileState::WriteResult::Unchanged);
    std::filesystem::remove_all(folder);
    // The folder went with its file, and this failure comes in between. kText is still the last
    // text written, so an answer of Unchanged two lines on would leave no file at all.
    EXPECT_EQ(file.Write("barflags 1\n"), BarFileState::WriteResult::Failed);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(file.Write(kText), BarFileState::WriteResult::Written) << "taken as unchanged";
    EXPECT_EQ(Read(path), kText);
}

TEST_F(BarFileStateTest, OnlyTheLastReleaseOfAHoldWithAChangeAsksForAWrite) {
    BarFileState file;
    EXPECT_FALSE(file.Release()) << "no hold to end";
    file.Hold();
    EXPECT_TRUE(file.Held());
    EXPECT_FALSE(file.Release()) << "nothing changed meanwhile";
    EXPECT_FALSE(file.Held());
    // Holds are counted: with two holds and one change the first release leaves one hold and
    // answers false, the second ends the last and answers true.
    file.Hold();
    file.Hold();
    file.NoteChange();
    EXPECT_FALSE(file.Release()) << "one hold is left";
    EXPECT_TRUE(file.Release());
    file.ForgetChange();
    file.Hold();
    EXPECT_FALSE(file.Release()) << "the change was written meanwhile";
}

TEST_F(BarFileStateTest, AnOutsideChangeIsSeenUntilTheBarKnowsTheText) {
    const std::string path = Path("b.bar");
    Write(path, kText);
    BarFileState file;
    file.Open(path, BarFileData{});
    EXPECT_FALSE(file.ChangedOutside());
    Write(path, "barflags 7\n");
    EXPECT_TRUE(file.ChangedOutside());
    // A file that is missing has no text to take over, so it doesn't count as changed until it is
    // back.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_FALSE(file.ChangedOutside()) << "gone for the moment: nothing to take";
    Write(path, "barflags 7\n");
    BarFileData edit;
    edit.scale = 2;
    // The text is remembered as given and not derived from the edit, which here has a scale that
    // the text doesn't mention. The file then matches it and no longer counts as changed.
    file.TakeOver(edit, "barflags 7\n", [] {});
    EXPECT_FALSE(file.ChangedOutside());
}

// What the bar keeps only for the file comes back as read, and an edit taken over replaces it;
// changes made while the bar takes the edit over are the file's already.
TEST_F(BarFileStateTest, AnEditTakenOverReplacesWhatTheBarKeepsForTheFile) {
    BarFileData read;
    read.scale = 1.5;
    read.scriptLimitMs = 700;
    read.dblClkLimitMs = 900;
    read.memoryLimitBytes = 1 << 20;
    read.panel.sparklineWidth = 12;
    read.layout.resize(3);
    read.displayFlags = 5; // the bar's own: not kept here
    BarFileState file;
    file.Open("", read);
    BarFileData out;
    file.FillKept(out);
    EXPECT_EQ(out.scale, 1.5);
    EXPECT_EQ(out.scriptLimitMs, 700u);
    EXPECT_EQ(out.dblClkLimitMs, 900u);
    EXPECT_EQ(out.memoryLimitBytes, uint64_t(1) << 20);
    EXPECT_EQ(out.panel.sparklineWidth, 12u);
    EXPECT_EQ(out.layout.size(), 3u);
    EXPECT_EQ(out.displayFlags, 0u);
    EXPECT_EQ(file.Panel().sparklineWidth, 12u);

    BarFileData edit;
    edit.scale = 3;
    edit.layout.resize(1);
    // The change noted inside the callback is dropped in both rounds. Without one before, the
    // release answers false; with one noted before, it answers true, so the earlier change still
    // gets written.
    for (const bool waitingBefore : {false, true}) {
        file.ForgetChange();
        if (waitingBefore)
            file.NoteChange();
        bool heldDuring = false;
        file.TakeOver(edit, "scale 3\n", [&] {
            heldDuring = file.Held();
            file.NoteChange(); // as a widget that the edit makes saves its setup
        });
        EXPECT_TRUE(heldDuring);
        EXPECT_FALSE(file.Held());
        // A hold ended at once serves as a probe: its release tells whether a change is waiting.
        file.Hold();
        EXPECT_EQ(file.Release(), waitingBefore) << "the change before the edit is kept as it was";
    }
    // `out` still has the values of the first read. The edit never set scriptLimitMs, so 2000 in
    // place of 700 shows that the edit's default replaces the old value and nothing is merged.
    file.FillKept(out);
    EXPECT_EQ(out.scale, 3);
    EXPECT_EQ(out.scriptLimitMs, 2000u);
    EXPECT_EQ(out.layout.size(), 1u);
    EXPECT_TRUE(file.Knows("scale 3\n"));
}

TEST_F(BarFileStateTest, TheReadOnlyNoticeIsSaidOnce) {
    const std::string path = Path("ro.bar");
    BarFileState file;
    file.Open(path, BarFileData{});
    EXPECT_FALSE(file.ReadOnly());
    // Setting the state logs nothing by itself or counts as no extra event: one error is expected
    // after two calls to say it. The path is in the text because Errors looks for it.
    file.SetReadOnly("the bar file " + path + " is read-only");
    EXPECT_TRUE(file.ReadOnly());
    file.SayReadOnlyOnce();
    file.SayReadOnlyOnce();
    EXPECT_EQ(Errors(path), 1u);
}

} // namespace
