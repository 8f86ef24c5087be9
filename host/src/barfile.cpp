// barfile.cpp: reading, composing and safe replacing of the bar file.
#include "barfile.h"

#include "hexdigits.h"
#include "memlimit.h"
#include "safefile.h"
#include "scale.h"
#include "textutil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// A byte that the bar file does not hold as it stands: it is escaped, or refused in a name.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::string EncodeBarSetup(const std::string &setup) {
    std::string out;
    for (char ch : setup) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (IsControl(c)) {
            out += "\\x";
            out += UpperHexDigit(c >> 4);
            out += UpperHexDigit(c);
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
        if (c == '\0')
            return false; // as "\x00": it would come back as that escape, which is refused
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
            int hi = HexDigitValue(text[i + 2]), lo = HexDigitValue(text[i + 3]);
            if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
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
    // Just the space separates words; a tab counts as part of a word. With no word left, the
    // result and `rest` are both empty, which the readers use to test for surplus words.
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos) {
        rest.clear();
        return {};
    }
    size_t end = rest.find(' ', start);
    std::string word =
        rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Exactly one blank is dropped after the word. Setup strings rely on this: "widget A  x"
    // leaves " x" after the class name, so the setup string keeps its leading blank.
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return word;
}

// One bar setting of the file, a row each: its key, how its line is read, the message for a
// line that is not valid, and its line as written (without the line end; empty: not written,
// for a setting that is left out while it has its default).
struct SettingRow {
    const char *key;
    bool (*read)(std::string rest, BarFileData &data); // rest: what follows the key
    const char *invalid;
    std::string (*write)(const BarFileData &data);
};

const SettingRow Settings[] = {
    {"barflags",
     [](std::string rest, BarFileData &data) {
         long long v;
         std::string n = NextWord(rest);
         // The range is checked before the cast to 32 bits, so 4294967296 is refused instead of
         // turning into 0. The last NextWord refuses surplus words, as in "barflags 1 2".
         if (!ParseLong(n, v) || v < 0 || v > 0xFFFFFFFFll || !NextWord(rest).empty())
             return false;
         data.displayFlags = static_cast<uint32_t>(v);
         return true;
     },
     "barflags needs one number",
     [](const BarFileData &data) { return "barflags " + std::to_string(data.displayFlags); }},
    {"framecolors",
     [](std::string rest, BarFileData &data) {
         // Declarators in one declaration are initialised from left to right, so `a` is the first
         // word and `b` the second. Passing both calls as arguments of one function would not fix
         // that order.
         std::string a = NextWord(rest), b = NextWord(rest);
         return ParseRgb(a, data.frameColor1) && ParseRgb(b, data.frameColor2) &&
                NextWord(rest).empty();
     },
     "framecolors needs two colours RRGGBB",
     [](const BarFileData &data) {
         char line[64];
         // The masks keep each colour at six digits, the RRGGBB form that the message of this row
         // asks for.
         std::snprintf(line, sizeof line, "framecolors %06X %06X", data.frameColor1 & 0xFFFFFFu,
                       data.frameColor2 & 0xFFFFFFu);
         return std::string(line);
     }},
    // One value sets the sampling limit and leaves the double-click limit at its default,
    // except 0, which turns both off. A third, the memory limit, stays at its default when
    // left out (and is written only when it differs).
    {"scriptlimit",
     [](std::string rest, BarFileData &data) {
         long long a, b = 0;
         uint64_t memory = BarFileData().memoryLimitBytes;
         std::string first = NextWord(rest), second = NextWord(rest), third = NextWord(rest);
         if (!ParseLong(first, a) || a < 0 || a > 0xFFFFFFFFll ||
             (!second.empty() && (!ParseLong(second, b) || b < 0 || b > 0xFFFFFFFFll)) ||
             (!third.empty() && !ParseMemoryLimit(third, memory)) || !NextWord(rest).empty())
             return false;
         data.scriptLimitMs = static_cast<uint32_t>(a);
         data.dblClkLimitMs = !second.empty() ? static_cast<uint32_t>(b)
                              : a == 0        ? 0
                                              : BarFileData().dblClkLimitMs;
         data.memoryLimitBytes = memory;
         return true;
     },
     "scriptlimit needs one or two numbers of milliseconds and may have a memory size (256M)",
     [](const BarFileData &data) {
         const BarFileData defaults;
         if (data.scriptLimitMs == defaults.scriptLimitMs &&
             data.dblClkLimitMs == defaults.dblClkLimitMs &&
             data.memoryLimitBytes == defaults.memoryLimitBytes)
             return std::string();
         std::string line = "scriptlimit " + std::to_string(data.scriptLimitMs) + " " +
                            std::to_string(data.dblClkLimitMs);
         if (data.memoryLimitBytes != defaults.memoryLimitBytes)
             line += " " + FormatMemoryLimit(data.memoryLimitBytes);
         return line;
     }},
    // Where the live bar docks; each line is left out while it holds its default.
    {"position",
     [](std::string rest, BarFileData &data) {
         data.position = NextWord(rest);
         return (data.position == "top" || data.position == "bottom") && NextWord(rest).empty();
     },
     "position needs top or bottom",
     [](const BarFileData &data) {
         return data.position == "bottom" ? std::string() : "position " + data.position;
     }},
    {"monitor",
     [](std::string rest, BarFileData &data) {
         data.monitor = NextWord(rest);
         // An output's name is printable: a control character (a CR before the line's last
         // spaces) would not come back the same from the line as written.
         for (unsigned char c : data.monitor)
             if (IsControl(c))
                 return false;
         return !data.monitor.empty() && NextWord(rest).empty();
     },
     "monitor needs one name",
     [](const BarFileData &data) {
         return data.monitor.empty() ? std::string() : "monitor " + data.monitor;
     }},
    {"fill",
     [](std::string rest, BarFileData &data) {
         data.fill = true;
         return NextWord(rest).empty();
     },
     "fill takes no value",
     [](const BarFileData &data) { return data.fill ? std::string("fill") : std::string(); }},
    {"scale",
     [](std::string rest, BarFileData &data) {
         return ParseScale(NextWord(rest), data.scale) && NextWord(rest).empty();
     },
     "scale needs 0 or a number from 0.5 to 4 (2, 1.5)",
     [](const BarFileData &data) {
         return data.scale == 0 ? std::string() : "scale " + FormatScale(data.scale);
     }},
    {"background",
     [](std::string rest, BarFileData &data) {
         std::string rgb = NextWord(rest);
         return ParseRgb(rgb, data.background) && NextWord(rest).empty();
     },
     "background needs one colour RRGGBB",
     [](const BarFileData &data) {
         if (data.background == BarFileData().background)
             return std::string();
         char line[32];
         std::snprintf(line, sizeof line, "background %06X", data.background & 0xFFFFFFu);
         return std::string(line);
     }},
    // The export for other panels (paneltext.h): each line left out while it has its default.
    {"sparkline",
     [](std::string rest, BarFileData &data) {
         return ParseSparklineWidth(NextWord(rest), data.panel.sparklineWidth) &&
                NextWord(rest).empty();
     },
     "sparkline needs a width of 1 to 100 characters",
     [](const BarFileData &data) {
         return data.panel.sparklineWidth == PanelSettings().sparklineWidth
                    ? std::string()
                    : "sparkline " + std::to_string(data.panel.sparklineWidth);
     }},
    {"thresholds",
     [](std::string rest, BarFileData &data) {
         return ParseThresholds(rest, data.panel.thresholds);
     },
     "thresholds needs items N:WARNING:CRITICAL (widget number, percentages 0 to 100, one "
     "of them may be empty)",
     [](const BarFileData &data) {
         return data.panel.thresholds.empty()
                    ? std::string()
                    : "thresholds " + FormatThresholds(data.panel.thresholds);
     }},
};

