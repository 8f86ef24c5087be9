// test_files.cpp: DosQueryPathInfo, DosOpen, DosQueryFileInfo, DosRead, DosWrite, DosSetFilePtr
// and DosClose: results, error codes and what is left untouched.
#include "helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using doscalls_test::ScratchDir;

namespace {

// Exercises the file calls on real files in a scratch directory that the fixture makes anew for
// each test. Most tests walk a table of cases, and output arguments are filled with a marker
// beforehand so that a failing call can be shown to have written nothing. Path queries work on
// names, while the other calls work on handles from DosOpen, which stay valid until DosClose.
// Files are also made, dated and checked through POSIX calls and std::filesystem, so the results
// do not rest on the tested calls alone.
constexpr ULONG kLoaderFlags = 0x0001; // open if it exists, fail if new
constexpr ULONG kLoaderMode = 0x20A0;  // read-only, deny write, not inherited, fail on error

// Makes a pattern in which each byte tells its place: 3, 10, 17 and so on, with 36 giving 255 and
// 37 wrapping round to 6. As 7 is odd, the values repeat only after 256 bytes, so data read from a
// slightly wrong offset does not compare equal.
std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return s;
}

// Fills a status buffer with 0xAB, so that a later write into it can be seen.
FILESTATUS3 Sentinel() {
    FILESTATUS3 fs;
    std::memset(&fs, 0xAB, sizeof fs);
    return fs;
}

// Compares the raw bytes with a fresh marker buffer, which catches a write to a single field as
// well as a full one.
bool Untouched(const FILESTATUS3 &fs) {
    const FILESTATUS3 s = Sentinel();
    return std::memcmp(&fs, &s, sizeof fs) == 0;
}

// Opens an existing file read-only and returns 0 on failure. Callers can test for that because 0
// is not a valid handle.
HFILE OpenForLoader(const std::string &path) {
    HFILE hf = 0;
    ULONG action = 0;
    if (DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, kLoaderFlags, kLoaderMode, nullptr) !=
        NO_ERROR)
        return 0;
    return hf;
}

class DoscallsFiles : public ::testing::Test {
  protected:
    // Must be declared before the strings below: members are initialised in this order, and each
    // of them creates its file or directory inside dir. Being first, it is also destroyed last.
    ScratchDir dir;
    std::string data = dir.Write("data.bin", Bytes(1000));
    std::string empty = dir.Write("empty", "");
    std::string sub = [this] {
        mkdir(dir.File("sub").c_str(), 0755);
        return dir.File("sub");
    }();
};

