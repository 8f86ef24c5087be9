// dialog_run.h: runs a kymobar scenario with the real module and reads what it logged: the
// events, the setup strings the dialog handed to the host, and the pels of snapshots.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dialog_test {

using Event = std::map<std::string, std::string>;

struct ScenarioRun {
    int status = -1;        // kymobar's exit status
    std::string dir;        // the run's folder (snapshots land there)
    std::string output;     // what kymobar wrote to standard output and error
    std::vector<Event> log; // the event log, line by line
};

// Runs scenarios/<name>.scn in a fresh folder of its own; extraArgs go to kymobar as they are.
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
std::string Unescape(const std::string &value);

// The `control` events of one control id, in log order.
std::vector<Event> Shown(const ScenarioRun &run, int id);

// Pels of a PNG snapshot of the run, 0x00RRGGBB; empty when it cannot be read.
std::vector<unsigned> SnapshotPels(const ScenarioRun &run, const std::string &file);

// A PNG snapshot with its size; At takes PM's window coordinates (origin bottom-left).
struct Picture {
    int cx = 0, cy = 0;
    std::vector<unsigned> pels; // top row first
    unsigned At(int x, int y) const { return pels[size_t(cy - 1 - y) * size_t(cx) + size_t(x)]; }
};
// cx and cy 0 when it cannot be read.
Picture SnapshotPicture(const ScenarioRun &run, const std::string &file);

} // namespace dialog_test
