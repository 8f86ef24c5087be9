// kymo_bench.cpp: what a widget costs the bar, side by side in one run, for bench/sample60.rexx
// and every example script: the interpreter's own run of the kept image (no exits), the same
// with the module's exits, the tick of a hidden widget (no paint), the whole tick of a shown
// widget (script, exits, history, and the paint it causes with its render), the same script as
// a process of its own (`regina script.rexx`, as other panel monitors sample); the hidden tick
// with the interpreter reset never and every run (the bar resets it every 1000); one WM_PAINT
// without a render, one with a whole render, and one with the render that follows one new
// sample. The ratios are printed after the table.
#include "widget/tests/module_inprocess.h"

#include <pmdriver.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <setjmp.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

HAB g_hab;
int g_timerSet;
int g_boxes; // error boxes the runs showed (answered at once)

VOID EXPENTRY CountBox(PVOID, PDRVMSGBOXINFO, ULONG) {
    g_boxes++;
}

// ---- The host around the widgets: its own helpers, and a bar that takes what it is sent ----
USHORT EXPENTRY StartTimer(PVOID, HWND hwnd, USHORT usId, ULONG ulMs) {
    return (USHORT)WinStartTimer(g_hab, hwnd, usId, ulMs);
}
BOOL EXPENTRY StopTimer(PVOID, HWND hwnd, USHORT usId) {
    return WinStopTimer(g_hab, hwnd, usId);
}
ULONG EXPENTRY HandlerLoud(PEXCEPTIONREPORTRECORD pReport, PEXCEPTIONREGISTRATIONRECORD pRegRec,
                           PCONTEXTRECORD, PVOID) {
    if (pReport->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND | EH_NESTED_CALL))
        return XCPT_CONTINUE_SEARCH;
    std::fprintf(stderr, "kymo_bench: fault in a script run\n");
    longjmp(((PHostExceptionRecord)pRegRec)->jmpThread, 1);
}
MRESULT EXPENTRY BarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HostGlobals g_globals;

struct Widget {
    HostWidget host{};
    std::string setup;
    HWND hwnd = NULLHANDLE;
    PRwgtPrivate Private() const { return (PRwgtPrivate)host.pUser; }
};

