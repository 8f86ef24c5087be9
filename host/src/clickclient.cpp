// clickclient.cpp: the client side of the export folder's click socket.
#include "clickclient.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {

namespace {

int Fail(const std::string &text) {
    std::fprintf(stderr, "kymobar: --click: %s\n", text.c_str());
    return 1;
}

} // namespace

int RunClickClient(const std::string &exportDir, long widget) {
    const std::string path = exportDir + "/" + ClickSocketName;
    struct stat st;
    // Only a socket of this very user is spoken to: the click must reach the user's own bar.
    if (lstat(path.c_str(), &st) != 0)
        return Fail("no bar exports into " + exportDir + " (" + std::strerror(errno) + ")");
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
        return Fail(path + " is not the click socket of a bar of this user");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return Fail("the path " + path + " is too long for a socket");
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        const int e = errno;
        if (fd >= 0)
            close(fd);
        return Fail("no bar answers at " + path + " (" + std::strerror(e) + ")");
    }
    const std::string request = "click " + std::to_string(widget) + "\n";
    std::string reply;
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        // The bar answers within one of its chores (100 ms); a bar busy in a long script
        // answers later, so the wait is generous.
        char buf[256];
        while (reply.find('\n') == std::string::npos && reply.size() < sizeof buf) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 15000) <= 0)
                break;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            reply.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    reply = reply.substr(0, reply.find('\n'));
    if (reply == "ok")
        return 0;
    if (reply.rfind("error: ", 0) == 0)
        return Fail(reply.substr(7));
    return Fail("the bar at " + path + " gave no answer");
}

} // namespace host
