// main.cpp: kymobar's start and end: command line, window system, plug-in modules, widgets
// from the bar file and script files, scenario or timed run, snapshot, clean termination.
#include "barcheck.h"
#include "barfile.h"
#include "barlock.h"
#include "clickclient.h"
#include "hostui.h"
#include "options.h"
#include "panelexport.h"
#include "runner.h"
#include "runstats.h"
#include "safefile.h"
#include "scale.h"
#include "scenario.h"
#include "scriptguard.h"
#include "signals.h"
#include "snapshotfile.h"
#include "streams.h"
#include "textutil.h"
#include "userbar.h"

#include <pmdriver.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

const ULONG LiveTimerId = 0x7F00;

// --settings N: the widget's settings dialog as its menu's Properties opens it; a widget that
// does not exist or whose class has none is said on standard error, and the bar runs on.
void OpenSettingsAtStart(long index) {
    WidgetRec *w = WidgetFromIndex(index);
    if (w == nullptr || !w->alive) {
        Complain("--settings: there is no widget " + std::to_string(index));
        return;
    }
    if (w->cls == nullptr || w->cls->pShowSettingsDlg == nullptr) {
        Complain("widget " + std::to_string(index) + " has no settings dialog");
        return;
    }
    OpenWidgetSettings(*w);
}

// Live mode: the bar's message loop. It sleeps until a timer falls due, input comes or a
// signal wakes it (the loop then ends); --duration is one more timer.
void RunLive(const Options &o) {
    Host &h = TheHost();
    if (o.settingsWidget >= 0) {
        DrvProcessPending(); // the bar shows first
        OpenSettingsAtStart(o.settingsWidget);
    }
    if (o.hasDuration)
        WinStartTimer(h.hab, h.hwndBar, LiveTimerId, o.durationMs > 0 ? o.durationMs : 1);
    PollStatsRequest(); // a SIGUSR1 that came before the loop
    QMSG qmsg;
    while (!StopRequested() && WinGetMsg(h.hab, &qmsg, NULLHANDLE, 0, 0)) {
        if (qmsg.msg == WM_TIMER && qmsg.hwnd == h.hwndBar && LONGFROMMP(qmsg.mp1) == LiveTimerId)
            break;
        WinDispatchMsg(h.hab, &qmsg);
        PollStatsRequest();
        PollBarReread();
    }
    WinStopTimer(h.hab, h.hwndBar, LiveTimerId);
}

// Size answers are held to 0..32767, as the layout holds them.
const LONG MaxSizeAnswer = 32767;

// The height a script file's widget asks for: that of the bar as its widgets so far make it
// (the tallest answer to the size query), else the example bar's (24 pels, grown with the
// bar's scale as its text is). Without it the widget would take the module's own default, 10
// pels, too low for its text.
LONG UsualBarHeight() {
    LONG cy = 0;
    for (const auto &w : TheHost().widgets) {
        if (!w->alive)
            continue;
        SIZEL szl{0, 0};
        if (LONGFROMMR(WinSendMsg(w->hwnd, WM_CONTROL, MPFROM2SHORT(HOST_ID_HOST, HOSTN_QUERYSIZE),
                                  MPFROMP(&szl))) != FALSE)
            cy = std::max(cy, std::clamp<LONG>(szl.cy, 0, MaxSizeAnswer));
    }
    return cy > 0 ? cy : static_cast<LONG>(UsualWidgetHeight(TheHost().scale));
}

// Widgets of the bar file, then one for each script file.
bool CreateStartWidgets(const Options &o, const BarFileData &bar) {
    for (const BarFileWidget &bw : bar.widgets) {
        const HostWidgetClass *cls = FindClass(bw.className);
        if (cls == nullptr)
            Complain("no widget class " + bw.className + " is loaded; its widget is kept in " +
                     o.bar);
        CreateWidget(cls, bw.className, bw.setup);
    }
    if (o.scripts.empty())
        return true;
    const HostWidgetClass *cls = o.className.empty() ? FirstClass() : FindClass(o.className);
    if (cls == nullptr) {
        Complain(o.className.empty() ? std::string("no widget class is loaded for the scripts")
                                     : "no widget class " + o.className + " is loaded");
        return false;
    }
    const std::string height = "HEIGHT=" + std::to_string(UsualBarHeight()) + ";";
    for (const std::string &path : o.scripts) {
        std::string content, error;
        if (!ReadWholeFile(path, content, error)) {
            Complain(error);
            return false;
        }
        CreateWidget(cls, cls->pcszWidgetClass ? cls->pcszWidgetClass : "",
                     "SCRIPT=" + EscapeSetupValue(content) + ";" + height);
    }
    return true;
}

