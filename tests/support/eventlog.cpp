// eventlog.cpp: a strict reader of the event log's JSON lines.
#include "kymotest/eventlog.h"

#include <fstream>

namespace kymotest {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Walks the line once with the index i, which the lambdas share. Fields are stored in ev as they
// are read, so after a false return ev may hold part of the line. An empty object is refused,
// because a key must follow the brace.
bool ParseLogLine(const std::string &s, LogEvent &ev) {
    size_t i = 0;
    auto ws = [&] {
        while (i < s.size() && s[i] == ' ')
            ++i;
    };
    // A string with the escapes the log writes; \u00XX is one byte.
    auto str = [&](std::string &out) -> bool {
        if (i >= s.size() || s[i] != '"')
            return false;
        ++i;
        out.clear();
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size())
                return false;
            char e = s[i++];
            switch (e) {
            case 'u': {
                // Checked before the digits are read, so that a line cut off inside the escape
                // fails instead of being read past its end.
                if (i + 4 > s.size())
                    return false;
                int value = 0;
                for (int k = 0; k < 4; ++k) {
                    const int d = HexValue(s[i + k]);
                    if (d < 0)
                        return false;
                    value = value * 16 + d;
                }
                out += static_cast<char>(value);
                i += 4;
                break;
            }
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default:
                out += e;
                break;
            }
        }
        // The loop also ends when the text runs out, so a string without its closing quote is
        // caught here.
        if (i >= s.size())
            return false;
        ++i;
        return true;
    };
    ws();
    if (i >= s.size() || s[i++] != '{')
        return false;
    for (;;) {
        ws();
        std::string key, value;
        if (!str(key))
            return false;
        ws();
        if (i >= s.size() || s[i++] != ':')
            return false;
        ws();
        if (i < s.size() && s[i] == '"') {
            if (!str(value))
                return false;
        } else {
            // Numbers and words such as true are kept as their text, up to the next comma or
            // brace. Tests therefore compare them as strings.
            while (i < s.size() && s[i] != ',' && s[i] != '}')
                value += s[i++];
        }
        ev.f[key] = value;
        ws();
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        // The brace must be the last character of the line; even a blank after it makes the line
        // malformed.
        return i < s.size() && s[i] == '}' && i + 1 == s.size();
    }
}

// A line that does not parse is kept as an event named <malformed> with its raw text, so it shows
// up in dumps and later events keep their positions. A file that cannot be opened gives an empty
// log.
std::vector<LogEvent> ReadLog(const std::string &path) {
    std::vector<LogEvent> events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        LogEvent ev;
        if (!ParseLogLine(line, ev)) {
            // Drops the fields that were read before the parse failed.
            ev.f.clear();
            ev.f["ev"] = "<malformed>";
            ev.f["line"] = line;
        }
        events.push_back(ev);
    }
    return events;
}

std::vector<LogEvent> Events(const std::vector<LogEvent> &log, const std::string &name) {
    std::vector<LogEvent> out;
    for (const LogEvent &e : log)
        if (e["ev"] == name)
            out.push_back(e);
    return out;
}

std::string DumpLog(const std::vector<LogEvent> &log) {
    std::string s;
    for (const LogEvent &e : log) {
        for (auto &kv : e.f)
            s += kv.first + "=" + kv.second + " ";
        s += "\n";
    }
    return s;
}

} // namespace kymotest
