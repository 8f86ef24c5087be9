// expectations.h: what a scenario must show, written beside its commands as comment lines
// that kymobar skips:
//
//   #bmp NAME W H RRGGBB...          write an OS/2 24-bit bitmap file (pels bottom row first)
//   #expect-seq EV [key=value ...]   the next matching event after the previous match
//   #expect-none EV [key=value ...]  no such event between the previous and the next match
//   #expect-count N EV [key=...]     exactly N such events in the whole log
//   #pel FILE X Y RRGGBB             pel (X, Y) of a snapshot, origin bottom-left as on screen
//   #pels FILE X0 X1 Y0 Y1 RRGGBB    every pel of that inclusive rectangle
//   #names HEADER...                 the numbers of the C headers' `#define NAME VALUE` lines
//                                    (paths from the scenario's folder)
//
// A condition `key=text` must equal the event's value (numbers and true/false as written in
// the log); `key~=text` must be contained in it. Words may be quoted as in a shell. In
// `key=A|B` every part a name that #names read, the value is the number they make together
// (MB_OK|MB_HELP, IDH_SCRIPTERROR).
#pragma once

#include "kymotest/eventlog.h"

#include <map>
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

// Reads the headers of the #names lines (relative to `folder`) and puts the numbers in place of
// the names in the event conditions; false with the reason in `error` (a header that cannot be
// read).
bool ResolveNames(std::vector<Expectation> &expectations, const std::string &folder,
                  std::string &error);

// The number a value of `#define NAME VALUE` makes: a decimal or 0x number (an L or U suffix
// allowed), a name known already, or such parts joined by `|`, in parentheses or not; false
// when it is none of these.
bool DefinedValue(std::string text, const std::map<std::string, long> &known, long &value);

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
