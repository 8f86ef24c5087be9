// live_bench.cpp: what showing a tick costs on a live display, side by side with the tick: a
// sampling tick of a shown widget (script run and paint, the changed pels uploaded to a virtual
// X server that the program starts), the upload of the widget's rectangle alone (request and
// the server's round trip), the same upload of a whole 1024 x 24 bar, and the round trip alone.
// The ratios to the tick are printed after the table, the uploads also less the round trip.
// `--wayland` does the same under a headless sway that it starts: the uploads are commits of
// wl_shm buffers ending with a round trip, the round trip alone one of a client of its own.
#include "widget/tests/module_inprocess.h"
#include "xserver.h"

#include <pmdriver.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#if KYMO_BENCH_WAYLAND
#include "sway.h"

#include <wayland-client.h>
#endif

namespace {

bool g_wayland = false;
#if KYMO_BENCH_WAYLAND
wl_display *g_client = nullptr; // a connection of its own: its round trip is the compositor's
#endif

HAB g_hab;
int g_timerSet;

USHORT EXPENTRY StartTimer(PVOID, HWND hwnd, USHORT usId, ULONG ulMs) {
    return (USHORT)WinStartTimer(g_hab, hwnd, usId, ulMs);
}

BOOL EXPENTRY StopTimer(PVOID, HWND hwnd, USHORT usId) {
    return WinStopTimer(g_hab, hwnd, usId);
}

struct Env {
    HostGlobals globals{};
    HostWidget host{};
    std::string setup;
    HWND widget = NULLHANDLE;
    HWND bar = NULLHANDLE;    // a whole bar's width, for comparison
    HWND hidden = NULLHANDLE; // nothing of it shows: flushing it is the round trip alone
    PRwgtPrivate Private() const { return (PRwgtPrivate)host.pUser; }
};

MRESULT EXPENTRY BarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinFillRect(hps, &r, CLR_DARKGRAY);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

Env *g_env = nullptr;

#if KYMO_BENCH_WAYLAND
wltest::HeadlessSway g_sway;
#endif

bool StartDisplay(livetest::VirtualDisplay &display, std::string &why) {
    if (!g_wayland) {
        if (!display.Start({"-screen", "0", "1024x768x24"}, why))
            return false;
        setenv("DISPLAY", display.Name().c_str(), 1);
        return true;
    }
#if KYMO_BENCH_WAYLAND
    if (!g_sway.Start(why))
        return false;
    g_client = wl_display_connect(nullptr);
    if (!g_client) {
        why = "no connection to the headless sway";
        return false;
    }
    return true;
#else
    why = "this build has no Wayland display";
    return false;
#endif
}

bool SetUp(livetest::VirtualDisplay &display, std::string &why) {
    if (!StartDisplay(display, why))
        return false;
    if (!DrvSelectBackend(DRV_BACKEND_LIVE)) {
        why = "the live display did not open";
        return false;
    }
    auto *e = new Env;
    std::ifstream in(KYMO_BENCH_SCRIPT, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    g_hab = wt::InstallModuleInProcess({StartTimer, StopTimer, nullptr});
    WinRegisterClass(g_hab, "KymoBenchBar", BarProc, 0, 0);
    e->bar = WinCreateWindow(HWND_DESKTOP, "KymoBenchBar", "", WS_VISIBLE, 0, 100, 1024, 24,
                             NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    e->hidden = WinCreateWindow(HWND_DESKTOP, "KymoBenchBar", "", 0, 0, 200, 120, 24, NULLHANDLE,
                                HWND_TOP, 2, nullptr, nullptr);
    e->globals.hab = g_hab;
    e->globals.hwndBar = e->bar;
    e->globals.hwndTooltip = e->bar;
    e->globals.pvXTimerSet = &g_timerSet;
    PSZ escaped = RwgtEncodeSetupValue(ss.str().c_str());
    e->setup = std::string("SCRIPT=") + escaped + ";HEIGHT=24;WIDTH=120;";
    free(escaped);
    e->host.habWidget = g_hab;
    e->host.pfnwpDefWidgetProc = WinDefWindowProc;
    e->host.pGlobals = &e->globals;
    e->host.pcszSetupString = e->setup.c_str();
    e->widget = WinCreateWindow(HWND_DESKTOP, QUAVLET_PMCLASS, "", WS_VISIBLE, 0, 0, 120, 24,
                                NULLHANDLE, HWND_TOP, 100, &e->host, nullptr);
    e->host.hwndWidget = e->widget;
    DrvProcessPending();
    g_env = e;
    return e->widget != NULLHANDLE;
}

// One sampling tick as the timer brings it: the script runs, the widget paints what changed
// and the pels go to the server.
void BM_TickShown(benchmark::State &state) {
    for (auto _ : state) {
        RwgtTimer(g_env->widget, &g_env->host);
        DrvProcessPending();
    }
}

void BM_UploadWidget(benchmark::State &state) {
    for (auto _ : state)
        DrvFlushWindow(g_env->widget);
}

void BM_UploadWholeBar(benchmark::State &state) {
    for (auto _ : state)
        DrvFlushWindow(g_env->bar);
}

// The round trip alone that the two uploads end with: what the server's answer takes to come
// back, whatever was sent.
void BM_RoundTrip(benchmark::State &state) {
#if KYMO_BENCH_WAYLAND
    // A window not shown has no surface to commit on Wayland: a client's own round trip.
    if (g_wayland) {
        for (auto _ : state)
            wl_display_roundtrip(g_client);
        return;
    }
#endif
    for (auto _ : state)
        DrvFlushWindow(g_env->hidden);
}

BENCHMARK(BM_TickShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadWidget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadWholeBar)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for a benchmark; aggregates such as the standard
        // deviation do not.
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median")
                    medians_[r.run_name.function_name] = r.GetAdjustedRealTime();
            } else if (r.iterations > 0) {
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto &[name, t] : medians_)
            times_[name] = t;
        auto base = times_.find("BM_TickShown");
        if (base == times_.end() || base->second <= 0)
            return;
        std::printf("\nRelative to one tick of a shown widget on %s (real time%s; aim: the upload "
                    "at most 0.25):\n",
                    g_wayland ? "Wayland (headless sway)" : "X11 (Xvfb)",
                    medians_.empty() ? "" : ", medians");
        for (const char *name :
             {"BM_TickShown", "BM_RoundTrip", "BM_UploadWidget", "BM_UploadWholeBar"}) {
            auto it = times_.find(name);
            if (it != times_.end())
                std::printf("  %-20s %8.3f\n", name, it->second / base->second);
        }
        // The bar does not wait for the server after an upload: what an upload costs it and the
        // server is the upload less the wait for the answer.
        auto trip = times_.find("BM_RoundTrip");
        if (trip == times_.end())
            return;
        std::printf("Less the round trip's wait:\n");
        for (const char *name : {"BM_UploadWidget", "BM_UploadWholeBar"}) {
            auto it = times_.find(name);
            if (it != times_.end())
                std::printf("  %-20s %8.3f\n", name, (it->second - trip->second) / base->second);
        }
    }

  private:
    std::map<std::string, double> times_, medians_;
};

} // namespace

int main(int argc, char **argv) {
    // --wayland is ours; the rest is Google Benchmark's.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wayland") == 0)
            g_wayland = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    livetest::VirtualDisplay display;
    std::string why;
    if (!SetUp(display, why)) {
        std::fprintf(stderr, "live_bench: %s\n", why.c_str());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
#if KYMO_BENCH_WAYLAND
    if (g_client)
        wl_display_disconnect(g_client);
    g_sway.Stop();
#endif
    return 0;
}