// Widgets are 100 x 20 pels, ten to a row from the desktop's lower left corner, so that each
// lies wholly on the 1024 x 768 desktop and a paint reaches every pel of it; a shown one paints
// at once when it is invalidated (the class paints synchronously), a hidden one never paints.
void CreateWidget(Widget &w, const std::string &script, const std::string &extra, bool fShown) {
    static int placed = 0;
    const LONG x = (placed % 10) * 100, y = (placed / 10) * 20;
    placed++;
    PSZ pszEscaped = RwgtEncodeSetupValue(script.c_str());
    w.setup = std::string("SCRIPT=") + pszEscaped + ";HEIGHT=20;WIDTH=100;" + extra;
    free(pszEscaped);
    w.host.habWidget = g_hab;
    w.host.pfnwpDefWidgetProc = WinDefWindowProc;
    w.host.pGlobals = &g_globals;
    w.host.pcszSetupString = w.setup.c_str();
    w.hwnd = WinCreateWindow(HWND_DESKTOP, QUAVLET_PMCLASS, "", fShown ? WS_VISIBLE : 0, x, y, 100,
                             20, NULLHANDLE, HWND_TOP, 100, &w.host, NULL);
    w.host.hwndWidget = w.hwnd;
    RECTL desktop;
    WinQueryWindowRect(HWND_DESKTOP, &desktop);
    if (x + 100 > desktop.xRight || y + 20 > desktop.yTop) {
        std::fprintf(stderr, "kymo_bench: widget at %ld,%ld lies off the desktop\n", (long)x,
                     (long)y);
        std::exit(1);
    }
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One interpreter call of a script text with its own kept image, as the widget makes it.
struct DirectRun {
    std::string text;
    PVOID image = nullptr;
    ULONG cbImage = 0;

    // pResult, when given, receives the run's result string. More than one argument takes a
    // call as a subroutine (a command has one argument string).
    LONG Run(ULONG cArgs, PRXSTRING pArgs, PRXSYSEXIT pExits, std::string *pResult = nullptr) {
        RXSTRING instore[2];
        CHAR achResult[250];
        RXSTRING result;
        SHORT sRc = 0;
        instore[0].strptr = text.data();
        instore[0].strlength = text.size();
        instore[1].strptr = (PCH)image;
        instore[1].strlength = image ? cbImage : 0;
        result.strptr = achResult;
        result.strlength = sizeof achResult;
        LONG rc =
            (LONG)(REXXLONG)RexxStart((LONG)cArgs, pArgs, "RexxKymrTimer", instore, "CMD",
                                      cArgs > 1 ? RXSUBROUTINE : RXCOMMAND, pExits, &sRc, &result);
        if (image && image != instore[1].strptr)
            DosFreeMem(image);
        image = instore[1].strptr;
        cbImage = image ? (ULONG)instore[1].strlength : 0;
        if (pResult)
            pResult->assign(result.strptr ? result.strptr : "",
                            result.strptr ? result.strlength : 0);
        if (result.strptr && result.strptr != achResult)
            DosFreeMem(result.strptr);
        return rc;
    }
};

// Without the exits nothing gives the script KYMR.USER, nor takes it back after the run. So
// that the interpreter alone takes the same path as the widget's run, with the same history of
// states (network.rexx and cpu.rexx compute rates from the state of the run before), the state
// goes in as the second argument and comes back as the run's result: one assignment in front
// of the text, every bare EXIT made `exit kymr.user`, and a bare RETURN ending the text too (a
// script's last line is its main level). The state a run hands back is the next run's.
std::string AloneText(const std::string &script) {
    std::string out = "kymr.user = arg(2)\n";
    std::istringstream in(script);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string::npos)
        lines.pop_back();
    auto bare = [](const std::string &line, size_t at, size_t len) {
        // The word stands alone and ends its clause (the line's end, a ';' or a comment).
        if (at > 0 &&
            (isalnum((unsigned char)line[at - 1]) || line[at - 1] == '.' || line[at - 1] == '_'))
            return false;
        size_t end = line.find_first_not_of(" \t\r", at + len);
        return end == std::string::npos || line[end] == ';' || line.compare(end, 2, "/*") == 0;
    };
    for (size_t n = 0; n < lines.size(); n++) {
        std::string line = lines[n];
        std::string lower = line;
        for (char &c : lower)
            c = (char)tolower((unsigned char)c);
        for (const char *word : {"exit", "return"}) {
            if (strcmp(word, "return") == 0 && n + 1 != lines.size())
                continue;
            const size_t len = strlen(word);
            for (size_t at = lower.find(word); at != std::string::npos;
                 at = lower.find(word, at + len)) {
                if (!bare(lower, at, len))
                    continue;
                line.replace(at, len, "exit kymr.user");
                lower.replace(at, len, "exit kymr.user");
                at += 9;
            }
        }
        out += line + "\n";
    }
    return out + "exit kymr.user\n";
}

// The interpreter alone, with KYMR.USER carried from one run to the next (AloneText).
struct AloneRun {
    DirectRun run;
    std::string user;
    char handle[9] = "00000000";

    LONG Run() {
        RXSTRING args[2];
        args[0].strptr = handle;
        args[0].strlength = 8;
        args[1].strptr = user.data();
        args[1].strlength = user.size();
        std::string next;
        LONG rc = run.Run(2, args, nullptr, &next);
        user.swap(next);
        return rc;
    }
};

// One script and the widgets that run it.
struct ScriptCase {
    std::string name;
    std::string path;
    Widget hidden; // its runs are not followed by a paint
    Widget shown;  // shown: each run paints it, with a render
    AloneRun alone;
    DirectRun withExits;
};

std::vector<std::unique_ptr<ScriptCase>> &Cases() {
    static std::vector<std::unique_ptr<ScriptCase>> cases;
    return cases;
}

Widget g_painted; // the paint benchmarks' widget: a full history of changing values, a text

