// barrun.cpp: spawning kymobar, scratch folders and a reader for the event log's JSON lines.
#include "barrun.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// This is the C library's variable, so it is declared outside the namespace; inside bartest it
// would name a different one. Spawn passes it on, which is how the child gets the LSAN_OPTIONS set
// there.
extern char **environ;

namespace bartest {

// Both lambdas move the one cursor i. Fields go into ev as they are read, so after a false result
// ev can hold those before the fault. At least one field is required: "{}" is malformed.
bool ParseLogLine(const std::string &s, LogEvent &ev) {
    size_t i = 0;
    auto ws = [&] {
        while (i < s.size() && s[i] == ' ')
            ++i;
    };
    auto str = [&](std::string &out) -> bool {
        if (i >= s.size() || s[i] != '"')
            return false;
        ++i;
        out.clear();
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size())
                return false;
            char e = s[i++];
            if (e == 'u') {
                if (i + 4 > s.size())
                    return false;
                out += static_cast<char>(std::stoi(s.substr(i, 4), nullptr, 16));
                i += 4;
            } else if (e == 'n') {
                out += '\n';
            } else {
                // This covers an escaped quote, backslash or slash, each of which stands for
                // itself.
                out += e;
            }
        }
        if (i >= s.size())
            return false;
        ++i;
        return true;
    };
    ws();
    if (i >= s.size() || s[i++] != '{')
        return false;
    for (;;) {
        ws();
        std::string key, value;
        if (!str(key))
            return false;
        ws();
        if (i >= s.size() || s[i++] != ':')
            return false;
        ws();
        if (i < s.size() && s[i] == '"') {
            if (!str(value))
                return false;
        } else {
            // Numbers and literals are copied as written up to the comma or brace, so a nested
            // object or array is not understood.
            while (i < s.size() && s[i] != ',' && s[i] != '}')
                value += s[i++];
        }
        ev.f[key] = value;
        ws();
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        // The brace must be the last character of the line; even a blank after it makes the line
        // malformed.
        return i < s.size() && s[i] == '}' && i + 1 == s.size();
    }
}

std::vector<LogEvent> ReadLog(const std::string &path) {
    std::vector<LogEvent> events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        LogEvent ev;
        if (!ParseLogLine(line, ev)) {
            // A bad line stays in the log as an event of its own, so a test can find it with
            // Events(log, "<malformed>") and the order of the other events is kept.
            ev.f["ev"] = "<malformed>";
            ev.f["line"] = line;
        }
        events.push_back(ev);
    }
    return events;
}

std::vector<LogEvent> Events(const std::vector<LogEvent> &log, const std::string &name) {
    std::vector<LogEvent> out;
    for (const LogEvent &e : log)
        if (e["ev"] == name)
            out.push_back(e);
    return out;
}

TempDir::TempDir() {
    char dir[] = "/tmp/kymobar-testXXXXXX";
    // mkdtemp writes the chosen name over the X's, so dir has to be a writable array and not a
    // pointer to a literal.
    path_ = mkdtemp(dir);
}

TempDir::~TempDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    // A failed removal is passed over; the folder then stays behind and the test's result does not
    // change.
    if (std::system(cmd.c_str()) != 0) {
    }
}

void TempDir::write(const std::string &name, const std::string &content) const {
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before a caller starts the program that reads it.
    std::ofstream(file(name), std::ios::binary) << content;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// Returns the child's pid without waiting, or -1 when it could not be started. The caller has to
// collect the child with WaitBar.
int Spawn(const std::vector<std::string> &args, const std::string &out, const std::string &err) {
    // Leaks of the graphics library's font cache are reported elsewhere; keep the bar's own.
    setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS, 0);
    std::vector<std::string> all{KYMOBAR_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // argv points into the strings of all, so all must not grow or go away between here and
    // posix_spawn.
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // With input from /dev/null the child cannot wait for a terminal, and with output in files it
    // cannot block on a full pipe while the parent waits for it.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

} // namespace

int WaitBar(int pid) {
    int st = 0;
    if (waitpid(pid, &st, 0) != pid)
        return -1;
    if (WIFEXITED(st))
        return WEXITSTATUS(st);
    // A crash shows as in a shell: SIGABRT (6) gives 134, SIGSEGV (11) gives 139.
    if (WIFSIGNALED(st))
        return 128 + WTERMSIG(st);
    return -1;
}

Result RunBar(const std::vector<std::string> &args) {
    TempDir dir;
    Result r;
    int pid = Spawn(args, dir.file("out"), dir.file("err"));
    if (pid < 0)
        return r;
    r.status = WaitBar(pid);
    // The files are read after the child has ended, when its output is complete, and before dir is
    // destroyed with them. If the start failed, status is still -1.
    r.out = ReadFile(dir.file("out"));
    r.err = ReadFile(dir.file("err"));
    return r;
}

std::string DeviceNode(const TempDir &dir, const std::string &name) {
    // On Linux the memory driver has major number 1, with minor 3 for null and 5 for zero. A name
    // other than "zero" gets the null device.
    const unsigned minor = name == "zero" ? 5 : 3;
    const std::string node = dir.file("dev-" + name);
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0)
        return node;
    return "/dev/" + name;
}

// The child writes into dir, so dir must outlive it: call WaitBar before dir is destroyed.
int StartBar(const std::vector<std::string> &args, const TempDir &dir) {
    return Spawn(args, dir.file("out"), dir.file("err"));
}

ScenarioRun RunScenario(const TempDir &dir, const std::string &pluginDir,
                        const std::string &scenario, const std::vector<std::string> &extra) {
    dir.write("s.txt", scenario);
    std::vector<std::string> args{"--headless",      "--plugins", pluginDir, "--scenario",
                                  dir.file("s.txt"), "--log",     dir.file("log")};
    args.insert(args.end(), extra.begin(), extra.end());
    ScenarioRun r;
    const auto start = std::chrono::steady_clock::now();
    r.result = RunBar(args);
    // The time covers starting the program, its whole run, reading its output and removing
    // RunBar's scratch folder, so it is an upper bound for the run itself.
    r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
               .count();
    // If the bar wrote no log file, this gives an empty list and no error.
    r.log = ReadLog(dir.file("log"));
    return r;
}

std::string DumpLog(const std::vector<LogEvent> &log) {
    std::string s;
    for (const LogEvent &e : log) {
        // The map orders fields by name, not as they stood in the log line.
        for (auto &kv : e.f)
            s += kv.first + "=" + kv.second + " ";
        s += "\n";
    }
    return s;
}

std::string EscapeSetupText(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned, so bytes from 128 up are kept and hex[c >> 4] stays within
    // the table. '%' (0x25) becomes "%25", a line feed "%0A".
    for (unsigned char c : text) {
        if (c < 32 || c == '%' || c == ';' || c == '=') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace bartest
