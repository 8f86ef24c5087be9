// runstats.cpp: per-widget tick and paint times from the widget watch, their table and events.
#include "runstats.h"

#include "signals.h"
#include "streams.h"

#include "widgetwatch.h"

#include <os2.h>
#include <pmdriver.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace host {

namespace {

// Keeps the tick and paint times of each widget and reports them as a table or as log events.
// StartRunStats registers OnEnd, which adds the elapsed time of each handled WM_TIMER and WM_PAINT
// to Figures under the widget's index; PrintRunStats and LogRunStats read them from there. A
// request by signal takes two steps: OnStatsSignal sets StatsRequested and wakes the bar, and
// PollStatsRequest later prints the table from ordinary code. If StartRunStats was not called, the
// table shows zeros.
struct Figure {
    uint64_t count = 0;
    WatchClock::duration last{}, total{}, worst{};

    // Runs of 2, 9 and 4 ms leave last 4, worst 9 and total 15, from which AverageMs gives 5.
    void Add(WatchClock::duration d) {
        ++count;
        last = d;
        total += d;
        if (d > worst)
            worst = d;
    }
    double LastMs() const { return Ms(last); }
    // Before the first run there is nothing to divide by, and the average is 0.
    double AverageMs() const { return count ? Ms(total) / static_cast<double>(count) : 0.0; }
    double WorstMs() const { return Ms(worst); }
    static double Ms(WatchClock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }
};

struct WidgetFigures {
    Figure ticks, paints;
};

std::vector<WidgetFigures> Figures; // by widget index
bool LogRuns = false;
// Written by the signal handler and read by PollStatsRequest, hence the type that the language
// allows for this.
volatile sig_atomic_t StatsRequested = 0;

void OnEnd(void *, WidgetRec &w, ULONG msg, int, WatchClock::duration elapsed) {
    if (msg != WM_TIMER && msg != WM_PAINT)
        return;
    // A negative index has no slot, and would turn into a huge size_t below.
    if (w.index < 0)
        return;
    size_t i = static_cast<size_t>(w.index);
    // Grows on demand: index 4 with two entries makes five, the ones between holding zeros.
    if (Figures.size() <= i)
        Figures.resize(i + 1);
    if (msg == WM_TIMER) {
        Figures[i].ticks.Add(elapsed);
        if (LogRuns)
            TheHost().log.Write(Event("tick").Widget(w.index).Ms("ms", Figure::Ms(elapsed)));
    } else {
        Figures[i].paints.Add(elapsed);
    }
}

// Does no printing itself: stdio must not be used in a signal handler, which may have interrupted
// it halfway.
void OnStatsSignal(int) {
    StatsRequested = 1;
    WakeSignalWait(); // a sleeping real-time bar wakes to print them
    DrvPostFromSignal(TheHost().hwndBar, StatsRequestMsg); // and a live bar's loop
}

void InstallStatsHandler() {
    InstallHandler(SIGUSR1, OnStatsSignal);
}

// Falls back from the class name in hw to className, then to "-", so the table's column is never
// blank.
const char *ClassOf(const WidgetRec &w) {
    return w.hw.pcszWidgetClass ? w.hw.pcszWidgetClass
                                : (w.className.empty() ? "-" : w.className.c_str());
}

} // namespace

void StartRunStats(bool logRuns) {
    LogRuns = logRuns;
    WatchObserver o;
    o.end = OnEnd;
    AddWatchObserver(o);
}

void PrintRunStats(std::FILE *out) {
    Host &h = TheHost();
    std::fprintf(out, "kymobar: run-time figures, in milliseconds\n");
    std::fprintf(out, "%6s %-12s %8s %9s %9s %9s %8s %9s %9s %9s\n", "widget", "class", "ticks",
                 "last", "average", "worst", "paints", "last", "average", "worst");
    for (const auto &w : h.widgets) {
        size_t i = static_cast<size_t>(w->index);
        if (w->hw.pfnwpDefWidgetProc == nullptr)
            continue; // of a class not loaded: never had a window
        // A widget past the end of Figures has not been timed yet and gets a row of zeros.
        WidgetFigures f = i < Figures.size() ? Figures[i] : WidgetFigures();
        std::fprintf(out, "%6ld %-12s %8llu %9.3f %9.3f %9.3f %8llu %9.3f %9.3f %9.3f\n", w->index,
                     ClassOf(*w), static_cast<unsigned long long>(f.ticks.count), f.ticks.LastMs(),
                     f.ticks.AverageMs(), f.ticks.WorstMs(),
                     static_cast<unsigned long long>(f.paints.count), f.paints.LastMs(),
                     f.paints.AverageMs(), f.paints.WorstMs());
    }
    // Brings the table out at once even when the stream is buffered.
    std::fflush(out);
}

void LogRunStats() {
    Host &h = TheHost();
    for (const auto &w : h.widgets) {
        size_t i = static_cast<size_t>(w->index);
        // Leaves out the same widgets as the table does.
        if (w->hw.pfnwpDefWidgetProc == nullptr)
            continue;
        WidgetFigures f = i < Figures.size() ? Figures[i] : WidgetFigures();
        h.log.Write(Event("stats")
                        .Widget(w->index)
                        .Str("class", ClassOf(*w))
                        .Num("ticks", static_cast<int64_t>(f.ticks.count))
                        .Ms("tick_last_ms", f.ticks.LastMs())
                        .Ms("tick_average_ms", f.ticks.AverageMs())
                        .Ms("tick_worst_ms", f.ticks.WorstMs())
                        .Num("paints", static_cast<int64_t>(f.paints.count))
                        .Ms("paint_last_ms", f.paints.LastMs())
                        .Ms("paint_average_ms", f.paints.AverageMs())
                        .Ms("paint_worst_ms", f.paints.WorstMs()));
    }
}

void InstallStatsSignal() {
    InstallStatsHandler();
}

void PollStatsRequest() {
    // Only the interpreter replaces the handler (a command run by a script): looked at once
    // after each use of it, not at every step of an idle loop.
    static uint64_t checkedAt = 0;
    // Both counts are compared rather than a flag kept, so several uses between two polls cost one
    // check.
    if (checkedAt != InterpreterUses()) {
        checkedAt = InterpreterUses();
        struct sigaction current;
        // With a null new action, sigaction only reads the handler in place.
        if (sigaction(SIGUSR1, nullptr, &current) == 0 && current.sa_handler != OnStatsSignal)
            InstallStatsHandler();
    }
    if (StatsRequested) {
        // Cleared before printing, so a signal that arrives during the printing asks for another
        // table instead of being lost.
        StatsRequested = 0;
        PrintRunStats(stderr);
        CheckStandardStreams(); // a standard error whose reader has gone drops the table
    }
}

} // namespace host
