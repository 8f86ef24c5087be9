// snapshotfile.cpp: PNG snapshots through the safe file writer.
#include "snapshotfile.h"

#include <pmdriver.h>

#include <cerrno>
#include <cstring>

namespace host {

bool WriteSnapshotFile(HWND hwnd, const std::string &path, std::string &error,
                       const ReplaceOptions &options) {
    error.clear();
    bool nothingShown = false;
    ReplaceStatus status = ReplaceFile(
        path,
        [&](int fd, std::string &err) {
            if (DrvSnapshotWindowToFd(hwnd, fd))
                return true;
            // A failed call that leaves errno at 0 is taken as nothing to picture, not as a write
            // error, so errno is tested before anything else can change it.
            if (errno == 0) {
                nothingShown = true;
                err.clear();
            } else {
                err = "cannot write '" + path + "': " + std::strerror(errno);
            }
            return false;
        },
        error, options);
    // Cleared once more after ReplaceFile returns, whatever text it left there, since callers tell
    // this case by false with an empty message.
    if (nothingShown)
        error.clear();
    return status == ReplaceStatus::Done;
}

} // namespace host