void AddCase(const std::string &path, const std::string &extra) {
    auto c = std::make_unique<ScriptCase>();
    c->path = path;
    c->name = std::filesystem::path(path).stem().string();
    std::string script = ReadFile(path);
    CreateWidget(c->hidden, script, extra, false);
    CreateWidget(c->shown, script, extra, true);
    // Warm up: the widgets' histories fill, and KYMR.USER takes the value a running widget
    // keeps.
    for (int i = 0; i < 200; i++) {
        RwgtTimer(c->hidden.hwnd, &c->hidden.host);
        RwgtTimer(c->shown.hwnd, &c->shown.host);
    }
    // The interpreter alone starts from the state the widgets' runs have reached and carries it
    // on from run to run, as they do.
    PRwgtPrivate p = c->hidden.Private();
    c->alone.run.text = AloneText(script);
    c->alone.user.assign(p->userValue, p->userValueLength);
    memcpy(c->alone.handle, p->windowIdText, 8);
    if (c->alone.Run() != 0) {
        std::fprintf(stderr, "kymo_bench: %s does not run alone\n", c->name.c_str());
        std::exit(1);
    }
    c->withExits.text = script;
    Cases().push_back(std::move(c));
}

// The module in this process, and the bar window its widgets report to.
void SetUpHost() {
    g_hab = wt::InstallModuleInProcess({StartTimer, StopTimer, HandlerLoud});
    DrvSetMsgBoxDoneProc(CountBox, NULL);
    WinRegisterClass(g_hab, "KymoBenchBar", BarProc, 0, 0);
    g_globals.hab = g_hab;
    g_globals.hwndBar = WinCreateWindow(HWND_DESKTOP, "KymoBenchBar", "", 0, 0, 0, 0, 0, NULLHANDLE,
                                        HWND_TOP, 1, NULL, NULL);
    g_globals.hwndTooltip = g_globals.hwndBar;
    g_globals.pvXTimerSet = &g_timerSet;
}

void SetUp() {
    SetUpHost();

    AddCase(KYMO_BENCH_SCRIPT, "");
    std::vector<std::string> examples;
    for (const auto &e : std::filesystem::directory_iterator(KYMO_BENCH_EXAMPLES))
        if (e.path().extension() == ".rexx")
            examples.push_back(e.path().string());
    std::sort(examples.begin(), examples.end());
    for (const std::string &path : examples) // network.rexx hands back KB/s: as desktop.bar has it
        AddCase(path, path.find("network") != std::string::npos ? "AUTOSCALE=1;FILLED=0;" : "");

    // The paint benchmarks' widget: sample60.rexx, a full history of changing values.
    CreateWidget(g_painted, ReadFile(KYMO_BENCH_SCRIPT), "", true);
    RwgtTimer(g_painted.hwnd, &g_painted.host);
    PRwgtPrivate p = g_painted.Private();
    for (ULONG x = 0; x < p->historyLength; x++)
        for (int k = 0; k < RWGT_SERIES; k++)
            for (int i = 0; i < 2; i++)
                p->seriesHistory[k][i][x] = (LONG)((x * 37 + (ULONG)k * 11) % 101);
    strcpy(p->displayText, "0.42 37%");
    DrvProcessPending();
}

// ---- The cases ----------------------------------------------------------------------------

RXSTRING HandleArg(const Widget &w) {
    RXSTRING arg;
    arg.strptr = w.Private()->windowIdText;
    arg.strlength = 8;
    return arg;
}

void InterpreterAlone(benchmark::State &state, ScriptCase *c) {
    for (auto _ : state)
        if (c->alone.Run() < 0) {
            state.SkipWithError("the script failed");
            break;
        }
}

void InterpreterWithExits(benchmark::State &state, ScriptCase *c) {
    RXSTRING arg = HandleArg(c->hidden);
    for (auto _ : state)
        if (c->withExits.Run(1, &arg, ScriptExitList) < 0) {
            state.SkipWithError("the script failed");
            break;
        }
}

void TickHidden(benchmark::State &state, ScriptCase *c) {
    for (auto _ : state)
        RwgtTimer(c->hidden.hwnd, &c->hidden.host);
}

void TickShown(benchmark::State &state, ScriptCase *c) {
    for (auto _ : state)
        RwgtTimer(c->shown.hwnd, &c->shown.host); // invalidates: the paint and render follow
}

// The hidden widget's tick with the interpreter's reset every N runs: 0 (never), 1 (every run,
// the cost of one reset on top of a tick), beside the bar's default of 1000 (tick_hidden).
void TickResetEvery(benchmark::State &state, ScriptCase *c, ULONG ulRuns) {
    DrvSetInterpreterResetInterval(ulRuns);
    for (auto _ : state)
        RwgtTimer(c->hidden.hwnd, &c->hidden.host);
    DrvSetInterpreterResetInterval(1000);
}

