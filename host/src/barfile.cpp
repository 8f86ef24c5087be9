// barfile.cpp: reading and atomic writing of the bar file.
#include "barfile.h"

#include "textutil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EncodeBarSetup(const std::string &setup) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : setup) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool DecodeBarSetup(const std::string &text, std::string &setup) {
    setup.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            setup += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            setup += '\\';
            ++i;
            continue;
        }
        if (i + 3 < text.size() && text[i + 1] == 'x') {
            int hi = HexDigit(text[i + 2]), lo = HexDigit(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                setup += static_cast<char>((hi << 4) | lo);
                i += 3;
                continue;
            }
        }
        return false;
    }
    return true;
}

namespace {

// Splits off the first blank-separated word of `rest`.
std::string NextWord(std::string &rest) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos) {
        rest.clear();
        return {};
    }
    size_t end = rest.find(' ', start);
    std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return word;
}

} // namespace

bool ReadBarFile(const std::string &path, BarFileData &data, std::string &error) {
    data = BarFileData();
    std::string content;
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT)
        return true;
    if (!ReadWholeFile(path, content, error))
        return false;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string line = content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? content.size() : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto fail = [&](const std::string &what) {
            error = path + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        std::string rest = line;
        std::string word = NextWord(rest);
        if (word.empty() || word[0] == '#')
            continue;
        if (word == "barflags") {
            long long v;
            std::string n = NextWord(rest);
            if (!ParseLong(n, v) || v < 0 || v > 0xFFFFFFFFll || !NextWord(rest).empty())
                return fail("barflags needs one number");
            data.displayFlags = static_cast<uint32_t>(v);
        } else if (word == "framecolors") {
            std::string a = NextWord(rest), b = NextWord(rest);
            if (!ParseRgb(a, data.frameColor1) || !ParseRgb(b, data.frameColor2) ||
                !NextWord(rest).empty())
                return fail("framecolors needs two colours RRGGBB");
        } else if (word == "position") {
            std::string p = NextWord(rest);
            if ((p != "top" && p != "bottom") || !NextWord(rest).empty())
                return fail("position needs top or bottom");
            data.position = p;
        } else if (word == "monitor") {
            std::string m = NextWord(rest);
            if (m.empty() || !NextWord(rest).empty())
                return fail("monitor needs one name");
            data.monitor = m;
        } else if (word == "fill") {
            if (!NextWord(rest).empty())
                return fail("fill takes no value");
            data.fill = true;
        } else if (word == "widget") {
            BarFileWidget w;
            w.className = NextWord(rest);
            if (w.className.empty())
                return fail("widget needs a class name");
            if (!DecodeBarSetup(rest, w.setup))
                return fail("bad escape in the setup string");
            data.widgets.push_back(std::move(w));
        } else {
            return fail("unknown item '" + word + "'");
        }
    }
    return true;
}

bool WriteBarFile(const std::string &path, const BarFileData &data, std::string &error) {
    char line[64];
    std::string text = "# kymobar bar file: display flags, frame colours, widgets\n";
    std::snprintf(line, sizeof line, "barflags %u\n", data.displayFlags);
    text += line;
    std::snprintf(line, sizeof line, "framecolors %06X %06X\n", data.frameColor1 & 0xFFFFFFu,
                  data.frameColor2 & 0xFFFFFFu);
    text += line;
    if (data.position != "bottom")
        text += "position " + data.position + "\n";
    if (!data.monitor.empty())
        text += "monitor " + data.monitor + "\n";
    if (data.fill)
        text += "fill\n";
    for (const BarFileWidget &w : data.widgets)
        text += "widget " + w.className + " " + EncodeBarSetup(w.setup) + "\n";

    std::string temp = path + ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write '" + temp + "': " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "cannot write '" + temp + "': " + std::strerror(errno);
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        error = "cannot write '" + temp + "': " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot rename '" + temp + "' to '" + path + "': " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace host
