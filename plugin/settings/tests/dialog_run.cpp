// dialog_run.cpp: running kymobar on a scenario file and reading its event log and snapshots.
#include "dialog_run.h"

#include "kymotest/bar.h"

#include <cctype>
#include <sstream>

namespace dialog_test {

namespace {

// The folder is the name followed by the arguments with each character that is not a letter or
// digit turned into '_': "dialog_scale" with "--scale 1" gives "dialog_scale__scale_1".
std::string RunFolder(const std::string &name, const std::string &extraArgs) {
    std::string dir = std::string(KYMO_DIALOG_WORKDIR) + "/" + name;
    for (char c : extraArgs) // a folder of its own for each set of arguments
        dir += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return kymotest::FreshDir(dir);
}

// Takes a folder that is already made, because RunScenarioText puts its scenario file there first.
// A failed run is not reported here: callers check status themselves.
ScenarioRun Run(const std::string &dir, const std::string &scenario, const std::string &extraArgs) {
    ScenarioRun run;
    run.dir = dir;
    const std::string log = run.dir + "/events.log";
    std::vector<std::string> args{"--headless", "--scenario", scenario, "--log", log};
    // Splits on whitespace alone, with no quoting, so a single argument can't contain a space.
    std::istringstream words(extraArgs);
    for (std::string word; words >> word;)
        args.push_back(word);
    kymotest::Command command = kymotest::BarCommand(args);
    command.cwd = run.dir; // snapshots named without a folder land in the run's
    const kymotest::Result result = kymotest::RunCommand(command);
    run.status = result.status;
    run.output = result.out + result.err;
    run.log = kymotest::ReadLog(log);
    return run;
}

// Steps from item to item, so a key's text inside another item's value is not a match. In
// "WIDTH=120;REFRESH=2000;" REFRESH fails at 0, the ';' is at 9, and the match is at 10.
size_t FindKey(const std::string &setup, const std::string &key) {
    for (size_t at = 0; at < setup.size();) {
        // Comparing the '=' as well keeps COLOR from matching COLOR1.
        if (setup.compare(at, key.size() + 1, key + "=") == 0)
            return at;
        size_t end = setup.find(';', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::string::npos;
}

} // namespace

ScenarioRun RunScenario(const std::string &name, const std::string &extraArgs) {
    return Run(RunFolder(name, extraArgs), std::string(KYMO_DIALOG_SCENARIOS) + "/" + name + ".scn",
               extraArgs);
}

ScenarioRun RunScenarioText(const std::string &name, const std::string &text) {
    const std::string dir = RunFolder(name, "");
    const std::string scenario = dir + "/scenario.scn";
    kymotest::WriteFile(scenario, text);
    return Run(dir, scenario, "");
}

std::vector<Event> Events(const ScenarioRun &run, const std::string &ev) {
    return kymotest::Events(run.log, ev);
}

std::string OpenedSetup(const ScenarioRun &run) {
    std::string opened;
    for (const Event &e : run.log) {
        const std::string ev = e["ev"];
        // A dialog cancelled without Apply may log no set-setup; the settings event then ends the
        // search, so a later save-setup can't replace the opened string.
        if (ev == "set-setup" || ev == "settings")
            break;
        if (ev == "save-setup")
            opened = e["setup"];
    }
    return opened;
}

bool HasKey(const std::string &setup, const std::string &key) {
    return FindKey(setup, key) != std::string::npos;
}

// Returns the text with its escapes still in place. A missing key and an empty value both give "",
// and HasKey tells them apart.
std::string KeyValue(const std::string &setup, const std::string &key) {
    size_t at = FindKey(setup, key);
    if (at == std::string::npos)
        return std::string();
    at += key.size() + 1;
    size_t end = setup.find(';', at);
    return setup.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<Event> Shown(const ScenarioRun &run, int id) {
    std::vector<Event> out;
    for (const Event &e : Events(run, "control"))
        if (e["id"] == std::to_string(id))
            out.push_back(e);
    return out;
}

Picture SnapshotPicture(const ScenarioRun &run, const std::string &file) {
    Picture pic;
    if (!kymotest::ReadPng(run.dir + "/" + file, pic))
        return Picture{};
    return pic;
}

} // namespace dialog_test