// The table holds bare pointers, so the strings they point into are named locals that live as long
// as the loop. Failing rows carry zeros for size and attributes, which are not compared.
TEST_F(DoscallsFiles, QueryPathInfoCases) {
    const std::string readonly = dir.Write("readonly", "abc");
    chmod(readonly.c_str(), 0444);
    // 300 characters exceed the 255 that Linux file systems commonly allow for one name.
    const std::string longName = dir.File(std::string(300, 'n'));
    const std::string fileAsDir = data + "/x";
    struct Case {
        const char *what;
        const char *path;
        ULONG level;
        ULONG cb;
        APIRET rc;
        ULONG cbFile;
        ULONG attr;
    } cases[] = {
        {"file", data.c_str(), FIL_STANDARD, sizeof(FILESTATUS3), NO_ERROR, 1000, FILE_NORMAL},
        {"empty file", empty.c_str(), FIL_STANDARD, sizeof(FILESTATUS3), NO_ERROR, 0, FILE_NORMAL},
        {"read-only file", readonly.c_str(), FIL_STANDARD, sizeof(FILESTATUS3), NO_ERROR, 3,
         FILE_READONLY},
        {"directory", sub.c_str(), FIL_STANDARD, sizeof(FILESTATUS3), NO_ERROR, 0, FILE_DIRECTORY},
        {"larger buffer", data.c_str(), FIL_STANDARD, sizeof(FILESTATUS3) + 10, NO_ERROR, 1000,
         FILE_NORMAL},
        {"missing file", "/tmp/kymo-no-such-file", FIL_STANDARD, sizeof(FILESTATUS3),
         ERROR_FILE_NOT_FOUND, 0, 0},
        {"missing directory", "/tmp/kymo-no-such-dir/file", FIL_STANDARD, sizeof(FILESTATUS3),
         ERROR_PATH_NOT_FOUND, 0, 0},
        {"file as directory", fileAsDir.c_str(), FIL_STANDARD, sizeof(FILESTATUS3),
         ERROR_PATH_NOT_FOUND, 0, 0},
        {"empty name", "", FIL_STANDARD, sizeof(FILESTATUS3), ERROR_FILE_NOT_FOUND, 0, 0},
        {"name too long", longName.c_str(), FIL_STANDARD, sizeof(FILESTATUS3),
         ERROR_FILENAME_EXCED_RANGE, 0, 0},
        {"buffer too small", data.c_str(), FIL_STANDARD, sizeof(FILESTATUS3) - 1,
         ERROR_BUFFER_OVERFLOW, 0, 0},
        {"buffer of 0 bytes", data.c_str(), FIL_STANDARD, 0, ERROR_BUFFER_OVERFLOW, 0, 0},
        {"unknown level", data.c_str(), 99, sizeof(FILESTATUS3), ERROR_INVALID_LEVEL, 0, 0},
        {"null path", nullptr, FIL_STANDARD, sizeof(FILESTATUS3), ERROR_INVALID_PARAMETER, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Filled anew for each row, so values from an earlier success cannot pass for this row's
        // result.
        FILESTATUS3 fs = Sentinel();
        EXPECT_EQ(DosQueryPathInfo(c.path, c.level, &fs, c.cb), c.rc);
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(fs.cbFile, c.cbFile);
            EXPECT_EQ(fs.attrFile, c.attr);
        } else {
            EXPECT_TRUE(Untouched(fs)) << "buffer written on failure";
        }
    }
    // Stands outside the table because each row there passes a real buffer.
    EXPECT_EQ(DosQueryPathInfo(data.c_str(), FIL_STANDARD, nullptr, sizeof(FILESTATUS3)),
              ERROR_INVALID_PARAMETER);
}

// A size has to fit in 32 bits. The file has 4294967297 bytes, which would read as 1 if the upper
// bits were dropped, so both the query by name and the one by handle must fail. Opening such a
// file still works.
TEST_F(DoscallsFiles, FileSizeBeyond32BitsIsAnError) {
    const std::string big = dir.File("big");
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0x100000000LL + 1), 0); // sparse: no disk space used
    close(fd);
    FILESTATUS3 fs = Sentinel();
    EXPECT_EQ(DosQueryPathInfo(big.c_str(), FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_DATA);
    EXPECT_TRUE(Untouched(fs)) << "a truncated size would be a wrong result";
    const HFILE hf = OpenForLoader(big);
    ASSERT_NE(hf, 0u);
    EXPECT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_DATA);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
}

