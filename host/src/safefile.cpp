// safefile.cpp: reading regular files only, and replacing files as careful editors do.
#include "safefile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// What a file that is not a regular one is, for messages.
const char *KindOf(mode_t mode) {
    // Each S_IS macro compares the same type bits of the mode, so at most one test holds and their
    // order does not matter. The results are phrases that must read well after "it is" in the
    // messages of NotRegular and Examine.
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

std::string NotRegular(const char *what, const std::string &path, mode_t mode) {
    return std::string("cannot ") + what + " '" + path + "': it is " + KindOf(mode) +
           ", not a regular file";
}

// `err` is an errno value taken at the call, before the strings built here can disturb errno
// itself.
std::string Failure(const char *what, const std::string &path, int err) {
    return std::string("cannot ") + what + " '" + path + "': " + std::strerror(err);
}

// A message about writing `path`, naming its role when it has one.
std::string WriteError(const ReplaceOptions &options, const std::string &path,
                       const std::string &reason) {
    return (options.role.empty() ? "cannot write '" + path + "'"
                                 : "cannot write the " + options.role + " " + path) +
           ": " + reason;
}

// Splits at the last slash: "/a/b" gives "/a" and "b", "/b" gives "/" and "b", a bare "b" gives
// "." and "b". A path that ends in a slash gives an empty name, which the callers must refuse
// themselves.
void SplitPath(const std::string &path, std::string &folder, std::string &name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The callers report these three as ReplaceStatus::ReadOnly and other errors as Failed, so a value
// added here changes what a caller of ReplaceFile is told.
bool IsPermissionError(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// The process's umask, read without changing it (umask() sets it, which another thread could
// see); the status file has it since Linux 4.7.
mode_t ProcessUmask() {
    // The lambda runs once, on the first call, and the static keeps its result; a umask changed
    // later in the process is not noticed.
    static const mode_t mask = [] {
        if (FILE *f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned value;
                // %o reads the value as octal, and the blank in the format matches the tab of the
                // status file: "Umask: 0022" gives 022, which turns a new file's mode 0666 into
                // 0644.
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    std::fclose(f);
                    return static_cast<mode_t>(value & 0777);
                }
            }
            std::fclose(f);
        }
        // umask() can only tell the old mask by setting a new one, so the old one is put back at
        // once.
        mode_t old = umask(022); // still single-threaded when the first file is written
        umask(old);
        return old;
    }();
    return mask;
}

// A file this user may not change. Root may write any file, but one without any write bit was
// made read-only on purpose and is kept so.
bool IsReadOnlyFile(const std::string &path, const struct stat &st) {
    // access() asks the kernel, so a read-only mount counts as well as the mode bits. A failure
    // for another reason is not called read-only here.
    if (access(path.c_str(), W_OK) != 0 && IsPermissionError(errno))
        return true;
    // Mode 0444 has none of the 0222 bits and counts as read-only for root; 0644 keeps 0200 and
    // does not.
    return geteuid() == 0 && (st.st_mode & 0222) == 0;
}

// A new or renamed entry belongs to the folder, not to the file, so syncing the file alone does
// not put its name on disk. A folder can be opened only for reading, which is enough for fsync.
bool SyncFolder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Rewrites a file that has other hard links in place: the whole text from its start, cut to
// its length, synced. A kill meanwhile can leave it half written; its links stay one file.
ReplaceStatus RewriteInPlace(const std::string &path, const std::string &target,
                             const struct stat &st, const FileContentWriter &write,
                             std::string &error, const ReplaceOptions &options) {
    // There is no O_TRUNC: the old content must stay untouched until the check below has shown
    // that this is the file Examine looked at. `target` has its links resolved already, so
    // O_NOFOLLOW refuses only a link put there since.
    int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        error = WriteError(options, path, std::strerror(err));
        return IsPermissionError(err) ? ReplaceStatus::ReadOnly : ReplaceStatus::Failed;
    }
    // Device and inode together identify a file. If the name was given to another file between
    // Examine and this open, its link count and read-only state were never checked, so nothing is
    // written to it.
    struct stat now;
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
        close(fd);
        error = WriteError(options, path, "it changed while it was opened");
        return ReplaceStatus::Failed;
    }
    if (!write(fd, error)) {
        close(fd);
        return ReplaceStatus::Failed;
    }
    // The descriptor's offset after the writer is taken as the new length: 60 new bytes over an
    // old file of 100 leave the offset at 60, and ftruncate drops the remaining 40. The writer
    // must therefore write straight through from the start and not seek back.
    off_t end = lseek(fd, 0, SEEK_CUR);
    if (end < 0 || ftruncate(fd, end) != 0 || fsync(fd) != 0) {
        // The message is made before close(), which may change errno.
        error = WriteError(options, path, std::strerror(errno));
        close(fd);
        return ReplaceStatus::Failed;
    }
    if (close(fd) != 0) {
        error = WriteError(options, path, std::strerror(errno));
        return ReplaceStatus::Failed;
    }
    return ReplaceStatus::Done;
}

} // namespace

