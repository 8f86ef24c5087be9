// eventlog.h: kymobar's event log (one flat JSON object a line) read back as fields of text.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kymotest {

// One log line: every field as text (strings decoded, numbers and literals as written).
struct LogEvent {
    std::map<std::string, std::string> f;
    bool has(const std::string &k) const { return f.count(k) != 0; }
    // The field's text, "<absent>" when the line has no such field.
    std::string operator[](const std::string &k) const {
        auto it = f.find(k);
        return it == f.end() ? std::string("<absent>") : it->second;
    }
};

// Parses a JSON object of scalar fields; false on malformed text.
bool ParseLogLine(const std::string &line, LogEvent &ev);
// Every line of the file; a malformed one as an event "<malformed>" whose "line" holds it.
std::vector<LogEvent> ReadLog(const std::string &path);
// The events called `name` ("ev"), in log order.
std::vector<LogEvent> Events(const std::vector<LogEvent> &log, const std::string &name);
// The events one a line, every field as name=value: for failure messages.
std::string DumpLog(const std::vector<LogEvent> &log);

} // namespace kymotest
