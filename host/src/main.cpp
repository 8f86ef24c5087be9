// main.cpp: kymobar's start and end: command line, window system, plug-in modules, widgets
// from the bar file and script files, scenario or timed run, snapshot, clean termination.
#include "barfile.h"
#include "options.h"
#include "runner.h"
#include "scenario.h"
#include "signals.h"
#include "textutil.h"

#include <pmdriver.h>

#include <cstdio>
#include <memory>

using namespace host;

namespace {

const ULONG LiveTimerId = 0x7F00;

// Live mode: the bar's message loop; a timer looks at the signal note and the duration.
void RunLive(const Options &o) {
    Host &h = TheHost();
    ULONG start = WinGetCurrentTime(h.hab);
    WinStartTimer(h.hab, h.hwndBar, LiveTimerId, 100);
    QMSG qmsg;
    while (WinGetMsg(h.hab, &qmsg, NULLHANDLE, 0, 0)) {
        if (qmsg.msg == WM_TIMER && qmsg.hwnd == h.hwndBar && LONGFROMMP(qmsg.mp1) == LiveTimerId) {
            EnsureSignalHandlers();
            if (StopRequested() ||
                (o.hasDuration && WinGetCurrentTime(h.hab) - start >= o.durationMs))
                break;
            continue;
        }
        WinDispatchMsg(h.hab, &qmsg);
        EnsureSignalHandlers();
    }
    WinStopTimer(h.hab, h.hwndBar, LiveTimerId);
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
    for (const std::string &path : o.scripts) {
        std::string content, error;
        if (!ReadWholeFile(path, content, error)) {
            Complain(error);
            return false;
        }
        CreateWidget(cls, cls->pcszWidgetClass ? cls->pcszWidgetClass : "", "SCRIPT=" + EscapeSetupValue(content) + ";");
        EnsureSignalHandlers();
    }
    return true;
}

// What main hands to the window thread.
struct BarRun {
    const Options &options;
    const BarFileData &bar;
    const std::vector<Command> &commands;
};

int RunBar(void *pv);

} // namespace

int main(int argc, char **argv) {
    Options o;
    std::string error;
    if (!ParseOptions(argc - 1, argv + 1, o, error)) {
        Complain(error);
        return 2;
    }
    if (o.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    // Everything that can be checked before the window system starts.
    std::vector<Command> commands;
    if (!o.scenario.empty()) {
        std::string content;
        if (!ReadWholeFile(o.scenario, content, error)) {
            Complain(error);
            return 1;
        }
        if (!ParseScenario(content, commands, error)) {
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
    BarFileData bar;
    if (!o.bar.empty() && !ReadBarFile(o.bar, bar, error)) {
        Complain(error);
        return 1;
    }
    // The bar runs on a thread whose stack ends in the interpreter's recursion guard.
    BarRun run{o, bar, commands};
    return DrvRunScriptThread(RunBar, &run);
}

namespace {

// The window system, the modules, the widgets and the run, on the bar's window thread.
int RunBar(void *pv) {
    const BarRun &run = *static_cast<const BarRun *>(pv);
    const Options &o = run.options;
    const BarFileData &bar = run.bar;
    std::vector<Command> commands = run.commands;
    std::string error;
    Host &h = TheHost();
    h.headless = o.headless;
    if (!o.log.empty() && !h.log.Open(o.log)) {
        Complain("cannot write the log " + o.log);
        return 1;
    }
    if (!DrvSelectBackend(o.headless ? DRV_BACKEND_HEADLESS : DRV_BACKEND_LIVE)) {
        Complain("no live display is available; use --headless");
        return 1;
    }
    InstallSignalHandlers();
    h.hab = WinInitialize(0);
    h.hmq = h.hab ? WinCreateMsgQueue(h.hab, 0) : NULLHANDLE;
    if (h.hmq == NULLHANDLE) {
        Complain("cannot start the window system");
        return 1;
    }
    InstallDriverProcs(nullptr);
    h.globals.flDisplayStyle = bar.displayFlags;
    h.globals.lcol3DDark = static_cast<LONG>(bar.frameColor1);
    h.globals.lcol3DLight = static_cast<LONG>(bar.frameColor2);
    int status = 0;
    if (!CreateBarWindows(error)) {
        Complain(error);
        status = 1;
    }
    if (status == 0) {
        HMODULE self = DrvQueryExecutableModule();
        for (const std::string &name : o.hiddenHelpers)
            DrvHideProcName(self, name.c_str());
        LoadModules(o.plugins.empty() ? DefaultPluginFolder() : o.plugins);
        EnsureSignalHandlers();
        h.barFile = o.bar;
        if (!CreateStartWidgets(o, bar))
            status = 1;
        SaveBarFile();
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
        }
    }
    if (status == 0 && !o.snapshot.empty() && !StopRequested()) {
        DrvProcessPending();
        if (DrvSnapshotWindow(h.hwndBar, o.snapshot.c_str())) {
            h.log.Write(Event("snapshot").Str("file", o.snapshot));
        } else {
            Complain("cannot write the snapshot " + o.snapshot);
            status = 1;
        }
    }
    if (StopRequested())
        h.log.Write(Event("signal").Str("signal", SignalName(StopSignal())));

    // Clean end: setup strings saved, widgets destroyed, modules told, window system closed.
    SaveBarFile();
    DestroyAllWidgets();
    UnloadModules();
    DestroyBarWindows();
    WinDestroyMsgQueue(h.hmq);
    WinTerminate(h.hab);
    h.log.Close();
    return status;
}

} // namespace
