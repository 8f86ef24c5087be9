// fileinfo.cpp: DosQueryPathInfo and DosQueryFileInfo: file status in the FILESTATUS3 layout.
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace kymo::doscalls {
namespace {

// Answers status queries by path or by handle. Both entry points check their arguments and meet in
// StatusInto, which runs statx, has StatusFromStat convert the result through PackTime, and copies
// the finished record to the caller. On failure the caller's buffer stays unchanged. The full-name
// level of the path query works on the name alone and does not ask whether the file exists.
constexpr ULONG FIL_QUERYFULLNAME_LEVEL = 5;

// OS/2 keeps local time in 2-second steps from 1980 to 2107; times outside are clamped.
void PackTime(const struct timespec &ts, FDATE &date, FTIME &time) {
    struct tm tm {};
    const time_t t = ts.tv_sec;
    // A failed conversion leaves year 1900, which the check below clamps to 1 January 1980.
    if (!localtime_r(&t, &tm))
        tm = {};
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        date.year = 0;
        date.month = 1;
        date.day = 1;
        time.hours = time.minutes = time.twosecs = 0;
        return;
    }
    if (year > 2107) {
        // 127 is 2107 - 1980, and 29 two-second steps are 58 seconds, the last step of the day.
        date.year = 127;
        date.month = 12;
        date.day = 31;
        time.hours = 23;
        time.minutes = 59;
        time.twosecs = 29;
        return;
    }
    date.year = static_cast<USHORT>(year - 1980);
    date.month = static_cast<USHORT>(tm.tm_mon + 1);
    date.day = static_cast<USHORT>(tm.tm_mday);
    time.hours = static_cast<USHORT>(tm.tm_hour);
    time.minutes = static_cast<USHORT>(tm.tm_min);
    // The odd second is lost: 37 is stored as 18 and reads back as 36.
    time.twosecs = static_cast<USHORT>(tm.tm_sec / 2);
}

// Fills out from a status; ERROR_INVALID_DATA when the size does not fit the 32-bit field.
APIRET StatusFromStat(const struct statx &st, FILESTATUS3 &out) {
    // A size of 4294967295 still fits. Directories are exempt because their size is not reported.
    if (!S_ISDIR(st.stx_mode) && st.stx_size > 0xFFFFFFFFull)
        return ERROR_INVALID_DATA;
    FILESTATUS3 fs{};
    const auto ts = [](const struct statx_timestamp &x) {
        struct timespec t {};
        t.tv_sec = x.tv_sec;
        t.tv_nsec = x.tv_nsec;
        return t;
    };
    const struct timespec written = ts(st.stx_mtime);
    // Not every file system records a creation time; the last write time stands in when statx does
    // not return one.
    PackTime((st.stx_mask & STATX_BTIME) ? ts(st.stx_btime) : written, fs.fdateCreation,
             fs.ftimeCreation);
    PackTime(ts(st.stx_atime), fs.fdateLastAccess, fs.ftimeLastAccess);
    PackTime(written, fs.fdateLastWrite, fs.ftimeLastWrite);
    fs.attrFile = FILE_NORMAL;
    if (S_ISDIR(st.stx_mode)) {
        fs.attrFile |= FILE_DIRECTORY; // a directory has no size of its own
    } else {
        fs.cbFile = static_cast<ULONG>(st.stx_size);
        // stx_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks
        // are 4096 bytes.
        const unsigned long long alloc = static_cast<unsigned long long>(st.stx_blocks) * 512ull;
        // The allocation can pass 32 bits although the size fits, so it is capped rather than
        // refused.
        fs.cbFileAlloc = alloc > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(alloc);
    }
    // Read-only means that owner, group and others all lack write permission: 0444 qualifies, 0644
    // does not. The caller's own rights play no part.
    if ((st.stx_mode & 0222) == 0)
        fs.attrFile |= FILE_READONLY;
    out = fs;
    return NO_ERROR;
}

constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

APIRET StatusInto(int dirfd, const char *path, int flags, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_BUFFER_OVERFLOW;
    struct statx st {};
    if (statx(dirfd, path, flags, kStatxMask, &st) != 0) {
        const int err = errno;
        // A query by descriptor passes an empty path, so there is no parent directory to examine.
        if (err == ENOENT && !(flags & AT_EMPTY_PATH))
            return ErrorForMissingPath(path);
        return ErrorFromErrno(err);
    }
    FILESTATUS3 fs;
    const APIRET rc = StatusFromStat(st, fs);
    if (rc == NO_ERROR)
        std::memcpy(pInfoBuf, &fs, sizeof fs);
    return rc;
}

} // namespace
} // namespace kymo::doscalls

using namespace kymo::doscalls;

extern "C" {

OS2_API APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                         ULONG cbInfoBuf) {
    if (!pszPathName || !pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel == FIL_QUERYFULLNAME_LEVEL) {
        // AbsolutePath would turn an empty name into the current directory.
        if (!pszPathName[0])
            return ERROR_FILE_NOT_FOUND;
        return CopyOut(AbsolutePath(pszPathName), static_cast<char *>(pInfoBuf), cbInfoBuf)
                   ? NO_ERROR
                   : ERROR_BUFFER_OVERFLOW;
    }
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    if (!pszPathName[0])
        return ERROR_FILE_NOT_FOUND;
    return StatusInto(AT_FDCWD, pszPathName, 0, pInfoBuf, cbInfoBuf);
}

OS2_API APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf,
                                         ULONG cbInfoBuf) {
    const std::optional<int> fd = FileDescriptorOf(hf);
    if (!fd)
        return ERROR_INVALID_HANDLE;
    if (!pInfoBuf)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    // With AT_EMPTY_PATH statx describes the descriptor itself, so the answer holds even after the
    // file was renamed or deleted.
    return StatusInto(*fd, "", AT_EMPTY_PATH, pInfoBuf, cbInfoBuf);
}

} // extern "C"