// The result points into Settings, so subtracting the table's start gives the row's index. Null
// means that the key is no setting.
const SettingRow *FindSetting(const std::string &key) {
    for (const SettingRow &s : Settings)
        if (key == s.key)
            return &s;
    return nullptr;
}

} // namespace

bool ReadBarFile(const std::string &path, BarFileData &data, std::string &error) {
    data = BarFileData();
    std::string content;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    if (!ReadRegularFile(path, content, error))
        return false;
    return ParseBarFileText(path, content, data, error);
}

bool ParseBarFileText(const std::string &path, const std::string &content, BarFileData &data,
                      std::string &error) {
    data = BarFileData();
    size_t pos = 0;
    int lineNo = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string line =
            content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? content.size() : nl + 1;
        ++lineNo;
        // A line may end in CR LF; every CR there goes, or a rewrite (LF only) would take one
        // more of them each time.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto fail = [&](const std::string &what) {
            error = path + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        std::string rest = line;
        std::string word = NextWord(rest);
        if (word.empty() || word[0] == '#') {
            data.layout.push_back({BarFileLine::Text, line});
        } else if (const SettingRow *s = FindSetting(word)) {
            if (!s->read(rest, data))
                return fail(s->invalid);
            data.layout.push_back({BarFileLine::Setting, word});
        } else if (word == "widget") {
            BarFileWidget w;
            w.className = NextWord(rest);
            if (w.className.empty())
                return fail("widget needs a class name");
            if (!DecodeBarSetup(rest, w.setup))
                return fail("bad escape in the setup string");
            data.widgets.push_back(std::move(w));
            data.layout.push_back({BarFileLine::Widget, {}});
        } else {
            return fail("unknown item '" + word + "'");
        }
    }
    return true;
}

