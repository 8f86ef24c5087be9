// eventlog.cpp: JSON escaping and the event log file.
#include "eventlog.h"

#include "paneltext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

void AppendJsonString(std::string &out, std::string_view s) {
    AppendJsonString(out, s, JsonControls::Unicode);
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

EventLog::~EventLog() {
    Close();
}

bool EventLog::Open(const std::string &path) {
    Close();
    failed_ = false;
    path_ = path;
    // A regular file (or a new one) is started afresh; a terminal, /dev/stderr or /dev/null,
    // or a FIFO a reader holds open, is written as it is. O_NONBLOCK: a FIFO without a reader
    // fails at once (ENXIO) instead of blocking the start; writes block again afterwards.
    struct stat st;
    int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            errno = EINVAL; // a block device or socket is no log
            return false;
        }
        if (S_ISREG(st.st_mode))
            flags |= O_TRUNC;
    } else {
        flags |= O_TRUNC;
    }
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0)
        return false;
    if (fstat(fd, &st) != 0 ||
        (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))) {
        close(fd);
        errno = EINVAL;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = fdopen(fd, "w");
    if (file_ == nullptr)
        close(fd);
    return file_ != nullptr;
}

bool EventLog::Close() {
    if (file_ != nullptr) {
        errno = 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed)
            Fail(errno);
    }
    return !failed_;
}

void EventLog::Fail(int error) {
    if (failed_)
        return;
    failed_ = true;
    std::fprintf(stderr, "kymobar: %s: %s\n", path_.c_str(),
                 error != 0 ? std::strerror(error) : "write error");
}

void EventLog::Write(const Event &event) {
    if (file_ == nullptr || failed_)
        return;
    std::string line = event.Text();
    line += '\n';
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
        Fail(errno);
}

} // namespace host
