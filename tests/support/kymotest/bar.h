// bar.h: running the kymobar of this build from a test: one run to its end, one in the
// background, and a headless scenario run with its event log.
#pragma once

#include "kymotest/eventlog.h"
#include "kymotest/process.h"
#include "kymotest/tempdir.h"

#include <string>
#include <vector>

namespace kymotest {

// The kymobar of this build with the arguments; sanitizer builds get the suite's leak
// suppressions unless the environment names its own.
Command BarCommand(const std::vector<std::string> &args);

// Runs kymobar with the arguments and waits for it.
Result RunBar(const std::vector<std::string> &args);
// Starts kymobar in the background, output into dir/out and dir/err; returns its pid.
int StartBar(const std::vector<std::string> &args, const TempDir &dir);
// Waits for pid; returns the status as RunBar does.
int WaitBar(int pid);
// Waits at most timeoutMs for pid; its status, or -1 when it still ran then: it is killed
// (SIGKILL) and waited for.
int WaitBarFor(int pid, int timeoutMs);

// A character device of the memory driver ("null" or "zero") for a test to hand the bar as a
// file: a node of its own in `dir` where this user may make one (root), so that a bar that
// wrongly replaced it damages nothing of the system's; else the system's /dev/NAME, which such
// a user could not replace anyway.
std::string DeviceNode(const TempDir &dir, const std::string &name);

// A bar file's line of a REXX Kymo widget as the live tests use it: the script, its refresh
// in milliseconds and its width; 24 pels high, white text on 202020, titled Test; `more`
// (setup items, each ended by ';') follows.
std::string TestWidget(const std::string &script, int refreshMs, int width,
                       const std::string &more = "");

// The TITLE values of a bar file's REXX Kymo widget lines, in the bar's order ("" for none).
std::vector<std::string> WidgetTitles(const std::string &barFile);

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

} // namespace kymotest
