// barlock.cpp: the bar file's lock: a POSIX record lock on a lock file beside it. A record lock
// (rather than an open-file lock) because F_GETLK then names the process that holds it.
#include "barlock.h"

#include "safefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Kept open for the life of the process: closing any descriptor of the lock file would drop
// the lock, so it is opened once and never again.
int LockFd = -1;

} // namespace

std::string BarLockPath(const std::string &target) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "/." + name + ".lock";
}

BarLockStatus LockBarFile(const std::string &target, long &holder, std::string &error) {
    holder = 0;
    const std::string path = BarLockPath(target);
    if (LockFd >= 0) {
        error = "cannot lock '" + path + "': this bar holds a lock already";
        return BarLockStatus::Failed;
    }
    // Never through a planted link, never a FIFO or device put in its place.
    int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make the lock file '" + path + "': " + std::strerror(errno);
        return BarLockStatus::Failed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "cannot use the lock file '" + path + "': it is not a regular file";
        return BarLockStatus::Failed;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        int err = errno;
        if (err == EACCES || err == EAGAIN) {
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
                holder = probe.l_pid;
            close(fd);
            return BarLockStatus::InUse;
        }
        close(fd);
        error = "cannot lock '" + path + "': " + std::strerror(err);
        return BarLockStatus::Failed;
    }
    // The holder's pid in the file too, for a person who looks.
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds all the same; the text is only for reading.
    }
    LockFd = fd;
    return BarLockStatus::Locked;
}

BarFileClaim ClaimBarFile(const std::string &path, BarFileData &bar, std::string &message) {
    bool readOnly = false;
    if (!CheckBarFileWritable(path, message, &readOnly) && !readOnly)
        return BarFileClaim::Refused;
    if (!readOnly) {
        std::string target;
        long holder = 0;
        if (!ResolveWriteTarget(path, target, message))
            return BarFileClaim::Refused;
        switch (LockBarFile(target, holder, message)) {
        case BarLockStatus::Locked:
            break;
        case BarLockStatus::InUse:
            message = "the bar file " + target + " is in use by process " +
                      (holder > 0 ? std::to_string(holder) : std::string("(unknown)"));
            return BarFileClaim::Refused;
        case BarLockStatus::Failed:
            return BarFileClaim::Refused;
        }
    }
    std::string notice = message;
    if (!ReadBarFile(path, bar, message))
        return BarFileClaim::Refused;
    if (readOnly)
        message = notice + "; the bar runs without saving its changes";
    return readOnly ? BarFileClaim::ReadOnly : BarFileClaim::Writable;
}

} // namespace host