// Without a bar, scripts or scenario: the user's bar file, made from the example bar at the
// first start.
bool ChooseUserBar(Options &o) {
    std::string path, error;
    bool created = false;
    if (!UserBarPath(path, error)) {
        Complain(error);
        return false;
    }
    std::string example = ExampleBarPath(ExecutableDir());
    if (!EnsureUserBar(path, example, created, error)) {
        Complain(error);
        return false;
    }
    if (created)
        Complain(example.empty()
                     ? "made the empty bar file " + path
                     : "made the bar file " + path + " from the example bar " + example);
    o.bar = path;
    return true;
}

// What main hands to the window thread.
struct BarRun {
    const Options &options;
    const BarFileData &bar;
    const std::vector<Command> &commands;
    const std::string &pluginFolder;
};

int RunBar(void *pv);

// Function packages that a script loads by module name (`RxFuncAdd ..., 'regutil', ...`) come
// from the folder of the interpreter the bar runs, where its own RexxUtil is, wherever the tree
// is: the interpreter looks in REGINA_ADDON_DIR first. A REGINA_ADDON_DIR already set is kept.
void SetInterpreterAddonDir() {
    if (std::getenv("REGINA_ADDON_DIR") != nullptr)
        return;
    Dl_info info;
    void *start = dlsym(RTLD_DEFAULT, "RexxStart");
    if (start == nullptr || dladdr(start, &info) == 0 || info.dli_fname == nullptr)
        return;
    const std::string library = info.dli_fname;
    const size_t slash = library.rfind('/');
    if (slash != std::string::npos)
        setenv("REGINA_ADDON_DIR", library.substr(0, slash).c_str(), 0);
}

// The modes that do their one thing and end, without the bar: --help, --version, --click,
// --check and --monitors alone. Their exit status, or nothing for a bar to run.
std::optional<int> RunOtherMode(const Options &o) {
    std::string error;
    if (o.help)
        return WriteStandardOutput(UsageText()) ? 0 : 1;
    if (o.scenarioHelp)
        return WriteStandardOutput(ScenarioHelpText()) ? 0 : 1;
    if (o.version)
        return WriteStandardOutput("kymobar (Kymo) " KYMO_VERSION "\n"
                                   "Copyright (c) 2026 The Kymo developers\n"
                                   "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                   "This is free software: you are free to change and "
                                   "redistribute it.\n"
                                   "There is NO WARRANTY, to the extent permitted by law.\n")
                   ? 0
                   : 1;
    if (o.clickWidget >= 0) {
        if (o.exportDir.empty()) {
            Complain("option --click needs --export DIR, the folder the bar exports into");
            return 2;
        }
        return RunClickClient(o.exportDir, o.clickWidget);
    }
    if (o.check) {
        std::string path = o.bar;
        if (path.empty() && !UserBarPath(path, error)) {
            Complain(error);
            return 1;
        }
        return CheckBarFile(path, o.plugins.empty() ? DefaultPluginFolder() : o.plugins);
    }
    if (o.listMonitors) {
        std::string lines;
        const int status = ListMonitors(o.headless, lines);
        return status != 0 ? status : WriteStandardOutput(lines) ? 0 : 1;
    }
    return std::nullopt;
}

