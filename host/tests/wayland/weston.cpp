// weston.cpp: the headless weston of the Wayland tests.
#include "weston.h"

#include "kymotest/picture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace wltest {

namespace {

// Runs a private weston as a child process and takes pictures of its output. Start makes a
// temporary runtime directory, forks, and polls the socket there until it accepts a connection;
// Shot then runs the screenshot tool against it. The directory in run_ holds the socket, the log
// and the pictures, and Stop removes it after the child has ended.
constexpr const char *kSocket = HeadlessWeston::kSocket;

// A successful connect proves that someone listens, which the mere existence of the socket file
// would not.
bool Answers(const std::string &path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

} // namespace

HeadlessWeston::~HeadlessWeston() {
    Stop();
}

bool HeadlessWeston::Start(std::string &why) {
    for (const char *p : {"weston", "weston-screenshooter", "timeout"}) {
        const std::string probe = std::string("command -v ") + p + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0) {
            why = std::string(p) + " is not installed";
            return false;
        }
    }
    char dir[] = "/tmp/kymo-weston-XXXXXX";
    if (!mkdtemp(dir)) {
        why = std::string("no runtime directory: ") + std::strerror(errno);
        return false;
    }
    // From here on Stop has a directory to remove, also when Start fails later.
    run_ = dir;
    const std::string log = run_ + "/weston.log";
    pid_ = fork();
    if (pid_ == 0) {
        // Set in the child so that weston creates its socket inside run_.
        setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        // In the child before exec: nothing to do when either fails, weston then logs nowhere.
        (void)!std::freopen(log.c_str(), "w", stderr);
        (void)!std::freopen("/dev/null", "w", stdout);
        // timeout ends weston after 300 s even if the test process dies first. pid_ is therefore
        // the pid of timeout, which passes SIGTERM on to weston.
        execlp("timeout", "timeout", "300", "weston", "--backend=headless-backend.so",
               "--use-pixman", "--width=1024", "--height=768", "--no-config", "--idle-time=0",
               "--debug", (std::string("--socket=") + kSocket).c_str(),
               static_cast<char *>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    if (pid_ < 0) {
        why = "fork failed";
        return false;
    }
    // Changes the whole test process, and Stop does not restore it.
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", kSocket, 1);
    unsetenv("DISPLAY");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Answers(run_ + "/" + kSocket))
            return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped, so Stop must neither signal nor wait for this pid.
            pid_ = -1;
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            // Only the end of the log is kept: of 1000 bytes, the last 400.
            why = "weston ended at its start: " +
                  text.substr(text.size() > 400 ? text.size() - 400 : 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "weston did not answer on its socket within 10 s";
    Stop();
    return false;
}

// Can be called repeatedly: pid_ and run_ are reset, so the destructor finds nothing left to do
// after an earlier Stop.
void HeadlessWeston::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waits for the child to end before its directory is deleted.
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (!run_.empty())
        (void)!std::system(("rm -rf '" + run_ + "'").c_str());
    run_.clear();
}

std::vector<uint32_t> HeadlessWeston::Shot(int &cx, int &cy) {
    cx = cy = 0;
    std::vector<uint32_t> pels;
    // Emptied for each shot, so a picture found there cannot be from an earlier one.
    const std::string shots = run_ + "/shots";
    (void)!std::system(("rm -rf '" + shots + "' && mkdir '" + shots + "'").c_str());
    // weston-screenshooter writes wayland-screenshot-DATE.png into the current directory.
    if (std::system(("cd '" + shots + "' && weston-screenshooter >/dev/null 2>&1").c_str()) != 0)
        return pels;
    std::string file;
    if (DIR *d = opendir(shots.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strstr(e->d_name, ".png"))
                file = shots + "/" + e->d_name;
        closedir(d);
    }
    if (file.empty())
        return pels;
    pels = kymotest::ReadPngPels(file, cx, cy);
    return pels;
}

} // namespace wltest
