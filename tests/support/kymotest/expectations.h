// expectations.h: what a scenario must show, written beside its commands as comment lines
// that kymobar skips:
//
//   #bmp NAME W H RRGGBB...          write an OS/2 24-bit bitmap file (pels bottom row first)
//   #expect-seq EV [key=value ...]   the next matching event after the previous match
//   #expect-none EV [key=value ...]  no such event between the previous and the next match
//   #expect-count N EV [key=...]     exactly N such events in the whole log
//   #pel FILE X Y RRGGBB             pel (X, Y) of a snapshot, origin bottom-left as on screen
//   #pels FILE X0 X1 Y0 Y1 RRGGBB    every pel of that inclusive rectangle
//
// A condition `key=text` must equal the event's value (numbers and true/false as written in
// the log); `key~=text` must be contained in it. Words may be quoted as in a shell.
#pragma once

#include "kymotest/eventlog.h"

#include <string>
#include <vector>

namespace kymotest {

struct Expectation {
    int line = 0;                   // in the scenario file, for messages
    std::vector<std::string> words; // the directive's name first
};

// The directives of a scenario's text, in order; a malformed one (unbalanced quotes, too few
// words, a number that is none) is reported in `errors`.
std::vector<Expectation> ParseExpectations(const std::string &scenario,
                                           std::vector<std::string> &errors);

// Writes the #bmp files into `dir`; false with the reason in `error`.
bool WriteExpectedFiles(const std::vector<Expectation> &expectations, const std::string &dir,
                        std::string &error);

// Checks the event and pel directives against a run's log and the snapshots in `dir`; every
// failure as one message, empty when all hold.
std::vector<std::string> CheckExpectations(const std::vector<Expectation> &expectations,
                                           const std::vector<LogEvent> &log,
                                           const std::string &dir);

// Whether an event is `name` with every condition holding (as in #expect-seq).
bool EventMatches(const LogEvent &ev, const std::string &name,
                  const std::vector<std::string> &conditions);

} // namespace kymotest