// Years count from 1980 and seconds in steps of two, rounded down: 2001 gives 21, 7 seconds give
// 3, and 59 seconds give 29. A time before 1980 becomes the first moment of that year.
TEST_F(DoscallsFiles, TimesAreLocalTimeInTwoSecondSteps) {
    struct Case {
        int year, month, day, hour, minute, second;
        USHORT fyear, fmonth, fday, fhours, fminutes, ftwosecs;
    } cases[] = {
        {2001, 2, 3, 4, 5, 7, 21, 2, 3, 4, 5, 3},
        {1980, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {2024, 12, 31, 23, 59, 59, 44, 12, 31, 23, 59, 29},
        {1975, 6, 1, 12, 0, 0, 0, 1, 1, 0, 0, 0}, // before 1980: the earliest time
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        struct tm tm {};
        // struct tm counts years from 1900 and months from 0.
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        // Lets mktime work out whether summer time applies, so that the local hour stays the one
        // in the table.
        tm.tm_isdst = -1;
        struct timespec times[2];
        // Access and write time get the same value, which lets one row check both.
        times[0].tv_sec = times[1].tv_sec = mktime(&tm);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
        FILESTATUS3 fs = Sentinel();
        ASSERT_EQ(DosQueryPathInfo(data.c_str(), FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
        EXPECT_EQ(fs.fdateLastWrite.year, c.fyear);
        EXPECT_EQ(fs.fdateLastWrite.month, c.fmonth);
        EXPECT_EQ(fs.fdateLastWrite.day, c.fday);
        EXPECT_EQ(fs.ftimeLastWrite.hours, c.fhours);
        EXPECT_EQ(fs.ftimeLastWrite.minutes, c.fminutes);
        EXPECT_EQ(fs.ftimeLastWrite.twosecs, c.ftwosecs);
        EXPECT_EQ(fs.fdateLastAccess.year, c.fyear);
    }
}

// The low hex digit of flags says what to do with an existing file (1 opens, 2 replaces) and the
// next digit what to do with a new one (1 creates). In mode, 0x20A0 is made of 0x2000 for fail on
// error, 0x80 for not inherited, 0x20 for deny write and access 0 for reading. Rows with a bad
// value change one part of such a combination, so the expected code can come from that part only.
TEST_F(DoscallsFiles, OpenCases) {
    struct Case {
        const char *what;
        std::string path;
        ULONG flags, mode;
        APIRET rc;
        ULONG action;
    } cases[] = {
        {"existing file", data, kLoaderFlags, kLoaderMode, NO_ERROR, FILE_EXISTED},
        {"empty file", empty, kLoaderFlags, kLoaderMode, NO_ERROR, FILE_EXISTED},
        {"missing file, fail if new", dir.File("missing"), kLoaderFlags, kLoaderMode,
         ERROR_OPEN_FAILED, 0},
        {"missing directory", dir.File("nodir/missing"), kLoaderFlags, kLoaderMode,
         ERROR_PATH_NOT_FOUND, 0},
        {"file as directory", data + "/x", kLoaderFlags, kLoaderMode, ERROR_PATH_NOT_FOUND, 0},
        {"directory", sub, kLoaderFlags, kLoaderMode, ERROR_ACCESS_DENIED, 0},
        {"empty name", "", kLoaderFlags, kLoaderMode, ERROR_FILE_NOT_FOUND, 0},
        {"name too long", dir.File(std::string(300, 'n')), kLoaderFlags, kLoaderMode,
         ERROR_FILENAME_EXCED_RANGE, 0},
        {"exists, fail if exists", data, 0x0010, 0x0042, ERROR_OPEN_FAILED, 0},
        {"no action at all", data, 0x0000, kLoaderMode, ERROR_INVALID_PARAMETER, 0},
        {"unknown exists action", data, 0x0003, kLoaderMode, ERROR_INVALID_PARAMETER, 0},
        {"unknown new action", data, 0x0021, kLoaderMode, ERROR_INVALID_PARAMETER, 0},
        {"flags beyond the low byte", data, 0x0101, kLoaderMode, ERROR_INVALID_PARAMETER, 0},
        {"access mode 3", data, kLoaderFlags, 0x2023, ERROR_INVALID_ACCESS, 0},
        {"no sharing mode", data, kLoaderFlags, 0x2080, ERROR_INVALID_PARAMETER, 0},
        {"sharing mode 0x50", data, kLoaderFlags, 0x2050, ERROR_INVALID_PARAMETER, 0},
        {"reserved bit 0x08", data, kLoaderFlags, 0x20A8, ERROR_INVALID_PARAMETER, 0},
        {"whole drive", data, kLoaderFlags, 0xA0A0, ERROR_NOT_SUPPORTED, 0},
        {"create read-only", dir.File("new-ro"), 0x0010, 0x0040, ERROR_ACCESS_DENIED, 0},
        {"replace read-only", data, 0x0002, 0x0040, ERROR_ACCESS_DENIED, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Marker values: a failing open must leave both of them as they are.
        HFILE hf = 0xFEEDu;
        ULONG action = 0xFEEDu;
        EXPECT_EQ(DosOpen(c.path.c_str(), &hf, &action, 0, FILE_NORMAL, c.flags, c.mode, nullptr),
                  c.rc);
        if (c.rc == NO_ERROR) {
            EXPECT_NE(hf, 0u);
            EXPECT_EQ(action, c.action);
            EXPECT_EQ(DosClose(hf), NO_ERROR);
        } else {
            EXPECT_EQ(hf, 0xFEEDu) << "handle written on failure";
            EXPECT_EQ(action, 0xFEEDu) << "action written on failure";
        }
    }
    // Checked after the whole table, because several rows ask for an existing file to be refused
    // or replaced and must fail before they touch it.
    EXPECT_TRUE(std::filesystem::exists(data)) << "a failing open removed the file";
    EXPECT_EQ(std::filesystem::file_size(data), 1000u) << "a failing open changed the file";
    // Creating with read-only access is refused, and it must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("new-ro")));
}

// Each call passes one null pointer and is otherwise valid, so the error can only be due to that
// pointer.
TEST_F(DoscallsFiles, OpenNullArguments) {
    HFILE hf = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen(nullptr, &hf, &action, 0, 0, kLoaderFlags, kLoaderMode, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosOpen(data.c_str(), nullptr, &action, 0, 0, kLoaderFlags, kLoaderMode, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosOpen(data.c_str(), &hf, nullptr, 0, 0, kLoaderFlags, kLoaderMode, nullptr),
              ERROR_INVALID_PARAMETER);
}

// Follows one file through its life. As flags, 0x0010 creates and fails if the file exists, while
// 0x0012 creates or replaces. As a mode, 0x0012 means something else: reading and writing with all
// other opens denied.
TEST_F(DoscallsFiles, CreateReplaceAndWrite) {
    const std::string path = dir.File("created");
    HFILE hf = 0;
    ULONG action = 0;
    // Create with an initial size: the file has it at once.
    ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 16, FILE_NORMAL, 0x0010, 0x0012, nullptr),
              NO_ERROR);
    EXPECT_EQ(action, FILE_CREATED);
    FILESTATUS3 fs = Sentinel();
    EXPECT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    // The size passed to DosOpen counts before anything is written.
    EXPECT_EQ(fs.cbFile, 16u);
    ULONG written = 0;
    EXPECT_EQ(DosWrite(hf, "hello", 5, &written), NO_ERROR);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    // A second create fails: it exists.
    EXPECT_EQ(DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, 0x0010, 0x0012, nullptr),
              ERROR_OPEN_FAILED);
    // Replace truncates.
    ASSERT_EQ(DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, 0x0012, 0x0012, nullptr),
              NO_ERROR);
    EXPECT_EQ(action, FILE_TRUNCATED);
    EXPECT_EQ(DosWrite(hf, "abc", 3, &written), NO_ERROR);
    ULONG pos = 0;
    // After writing three bytes the position is 3, the end of the file, so without this move the
    // read below would return nothing.
    EXPECT_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &pos), NO_ERROR);
    EXPECT_EQ(pos, 0u);
    char buf[8] = {};
    ULONG got = 0;
    EXPECT_EQ(DosRead(hf, buf, sizeof buf, &got), NO_ERROR);
    // Built from the count, not up to a NUL, so extra bytes would show.
    EXPECT_EQ(std::string(buf, got), "abc");
    EXPECT_EQ(DosClose(hf), NO_ERROR);
}

