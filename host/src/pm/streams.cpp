// streams.cpp: standard descriptors held open, and writes lost on standard output or error.
#include "streams.h"

#include "hoststate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

struct Watched {
    std::FILE *file;
    int fd;
    const char *name;  // in the event
    const char *words; // in a message
    bool lost;
};

Watched Streams[] = {
    {stdout, STDOUT_FILENO, "stdout", "standard output", false},
    {stderr, STDERR_FILENO, "stderr", "standard error", false},
};

// Why writes to fd fail, as far as the descriptor tells afterwards: a device that refuses
// every write says so to an empty one; a pipe or socket without a reader polls as an error.
std::string LossReason(int fd) {
    if (write(fd, "", 0) < 0)
        return std::strerror(errno);
    struct stat st;
    struct pollfd p {
        fd, POLLOUT, 0
    };
    if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) &&
        poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0)
        return std::strerror(EPIPE);
    return "write error";
}

void NoteLoss(Watched &s, const std::string &reason) {
    if (s.lost)
        return;
    s.lost = true;
    TheHost().log.Write(Event("output-lost").Str("stream", s.name).Str("reason", reason));
    if (s.fd == STDOUT_FILENO)
        std::fprintf(stderr, "kymobar: %s: %s\n", s.words, reason.c_str());
}

} // namespace

void HoldStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself, as the ones below it are open by now.
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

void CheckStandardStreams() {
    for (Watched &s : Streams) {
        if (std::ferror(s.file) == 0)
            continue;
        const std::string reason = LossReason(s.fd);
        std::clearerr(s.file);
        NoteLoss(s, reason);
    }
}

bool StandardOutputLost() {
    return Streams[0].lost;
}

bool WriteStandardOutput(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return true;
    const std::string reason = errno != 0 ? std::strerror(errno) : LossReason(STDOUT_FILENO);
    std::clearerr(stdout);
    NoteLoss(Streams[0], reason);
    return false;
}

} // namespace host
