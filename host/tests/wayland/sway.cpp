// sway.cpp: the headless sway of the Wayland tests.
#include "sway.h"

#include "kymotest/picture.h"
#include "kymotest/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace wltest {

namespace {

// The setpriv arguments in Start spell out the same number, so change both together: the user sway
// runs as must own its runtime directory.
constexpr uid_t kNobody = 65534;

// Returns only what the shell command prints; the exit status is dropped, so callers judge success
// by the text or by a file left behind. pclose waits for the command, so such a file is complete
// on return.
std::string Run(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The rest of the socket's name varies with each sway, hence the search by prefix. Empty as long
// as sway has not created it.
std::string IpcSocket(const std::string &dir) {
    std::string found;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strncmp(e->d_name, "sway-ipc.", 9) == 0)
                found = dir + "/" + e->d_name;
        closedir(d);
    }
    return found;
}

// Takes the first such key at or after `from`, so `from` must already stand at the right object:
// from a rect holding "width": 1024, the key width gives 1024. An npos `from` finds nothing and
// gives -1.
int NumberAfter(const std::string &text, size_t from, const std::string &key) {
    const size_t at = text.find("\"" + key + "\"", from);
    if (at == std::string::npos)
        return -1;
    const size_t colon = text.find(':', at);
    return colon == std::string::npos ? -1 : std::atoi(text.c_str() + colon + 1);
}

} // namespace

HeadlessSway::~HeadlessSway() {
    Stop();
}

bool HeadlessSway::Start(std::string &why) {
    for (const char *p : {"sway", "swaymsg", "grim", "timeout"})
        if (!kymotest::OnPath(p)) {
            why = std::string(p) + " is not installed";
            return false;
        }
    const bool root = getuid() == 0;
    if (root && !kymotest::OnPath("setpriv")) {
        why = "setpriv is not installed (sway refuses to run as root)";
        return false;
    }
    char dir[] = "/tmp/kymo-sway-XXXXXX";
    if (!mkdtemp(dir)) {
        why = std::string("no runtime directory: ") + std::strerror(errno);
        return false;
    }
    // From here on Stop, at the latest through the destructor, removes the directory, also when a
    // later step fails.
    run_ = dir;
    {
        // The block closes the stream, so the config is on disk before sway is started.
        std::ofstream config(run_ + "/config");
        config << "output HEADLESS-1 resolution 1024x768 position 0,0\n"
                  "xwayland disable\ndefault_border none\n";
    }
    if (root && (chown(dir, kNobody, kNobody) != 0 ||
                 chown((run_ + "/config").c_str(), kNobody, kNobody) != 0)) {
        why = std::string("cannot give the runtime directory away: ") + std::strerror(errno);
        return false;
    }
    chmod(dir, 0700);
    const std::string config = run_ + "/config", log = run_ + "/sway.log";
    pid_ = fork();
    if (pid_ == 0) {
        setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        // The child inherits the caller's environment, which may still name another display or
        // sway.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        unsetenv("SWAYSOCK");
        // In the child before exec: nothing to do when either fails, sway then logs nowhere.
        (void)!std::freopen(log.c_str(), "w", stderr);
        (void)!std::freopen("/dev/null", "w", stdout);
        // timeout bounds sway's life to 300 s should the test process die without calling Stop.
        // setpriv execs sway in its own place, so sway is timeout's direct child in both branches,
        // which Kill relies on.
        if (root)
            execlp("timeout", "timeout", "300", "setpriv", "--reuid=65534", "--regid=65534",
                   "--clear-groups", "sway", "-c", config.c_str(), static_cast<char *>(nullptr));
        else
            execlp("timeout", "timeout", "300", "sway", "-c", config.c_str(),
                   static_cast<char *>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent, whose loop below then sees the child end.
        _exit(127);
    }
    if (pid_ < 0) {
        why = "fork failed";
        return false;
    }
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    // sway tries display names from wayland-1 upwards, and in a new runtime directory the first is
    // free.
    setenv("WAYLAND_DISPLAY", "wayland-1", 1);
    unsetenv("DISPLAY");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string sock = IpcSocket(run_);
        if (!sock.empty()) {
            setenv("SWAYSOCK", sock.c_str(), 1);
            // The socket file can exist before sway answers on it, so readiness means a reply that
            // lists the output.
            if (Msg("-t get_outputs").find("HEADLESS-1") != std::string::npos)
                return true;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped here; forgetting its pid keeps Stop from signalling a process
            // that reuses it.
            pid_ = -1;
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            // Keeps the log's last 400 characters: of 1000, those from 600 on.
            why = "sway ended at its start: " +
                  text.substr(text.size() > 400 ? text.size() - 400 : 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "sway did not answer on its IPC socket within 10 s";
    Stop();
    return false;
}

void HeadlessSway::Stop() {
    if (pid_ > 0) {
        // timeout passes SIGTERM on to sway.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (!run_.empty())
        Run("rm -rf '" + run_ + "'");
    // With both members reset a second Stop, such as the destructor's after a test's own, does
    // nothing.
    run_.clear();
}

void HeadlessSway::Kill() {
    if (pid_ <= 0)
        return;
    // timeout's child (setpriv became sway).
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    int sway = 0;
    if (children >> sway && sway > 0)
        kill(sway, SIGKILL);
    // timeout ends by itself once its child is gone. run_ stays set, so Stop still has the
    // directory to remove.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string HeadlessSway::Msg(const std::string &args) {
    return Run("swaymsg " + args + " 2>&1");
}

Rect HeadlessSway::WorkspaceOn(const std::string &output) {
    const std::string json = Msg("-t get_workspaces");
    const size_t on = json.find("\"output\": \"" + output + "\"");
    if (on == std::string::npos)
        return Rect{-1, -1, -1, -1};
    // Each workspace object starts with its id; its rect follows within it.
    const size_t start = json.rfind("\"id\":", on);
    const size_t rect = json.find("\"rect\"", start);
    return Rect{NumberAfter(json, rect, "x"), NumberAfter(json, rect, "y"),
                NumberAfter(json, rect, "width"), NumberAfter(json, rect, "height")};
}

Rect HeadlessSway::Workspace() {
    const std::string json = Msg("-t get_workspaces");
    const size_t at = json.find("\"rect\"");
    if (at == std::string::npos)
        return Rect{-1, -1, -1, -1};
    return Rect{NumberAfter(json, at, "x"), NumberAfter(json, at, "y"),
                NumberAfter(json, at, "width"), NumberAfter(json, at, "height")};
}

std::vector<uint32_t> HeadlessSway::Pels(int x, int y, int cx, int cy) {
    std::vector<uint32_t> pels;
    const std::string file = run_ + "/shot.png";
    Run("grim -g '" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(cx) + "x" +
        std::to_string(cy) + "' '" + file + "' 2>/dev/null");
    kymotest::Picture shot;
    // A picture of another size counts as a failure too, so callers can index the result as cx by
    // cy.
    if (!kymotest::ReadPng(file, shot) || shot.cx != cx || shot.cy != cy)
        return pels;
    pels = shot.pels;
    // Removed so that a later call whose grim fails cannot read this picture again.
    unlink(file.c_str());
    return pels;
}

} // namespace wltest