TEST_F(DoscallsFiles, ReadWholeFileShortReadAndEof) {
    const HFILE hf = OpenForLoader(data);
    ASSERT_NE(hf, 0u);
    FILESTATUS3 fs = Sentinel();
    ASSERT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    ASSERT_EQ(fs.cbFile, 1000u);
    // Larger than the file and filled with S, so that byte 1000, the first one past the data,
    // shows whether the read wrote too far.
    std::vector<char> buf(1500, 'S');
    ULONG got = 0xFFFF;
    // A read past the end: the bytes there are and a short count, no error.
    EXPECT_EQ(DosRead(hf, buf.data(), 1500, &got), NO_ERROR);
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(std::string(buf.data(), 1000), Bytes(1000));
    EXPECT_EQ(buf[1000], 'S') << "wrote past the bytes read";
    EXPECT_EQ(DosRead(hf, buf.data(), 10, &got), NO_ERROR);
    EXPECT_EQ(got, 0u) << "at end of file";
    // A null buffer is accepted when 0 bytes are asked for; the same call with 10 bytes is refused
    // further down.
    EXPECT_EQ(DosRead(hf, nullptr, 0, &got), NO_ERROR);
    EXPECT_EQ(got, 0u);

    ULONG pos = 0;
    // Ten bytes before the end of 1000 is 990, so the read that asks for 100 gets 10 and leaves
    // the position at 1000.
    EXPECT_EQ(DosSetFilePtr(hf, -10, FILE_END, &pos), NO_ERROR);
    EXPECT_EQ(pos, 990u);
    EXPECT_EQ(DosRead(hf, buf.data(), 100, &got), NO_ERROR);
    EXPECT_EQ(got, 10u);
    // From position 1000 this would lead to -1000. The next call names an origin that does not
    // exist, which is a different error.
    EXPECT_EQ(DosSetFilePtr(hf, -2000, FILE_CURRENT, &pos), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(DosSetFilePtr(hf, 0, 7, &pos), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(DosRead(hf, nullptr, 10, &got), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosRead(hf, buf.data(), 10, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosWrite(hf, "x", 1, &got), ERROR_ACCESS_DENIED) << "opened read-only";
    EXPECT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, &fs, sizeof fs - 1), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryFileInfo(hf, 2, &fs, sizeof fs), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosQueryFileInfo(hf, FIL_STANDARD, nullptr, sizeof fs), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
}

// A handle must stay invalid after it is closed, even when the same file is opened again. If the
// new open got the old number, a caller with a stale handle would work on somebody else's file, so
// the two must differ.
TEST_F(DoscallsFiles, BadAndStaleHandles) {
    const HFILE closed = OpenForLoader(data);
    ASSERT_NE(closed, 0u);
    ASSERT_EQ(DosClose(closed), NO_ERROR);
    const HFILE reused = OpenForLoader(data); // may take the same slot
    ASSERT_NE(reused, 0u);
    EXPECT_NE(reused, closed);
    // 1 and 2 are the descriptors of standard output and standard error in this process. Handles
    // are not descriptors, so a write to them must be refused and not reach those streams.
    const HFILE bad[] = {0, 1, 2, 0xFFFFFFFF, closed};
    for (HFILE h : bad) {
        SCOPED_TRACE(h);
        char buf[4];
        // Both the read and the write get this variable, and neither may change it when the handle
        // is bad.
        ULONG n = 0xAA;
        ULONG pos = 0xAA;
        FILESTATUS3 fs = Sentinel();
        EXPECT_EQ(DosRead(h, buf, sizeof buf, &n), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosWrite(h, buf, sizeof buf, &n), ERROR_INVALID_HANDLE);
        EXPECT_EQ(n, 0xAAu);
        EXPECT_EQ(DosQueryFileInfo(h, FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_HANDLE);
        EXPECT_TRUE(Untouched(fs));
        EXPECT_EQ(DosSetFilePtr(h, 0, FILE_BEGIN, &pos), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosClose(h), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(DosClose(reused), NO_ERROR);
}

// Two opens of a file go together only if each one's sharing mode allows the other's access,
// whichever came first. With 0x20A0 the first open denies writing, so the writer 0x0041 is
// refused. With 0x0042 first, the newcomer 0x20A0 is refused because it denies the writing already
// going on. 0x0031 denies reading only, so a second pure writer gets in.
TEST_F(DoscallsFiles, SharingModesWithinTheProcess) {
    struct Case {
        const char *what;
        ULONG firstMode, secondMode;
        APIRET rc;
    } cases[] = {
        {"two readers that deny writing", 0x20A0, 0x20A0, NO_ERROR},
        {"writer after a deny-write reader", 0x20A0, 0x0041, ERROR_SHARING_VIOLATION},
        {"deny-write reader after a writer", 0x0042, 0x20A0, ERROR_SHARING_VIOLATION},
        {"reader that allows all after a deny-write reader", 0x20A0, 0x0040, NO_ERROR},
        {"reader after an exclusive open", 0x0012, 0x0040, ERROR_SHARING_VIOLATION},
        {"reader after a deny-read writer", 0x0031, 0x0040, ERROR_SHARING_VIOLATION},
        {"writer after a deny-read writer", 0x0031, 0x0041, NO_ERROR},
        {"two writers that allow all", 0x0042, 0x0042, NO_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with a marker, because a refused open must not store a handle.
        HFILE first = 0, second = 0xFEED;
        ULONG action = 0;
        ASSERT_EQ(DosOpen(data.c_str(), &first, &action, 0, 0, 0x0001, c.firstMode, nullptr),
                  NO_ERROR);
        EXPECT_EQ(DosOpen(data.c_str(), &second, &action, 0, 0, 0x0001, c.secondMode, nullptr),
                  c.rc);
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(DosClose(second), NO_ERROR);
        } else {
            EXPECT_EQ(second, 0xFEEDu);
        }
        // Closing must give up the first open's claim on the file; otherwise the reopening below
        // would meet the same conflict.
        EXPECT_EQ(DosClose(first), NO_ERROR);
        // Once the first is closed, the second open works.
        ASSERT_EQ(DosOpen(data.c_str(), &second, &action, 0, 0, 0x0001, c.secondMode, nullptr),
                  NO_ERROR);
        EXPECT_EQ(DosClose(second), NO_ERROR);
    }
    EXPECT_EQ(std::filesystem::file_size(data), 1000u);
}

// The modes differ in bit 0x80 only: 0x20A0 has it and must set FD_CLOEXEC, 0x2020 lacks it and
// must leave the flag clear.
TEST_F(DoscallsFiles, NoInheritSetsCloseOnExec) {
    struct Case {
        ULONG mode;
        bool cloexec;
    } cases[] = {{0x20A0, true}, {0x2020, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        HFILE hf = 0;
        ULONG action = 0;
        ASSERT_EQ(DosOpen(data.c_str(), &hf, &action, 0, 0, kLoaderFlags, c.mode, nullptr),
                  NO_ERROR);
        // Find the descriptor behind the handle through /proc.
        int found = -1;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            // With an error code, an entry that cannot be read gives an empty path, which does not
            // match, where the plain call would throw.
            std::error_code ec;
            if (std::filesystem::read_symlink(entry.path(), ec) == data)
                found = std::stoi(entry.path().filename().string());
        }
        ASSERT_GE(found, 0);
        EXPECT_EQ((fcntl(found, F_GETFD) & FD_CLOEXEC) != 0, c.cloexec);
        EXPECT_EQ(DosClose(hf), NO_ERROR);
    }
}

// A plain read-only open of a FIFO waits until some process opens it for writing. Here the open
// has to return at once, and the read then reports end of file; got starts at 99 so that the 0 is
// known to have been stored.
TEST_F(DoscallsFiles, FifoWithoutWriterDoesNotBlock) {
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const auto start = std::chrono::steady_clock::now();
    const HFILE hf = OpenForLoader(fifo);
    ASSERT_NE(hf, 0u);
    char buf[16];
    ULONG got = 99;
    EXPECT_EQ(DosRead(hf, buf, sizeof buf, &got), NO_ERROR);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(DosClose(hf), NO_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Without read permission: access denied. Root reads everything, so the check then runs in a
// child process that gives up root first.
TEST_F(DoscallsFiles, NoPermissionIsAccessDenied) {
    const std::string secret = dir.Write("secret", "abc");
    ASSERT_EQ(chmod(secret.c_str(), 0000), 0);
    // mkdtemp makes the directory accessible to its owner only. Without this the child, under its
    // new user, would be stopped at the directory and the permissions of the file itself would not
    // be tested.
    chmod(dir.path().c_str(), 0755);
    // Returns the result as an int because the child passes it on as its exit status.
    auto attempt = [&secret]() -> int {
        HFILE hf = 0;
        ULONG action = 0;
        const APIRET rc =
            DosOpen(secret.c_str(), &hf, &action, 0, 0, kLoaderFlags, kLoaderMode, nullptr);
        if (rc == NO_ERROR)
            DosClose(hf);
        return static_cast<int>(rc);
    };
    if (geteuid() != 0) {
        EXPECT_EQ(attempt(), ERROR_ACCESS_DENIED);
        return;
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        // Status 200 marks a failure here, apart from the result of the open.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(200);
        // _exit runs no destructors, so the child does not remove the scratch directory the parent
        // still uses, nor does it go on with the remaining tests.
        _exit(attempt());
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 200) << "could not give up root";
    EXPECT_EQ(WEXITSTATUS(status), ERROR_ACCESS_DENIED);
}

// Level 5 fills the buffer with a full path, not a FILESTATUS3. The name is joined to the current
// directory and its dots are resolved: a/./b/../c becomes a/c below that directory.
TEST_F(DoscallsFiles, FullNameLevel) {
    char buf[PATH_MAX];
    const std::string rel = "a/./b/../c";
    ASSERT_EQ(DosQueryPathInfo(rel.c_str(), 5, buf, sizeof buf), NO_ERROR);
    EXPECT_EQ(std::string(buf), (std::filesystem::current_path() / "a/c").string());
    // The four bytes are filled by xyz and its NUL. An absolute path ending in /a/c does not fit,
    // and the buffer must keep its old text, not a cut-off name.
    char small[4] = "xyz";
    EXPECT_EQ(DosQueryPathInfo(rel.c_str(), 5, small, sizeof small), ERROR_BUFFER_OVERFLOW);
    EXPECT_STREQ(small, "xyz");
}

} // namespace