void OwnProcess(benchmark::State &state, ScriptCase *c) {
    char arg0[] = "regina";
    std::string arg1 = c->path;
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

void PaintWithoutRender(benchmark::State &state) {
    for (auto _ : state)
        WinInvalidateRect(g_painted.hwnd, NULL, FALSE); // the class paints at once
}

// The whole graph drawn anew (nothing kept from the render before counts).
void PaintWithRender(benchmark::State &state) {
    PRwgtPrivate p = g_painted.Private();
    for (auto _ : state) {
        RwgtForgetGraph(p);
        p->graphDirty = TRUE;
        WinInvalidateRect(g_painted.hwnd, NULL, FALSE);
    }
}

// The render after one new sample, as a tick causes it: the history moves on by one.
void PaintAfterSample(benchmark::State &state) {
    PRwgtPrivate p = g_painted.Private();
    LONG n = 0;
    for (auto _ : state) {
        for (int k = 0; k < RWGT_SERIES; k++)
            p->currentSample[k] = (n * 37 + k * 11) % 101;
        n++;
        RwgtAppendSamples(g_painted.hwnd, p);
        p->graphDirty = TRUE;
        WinInvalidateRect(g_painted.hwnd, NULL, FALSE);
    }
}

const char *const kKinds[] = {"interpreter", "exits", "tick_hidden", "tick", "process"};

void Register() {
    const double minTime = 0.2;
    for (auto &c : Cases()) {
        ScriptCase *pc = c.get();
        void (*fns[])(benchmark::State &, ScriptCase *) = {InterpreterAlone, InterpreterWithExits,
                                                           TickHidden, TickShown, OwnProcess};
        for (size_t i = 0; i < std::size(fns); i++)
            benchmark::RegisterBenchmark((std::string(kKinds[i]) + "/" + pc->name).c_str(), fns[i],
                                         pc)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(minTime);
    }
    ScriptCase *sample = Cases().front().get();
    benchmark::RegisterBenchmark("tick_reset_never/sample60", TickResetEvery, sample, 0)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(minTime);
    benchmark::RegisterBenchmark("tick_reset_every_run/sample60", TickResetEvery, sample, 1)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(minTime);
    benchmark::RegisterBenchmark("paint/without_render", PaintWithoutRender)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(minTime);
    benchmark::RegisterBenchmark("paint/with_render", PaintWithRender)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(minTime);
    benchmark::RegisterBenchmark("paint/after_sample", PaintAfterSample)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(minTime);
}

// The console table, then the ratios from the medians of the repetitions (CPU time, which
// varies less on a shared machine; real time for the separate process, whose CPU is its own).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            // A process's own CPU is not the benchmark's: it counts in real time.
            const bool real = name.rfind("process/", 0) == 0;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median")
                    medians_[name] = real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
            } else if (r.iterations > 0) {
                times_[name].push_back(real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime());
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (g_boxes != 0)
            std::printf("\nWARNING: %d message boxes: a script did not run cleanly\n", g_boxes);
        std::printf("\nPer script (medians): own = whole tick - interpreter alone\n");
        std::printf("  %-10s %12s %12s %12s %12s %14s\n", "script", "exits/alone", "hidden/alone",
                    "tick/alone", "own/alone", "process/tick");
        for (auto &c : Cases()) {
            double alone = Time("interpreter/" + c->name), exits = Time("exits/" + c->name);
            double hidden = Time("tick_hidden/" + c->name), tick = Time("tick/" + c->name);
            double process = Time("process/" + c->name);
            if (alone <= 0 || tick <= 0)
                continue;
            std::printf("  %-10s %12.3f %12.3f %12.3f %11.1f%% %14.1f\n", c->name.c_str(),
                        exits / alone, hidden / alone, tick / alone, 100.0 * (tick - alone) / alone,
                        process > 0 ? process / tick : 0.0);
        }
        double without = Time("paint/without_render"), with = Time("paint/with_render");
        double after = Time("paint/after_sample");
        if (without > 0 && with > 0)
            std::printf("\nWM_PAINT without a render / with a whole render: %.3f\n",
                        without / with);
        if (without > 0 && after > 0)
            std::printf("WM_PAINT without a render / with the render after one sample: %.3f\n",
                        without / after);
    }

  private:
    double Time(const std::string &name) const {
        if (auto it = medians_.find(name); it != medians_.end())
            return it->second;
        auto it = times_.find(name);
        if (it == times_.end() || it->second.empty())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> times_;
};

