// scenario_check.cpp: kymo_scenario_check --kymobar PATH --scenario FILE --workdir DIR: runs
// one scenario headless in a fresh DIR and checks its event log and snapshots against the
// expectation lines written in the scenario file; exit status 0 when all hold, 1 otherwise.
#include "kymotest/eventlog.h"
#include "kymotest/expectations.h"
#include "kymotest/process.h"
#include "kymotest/tempdir.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace kymotest;

namespace {

int Fail(const std::string &message) {
    std::printf("FAIL: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    std::string kymobar, scenario, workdir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--kymobar") == 0)
            kymobar = argv[i + 1];
        else if (std::strcmp(argv[i], "--scenario") == 0)
            scenario = argv[i + 1];
        else if (std::strcmp(argv[i], "--workdir") == 0)
            workdir = argv[i + 1];
    }
    if (kymobar.empty() || scenario.empty() || workdir.empty() || argc != 7)
        return Fail("usage: kymo_scenario_check --kymobar PATH --scenario FILE --workdir DIR");

    // The bar runs in the working folder: the paths given are taken from here.
    kymobar = std::filesystem::absolute(kymobar).string();
    scenario = std::filesystem::absolute(scenario).string();
    FreshDir(workdir);
    std::vector<std::string> errors;
    std::vector<Expectation> expectations = ParseExpectations(ReadFile(scenario), errors);
    if (!errors.empty())
        return Fail(scenario + ": " + errors[0]);
    std::string error;
    if (!ResolveNames(expectations, std::filesystem::path(scenario).parent_path().string(), error))
        return Fail(scenario + ": " + error);
    if (!WriteExpectedFiles(expectations, workdir, error))
        return Fail(error);
    if (access(kymobar.c_str(), X_OK) != 0)
        return Fail("kymobar is not built: " + kymobar);

    const std::string log = workdir + "/events.log";
    Command command;
    command.argv = {kymobar, "--headless", "--scenario", scenario, "--log", log};
    command.cwd = workdir;
    command.timeoutMs = 120000;
    const Result run = RunCommand(command);
    if (run.timedOut)
        return Fail("kymobar ran longer than 120 s\n" + run.out + run.err);
    if (run.status != 0)
        return Fail("kymobar exited with " + std::to_string(run.status) + "\n" + run.out + run.err);

    const std::vector<std::string> failures =
        CheckExpectations(expectations, ReadLog(log), workdir);
    for (const std::string &f : failures)
        Fail(f);
    if (!failures.empty())
        return 1;
    std::printf("ok: %zu directives\n", expectations.size());
    return 0;
}
