// interpreter_run.h: what the interpreter tests share: a headless bar of widgets run for a
// while, its event log, and the reports of AddressSanitizer in its standard error.
#pragma once

#include "kymotest/bar.h"
#include "kymotest/setuptext.h"

#include <string>
#include <vector>

namespace interpretertest {

// One widget of a bar file: its script (plain REXX text) and how often it runs.
struct Widget {
    std::string script;
    int refreshMs = 500;
};

struct BarRun {
    kymotest::Result result;
    std::vector<kymotest::LogEvent> log;
};

// Writes the widgets as dir/test.bar and runs the bar headless for durationMs of its clock,
// with the event log in dir/log.
BarRun RunBarFile(const kymotest::TempDir &dir, const std::vector<Widget> &widgets,
                  long durationMs);

// The number of timer ticks that widget `index` handled, from the bar's closing `stats` events
// (-1 when there is none for it).
long TicksOf(const std::vector<kymotest::LogEvent> &log, int index);

// The first line of every report of AddressSanitizer (or of UndefinedBehaviorSanitizer's
// "runtime error") in a standard error text.
std::vector<std::string> SanitizerReports(const std::string &err);

} // namespace interpretertest
