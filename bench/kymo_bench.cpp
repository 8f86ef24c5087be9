// kymo_bench.cpp: what a widget costs, side by side in one run: one sampling tick of a 60-line
// script in the bar's process with the kept tokenised image (the interpreter reset every 1000
// runs, as in the bar; also never and every run), the same with the image dropped
// before every run, the same script run as a process of its own (`regina script.rexx`, as other
// panel monitors sample), one WM_PAINT without a render and one with a render. The ratios to
// the in-process tick are printed after the table.
#include "widget/tests/module_inprocess.h"

#include <pmdriver.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <setjmp.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

extern char **environ;

namespace {

HAB g_hab;
int g_timerSet;
int g_boxes; // error boxes the runs showed (answered at once)

VOID EXPENTRY CountBox(PVOID, PDRVMSGBOXINFO, ULONG) { g_boxes++; }

// ---- The host around the widget: its own helpers, and a bar that takes what it is sent ----
USHORT EXPENTRY StartTimer(PVOID, HWND hwnd, USHORT usId, ULONG ulMs)
{
    return (USHORT)WinStartTimer(g_hab, hwnd, usId, ulMs);
}
BOOL EXPENTRY StopTimer(PVOID, HWND hwnd, USHORT usId) { return WinStopTimer(g_hab, hwnd, usId); }
ULONG EXPENTRY HandlerLoud(PEXCEPTIONREPORTRECORD pReport, PEXCEPTIONREGISTRATIONRECORD pRegRec,
                           PCONTEXTRECORD, PVOID)
{
    if (pReport->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND | EH_NESTED_CALL))
        return XCPT_CONTINUE_SEARCH;
    std::fprintf(stderr, "kymo_bench: fault in a script run\n");
    longjmp(((PHostExceptionRecord)pRegRec)->jmpThread, 1);
}
MRESULT EXPENTRY BarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct Widget {
    HostWidget host{};
    std::string setup;
    HWND hwnd = NULLHANDLE;
    PRwgtPrivate Private() const { return (PRwgtPrivate)host.pUser; }
};

struct Env {
    HostGlobals globals{};
    std::string scriptPath = KYMO_BENCH_SCRIPT;
    std::string script;
    Widget ticking; // not shown: its runs are not followed by a paint
    Widget painted; // shown: invalidating it paints it at once
};

void CreateWidget(Env &env, Widget &w, bool fShown, LONG x)
{
    PSZ pszEscaped = RwgtEncodeSetupValue(env.script.c_str());
    w.setup = std::string("SCRIPT=") + pszEscaped + ";HEIGHT=20;WIDTH=100;";
    free(pszEscaped);
    w.host.habWidget = g_hab;
    w.host.pfnwpDefWidgetProc = WinDefWindowProc;
    w.host.pGlobals = &env.globals;
    w.host.pcszSetupString = w.setup.c_str();
    w.hwnd = WinCreateWindow(HWND_DESKTOP, QUAVLET_PMCLASS, "", fShown ? WS_VISIBLE : 0, x, 0, 100,
                             20, NULLHANDLE, HWND_TOP, 100, &w.host, NULL);
    w.host.hwndWidget = w.hwnd;
}

Env &TheEnv()
{
    static Env *env = [] {
        auto *e = new Env;
        std::ifstream in(e->scriptPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        e->script = ss.str();
        g_hab = wt::InstallModuleInProcess({StartTimer, StopTimer, HandlerLoud});
        DrvSetMsgBoxDoneProc(CountBox, NULL);
        WinRegisterClass(g_hab, "KymoBenchBar", BarProc, 0, 0);
        e->globals.hab = g_hab;
        e->globals.hwndBar = WinCreateWindow(HWND_DESKTOP, "KymoBenchBar", "", 0, 0, 0, 0, 0,
                                             NULLHANDLE, HWND_TOP, 1, NULL, NULL);
        e->globals.hwndTooltip = e->globals.hwndBar;
        e->globals.pvXTimerSet = &g_timerSet;
        CreateWidget(*e, e->ticking, false, 0);
        CreateWidget(*e, e->painted, true, 100);
        // A full history of changing values for the render, and a text for every paint.
        PRwgtPrivate p = e->painted.Private();
        for (ULONG x = 0; x < p->historyLength; x++)
            for (int k = 0; k < RWGT_SERIES; k++)
                for (int i = 0; i < 2; i++)
                    p->seriesHistory[k][i][x] = (LONG)((x * 37 + (ULONG)k * 11) % 101);
        strcpy(p->displayText, "0.42 37%");
        DrvProcessPending();
        return e;
    }();
    return *env;
}

void BM_TickKeptImage(benchmark::State &state)
{
    Widget &w = TheEnv().ticking;
    for (auto _ : state)
        RwgtTimer(w.hwnd, &w.host);
    state.SetLabel(w.Private()->scriptImage ? "image kept" : "no image");
}

// The same tick with the interpreter's reset every N runs: 0 (never), 1 (every run, the cost
// of one reset on top of a tick), against the default of BM_TickKeptImage.
void BM_TickResetEvery(benchmark::State &state)
{
    Widget &w = TheEnv().ticking;
    DrvSetInterpreterResetInterval((ULONG)state.range(0));
    for (auto _ : state)
        RwgtTimer(w.hwnd, &w.host);
    DrvSetInterpreterResetInterval(1000);
}

void BM_TickImageDropped(benchmark::State &state)
{
    Widget &w = TheEnv().ticking;
    PRwgtPrivate p = w.Private();
    for (auto _ : state) {
        // As after a settings change: the text is tokenised again.
        if (p->scriptImage)
            DosFreeMem(p->scriptImage);
        p->scriptImage = NULL;
        p->scriptImageLength = 0;
        RwgtTimer(w.hwnd, &w.host);
    }
}

void BM_TickOwnProcess(benchmark::State &state)
{
    const std::string &path = TheEnv().scriptPath;
    char arg0[] = "regina";
    std::string arg1 = path;
    char *argv[] = {arg0, arg1.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "regina", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("regina cannot be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("regina script.rexx failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_PaintWithoutRender(benchmark::State &state)
{
    Widget &w = TheEnv().painted;
    for (auto _ : state)
        WinInvalidateRect(w.hwnd, NULL, FALSE); // the class paints at once
}

void BM_PaintWithRender(benchmark::State &state)
{
    Widget &w = TheEnv().painted;
    PRwgtPrivate p = w.Private();
    for (auto _ : state) {
        p->graphDirty = TRUE;
        WinInvalidateRect(w.hwnd, NULL, FALSE);
    }
}

BENCHMARK(BM_TickKeptImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickResetEvery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickImageDropped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickOwnProcess)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PaintWithoutRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintWithRender)->Unit(benchmark::kMicrosecond);

// The console table, then every result as a multiple of the in-process tick.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (g_boxes != 0)
            std::printf("\nWARNING: %d message boxes: the script did not run cleanly\n", g_boxes);
        auto base = times_.find("BM_TickKeptImage");
        if (base == times_.end() || base->second <= 0)
            return;
        std::printf("\nRelative to one tick with the kept image:\n");
        for (const char *name : {"BM_TickKeptImage", "BM_TickResetEvery/0", "BM_TickResetEvery/1",
                                 "BM_TickImageDropped", "BM_TickOwnProcess",
                                 "BM_PaintWithoutRender", "BM_PaintWithRender"}) {
            auto it = times_.find(name);
            if (it != times_.end())
                std::printf("  %-22s %8.2fx\n", name, it->second / base->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TheEnv();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
