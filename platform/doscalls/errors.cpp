// errors.cpp: errno to OS/2 error codes, path helpers and the trace channel of libdoscalls.
#include "internal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kymo::doscalls {

// Translates failed system calls into OS/2 return codes and gives the other calls shared helpers
// for paths, buffers and tracing. A caller passes errno to ErrorFromErrno with its own fallback;
// for ENOENT it can ask ErrorForMissingPath instead, which looks at the disk to tell a missing
// file from a missing directory. The one lasting state is the trace switch, read from the
// environment at its first use.
APIRET ErrorFromErrno(int err, APIRET fallback) {
    switch (err) {
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENXIO:
    case ENODEV:
        return ERROR_NOT_READY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
    case EFAULT:
        return ERROR_INVALID_PARAMETER;
    case EINTR:
        return ERROR_INTERRUPT;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ESPIPE:
        return ERROR_SEEK_ON_DEVICE;
    case EOVERFLOW:
        return ERROR_INVALID_DATA;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    default:
        return fallback;
    }
}

// Only the parent directory is tested. For "/a/b/" the trailing slash goes, the parent is "/a",
// and the result is ERROR_FILE_NOT_FOUND if "/a" is a directory, ERROR_PATH_NOT_FOUND if not.
APIRET ErrorForMissingPath(std::string_view path) {
    std::string p(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND; // in the current directory, which exists
    const std::string dir = slash == 0 ? std::string("/") : p.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

std::string AbsolutePath(std::string_view path) {
    std::filesystem::path p{std::string(path)};
    if (p.is_relative()) {
        std::error_code ec;
        // If the current directory cannot be determined, the path stays relative instead of
        // throwing.
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec)
            p = cwd / p;
    }
    // Normalizing works on the text alone: "/a/x/../b" becomes "/a/b", the file need not exist,
    // and symbolic links are not resolved.
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool CopyOut(std::string_view text, char *buf, ULONG cb) {
    // The terminating null needs room too: a text of 4 bytes needs cb of at least 5. On failure
    // nothing is written.
    if (!buf || text.size() + 1 > cb)
        return false;
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    return true;
}

bool TraceEnabled() {
    static const bool enabled = [] {
        const char *v = std::getenv("KYMO_TRACE");
        if (!v)
            return false;
        const std::string_view s(v);
        return s.find("doscalls") != std::string_view::npos ||
               s.find("all") != std::string_view::npos;
    }();
    return enabled;
}

void Trace(const char *fmt, ...) {
    if (!TraceEnabled())
        return;
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "doscalls: %s\n", line);
}

} // namespace kymo::doscalls
