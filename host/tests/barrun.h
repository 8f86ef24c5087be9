// barrun.h: running kymobar from the tests and reading its event log.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bartest {

// One log line: every field as text (strings decoded, numbers and literals as written).
struct LogEvent {
    std::map<std::string, std::string> f;
    bool has(const std::string &k) const { return f.count(k) != 0; }
    std::string operator[](const std::string &k) const {
        auto it = f.find(k);
        return it == f.end() ? std::string("<absent>") : it->second;
    }
};

// Parses a JSON object of scalar fields; false on malformed text.
bool ParseLogLine(const std::string &line, LogEvent &ev);
std::vector<LogEvent> ReadLog(const std::string &path);
std::vector<LogEvent> Events(const std::vector<LogEvent> &log, const std::string &name);

struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
};

// A scratch folder removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &content) const;

private:
    std::string path_;
};

// Runs kymobar with the arguments and waits for it.
Result RunBar(const std::vector<std::string> &args);
// Starts kymobar in the background; returns its pid (output into files of `dir`).
int StartBar(const std::vector<std::string> &args, const TempDir &dir);
// Waits for pid; returns the status as RunBar does.
int WaitBar(int pid);

std::string ReadFile(const std::string &path);

// A character device of the memory driver ("null" or "zero") for a test to hand the bar as a
// file: a node of its own in `dir` where this user may make one (root), so that a bar that
// wrongly replaced it damages nothing of the system's; else the system's /dev/NAME, which such
// a user could not replace anyway.
std::string DeviceNode(const TempDir &dir, const std::string &name);

// A headless scenario run: its result, its event log and its wall-clock time.
struct ScenarioRun {
    Result result;
    std::vector<LogEvent> log;
    long long ms = 0;
};
// Writes `scenario` as dir/s.txt and runs it headless with the modules of pluginDir, the event
// log in dir/log; extra arguments follow.
ScenarioRun RunScenario(const TempDir &dir, const std::string &pluginDir,
                        const std::string &scenario, const std::vector<std::string> &extra = {});
// The events one a line, every field as name=value: for failure messages.
std::string DumpLog(const std::vector<LogEvent> &log);
// A script, title or double-click value as a setup string carries it: %, ;, = and control
// characters as %HH.
std::string EscapeSetupText(const std::string &text);

} // namespace bartest
