// eventlog.cpp: JSON escaping and the event log file.
#include "eventlog.h"

namespace host {

// Builds events as JSON text and appends them to a log file. An Event starts with its name, the
// field methods append to the same string and return the event for chaining, and Text supplies the
// closing brace. EventLog::Write then adds the line end and flushes. Names, keys and string values
// pass through AppendJsonString, so none of them can break the line.
void AppendJsonString(std::string &out, std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

Event::Event(std::string_view name) {
    text_ = "{\"ev\":";
    AppendJsonString(text_, name);
}

// The comma needs no condition, because the constructor has already written the "ev" field.
void Event::Key(std::string_view key) {
    text_ += ',';
    AppendJsonString(text_, key);
    text_ += ':';
}

Event &Event::Str(std::string_view key, std::string_view value) {
    Key(key);
    AppendJsonString(text_, value);
    return *this;
}

Event &Event::Str(std::string_view key, const char *value) {
    if (value == nullptr) {
        Key(key);
        text_ += "null";
        return *this;
    }
    // The explicit string_view selects the other overload; passing `value` itself would call this
    // one again without end.
    return Str(key, std::string_view(value));
}

Event &Event::Num(std::string_view key, int64_t value) {
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

Event &Event::Bool(std::string_view key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
}

Event &Event::Ms(std::string_view key, double ms) {
    char number[48];
    std::snprintf(number, sizeof number, "%.3f", ms);
    Key(key);
    text_ += number;
    return *this;
}

EventLog::~EventLog() { Close(); }

bool EventLog::Open(const std::string &path) {
    // Closes an earlier file first, so reopening leaks no handle. Mode "w" then empties an
    // existing file.
    Close();
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void EventLog::Close() {
    if (file_ != nullptr)
        std::fclose(file_);
    // Cleared so that a second Close, such as the destructor's, does nothing.
    file_ = nullptr;
}

void EventLog::Write(const Event &event) {
    if (file_ == nullptr)
        return;
    std::string line = event.Text();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

} // namespace host