// --alone-runs=N,MS,SECONDS[,SCRIPT]: the interpreter alone as a bar of N widgets of SCRIPT
// (default sample60.rexx) at an interval of MS would run it for SECONDS: N kept images, each
// run once every MS, in a burst, with sleeps in between; prints the process's CPU time for
// those runs and their number (bench/hundred_widgets.py and bench/paced.py compare them with a
// bar's).
// Runs `one(k)` for k = 0..n-1 in a burst every `ms` for `seconds`, with sleeps in between;
// prints the process's CPU time for those bursts and the number of runs.
template <typename F> void Bursts(unsigned n, unsigned ms, double seconds, F one) {
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const long rounds = (long)(seconds * 1000 / ms);
    long count = 0;
    for (long i = 1; i <= rounds; i++) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * (long)ms));
        for (unsigned k = 0; k < n; k++) {
            one(k);
            count++;
        }
    }
    getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const struct rusage &u) {
        return (double)u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + (double)u.ru_stime.tv_sec +
               u.ru_stime.tv_usec / 1e6;
    };
    std::printf("%.6f %ld\n", cpu(after) - cpu(before), count);
}

bool ParseBursts(const char *spec, unsigned &n, unsigned &ms, double &seconds) {
    return std::sscanf(spec, "%u,%u,%lf", &n, &ms, &seconds) == 3 && n > 0 && ms > 0;
}

// The script after the third comma of N,MS,SECONDS,SCRIPT, else sample60.rexx; null when that
// is no file.
const char *BurstScript(const char *spec) {
    const char *script = KYMO_BENCH_SCRIPT;
    int fields = 0;
    for (const char *c = spec; *c; c++)
        if (*c == ',' && ++fields == 3)
            script = c + 1;
    return std::filesystem::is_regular_file(script) ? script : nullptr;
}

int AloneRuns(const char *spec) {
    unsigned n = 0, ms = 0;
    double seconds = 0;
    if (!ParseBursts(spec, n, ms, seconds))
        return 2;
    g_hab = wt::InstallModuleInProcess({StartTimer, StopTimer, HandlerLoud});
    const char *script = BurstScript(spec);
    if (!script)
        return 2;
    const std::string text = AloneText(ReadFile(script));
    std::vector<AloneRun> runs(n);
    for (AloneRun &r : runs) {
        r.run.text = text;
        r.Run(); // tokenised once, as the widgets' first runs do
    }
    Bursts(n, ms, seconds, [&](unsigned k) { runs[k].Run(); });
    return 0;
}

// --widget-runs=N,MS,SECONDS[,SCRIPT]: the same bursts as --alone-runs, but as the whole ticks of N
// shown widgets (script, exits, history, paint with its render) in this process, without the
// bar around them: what the module and the platform add, apart from the host's own loop.
int WidgetRuns(const char *spec) {
    unsigned n = 0, ms = 0;
    double seconds = 0;
    if (!ParseBursts(spec, n, ms, seconds))
        return 2;
    // Ten widgets to a row: beyond 38 rows the desktop grows upwards to hold them all, so that
    // every widget still lies wholly on it and paints every pel.
    const LONG rows = (LONG)(n + 9) / 10;
    if (rows * 20 > 768 && !DrvSetDisplay(1024, rows * 20, 24))
        return 2;
    SetUpHost();
    const char *path = BurstScript(spec);
    if (!path)
        return 2;
    const std::string script = ReadFile(path);
    std::vector<Widget> widgets(n);
    for (Widget &w : widgets) {
        CreateWidget(w, script, "", true);
        RwgtTimer(w.hwnd, &w.host); // tokenised once, as the widgets' first runs do
    }
    Bursts(n, ms, seconds, [&](unsigned k) { RwgtTimer(widgets[k].hwnd, &widgets[k].host); });
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && strncmp(argv[1], "--alone-runs=", 13) == 0)
        return AloneRuns(argv[1] + 13);
    if (argc == 2 && strncmp(argv[1], "--widget-runs=", 14) == 0)
        return WidgetRuns(argv[1] + 14);
    if (argc == 2 && strncmp(argv[1], "--alone-text=", 13) == 0) {
        std::fputs(AloneText(ReadFile(argv[1] + 13)).c_str(), stdout);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SetUp();
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