// Everything that can be checked before the window system starts: the scenario (parsed), the
// script files, the helpers to hide, the bar file (claimed), the plug-in folder and the
// snapshot's path. 0, or the exit status with the reason said.
int CheckBeforeStart(Options &o, std::vector<Command> &commands, BarFileData &bar) {
    std::string error;
    if (!o.scenario.empty()) {
        std::string content;
        const bool read = o.scenario == "-" ? ReadStandardInput(content, error)
                                            : ReadWholeFile(o.scenario, content, error);
        if (!read) {
            Complain(error);
            return 1;
        }
        // A `names FILE` line names a file beside the scenario (standard input: the folder).
        const size_t slash = o.scenario.rfind('/');
        const std::string folder =
            o.scenario == "-" || slash == std::string::npos ? "" : o.scenario.substr(0, slash + 1);
        auto readBeside = [&](const std::string &file, std::string &text, std::string &why) {
            return ReadWholeFile(file[0] == '/' ? file : folder + file, text, why);
        };
        if (!ParseScenario(content, commands, error, readBeside)) {
            Complain(o.scenario + ": " + error);
            return 1;
        }
    }
    for (const std::string &path : o.scripts) {
        std::string content;
        if (!ReadWholeFile(path, content, error)) {
            Complain(error);
            return 1;
        }
    }
    for (const std::string &name : o.hiddenHelpers) {
        if (!IsHelperName(name)) {
            Complain("--hide-helper: '" + name + "' is not one of the bar's helpers");
            return 2;
        }
    }
    if (o.bar.empty() && o.scripts.empty() && o.scenario.empty() && !ChooseUserBar(o))
        return 1;
    if (!o.bar.empty()) {
        BarFileClaim claim = ClaimBarFile(o.bar, bar, error);
        if (claim == BarFileClaim::Refused) {
            Complain(error);
            return 1;
        }
        if (claim == BarFileClaim::ReadOnly)
            TheHost().barFile.SetReadOnly(error);
    }
    std::vector<std::string> modules;
    if (!FindModuleFiles(o.plugins.empty() ? DefaultPluginFolder() : o.plugins, modules, error)) {
        Complain(error);
        return 1;
    }
    if (!o.snapshot.empty()) {
        ReplaceOptions snapshot;
        snapshot.role = "snapshot";
        if (CheckReplaceable(o.snapshot, error, snapshot) != ReplaceStatus::Done) {
            Complain(error);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Before anything is opened: no file of the bar may become its standard output or error.
    HoldStandardDescriptors();
    // Before anything else: a signal in the first milliseconds must not end the bar.
    InstallSignalHandlers();
    InstallStatsSignal();
    SetInterpreterAddonDir();
    // Texts follow the user's character set; numbers stay in the C locale, which the REXX
    // interpreter needs.
    std::setlocale(LC_CTYPE, "");
    Options o;
    std::string error;
    if (!ParseOptions(argc - 1, argv + 1, o, error)) {
        Complain(error);
        return 2;
    }
    MakePathsAbsolute(o); // before any script can change the folder
    if (const std::optional<int> status = RunOtherMode(o))
        return *status;
    if (o.codePage != 0)
        DosSetProcessCp(o.codePage);
    std::vector<Command> commands;
    BarFileData bar;
    if (const int status = CheckBeforeStart(o, commands, bar); status != 0)
        return status;
    const std::string pluginFolder = o.plugins.empty() ? DefaultPluginFolder() : o.plugins;
    // The bar runs on a thread whose stack ends in the interpreter's recursion guard.
    BarRun run{o, bar, commands, pluginFolder};
    return DrvRunScriptThread(RunBar, &run);
}

namespace {

// ---- the bar's window thread: start, run, end --------------------------------------------

// Says why the display chosen (X or the Wayland compositor) cannot be used.
void ComplainNoDisplay(ULONG backend) {
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const bool onWayland =
        backend == DRV_BACKEND_WAYLAND || (backend == DRV_BACKEND_LIVE && wayland && *wayland);
    char reason[256] = "";
    const bool refused = !onWayland && DrvQueryDisplayError(reason, sizeof reason) > 0;
    if (onWayland)
        Complain(std::string("cannot connect to the Wayland compositor ") +
                 (wayland && *wayland ? wayland : "(WAYLAND_DISPLAY is not set)") +
                 "; run with --headless to go without one");
    else
        Complain(std::string(refused ? "cannot use display " : "cannot open display ") +
                 (display && *display ? display : "(DISPLAY is not set)") +
                 (refused ? std::string(": ") + reason : std::string()) +
                 "; run with --headless to go without one");
}

// The scale before any window or font: the command line's, the bar file's, the desktop's on
// the monitor the bar will dock on (named as the dock takes it: --monitor, else the bar file's).
void ChooseBarScale(const Options &o, const BarFileData &bar) {
    Host &h = TheHost();
    const std::string &monitor = o.monitor.empty() ? bar.monitor : o.monitor;
    h.scale =
        ChooseScale(o.scale, bar.scale, o.headless ? 1.0 : DrvQueryMonitorScale(monitor.c_str()));
    if (!DrvSetScale(h.scale))
        h.scale = DrvQueryScale();
    if (h.scale != 1)
        h.log.Write(Event("scale")
                        .Str("scale", FormatScale(h.scale))
                        .Str("from", o.scale > 0     ? "option"
                                     : bar.scale > 0 ? "bar"
                                                     : "desktop"));
}

// The log, the export folder, the display, the scale, the window system, the script guard and
// the monitors of --monitors. 0, or the exit status when one of them cannot start (the bar
// then ends at once: only a message queue made by then is closed).
int OpenWindowSystem(const Options &o, const BarFileData &bar) {
    Host &h = TheHost();
    std::string error;
    h.headless = o.headless;
    if (!o.log.empty() && !h.log.Open(o.log)) {
        Complain("cannot write the log " + o.log + ": " + std::strerror(errno));
        return 1;
    }
    if (!o.exportDir.empty() && !StartExport(o.exportDir, error)) {
        Complain(error);
        return 1;
    }
    StartRunStats(o.logRuns);
    const ULONG backend = o.headless               ? DRV_BACKEND_HEADLESS
                          : o.backend == "x11"     ? DRV_BACKEND_X11
                          : o.backend == "wayland" ? DRV_BACKEND_WAYLAND
                                                   : DRV_BACKEND_LIVE;
    if (!DrvSelectBackend(backend)) {
        ComplainNoDisplay(backend);
        return 1;
    }
    ChooseBarScale(o, bar);
    ClaimSignalsFromInterpreter();
    h.hab = WinInitialize(0);
    h.hmq = h.hab ? WinCreateMsgQueue(h.hab, 0) : NULLHANDLE;
    if (h.hmq == NULLHANDLE) {
        Complain("cannot start the window system");
        return 1;
    }
    InstallDriverProcs(nullptr);
    if (o.hasScriptLimit) // for this run; the bar file keeps its own
        StartScriptGuard({o.scriptLimitMs, o.dblClkLimitMs,
                          o.hasMemoryLimit ? o.memoryLimitBytes : bar.memoryLimitBytes});
    else
        StartScriptGuard({bar.scriptLimitMs, bar.dblClkLimitMs, bar.memoryLimitBytes});
    if (!o.monitors.empty()) {
        std::vector<DRVMONITOR> monitors;
        if (!ParseMonitorList(o.monitors, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), monitors,
                              error) ||
            !DrvSetMonitors(monitors.data(), static_cast<ULONG>(monitors.size()))) {
            Complain(error.empty() ? "--monitors: a monitor is empty" : error);
            WinDestroyMsgQueue(h.hmq);
            WinTerminate(h.hab);
            return 2;
        }
    }
    return 0;
}

// The bar's windows, the plug-in modules, the widgets of the bar file and the script files,
// and the bar file taken over (written once, with the whole bar). 0, or 1 when one of them
// failed; the bar then goes to its end.
int StartBar(const Options &o, const BarFileData &bar, const std::string &pluginFolder) {
    Host &h = TheHost();
    std::string error;
    h.dock.position = bar.position;
    h.dock.monitor = bar.monitor;
    h.dock.fill = bar.fill;
    h.dock.runPosition = o.position;
    h.dock.runMonitor = o.monitor;
    h.globals.flDisplayStyle = bar.displayFlags;
    h.globals.lcol3DDark = static_cast<LONG>(bar.frameColor1);
    h.globals.lcol3DLight = static_cast<LONG>(bar.frameColor2);
    h.background = bar.background;
    if (!CreateBarWindows(error)) {
        Complain(error);
        return 1;
    }
    HMODULE self = DrvQueryExecutableModule();
    for (const std::string &name : o.hiddenHelpers)
        DrvHideProcName(self, name.c_str());
    if (!LoadModules(pluginFolder, error)) {
        Complain(error);
        return 1;
    }
    NoteInterpreterUsed(); // a module's start may have used the interpreter
    h.barFile.Open(o.bar, bar);
    h.startingUp = true;
    const bool made = CreateStartWidgets(o, bar);
    h.startingUp = false;
    // The bar file's widgets are its lines as read (the first ones made).
    for (size_t i = 0; i < bar.widgets.size() && i < h.order.size(); ++i) {
        h.order[i]->inFile = true;
        h.order[i]->fileSetup = h.order[i]->setup;
    }
    LayoutBar();
    // Written once, with the whole bar; a kill before this leaves the old file as it was.
    // Watched from before that write: an edit made as soon as it is there is seen.
    h.barFile.StartSaving();
    StartBarWatch();
    SaveBarFile();
    PollBarReread(); // a SIGUSR2 before the bar existed
    return made ? 0 : 1;
}

// The run: the scenario's lines, then the clock (headless) or the message loop (live) until
// --duration, a signal or, live, the end of the display's connection. 0, or 1 when a line
// failed or the connection broke.
int RunUntilEnd(const Options &o, std::vector<Command> commands) {
    if (!commands.empty()) {
        Runner runner(std::move(commands));
        if (!runner.Run() && runner.Failed())
            return 1;
    }
    if (StopRequested())
        return 0;
    if (o.headless) {
        if (o.realtime)
            AdvanceClockInRealTime(o.hasDuration ? o.durationMs : 0);
        else
            AdvanceClock(o.hasDuration ? o.durationMs : 0);
        DrvProcessPending();
        return 0;
    }
    RunLive(o);
    if (!DrvQueryDisplayLost())
        return 0;
    Complain(DrvQueryLiveBackend() == DRV_BACKEND_WAYLAND
                 ? "the connection to the Wayland compositor has broken; the bar file is saved"
                 : "the connection to the X display has broken; the bar file is saved");
    return 1;
}

// The end, whatever came before (after a signal too): the snapshot of a good run, the last
// exports, the figures, then the setup strings saved, the widgets destroyed, the modules told
// and the window system closed. The bar's exit status.
int EndBar(const Options &o, int status) {
    Host &h = TheHost();
    // Also after a signal: the picture shows the bar as it was when it ended.
    if (status == 0 && !o.snapshot.empty()) {
        DrvProcessPending();
        std::string error;
        ReplaceOptions snapshot;
        snapshot.role = "snapshot";
        if (WriteSnapshotFile(h.hwndBar, o.snapshot, error, snapshot)) {
            h.log.Write(Event("snapshot").Str("file", o.snapshot));
        } else {
            Complain(error.empty() ? "cannot write the snapshot " + o.snapshot : error);
            status = 1;
        }
    }
    if (StopRequested())
        h.log.Write(Event("signal").Str("signal", SignalName(StopSignal())));
    if (ExportActive()) {
        DrvProcessPending();
        FlushExports();
        StopExport();
    }
    if (o.stats)
        PrintRunStats(stderr);
    LogRunStats();

    StopBarWatch();
    if (!SaveBarFile())
        status = 1; // the bar's last changes are not in its file
    DestroyAllWidgets();
    UnloadModules();
    DestroyBarWindows();
    WinDestroyMsgQueue(h.hmq);
    WinTerminate(h.hab);
    StopScriptGuard();
    std::fflush(stdout);
    CheckStandardStreams();
    if (StandardOutputLost())
        status = 1; // as the log's: what the bar was to write is not there
    if (!h.log.Close())
        status = 1;
    return status;
}

// The window system, the modules, the widgets and the run, on the bar's window thread.
int RunBar(void *pv) {
    const BarRun &run = *static_cast<const BarRun *>(pv);
    if (const int status = OpenWindowSystem(run.options, run.bar); status != 0)
        return status;
    int status = StartBar(run.options, run.bar, run.pluginFolder);
    if (status == 0)
        status = RunUntilEnd(run.options, run.commands);
    return EndBar(run.options, status);
}

} // namespace
