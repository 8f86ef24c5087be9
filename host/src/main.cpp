// main.cpp: kymobar's start and end: command line, window system, plug-in modules, widgets
// from the bar file and script files, scenario or timed run, snapshot, clean termination.
#include "barcheck.h"
#include "barfile.h"
#include "barlock.h"
#include "clickclient.h"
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
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace {

const ULONG LiveTimerId = 0x7F00;

// Live mode: the bar's message loop. It sleeps until a timer falls due, input comes or a
// signal wakes it (the loop then ends); --duration is one more timer.
// The widget's settings dialog, modal, owned by the bar (its own copy of the setup string, which
// the dialog keeps while the widget's may be replaced).
void OpenSettings(WidgetRec &w) {
    Host &h = TheHost();
    if (w.cls == nullptr || w.cls->pShowSettingsDlg == nullptr) {
        Complain("widget " + std::to_string(w.index) + " has no settings dialog");
        return;
    }
    std::string opened = w.setup;
    HostSettingsDlgData data{};
    data.hwndOwner = h.hwndBar;
    data.pcszSetupString = opened.c_str();
    data.hSettings = SettingsHandleOf(w);
    data.pGlobals = &h.globals;
    ULONG result = w.cls->pShowSettingsDlg(&data);
    h.log.Write(Event("settings").Widget(w.index).Num("result", result));
    NoteInterpreterUsed();
    EnsureSignalHandlers();
}

void RunLive(const Options &o) {
    Host &h = TheHost();
    if (o.settingsWidget >= 0) {
        DrvProcessPending(); // the bar shows first
        if (WidgetRec *w = WidgetFromIndex(o.settingsWidget); w != nullptr && w->alive)
            OpenSettings(*w);
        else
            Complain("--settings: there is no widget " + std::to_string(o.settingsWidget));
    }
    if (o.hasDuration)
        WinStartTimer(h.hab, h.hwndBar, LiveTimerId, o.durationMs > 0 ? o.durationMs : 1);
    PollStatsRequest(); // a SIGUSR1 that came before the loop
    QMSG qmsg;
    while (!StopRequested() && WinGetMsg(h.hab, &qmsg, NULLHANDLE, 0, 0)) {
        if (qmsg.msg == WM_TIMER && qmsg.hwnd == h.hwndBar && LONGFROMMP(qmsg.mp1) == LiveTimerId)
            break;
        WinDispatchMsg(h.hab, &qmsg);
        EnsureSignalHandlers();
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
        EnsureSignalHandlers();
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
        EnsureSignalHandlers();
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
        Complain(example.empty() ? "made the empty bar file " + path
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
    if (o.codePage != 0)
        DosSetProcessCp(o.codePage);
    // Everything that can be checked before the window system starts.
    std::vector<Command> commands;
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
    BarFileData bar;
    if (!o.bar.empty()) {
        BarFileClaim claim = ClaimBarFile(o.bar, bar, error);
        if (claim == BarFileClaim::Refused) {
            Complain(error);
            return 1;
        }
        TheHost().barFileReadOnly = claim == BarFileClaim::ReadOnly;
        TheHost().barFileNotice = claim == BarFileClaim::ReadOnly ? error : std::string();
    }
    const std::string pluginFolder = o.plugins.empty() ? DefaultPluginFolder() : o.plugins;
    {
        std::vector<std::string> modules;
        if (!FindModuleFiles(pluginFolder, modules, error)) {
            Complain(error);
            return 1;
        }
    }
    if (!o.snapshot.empty()) {
        ReplaceOptions snapshot;
        snapshot.role = "snapshot";
        if (CheckReplaceable(o.snapshot, error, snapshot) != ReplaceStatus::Done) {
            Complain(error);
            return 1;
        }
    }
    // The bar runs on a thread whose stack ends in the interpreter's recursion guard.
    BarRun run{o, bar, commands, pluginFolder};
    return DrvRunScriptThread(RunBar, &run);
}

namespace {

// The window system, the modules, the widgets and the run, on the bar's window thread.
int RunBar(void *pv) {
    const BarRun &run = *static_cast<const BarRun *>(pv);
    const Options &o = run.options;
    const BarFileData &bar = run.bar;
    std::vector<Command> commands = run.commands;
    const std::string &pluginFolder = run.pluginFolder;
    std::string error;
    Host &h = TheHost();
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
        const char *display = std::getenv("DISPLAY");
        const char *wayland = std::getenv("WAYLAND_DISPLAY");
        const bool onWayland = backend == DRV_BACKEND_WAYLAND ||
                               (backend == DRV_BACKEND_LIVE && wayland && *wayland);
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
        return 1;
    }
    // The scale before any window or font: the command line's, the bar file's, the desktop's.
    h.barScale = bar.scale;
    h.scale = ChooseScale(o.scale, bar.scale, o.headless ? 1.0 : DrvQueryDesktopScale());
    if (!DrvSetScale(h.scale))
        h.scale = DrvQueryScale();
    if (h.scale != 1)
        h.log.Write(Event("scale")
                        .Str("scale", FormatScale(h.scale))
                        .Str("from", o.scale > 0     ? "option"
                                     : bar.scale > 0 ? "bar"
                                                     : "desktop"));
    ClaimSignalsFromInterpreter();
    h.hab = WinInitialize(0);
    h.hmq = h.hab ? WinCreateMsgQueue(h.hab, 0) : NULLHANDLE;
    if (h.hmq == NULLHANDLE) {
        Complain("cannot start the window system");
        return 1;
    }
    InstallDriverProcs(nullptr);
    h.barScriptLimitMs = bar.scriptLimitMs;
    h.barDblClkLimitMs = bar.dblClkLimitMs;
    h.barMemoryLimitBytes = bar.memoryLimitBytes;
    h.barPanel = bar.panel;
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
    h.dock.position = bar.position;
    h.dock.monitor = bar.monitor;
    h.dock.fill = bar.fill;
    h.dock.runPosition = o.position;
    h.dock.runMonitor = o.monitor;
    h.globals.flDisplayStyle = bar.displayFlags;
    h.globals.lcol3DDark = static_cast<LONG>(bar.frameColor1);
    h.globals.lcol3DLight = static_cast<LONG>(bar.frameColor2);
    h.background = bar.background;
    int status = 0;
    if (!CreateBarWindows(error)) {
        Complain(error);
        status = 1;
    }
    if (status == 0) {
        HMODULE self = DrvQueryExecutableModule();
        for (const std::string &name : o.hiddenHelpers)
            DrvHideProcName(self, name.c_str());
        if (!LoadModules(pluginFolder, error)) {
            Complain(error);
            status = 1;
        }
        NoteInterpreterUsed(); // a module's start may have used the interpreter
        EnsureSignalHandlers();
    }
    if (status == 0) {
        h.barFile = o.bar;
        h.barLayout = bar.layout;
        if (!o.bar.empty())
            ReadWholeFile(o.bar, h.barWritten, error); // unchanged: not written again
        h.startingUp = true;
        if (!CreateStartWidgets(o, bar))
            status = 1;
        h.startingUp = false;
        // The bar file's widgets are its lines as read (the first ones made).
        for (size_t i = 0; i < bar.widgets.size() && i < h.order.size(); ++i) {
            h.order[i]->inFile = true;
            h.order[i]->fileSetup = h.order[i]->setup;
        }
        LayoutBar();
        // Written once, with the whole bar; a kill before this leaves the old file as it was.
        h.barFileReady = true;
        SaveBarFile();
        StartBarWatch();
        PollBarReread(); // a SIGUSR2 before the bar existed
    }
    if (status == 0 && !commands.empty()) {
        Runner runner(std::move(commands));
        if (!runner.Run() && runner.Failed())
            status = 1;
    }
    if (status == 0 && !StopRequested()) {
        if (o.headless) {
            if (o.realtime)
                AdvanceClockInRealTime(o.hasDuration ? o.durationMs : 0);
            else
                AdvanceClock(o.hasDuration ? o.durationMs : 0);
            DrvProcessPending();
        } else {
            RunLive(o);
            if (DrvQueryDisplayLost()) {
                Complain(DrvQueryLiveBackend() == DRV_BACKEND_WAYLAND
                             ? "the connection to the Wayland compositor has broken; the bar "
                               "file is saved"
                             : "the connection to the X display has broken; the bar file is "
                               "saved");
                status = 1;
            }
        }
    }
    // Also after a signal: the picture shows the bar as it was when it ended.
    if (status == 0 && !o.snapshot.empty()) {
        DrvProcessPending();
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

    // Clean end: setup strings saved, widgets destroyed, modules told, window system closed.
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

} // namespace
