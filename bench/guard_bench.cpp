// guard_bench.cpp: what the script guard adds to a run, side by side in one run: the 60-line
// sample script with its tokenised image kept, called on the interpreter directly, through the
// platform's pass-through with no host listening, and with a host that times every run as the
// bar does (a lock, a list of runs, a wake-up of the watchdog, its signal handlers checked).
#define KYMO_REXXSAA_NO_RUN_WRAPPER
#include <os2.h>
#define INCL_REXXSAA
#include <rexxsaa.h>

#include <pmdriver.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using StartFn = REXXULONG(APIENTRY *)(REXXLONG, PRXSTRING, PCSZ, PRXSTRING, PCSZ, REXXLONG,
                                      PRXSYSEXIT, PSHORT, PRXSTRING);

const std::string &Script() {
    static const std::string text = [] {
        std::ifstream in(KYMO_BENCH_SCRIPT, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    return text;
}

// Runs the script through start with the kept image, as a sampling tick does.
void Runs(benchmark::State &state, StartFn start) {
    std::string source = Script();
    RXSTRING instore[2]{{source.size(), source.data()}, {0, nullptr}};
    char handle[] = "00000001";
    RXSTRING arg{8, handle};
    char buffer[250];
    for (auto _ : state) {
        RXSTRING result{sizeof buffer, buffer};
        SHORT rc = 0;
        const long r = static_cast<long>(
            start(1, &arg, "bench", instore, "CMD", RXCOMMAND, nullptr, &rc, &result));
        if (r < 0) {
            state.SkipWithError("the script failed");
            break;
        }
        if (result.strptr && result.strptr != buffer)
            RexxFreeMemory(result.strptr);
    }
    if (instore[1].strptr)
        RexxFreeMemory(instore[1].strptr);
}

// What the bar does for each run's begin and end.
struct HostLike {
    std::mutex mutex;
    std::condition_variable wake;
    struct Run {
        ULONG serial;
        std::chrono::steady_clock::time_point start;
    };
    std::vector<Run> runs;
} g_host;

BOOL EXPENTRY TimeRun(PVOID, ULONG event, PDRVSCRIPTRUN run) {
    if (event == DRV_RUN_BEGIN) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction current;
            sigaction(sig, nullptr, &current);
        }
        {
            std::lock_guard lock(g_host.mutex);
            g_host.runs.push_back({run->ulSerial, std::chrono::steady_clock::now()});
        }
        g_host.wake.notify_one();
        return TRUE;
    }
    std::lock_guard lock(g_host.mutex);
    for (size_t i = g_host.runs.size(); i-- > 0;)
        if (g_host.runs[i].serial == run->ulSerial) {
            g_host.runs.erase(g_host.runs.begin() + static_cast<long>(i));
            break;
        }
    return TRUE;
}

void BM_RunDirect(benchmark::State &state) {
    Runs(state, RexxStart);
}

void BM_RunThroughPlatform(benchmark::State &state) {
    Runs(state, DrvRexxStart);
}

void BM_RunTimedByTheHost(benchmark::State &state) {
    DrvSetScriptRunProc(TimeRun, nullptr);
    Runs(state, DrvRexxStart);
    DrvSetScriptRunProc(nullptr, nullptr);
}

BENCHMARK(BM_RunDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunThroughPlatform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunTimedByTheHost)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
