// files.cpp: file handles: DosOpen (open actions, access and sharing modes), DosRead, DosWrite,
// DosSetFilePtr, DosClose.
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace kymo::doscalls {
namespace {

// Keeps a table from OS/2 file handles to descriptors, with the access and sharing of each open.
// DosOpen validates the request, opens the file, compares it with the table's other opens of the
// same device and inode, and only then registers it and sets its size. Reads, writes and seeks
// look the handle up under the mutex and do their I/O after releasing it, so a slow device does
// not hold up other handles. Sharing is enforced only among the opens in this table. DosClose
// takes the entry out before it closes the descriptor.
struct OpenFile {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool read = false, write = false;         // access of this open
    bool denyRead = false, denyWrite = false; // sharing it allows the others
};

// Guards g_files. It is not recursive, so DosClose and FileDescriptorOf must not be called while
// it is held.
std::mutex g_mutex;
HandleTable<OpenFile> g_files;

// Two opens of one file conflict when one asks for an access that the other denies.
bool Conflicts(const OpenFile &a, const OpenFile &b) {
    // The test runs both ways, since a later open can clash with what an earlier one denied and
    // the reverse. If a reads and denies writing, a read-write b conflicts even when b denies
    // nothing.
    return (a.write && b.denyWrite) || (a.read && b.denyRead) || (b.write && a.denyWrite) ||
           (b.read && a.denyRead);
}

// The share part is a template for the table entry: DecodeMode sets access and denials, DosOpen
// later adds descriptor, device and inode.
struct Mode {
    int accessFlags = O_RDONLY;
    OpenFile share;
};

// Checks fsOpenMode; NO_ERROR and the decoded mode, or the code for an invalid one.
APIRET DecodeMode(ULONG fsOpenMode, Mode &mode) {
    // Bits 0 to 2 hold the access and bits 4 to 6 the sharing: 0x0042 splits into access 2 and
    // sharing 0x40.
    const ULONG access = fsOpenMode & 0x0007;
    const ULONG share = fsOpenMode & 0x0070;
    if (fsOpenMode & 0x0C08)
        return ERROR_INVALID_PARAMETER; // reserved bits
    if (fsOpenMode & OPEN_FLAGS_DASD)
        return ERROR_NOT_SUPPORTED; // opening a whole drive
    switch (access) {
    case OPEN_ACCESS_READONLY:
        mode.accessFlags = O_RDONLY;
        mode.share.read = true;
        break;
    case OPEN_ACCESS_WRITEONLY:
        mode.accessFlags = O_WRONLY;
        mode.share.write = true;
        break;
    case OPEN_ACCESS_READWRITE:
        mode.accessFlags = O_RDWR;
        mode.share.read = mode.share.write = true;
        break;
    default:
        return ERROR_INVALID_ACCESS;
    }
    switch (share) {
    case OPEN_SHARE_DENYREADWRITE:
        mode.share.denyRead = mode.share.denyWrite = true;
        break;
    case OPEN_SHARE_DENYWRITE:
        mode.share.denyWrite = true;
        break;
    case OPEN_SHARE_DENYREAD:
        mode.share.denyRead = true;
        break;
    case OPEN_SHARE_DENYNONE:
        break;
    // A sharing field of 0 ends here too: the caller has to name a sharing mode.
    default:
        return ERROR_INVALID_PARAMETER;
    }
    if (fsOpenMode & OPEN_FLAGS_NOINHERIT)
        mode.accessFlags |= O_CLOEXEC;
    if (fsOpenMode & OPEN_FLAGS_WRITE_THROUGH)
        mode.accessFlags |= O_DSYNC;
    return NO_ERROR;
}

// Opens without blocking (a FIFO without writer would hang), then switches to blocking I/O.
int OpenNonBlocking(const char *path, int flags, mode_t perms) {
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling one. A write-only
    // open of a FIFO without a reader fails with ENXIO, which callers see as ERROR_NOT_READY.
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY, perms);
    if (fd >= 0) {
        const int fl = fcntl(fd, F_GETFL);
        if (fl != -1)
            fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return fd;
}

} // namespace

// The descriptor still belongs to the table, so callers must not close it.
std::optional<int> FileDescriptorOf(HFILE hf) {
    std::lock_guard lock(g_mutex);
    const OpenFile *f = g_files.Find(hf);
    if (!f)
        return std::nullopt;
    return f->fd;
}

} // namespace kymo::doscalls

