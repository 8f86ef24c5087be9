// clicksocket.cpp: the export folder's click socket: requests "click N\n" of the bar's own user
// become a double-click of widget N.
#include "clicksocket.h"

#include "hoststate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {

namespace {

int Listener = -1;
std::string Path;
struct stat Made {}; // the socket as made, to tell it from a file put in its place

// Connections answered per chore: a flood cannot hold the bar up.
const int MaxRequestsPerPoll = 8;

bool FillAddress(const std::string &path, sockaddr_un &addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool Listen(std::string &error) {
    sockaddr_un addr;
    if (!FillAddress(Path, addr)) {
        error = "the click socket's path is too long: " + Path;
        return false;
    }
    struct stat st;
    if (lstat(Path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = "cannot make the click socket " + Path + ": " + std::strerror(EEXIST);
            return false;
        }
        unlink(Path.c_str()); // a bar that ended without removing it
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("cannot make the click socket: ") + std::strerror(errno);
        return false;
    }
    // Only the bar's user may connect: the socket is made with no access for anyone else.
    const mode_t old = umask(0077);
    const int bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const int bindErrno = errno;
    umask(old);
    if (bound != 0 || listen(fd, 8) != 0) {
        error = "cannot make the click socket " + Path + ": " +
                std::strerror(bound != 0 ? bindErrno : errno);
        close(fd);
        return false;
    }
    lstat(Path.c_str(), &Made);
    Listener = fd;
    return true;
}

// Reads one line of at most 63 bytes within 100 ms (a client writes it at once).
bool ReadRequest(int fd, std::string &line) {
    char buf[64];
    size_t n = 0;
    while (n < sizeof buf) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            return false;
        ssize_t r = read(fd, buf + n, sizeof buf - n);
        if (r <= 0)
            return false;
        n += static_cast<size_t>(r);
        if (void *nl = std::memchr(buf, '\n', n)) {
            line.assign(buf, static_cast<char *>(nl) - buf);
            return true;
        }
    }
    return false;
}

void Reply(int fd, const std::string &text) {
    const std::string line = text + "\n";
    (void)!write(fd, line.data(), line.size());
}

// What a request asks: "click N" with N a widget number in decimal digits.
bool ParseClick(const std::string &line, long &index) {
    if (line.rfind("click ", 0) != 0 || line.size() == 6 || line.size() > 6 + 9)
        return false;
    long n = 0;
    for (size_t i = 6; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        n = n * 10 + (line[i] - '0');
    }
    index = n;
    return true;
}

void Answer(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
        Reply(fd, "error: not the bar's user");
        return;
    }
    std::string line;
    long index = -1;
    if (!ReadRequest(fd, line) || !ParseClick(line, index)) {
        Reply(fd, "error: the request is not \"click N\"");
        return;
    }
    Host &h = TheHost();
    WidgetRec *w = nullptr;
    for (auto &rec : h.widgets)
        if (rec->index == index && rec->alive)
            w = rec.get();
    if (w == nullptr) {
        Reply(fd, "error: no widget " + std::to_string(index));
        return;
    }
    RECTL rcl{};
    WinQueryWindowRect(w->hwnd, &rcl);
    // Posted: the script runs from the message loop, under the double-click limit, after the
    // client has its answer.
    WinPostMsg(w->hwnd, WM_BUTTON1DBLCLK,
               MPFROM2SHORT(static_cast<SHORT>(rcl.xRight / 2), static_cast<SHORT>(rcl.yTop / 2)),
               MPFROM2SHORT(0, 0));
    h.log.Write(Event("click").Widget(w->index));
    Reply(fd, "ok");
}

} // namespace

bool StartClickSocket(const std::string &dir, std::string &error) {
    Path = dir + "/" + ClickSocketName;
    return Listen(error);
}

void KeepClickSocket() {
    if (Path.empty())
        return;
    struct stat st;
    if (Listener >= 0 && lstat(Path.c_str(), &st) == 0 && st.st_ino == Made.st_ino &&
        st.st_dev == Made.st_dev)
        return;
    if (Listener >= 0)
        close(Listener);
    Listener = -1;
    std::string error;
    Listen(error); // FIXME: a socket that cannot be made again is not reported
}

void PollClickSocket() {
    for (int i = 0; Listener >= 0 && i < MaxRequestsPerPoll; ++i) {
        int fd = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Answer(fd);
        close(fd);
    }
}

void StopClickSocket() {
    if (Listener < 0)
        return;
    close(Listener);
    Listener = -1;
    struct stat st;
    if (lstat(Path.c_str(), &st) == 0 && st.st_ino == Made.st_ino && st.st_dev == Made.st_dev)
        unlink(Path.c_str());
}

} // namespace host
