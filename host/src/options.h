// options.h: the command line of kymobar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Options {
    bool help = false;
    bool version = false;
    bool scenarioHelp = false; // print the scenario commands and exit
    bool headless = false;
    std::string backend; // --backend: "x11" or "wayland"; empty: as the environment says
    bool hasDuration = false;
    bool realtime = false; // headless: the virtual clock keeps pace with the wall clock
    bool stats = false;    // run-time figures on standard error at the end
    bool logRuns = false;  // the event log records every timer tick
    unsigned long durationMs = 0;
    std::string snapshot;           // PNG written at the end; empty: none
    std::string log;                // event log; empty: none
    std::string bar;                // bar file; empty: none
    std::string scenario;           // scenario file; empty: none
    std::string plugins;            // plug-in folder; empty: plugins/ beside bin/
    std::string className;          // widget class of script widgets; empty: the first loaded
    std::string exportDir;          // folder the widgets' pictures and texts go to; empty: none
    bool hasScriptLimit = false;    // --script-limit given
    uint32_t scriptLimitMs = 2000;  // sampling scripts, 0 = none
    uint32_t dblClkLimitMs = 10000; // double-click scripts, 0 = none
    bool hasMemoryLimit = false;    // --script-limit has a memory part (else the bar file's)
    uint64_t memoryLimitBytes = uint64_t(256)
                                << 20; // growth of the bar's memory in a run, 0 = none
    std::string position;              // live bar's edge: "top", "bottom"; empty: the bar file's
    std::string monitor;               // live bar's monitor; empty: the bar file's
    double scale = 0;                  // the bar's scale (2: 192 pels per inch); 0: the bar file's
    std::string monitors;              // NAME:WxH+X+Y,... in place of the display's own monitors
    bool listMonitors = false;         // --monitors alone: print the display's monitors and exit
    bool check = false;         // --check [FILE]: check the bar file (FILE, else --bar's, else
                                // the user's) and exit
    long settingsWidget = -1;   // live: the widget whose settings dialog opens at start; -1 none
    long clickWidget = -1;      // --click N: double-click widget N of the bar exporting into
                                // --export DIR, then exit; -1 none
    unsigned long codePage = 0; // 437, 850 or 1208; 0: from the locale (LC_CTYPE)
    std::vector<std::string> hiddenHelpers;
    std::vector<std::string> scripts;
};

// Parses argv (without argv[0]). Long options take their value as the next argument or as
// --name=value; a single-valued option given twice is a mistake. On a mistake returns false
// with a message in `error`.
bool ParseOptions(int argc, char **argv, Options &options, std::string &error);

// Makes the files and folders the bar reads and writes (bar file, snapshot, log, export folder,
// scenario, scripts, plug-in folder) absolute against the current folder, once at start: a
// script that changes the process's folder must not move where the bar writes.
void MakePathsAbsolute(Options &options);

// The text that --help prints.
const char *UsageText();

} // namespace host
