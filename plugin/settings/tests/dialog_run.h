// dialog_run.h: runs a kymobar scenario with the real module and reads what it logged: the
// events, the setup strings the dialog handed to the host, and the pels of snapshots.
#pragma once

#include "kymotest/eventlog.h"
#include "kymotest/picture.h"
#include "kymotest/setuptext.h"

#include <string>
#include <vector>

namespace dialog_test {

using kymotest::Picture;
using Event = kymotest::LogEvent;

struct ScenarioRun {
    int status = -1;        // kymobar's exit status
    std::string dir;        // the run's folder (snapshots land there)
    std::string output;     // what kymobar wrote to standard output and error
    std::vector<Event> log; // the event log, line by line
};

// Runs scenarios/<name>.scn in a fresh folder of its own; extraArgs (words separated by
// spaces) go to kymobar after the scenario's.
ScenarioRun RunScenario(const std::string &name, const std::string &extraArgs = "");
// Runs a scenario given as text (written into the run's folder <name>).
ScenarioRun RunScenarioText(const std::string &name, const std::string &text);

// The events of one kind, in log order.
std::vector<Event> Events(const ScenarioRun &run, const std::string &ev);

// The setup string the widget held when the dialog opened: its last save-setup before the
// first set-setup (the dialog's own) and before the settings event.
std::string OpenedSetup(const ScenarioRun &run);

// The raw value of a setup-string key (the first item that starts with KEY=), and whether
// the key is there at all.
bool HasKey(const std::string &setup, const std::string &key);
std::string KeyValue(const std::string &setup, const std::string &key);
// A SCRIPT, DBLCLK or TITLE value with its %XX escapes undone.
inline std::string Unescape(const std::string &value) {
    return kymotest::UnescapeSetupText(value);
}

// The `control` events of one control id, in log order.
std::vector<Event> Shown(const ScenarioRun &run, int id);

// A PNG snapshot of the run; cx and cy 0 when it cannot be read.
Picture SnapshotPicture(const ScenarioRun &run, const std::string &file);

} // namespace dialog_test