using namespace kymo::doscalls;

extern "C" {

OS2_API APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
                                ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode,
                                PEAOP2 /*peaop2: extended attributes are ignored*/) {
    if (!pszFileName || !phf || !pulAction)
        return ERROR_INVALID_PARAMETER;
    // The low four bits say what to do with an existing file, the next four with a missing one:
    // 0x12 gives 2 and 1, replace or create.
    const ULONG ifExists = fsOpenFlags & 0x000F;
    const ULONG ifNew = (fsOpenFlags >> 4) & 0x000F;
    // Failing both for an existing and for a missing file could never open anything, so that pair
    // is invalid.
    if ((fsOpenFlags & ~0x00FFu) || ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || ifNew > 1 ||
        (ifExists == OPEN_ACTION_FAIL_IF_EXISTS && ifNew == 0))
        return ERROR_INVALID_PARAMETER;
    Mode mode;
    if (const APIRET rc = DecodeMode(fsOpenMode, mode); rc != NO_ERROR)
        return rc;
    if (!pszFileName[0])
        return ERROR_FILE_NOT_FOUND;

    struct stat st;
    bool exists = stat(pszFileName, &st) == 0;
    if (!exists && errno != ENOENT)
        return ErrorFromErrno(errno, ERROR_OPEN_FAILED);
    if (!exists && ErrorForMissingPath(pszFileName) == ERROR_PATH_NOT_FOUND)
        return ERROR_PATH_NOT_FOUND;
    if (exists && S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;

    int fd = -1;
    ULONG action = 0;
    if (exists) {
        if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
            return ERROR_OPEN_FAILED;
        if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS && !mode.share.write)
            return ERROR_ACCESS_DENIED; // replacing writes the file
        // No O_TRUNC here: the content must survive if the sharing check below refuses this open.
        fd = OpenNonBlocking(pszFileName, mode.accessFlags, 0);
        action = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS ? FILE_TRUNCATED : FILE_EXISTED;
    } else {
        if (!ifNew)
            return ERROR_OPEN_FAILED;
        if (!mode.share.write)
            return ERROR_ACCESS_DENIED; // creating writes the file
        const mode_t perms = (ulAttribute & FILE_READONLY) ? 0444 : 0666;
        // O_EXCL makes the open fail if someone else created the file since the stat above, so
        // FILE_CREATED is reported only for a file made here.
        fd = OpenNonBlocking(pszFileName, mode.accessFlags | O_CREAT | O_EXCL, perms);
        action = FILE_CREATED;
    }
    if (fd < 0) {
        // ErrorForMissingPath makes system calls of its own, so errno is saved first.
        const int err = errno;
        if (err == ENOENT)
            return ErrorForMissingPath(pszFileName);
        return ErrorFromErrno(err, ERROR_OPEN_FAILED);
    }
    // Asks the open descriptor, because the name may have come to mean another file since the
    // first stat, and a new file has no status yet.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }

    OpenFile file = mode.share;
    file.fd = fd;
    file.dev = st.st_dev;
    file.ino = st.st_ino;
    HFILE h = 0;
    {
        // Check and registration share one lock; otherwise two conflicting opens could both pass
        // before either was listed.
        std::lock_guard lock(g_mutex);
        bool conflict = false;
        g_files.ForEach([&](const OpenFile &other) {
            if (other.dev == file.dev && other.ino == file.ino && Conflicts(file, other))
                conflict = true;
        });
        if (!conflict)
            h = g_files.Add(file);
        if (conflict || !h) {
            close(fd);
            return conflict ? ERROR_SHARING_VIOLATION : ERROR_TOO_MANY_OPEN_FILES;
        }
    }
    // Sizes only now, after sharing allowed this open to write.
    if (action != FILE_EXISTED && ftruncate(fd, static_cast<off_t>(cbFile)) != 0) {
        const int err = errno;
        // Drops the table entry and closes the descriptor; the lock was released above, so
        // DosClose can take it.
        DosClose(h);
        return ErrorFromErrno(err, ERROR_OPEN_FAILED);
    }
    *phf = h;
    *pulAction = action;
    Trace("DosOpen %s -> %08X (action %u)", pszFileName, static_cast<unsigned>(h),
          static_cast<unsigned>(action));
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    int fd;
    {
        std::lock_guard lock(g_mutex);
        const OpenFile *f = g_files.Find(hFile);
        if (!f)
            return ERROR_INVALID_HANDLE;
        if (!pcbActual || (!pBuffer && cbRead > 0))
            return ERROR_INVALID_PARAMETER;
        if (!f->read)
            return ERROR_ACCESS_DENIED;
        fd = f->fd;
    }
    ULONG done = 0;
    auto *out = static_cast<unsigned char *>(pBuffer);
    // One read may return less than asked, as pipes do: with 4096 wanted and 1000 received, the
    // next read asks for 3096 at offset 1000. A count of zero skips the loop and succeeds.
    while (done < cbRead) {
        const ssize_t n = read(fd, out + done, cbRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *pcbActual = done;
            return ErrorFromErrno(errno, ERROR_READ_FAULT);
        }
        if (n == 0)
            break; // end of file: a short count, no error
        done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosWrite(HFILE hFile, const void *pBuffer, ULONG cbWrite,
                                 PULONG pcbActual) {
    int fd;
    {
        std::lock_guard lock(g_mutex);
        const OpenFile *f = g_files.Find(hFile);
        if (!f)
            return ERROR_INVALID_HANDLE;
        if (!pcbActual || (!pBuffer && cbWrite > 0))
            return ERROR_INVALID_PARAMETER;
        if (!f->write)
            return ERROR_ACCESS_DENIED;
        fd = f->fd;
    }
    ULONG done = 0;
    const auto *in = static_cast<const unsigned char *>(pBuffer);
    while (done < cbWrite) {
        const ssize_t n = write(fd, in + done, cbWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a fault, since retrying could loop forever. The
        // count of bytes already written is still reported.
        if (n <= 0) {
            *pcbActual = done;
            return n < 0 ? ErrorFromErrno(errno, ERROR_WRITE_FAULT) : ERROR_WRITE_FAULT;
        }
        done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
    const std::optional<int> fd = FileDescriptorOf(hFile);
    if (!fd)
        return ERROR_INVALID_HANDLE;
    int whence;
    switch (method) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    // Remembers the position so that a refused move can be undone. Pipes fail here with ESPIPE,
    // which becomes ERROR_SEEK_ON_DEVICE.
    const off_t old = lseek(*fd, 0, SEEK_CUR);
    if (old < 0)
        return ErrorFromErrno(errno);
    // For FILE_END this already moves the position, hence the restoring seeks below.
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? old : lseek(*fd, 0, SEEK_END);
    if (base < 0)
        return ErrorFromErrno(errno);
    const off_t target = base + ib;
    // From position 100 an offset of -150 gives -50: the old position is put back and the move
    // refused.
    if (target < 0) {
        lseek(*fd, old, SEEK_SET);
        return ERROR_NEGATIVE_SEEK;
    }
    if (target > static_cast<off_t>(0xFFFFFFFFu)) {
        lseek(*fd, old, SEEK_SET);
        return ERROR_INVALID_PARAMETER; // beyond what a 32-bit position can name
    }
    if (lseek(*fd, target, SEEK_SET) < 0)
        return ErrorFromErrno(errno);
    if (ibActual)
        *ibActual = static_cast<ULONG>(target);
    return NO_ERROR;
}

OS2_API APIRET APIENTRY DosClose(HFILE hFile) {
    std::optional<OpenFile> f;
    {
        std::lock_guard lock(g_mutex);
        // Of two threads closing one handle, only one gets the entry, so the descriptor is closed
        // once.
        f = g_files.Remove(hFile);
    }
    if (!f)
        return ERROR_INVALID_HANDLE;
    // Linux has released the descriptor even when close reports EINTR, so that counts as success;
    // a retry could hit a number already reused. The handle is gone even when an error is
    // returned.
    if (close(f->fd) != 0 && errno != EINTR)
        return ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    return NO_ERROR;
}

} // extern "C"
