// bar.cpp: kymobar runs for the tests.
#include "kymotest/bar.h"

#include "kymotest/setuptext.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>

namespace kymotest {

// The suppressions are added only when the environment has no LSAN_OPTIONS yet, so a setting made
// by whoever runs the tests wins.
Command BarCommand(const std::vector<std::string> &args) {
    Command c;
    c.argv.push_back(KYMO_TEST_KYMOBAR);
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    // Leaks of the graphics library's font cache are reported elsewhere; keep the bar's own.
    if (std::getenv("LSAN_OPTIONS") == nullptr)
        c.env.push_back("LSAN_OPTIONS=suppressions=" KYMO_TEST_LSAN_SUPPRESSIONS);
    return c;
}

Result RunBar(const std::vector<std::string> &args) {
    return RunCommand(BarCommand(args));
}

// Returns without waiting for the bar. The pid goes to WaitBar or WaitBarFor later, and the output
// lands in the files out and err of the folder.
int StartBar(const std::vector<std::string> &args, const TempDir &dir) {
    return Start(BarCommand(args), dir.file("out"), dir.file("err"));
}

int WaitBar(int pid) {
    return Wait(pid);
}

// Polls every 10 ms instead of blocking, so that a hung bar cannot hang the test. Returns the exit
// status, 128 plus the signal number when a signal ended the bar (SIGSEGV, 11, gives 139), or -1
// on a timeout or a waitpid error.
int WaitBarFor(int pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st = 0;
        const pid_t done = waitpid(pid, &st, WNOHANG);
        if (done == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // The killed child must still be reaped, or it would stay behind as a zombie.
            Wait(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Making a device node needs privileges. Where mknod is refused, the system's own node under /dev
// is returned, so callers must use the returned path and not build it themselves.
std::string DeviceNode(const TempDir &dir, const std::string &name) {
    const unsigned minor = name == "zero" ? 5 : 3;
    const std::string node = dir.file("dev-" + name);
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0)
        return node;
    return "/dev/" + name;
}

// Only the script is escaped. The text in more goes in as it is, so it must already be in the
// KEY=value; form.
std::string TestWidget(const std::string &script, int refreshMs, int width,
                       const std::string &more) {
    return "widget RexxKymr BGNDCOL=202020;TEXTCOL=FFFFFF;SCRIPT=" + EscapeSetupText(script) +
           ";TITLE=Test;REFRESH=" + std::to_string(refreshMs) +
           ";HEIGHT=24;WIDTH=" + std::to_string(width) + ";" + more + "\n";
}

std::vector<std::string> WidgetTitles(const std::string &barFile) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = barFile.find("widget RexxKymr ", at)) != std::string::npos) {
        const size_t end = barFile.find('\n', at);
        const std::string line = barFile.substr(at, end - at);
        const size_t t = line.find("TITLE=");
        // The 6 is the length of "TITLE=". A title without a closing semicolon runs to the end of
        // the line, and a widget without a title gives an empty entry, so indexes still match the
        // widgets' order.
        out.push_back(t == std::string::npos ? "" : line.substr(t + 6, line.find(';', t) - t - 6));
        at = end;
    }
    return out;
}

ScenarioRun RunScenario(const TempDir &dir, const std::string &pluginDir,
                        const std::string &scenario, const std::vector<std::string> &extra) {
    dir.write("s.txt", scenario);
    std::vector<std::string> args{"--headless",      "--plugins", pluginDir,      "--scenario",
                                  dir.file("s.txt"), "--log",     dir.file("log")};
    args.insert(args.end(), extra.begin(), extra.end());
    ScenarioRun r;
    const auto start = std::chrono::steady_clock::now();
    r.result = RunBar(args);
    // The time covers the whole process, start and exit included, but not the reading of the log.
    r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
               .count();
    r.log = ReadLog(dir.file("log"));
    return r;
}

} // namespace kymotest