bool ReadRegularFile(const std::string &path, std::string &content, std::string &error,
                     size_t limit) {
    content.clear();
    // Checked before opening, so that no device is opened at all, and again on the descriptor,
    // which is what is read. O_NONBLOCK: a FIFO put there meanwhile opens without a writer.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = Failure("read", path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = NotRegular("read", path, st.st_mode);
        return false;
    }
    // The path may name something else by now, hence the second check on the descriptor below.
    // O_NOCTTY keeps a terminal put there from becoming the controlling one.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Failure("read", path, errno);
        return false;
    }
    // Returns false so that a caller can return its result directly. The limit is shown in whole
    // MiB: 64 << 20 bytes, shifted right by 20, reads as 64.
    auto tooLarge = [&] {
        error = "cannot read '" + path + "': it holds more than " + std::to_string(limit >> 20) +
                " MiB";
        close(fd);
        content.clear();
        return false;
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = NotRegular("read", path, st.st_mode);
        close(fd);
        return false;
    }
    // An oversized file is refused before anything is read or reserved for it.
    if (static_cast<unsigned long long>(st.st_size) > limit)
        return tooLarge();
    // The size only spares reallocations; the loop reads to the end of the file whatever fstat
    // reported.
    content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = Failure("read", path, errno);
            close(fd);
            content.clear();
            return false;
        }
        if (n == 0)
            break;
        // Checked before the append, so `content` never holds more than `limit` bytes. It also
        // covers files that report size 0 and still deliver data, as those under /proc do.
        if (content.size() + static_cast<size_t>(n) > limit) // it grew while being read
            return tooLarge();
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

// Unlike ReadRegularFile this takes a stream of any kind, so there is no size to check beforehand
// and the call blocks until the input ends. The descriptor is not opened here and so is left open.
bool ReadStandardInput(std::string &content, std::string &error, size_t limit) {
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue; // a signal that came meanwhile is acted on once the loop runs
        if (n < 0) {
            error = Failure("read", "standard input", errno);
            content.clear();
            return false;
        }
        if (n == 0)
            return true;
        if (content.size() + static_cast<size_t>(n) > limit) {
            error = "cannot read standard input: it holds more than " +
                    std::to_string(limit >> 20) + " MiB";
            content.clear();
            return false;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

// Only joins the strings: with the current folder /home/u, "x/../y" becomes "/home/u/x/../y".
// Resolving ".." and links is left to realpath in the callers. When the current folder cannot be
// told, the path comes back relative.
std::string AbsolutePath(const std::string &path) {
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return path;
    std::string base = cwd;
    if (base.back() != '/')
        base += '/';
    return path == "." ? std::string(cwd) : base + path;
}

namespace {

// realpath fails on a link whose target does not exist, so links at the end of the path are
// followed here one by one. Once the end is no link, realpath resolves the folders before it: on
// the whole path when the file exists, on the folder alone when it is new.
bool ResolveTarget(const std::string &path, std::string &target, std::string &error,
                   const ReplaceOptions &options) {
    std::string p = AbsolutePath(path);
    // The bound ends a loop of links: two links that point to each other use up the 40 rounds and
    // the write fails with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(p.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                char real[PATH_MAX];
                if (realpath(p.c_str(), real) == nullptr) {
                    error = WriteError(options, path, std::strerror(errno));
                    return false;
                }
                target = real;
                return true;
            }
            char link[PATH_MAX];
            ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
            if (n < 0) {
                error = WriteError(options, path, std::strerror(errno));
                return false;
            }
            // readlink does not end its result with a null, so the length comes from `n`. A
            // relative link counts from the folder that holds it: /a/b pointing to "c/d" leads on
            // to /a/c/d, an absolute one replaces the whole path.
            std::string to(link, static_cast<size_t>(n)), folder, name;
            SplitPath(p, folder, name);
            p = to[0] == '/' ? to : folder + "/" + to;
            continue;
        }
        // ENOENT alone may mean a file still to be made; any other error, such as a folder that
        // may not be searched, ends the search.
        if (errno != ENOENT) {
            error = WriteError(options, path, std::strerror(errno));
            return false;
        }
        // A new file: its folder must be there.
        std::string folder, name;
        SplitPath(p, folder, name);
        char real[PATH_MAX];
        // "/tmp/new/" has an empty last name and so names a folder, not a file that could be made.
        if (name.empty() || name == "." || name == "..") {
            error = WriteError(options, path, std::strerror(EISDIR));
            return false;
        }
        if (realpath(folder.c_str(), real) == nullptr) {
            error = WriteError(options, path, std::strerror(errno));
            return false;
        }
        std::string base = real;
        // The root is the one folder that realpath returns with a slash at its end; dropping it
        // avoids "//name".
        target = (base == "/" ? "" : base) + "/" + name;
        return true;
    }
    error = WriteError(options, path, std::strerror(ELOOP));
    return false;
}

} // namespace

