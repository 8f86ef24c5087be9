// eventlog.h: the host's event log: one JSON object a line, written and flushed at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// Appends s to out as a JSON string literal: '"' and '\\' escaped with a backslash, every control
// character and 127 as \u00xx, valid UTF-8 kept as the characters it encodes, and every other
// byte from 128 to 255 as \u00xx of its own value, so that a reader gets every byte back.
void AppendJsonString(std::string &out, std::string_view s);

// One event under construction: {"ev":NAME, ...fields in the order added}.
class Event {
  public:
    explicit Event(std::string_view name);
    Event &Str(std::string_view key, std::string_view value);
    Event &Str(std::string_view key, const char *value); // null: JSON null
    Event &Num(std::string_view key, int64_t value);
    Event &Bool(std::string_view key, bool value);
    // A number of milliseconds with three decimals (microseconds).
    Event &Ms(std::string_view key, double ms);
    Event &Widget(long index) { return Num("widget", index); }
    std::string Text() const { return text_ + "}"; }

  private:
    void Key(std::string_view key);
    std::string text_;
};

// The log file (none: events are dropped). Each line is flushed when written, so a killed bar
// leaves every event before the kill in the file. The first write that fails (a full disk) is
// said on standard error ("kymobar: FILE: reason"); later events are dropped and Failed()
// tells it.
class EventLog {
  public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;
    bool Open(const std::string &path);
    // False when the file lost an event (also one that only the close found out).
    bool Close();
    void Write(const Event &event);
    bool Failed() const { return failed_; }

  private:
    void Fail(int error);
    std::FILE *file_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

} // namespace host