std::string ComposeBarFile(const BarFileData &data) {
    // Works on a copy, so composing leaves the caller's layout unchanged.
    std::vector<BarFileLine> layout = data.layout;
    if (layout.empty())
        layout.push_back(
            {BarFileLine::Text, "# kymobar bar file: display flags, frame colours, widgets"});
    // Settings the layout lacks go after its last setting line, else before its first widget
    // line (or at its end), so that they never come between a comment and its widget.
    size_t firstWidget = layout.size(), lastWidget = std::string::npos,
           lastSetting = std::string::npos;
    for (size_t i = 0; i < layout.size(); ++i) {
        if (layout[i].kind == BarFileLine::Widget) {
            if (firstWidget == layout.size())
                firstWidget = i;
            lastWidget = i;
        } else if (layout[i].kind == BarFileLine::Setting) {
            lastSetting = i;
        }
    }
    std::vector<BarFileLine> missing;
    for (const SettingRow &s : Settings) {
        bool present = false;
        for (const BarFileLine &l : layout)
            present = present || (l.kind == BarFileLine::Setting && l.text == s.key);
        if (!present)
            missing.push_back({BarFileLine::Setting, s.key});
    }
    size_t at = lastSetting != std::string::npos ? lastSetting + 1 : firstWidget;
    // For the lines comment, blank, comment, widget, `at` goes from 3 to 2 and stops at the blank
    // line, so the settings land between it and the second comment. Without widget lines nothing
    // is moved, which keeps the header of a new file on top.
    if (at == firstWidget && firstWidget != layout.size()) {
        // Not between the widget and the comment lines right above it.
        while (at > 0 && layout[at - 1].kind == BarFileLine::Text &&
               layout[at - 1].text.find_first_not_of(' ') != std::string::npos)
            --at;
    }
    layout.insert(layout.begin() + static_cast<long>(at), missing.begin(), missing.end());
    // The insertion shifts the lines from `at` on, so the remembered index has to follow them.
    if (lastWidget != std::string::npos && lastWidget >= at)
        lastWidget += missing.size();

    std::string text;
    std::vector<bool> written(std::size(Settings), false);
    size_t nextWidget = 0;
    auto widgetLine = [&](const BarFileWidget &w) {
        text += "widget " + w.className + " " + EncodeBarSetup(w.setup) + "\n";
    };
    auto restOfWidgets = [&] {
        for (; nextWidget < data.widgets.size(); ++nextWidget)
            widgetLine(data.widgets[nextWidget]);
    };
    for (size_t i = 0; i < layout.size(); ++i) {
        const BarFileLine &l = layout[i];
        if (l.kind == BarFileLine::Text) {
            text += l.text + "\n";
        } else if (l.kind == BarFileLine::Setting) {
            // This needs a key from the table. ReadBarFile and the loop for missing settings store
            // no other keys, so the pointer is not null here.
            const SettingRow *s = FindSetting(l.text);
            size_t k = static_cast<size_t>(s - Settings);
            std::string item = written[k] ? std::string() : s->write(data);
            if (!item.empty())
                text += item + "\n";
            // Marked even when the writer returned an empty line for a default value. A repeated
            // key in the layout then writes nothing.
            written[k] = true;
        } else if (nextWidget < data.widgets.size()) {
            widgetLine(data.widgets[nextWidget++]);
        }
        // Surplus widgets go here so that comments after the last widget line stay below them.
        // With one widget line, a comment and three widgets, the order is three widgets, then the
        // comment.
        if (i == lastWidget)
            restOfWidgets();
    }
    // Writes the widgets of a layout without widget lines; otherwise they are already out and the
    // loop ends at once.
    restOfWidgets();
    return text;
}

namespace {

ReplaceOptions BarFileOptions() {
    ReplaceOptions options;
    options.role = "bar file";
    return options;
}

} // namespace

bool WriteBarFileText(const std::string &path, const std::string &text, std::string &error,
                      bool *readOnly) {
    ReplaceStatus status = ReplaceFileText(path, text, error, BarFileOptions());
    if (readOnly != nullptr)
        *readOnly = status == ReplaceStatus::ReadOnly;
    return status == ReplaceStatus::Done;
}

bool WriteBarFile(const std::string &path, const BarFileData &data, std::string &error) {
    return WriteBarFileText(path, ComposeBarFile(data), error);
}

bool CheckBarFileWritable(const std::string &path, std::string &error, bool *readOnly) {
    ReplaceStatus status = CheckReplaceable(path, error, BarFileOptions());
    if (readOnly != nullptr)
        *readOnly = status == ReplaceStatus::ReadOnly;
    return status == ReplaceStatus::Done;
}

} // namespace host