bool ResolveWriteTarget(const std::string &path, std::string &target, std::string &error) {
    return ResolveTarget(path, target, error, ReplaceOptions());
}

int CreateTempFile(const std::string &folder, const std::string &prefix, std::string &name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned long long> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long bits = 0;
        // GRND_NONBLOCK fails instead of waiting while the kernel's random pool is not ready. The
        // name is then mixed from time, process id and a counter, so that draws within the same
        // second still differ.
        if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
            bits = (static_cast<unsigned long long>(std::time(nullptr)) << 20) ^
                   (static_cast<unsigned long long>(getpid()) << 40) ^ ++counter * 7919;
        // Eight base-62 digits, lowest first: each round takes the remainder as a letter and
        // divides the rest, for 62^8 possible suffixes.
        std::string suffix;
        for (int i = 0; i < 8; ++i, bits /= 62)
            suffix += letters[bits % 62];
        name = folder + (folder == "/" ? "" : "/") + prefix + suffix;
        // O_EXCL makes the open fail on an existing name, a link included, so the file is surely a
        // new one. Mode 0600 keeps others out while the content is written; ReplaceFile sets the
        // final mode later.
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        // Another name helps only against a clash; a missing folder or denied permission would
        // fail on each attempt.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// write() may take less than it was given, so the loop goes on from `done` until all is written. A
// signal that interrupts it loses nothing, and size 0 succeeds without a call.
bool WriteAll(int fd, const char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, and the callers build their message from
            // it.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// What a replacement of `path` finds: where it lands and what is there now. Done when the
// write may go on; otherwise the message is set.
struct Destination {
    // `st` is meaningful only while `exists` is true; otherwise it must not be used for mode,
    // owner or link count.
    std::string target;
    bool exists = false;
    struct stat st {};
};

ReplaceStatus Examine(const std::string &path, const ReplaceOptions &options, Destination &d,
                      std::string &error) {
    // `exists` stays false on this path, so ReplaceFile neither rewrites in place nor copies the
    // old mode and owner. Only the folder is resolved; a link at the name itself is not followed.
    if (options.replaceName) {
        std::string folder, name;
        SplitPath(AbsolutePath(path), folder, name);
        char real[PATH_MAX];
        if (name.empty() || realpath(folder.c_str(), real) == nullptr) {
            error = WriteError(options, path, std::strerror(name.empty() ? EISDIR : errno));
            return ReplaceStatus::Failed;
        }
        d.target = std::string(real) + (std::string(real) == "/" ? "" : "/") + name;
        return ReplaceStatus::Done; // whatever is at the name is replaced, not looked at
    }
    if (!ResolveTarget(path, d.target, error, options))
        return ReplaceStatus::Failed;
    // The target is already free of links, and ENOENT is the normal case of a new file.
    d.exists = stat(d.target.c_str(), &d.st) == 0;
    if (!d.exists && errno != ENOENT) {
        error = WriteError(options, path, std::strerror(errno));
        return ReplaceStatus::Failed;
    }
    if (d.exists && !S_ISREG(d.st.st_mode)) {
        error = WriteError(options, path,
                           std::string("it is ") + KindOf(d.st.st_mode) + ", not a regular file");
        return ReplaceStatus::Failed;
    }
    if (d.exists && IsReadOnlyFile(d.target, d.st)) {
        error = WriteError(options, path, "the file is read-only");
        return ReplaceStatus::ReadOnly;
    }
    return ReplaceStatus::Done;
}

// The temporary file beside the target; -1 with the message on failure (ReadOnly in `status`
// when the folder may not be written).
int CreateTempBeside(const std::string &path, const ReplaceOptions &options,
                     const std::string &target, std::string &temp, ReplaceStatus &status,
                     std::string &error) {
    std::string folder, name;
    SplitPath(target, folder, name);
    // The folder must be the target's own, because rename() cannot move a file to another file
    // system. For "/a/bar.txt" the name is "/a/.bar.txt." and the random suffix.
    int fd = CreateTempFile(folder, "." + name + ".", temp);
    if (fd < 0) {
        int err = errno;
        error = WriteError(options, path, std::strerror(err)) + " (in the folder '" + folder + "')";
        status = IsPermissionError(err) ? ReplaceStatus::ReadOnly : ReplaceStatus::Failed;
    }
    return fd;
}

} // namespace

ReplaceStatus ReplaceFile(const std::string &path, const FileContentWriter &write,
                          std::string &error, const ReplaceOptions &options) {
    // The steps must keep their order: examine, write to the temporary file, set owner and mode,
    // sync, close, rename. Until the rename the old file stands unchanged under its name, so a
    // failure before it costs only the temporary file.
    Destination d;
    ReplaceStatus status = Examine(path, options, d, error);
    if (status != ReplaceStatus::Done)
        return status;
    const struct stat &st = d.st;
    const bool exists = d.exists;
    // A rename would give this name a new inode and leave the other links with the old content.
    if (exists && st.st_nlink > 1)
        return RewriteInPlace(path, d.target, st, write, error, options);
    std::string temp;
    int fd = CreateTempBeside(path, options, d.target, temp, status, error);
    if (fd < 0)
        return status;
    // `err` 0 means that the writer has set `error` already. The caller's errno arrives by value,
    // so close() and unlink() cannot spoil the message.
    auto fail = [&](int err) {
        if (err != 0)
            error = WriteError(options, path, std::strerror(err));
        close(fd);
        unlink(temp.c_str());
        return ReplaceStatus::Failed;
    };
    if (!write(fd, error))
        return fail(0);
    // Only the owner's group may be kept when changing the owner is refused: the second call
    // passes -1, which leaves the owner as it is.
    if (exists) {
        // Owner and group first: a change of owner clears the set-id bits that fchmod sets.
        if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Not allowed for this user: the new file keeps this user's own group.
        }
    }
    mode_t mode =
        exists ? (st.st_mode & 07777) : (static_cast<mode_t>(options.newMode) & ~ProcessUmask());
    // The mode is set on the descriptor before the rename, so the file never shows under its final
    // name with mode 0600. The sync comes first too, else a crash could leave the new name with
    // missing content.
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0)
        return fail(errno);
    // `fail` would close the descriptor a second time, so this step and the rename clean up by
    // themselves.
    if (close(fd) != 0) {
        int err = errno;
        unlink(temp.c_str());
        error = WriteError(options, path, std::strerror(err));
        return ReplaceStatus::Failed;
    }
    // rename() replaces the target in one step: a reader opening the name finds either the whole
    // old file or the whole new one.
    if (rename(temp.c_str(), d.target.c_str()) != 0) {
        int err = errno;
        unlink(temp.c_str());
        error = WriteError(options, path, std::strerror(err));
        return ReplaceStatus::Failed;
    }
    std::string folder, name;
    SplitPath(d.target, folder, name);
    SyncFolder(folder); // the rename itself on disk; a failure here loses nothing written
    return ReplaceStatus::Done;
}

ReplaceStatus ReplaceFileText(const std::string &path, const std::string &text, std::string &error,
                              const ReplaceOptions &options) {
    // The lambda captures by reference, which holds because ReplaceFile calls the writer before it
    // returns.
    return ReplaceFile(
        path,
        [&](int fd, std::string &err) {
            if (WriteAll(fd, text.data(), text.size()))
                return true;
            err = WriteError(options, path, std::strerror(errno));
            return false;
        },
        error, options);
}

ReplaceStatus CheckReplaceable(const std::string &path, std::string &error,
                               const ReplaceOptions &options) {
    Destination d;
    ReplaceStatus status = Examine(path, options, d, error);
    if (status != ReplaceStatus::Done)
        return status;
    if (d.exists && d.st.st_nlink > 1)
        return ReplaceStatus::Done; // rewritten in place: the folder need not be writable
    // Making a file is the real test of the folder, as it also meets a full disk or a read-only
    // mount. The answer holds for this moment only, so ReplaceFile can still fail later.
    std::string temp;
    int fd = CreateTempBeside(path, options, d.target, temp, status, error);
    if (fd < 0)
        return status;
    close(fd);
    unlink(temp.c_str());
    return ReplaceStatus::Done;
}

} // namespace host
