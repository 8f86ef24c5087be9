// expectations.cpp: the scenario files' own expectation lines: parsed, their bitmap files
// written, checked against the event log and the snapshots.
#include "kymotest/expectations.h"

#include "kymotest/picture.h"
#include "kymotest/tempdir.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kymotest {

namespace {

// Words of a line as a POSIX shell splits them: blanks apart, '...' and "..." quoted,
// a backslash escaping the next character (inside "..." only \ and ").
bool SplitWords(const std::string &text, std::vector<std::string> &words) {
    // inWord is kept apart from word because a quoted empty string is a word too: '' yields one
    // empty word, while a run of blanks yields none. Quoted and plain pieces that touch are
    // joined, so text='a b'c is the single word text=a bc. False means an open quote or a
    // backslash at the very end.
    words.clear();
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            if (end == std::string::npos)
                return false;
            word += text.substr(i + 1, end - i - 1);
            // Leaves i on the closing quote; the loop's own step then moves past it.
            i = end;
            inWord = true;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return false;
                if (text[i] == '"')
                    break;
                // Before any other character the backslash is kept, so "a\b" stays a\b inside
                // double quotes.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\'))
                    ++i;
                word += text[i];
            }
            inWord = true;
        } else if (c == '\\') {
            if (++i >= text.size())
                return false;
            word += text[i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return true;
}

// The whole text must be a number: "12x" fails because strtol stops at the x. The empty text is
// refused first, since strtol would stop at its end at once and it would pass as 0.
bool ToInt(const std::string &s, long &value) {
    if (s.empty())
        return false;
    char *end = nullptr;
    value = std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}

// The length test makes short forms fail: "FFF" is refused, while "00FF00" gives 65280.
// CheckExpectations relies on this layout when it compares the value with a picture's pels.
bool ToRgb(const std::string &s, uint32_t &value) {
    if (s.size() != 6)
        return false;
    char *end = nullptr;
    value = static_cast<uint32_t>(std::strtoul(s.c_str(), &end, 16));
    return *end == '\0';
}

// The number of words each directive needs at least, and which of them are numbers or colours.
bool WellFormed(const std::vector<std::string> &w, std::string &why) {
    long n = 0;
    uint32_t rgb = 0;
    const std::string &kind = w[0];
    if (kind == "expect-seq" || kind == "expect-none" || kind == "expect-count") {
        // Index of the event name: expect-count has its count in front of it. The conditions start
        // one word later.
        const size_t name = kind == "expect-count" ? 2 : 1;
        if (kind == "expect-count" && (w.size() < 2 || !ToInt(w[1], n) || n < 0))
            why = "needs a count";
        else if (w.size() <= name)
            why = "needs an event name";
        // The loop stops as soon as why is set, so the message names the first bad condition.
        for (size_t i = name + 1; i < w.size() && why.empty(); ++i)
            if (w[i].find('=') == std::string::npos || w[i][0] == '=')
                why = "condition " + w[i] + " is not key=text or key~=text";
    } else if (kind == "bmp") {
        long cx = 0, cy = 0;
        // The number of words is tested first, which keeps w[2] and w[3] within the vector. Both
        // sizes must be positive before their product is used.
        if (w.size() < 4 || !ToInt(w[2], cx) || !ToInt(w[3], cy) || cx <= 0 || cy <= 0)
            why = "needs a name, a width and a height";
        else if (w.size() != 4 + static_cast<size_t>(cx * cy))
            why = "needs width x height colours";
        else
            for (size_t i = 4; i < w.size() && why.empty(); ++i)
                if (!ToRgb(w[i], rgb))
                    why = "colour " + w[i] + " is not RRGGBB";
    } else if (kind == "names") {
        if (w.size() < 2)
            why = "needs a header file";
    } else if (kind == "pel") {
        if (w.size() != 5 || !ToInt(w[2], n) || !ToInt(w[3], n) || !ToRgb(w[4], rgb))
            why = "needs FILE X Y RRGGBB";
    } else if (kind == "pels") {
        if (w.size() != 7 || !ToInt(w[2], n) || !ToInt(w[3], n) || !ToInt(w[4], n) ||
            !ToInt(w[5], n) || !ToRgb(w[6], rgb))
            why = "needs FILE X0 X1 Y0 Y1 RRGGBB";
    }
    return why.empty();
}

std::string Join(const std::vector<std::string> &words, size_t from) {
    std::string text;
    for (size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

std::string Show(const LogEvent &ev) {
    std::string text = "{";
    for (const auto &kv : ev.f)
        text += (text.size() > 1 ? ", " : "") + kv.first + "=" + kv.second;
    return text + "}";
}

// Lowest byte first, whatever the byte order of the machine: 26 in 4 bytes is 1A 00 00 00.
std::string LittleEndian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A single OS/2 bitmap file: the 14-byte file header, the 12-byte info header, 24 bits.
std::string Os2Bitmap(int cx, int cy, const std::vector<std::string> &colours) {
    // Bitmap rows are padded to a multiple of 4 bytes. A width of 1 gives (3 + 3) & ~3 = 4, and a
    // width of 3 gives 12.
    const size_t row = (static_cast<size_t>(cx) * 3 + 3) & ~size_t{3};
    std::string pels;
    // Rows are written in the order the colours are listed. The format stores the bottom row
    // first, so the first cx colours of a #bmp line are the bottom row of the picture.
    for (int y = 0; y < cy; ++y) {
        std::string line;
        for (int x = 0; x < cx; ++x) {
            const uint32_t c = static_cast<uint32_t>(
                std::strtoul(colours[static_cast<size_t>(y * cx + x)].c_str(), nullptr, 16));
            // The file wants blue, green, red, the reverse of the RRGGBB text.
            line += static_cast<char>(c & 0xFF);
            line += static_cast<char>((c >> 8) & 0xFF);
            line += static_cast<char>((c >> 16) & 0xFF);
        }
        line.resize(row, '\0');
        pels += line;
    }
    // The pels follow directly after the two headers, as 24-bit bitmaps have no colour table. A 2
    // x 2 bitmap has 2 rows of 8 bytes, so its file size is 26 + 16 = 42.
    const uint32_t offset = 14 + 12;
    return "BM" + LittleEndian(offset + static_cast<uint32_t>(pels.size()), 4) +
           LittleEndian(0, 2) + LittleEndian(0, 2) + LittleEndian(offset, 4) + LittleEndian(12, 4) +
           LittleEndian(static_cast<uint32_t>(cx), 2) + LittleEndian(static_cast<uint32_t>(cy), 2) +
           LittleEndian(1, 2) + LittleEndian(24, 2) + pels;
}

} // namespace

// A bad directive adds a message to errors and is left out of the result, and parsing goes on, so
// one call reports the bad lines together. The functions below index and convert the words without
// checking them again; they depend on the WellFormed test made here.
std::vector<Expectation> ParseExpectations(const std::string &scenario,
                                           std::vector<std::string> &errors) {
    static const char *const kKinds[] = {"bmp", "expect-seq", "expect-none", "expect-count",
                                         "pel", "pels",       "names"};
    std::vector<Expectation> out;
    std::istringstream lines(scenario);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != '#')
            continue;
        const std::string rest = line.substr(first + 1);
        // Only lines that start like a directive are one; other comments stay comments.
        if (rest.empty() || std::string("bepn").find(rest[0]) == std::string::npos)
            continue;
        std::vector<std::string> words;
        if (!SplitWords(rest, words)) {
            // An apostrophe in an ordinary comment also leaves a quote open. Only a line that
            // begins like one of these directives is reported; others are skipped as prose. The
            // rfind with position 0 is a test for a prefix.
            if (rest.rfind("expect", 0) == 0 || rest.rfind("pel", 0) == 0 ||
                rest.rfind("bmp", 0) == 0)
                errors.push_back("line " + std::to_string(number) + ": unbalanced quotes");
            continue;
        }
        bool known = false;
        for (const char *kind : kKinds)
            known = known || (!words.empty() && words[0] == kind);
        if (!known)
            continue;
        std::string why;
        if (!WellFormed(words, why)) {
            errors.push_back("line " + std::to_string(number) + ": " + words[0] + " " + why);
            continue;
        }
        out.push_back(Expectation{number, words});
    }
    return out;
}

// Works on its own copy of the text, because parentheses are blanked out first; grouping therefore
// has no effect. With A known as 1, "(A | 0x10)" gives 17. On a false return value may hold a
// partial result, so callers must test the return first.
bool DefinedValue(std::string text, const std::map<std::string, long> &known, long &value) {
    for (char &c : text)
        if (c == '(' || c == ')')
            c = ' ';
    // Operands joined by | or +, taken from left to right.
    value = 0;
    // Starting from 0 with | makes the first operand the value itself.
    char op = '|';
    size_t at = 0;
    for (;;) {
        const size_t end = text.find_first_of("|+", at);
        std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
        // An operand of blanks only means an empty value or a dangling operator. A #define without
        // a value, such as an include guard, ends here.
        if (a == std::string::npos)
            return false;
        part = part.substr(a, b - a + 1);
        long v = 0;
        if (const auto named = known.find(part); named != known.end()) {
            v = named->second;
        } else {
            char *rest = nullptr;
            // Base 0 follows the C prefixes: 0x10 is 16, 010 is 8, 10 is 10. What is left over may
            // only be a suffix such as UL, so an unknown name or any other expression fails.
            v = std::strtol(part.c_str(), &rest, 0);
            if (rest == part.c_str() ||
                std::string(rest).find_first_not_of("uUlL") != std::string::npos)
                return false;
        }
        value = op == '+' ? value + v : value | v;
        if (end == std::string::npos)
            return true;
        op = text[end];
        at = end + 1;
    }
}

// Works in two passes: first every #names line fills the table, then the conditions are rewritten.
// A #names line may therefore stand below the expectations that use it. Only a header that cannot
// be opened is an error; expectations are changed in place.
bool ResolveNames(std::vector<Expectation> &expectations, const std::string &folder,
                  std::string &error) {
    // One table serves all headers, in the order they are listed. A define can use names from
    // earlier lines or headers; one that uses a later name is not recorded. When a name is defined
    // twice, the later value that can be worked out replaces the earlier.
    std::map<std::string, long> known;
    for (const Expectation &e : expectations) {
        if (e.words[0] != "names")
            continue;
        for (size_t i = 1; i < e.words.size(); ++i) {
            const std::string path = folder + "/" + e.words[i];
            std::ifstream header(path);
            if (!header) {
                error = "line " + std::to_string(e.line) + ": cannot read " + path;
                return false;
            }
            for (std::string line; std::getline(header, line);) {
                std::istringstream words(line);
                std::string define, name, rest;
                // The first word must be exactly #define, which also passes over blank lines and
                // other directives.
                if (!(words >> define >> name) || define != "#define")
                    continue;
                std::getline(words, rest);
                // A value may end in a comment.
                if (const size_t comment = rest.find("//"); comment != std::string::npos)
                    rest.resize(comment);
                if (const size_t comment = rest.find("/*"); comment != std::string::npos)
                    rest.resize(comment);
                long value = 0;
                if (DefinedValue(rest, known, value))
                    known[name] = value;
            }
        }
    }
    for (Expectation &e : expectations) {
        const std::string &kind = e.words[0];
        // First condition word: expect-count has both a count and an event name before it.
        const size_t from = kind == "expect-count" ? 3 : 2;
        if (kind.rfind("expect-", 0) != 0)
            continue;
        for (size_t i = from; i < e.words.size(); ++i) {
            std::string &cond = e.words[i];
            const size_t equals = cond.find('=');
            // A key~=text condition looks for a piece of text, so its right side is left alone.
            if (equals == std::string::npos || (equals > 0 && cond[equals - 1] == '~'))
                continue;
            const std::string value = cond.substr(equals + 1);
            // Only names: a value of words that #names did not read stays as written.
            bool names = !value.empty();
            // Parts are split at | only and looked up exactly, so a plain number is not a name and
            // its condition keeps its spelling.
            std::istringstream parts(value);
            for (std::string part; std::getline(parts, part, '|');)
                names = names && known.count(part) > 0;
            long number = 0;
            // With A as 1 and B as 4, flags=A|B becomes flags=5. The result is written in decimal
            // because EventMatches compares text, not numbers. A value ending in a stray | passes
            // the name check but fails in DefinedValue and stays as written.
            if (names && DefinedValue(value, known, number))
                cond = cond.substr(0, equals + 1) + std::to_string(number);
        }
    }
    return true;
}

// Expects entries from ParseExpectations: std::stoi would throw on a size that is not a number,
// and Os2Bitmap reads exactly width x height colours. It stops at the first file that cannot be
// written; files written before it remain.
bool WriteExpectedFiles(const std::vector<Expectation> &expectations, const std::string &dir,
                        std::string &error) {
    for (const Expectation &e : expectations) {
        if (e.words[0] != "bmp")
            continue;
        const int cx = std::stoi(e.words[2]), cy = std::stoi(e.words[3]);
        const std::vector<std::string> colours(e.words.begin() + 4, e.words.end());
        if (!WriteFile(dir + "/" + e.words[1], Os2Bitmap(cx, cy, colours))) {
            error = "line " + std::to_string(e.line) + ": cannot write " + dir + "/" + e.words[1];
            return false;
        }
    }
    return true;
}

bool EventMatches(const LogEvent &ev, const std::string &name,
                  const std::vector<std::string> &conditions) {
    if (!ev.has("ev") || ev["ev"] != name)
        return false;
    for (const std::string &cond : conditions) {
        // Looked for before the plain =, which is also part of ~= and would leave the tilde on the
        // key.
        const size_t contains = cond.find("~=");
        if (contains != std::string::npos) {
            const std::string key = cond.substr(0, contains);
            // A missing key never matches, not even against an empty text, so a condition also
            // demands that the field is there.
            if (!ev.has(key) || ev[key].find(cond.substr(contains + 2)) == std::string::npos)
                return false;
            continue;
        }
        const size_t equals = cond.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = cond.substr(0, equals);
        if (!ev.has(key) || ev[key] != cond.substr(equals + 1))
            return false;
    }
    return true;
}

// Goes through the expectations in file order and collects every failure instead of stopping at
// the first; an empty result means all held. The expect-seq and expect-none lines depend on their
// order, while expect-count looks at the whole log and the pel lines only at the snapshots in dir.
std::vector<std::string> CheckExpectations(const std::vector<Expectation> &expectations,
                                           const std::vector<LogEvent> &log,
                                           const std::string &dir) {
    std::vector<std::string> failures;
    auto where = [](const Expectation &e) { return "line " + std::to_string(e.line) + ": "; };
    auto conditions = [](const Expectation &e, size_t from) {
        return std::vector<std::string>(e.words.begin() + static_cast<long>(from), e.words.end());
    };
    // "No such event" lines wait for the next #expect-seq (or the log's end) to know their span.
    std::vector<const Expectation *> pendingNone;
    // Checks the waiting lines against the events from 'from' up to but not including 'to', then
    // forgets them, so each is checked over one span only.
    auto checkNone = [&](size_t from, size_t to) {
        for (const Expectation *none : pendingNone)
            for (size_t j = from; j < to; ++j)
                if (EventMatches(log[j], none->words[1], conditions(*none, 2)))
                    failures.push_back(where(*none) + "unexpected " + Show(log[j]));
        pendingNone.clear();
    };
    // Index of the first event after the last match. Events in between may be skipped, but none
    // can satisfy two expect-seq lines.
    size_t pos = 0;
    for (const Expectation &e : expectations) {
        const std::string &kind = e.words[0];
        if (kind == "expect-seq") {
            size_t i = pos;
            while (i < log.size() && !EventMatches(log[i], e.words[1], conditions(e, 2)))
                ++i;
            if (i == log.size()) {
                failures.push_back(where(e) + "no event " + Join(e.words, 1) + " after event " +
                                   std::to_string(pos) + "\nlog:\n" + DumpLog(log));
                // The rest is checked from where this one was looked for.
                continue;
            }
            // Must come before pos moves on. For the log A B C and the lines seq A, none B, seq C,
            // pos is 1 and C is found at 2, so event 1 is checked and B is reported.
            checkNone(pos, i);
            pos = i + 1;
        } else if (kind == "expect-none") {
            pendingNone.push_back(&e);
        } else if (kind == "expect-count") {
            long n = 0;
            for (const LogEvent &ev : log)
                n += EventMatches(ev, e.words[2], conditions(e, 3));
            if (n != std::stol(e.words[1]))
                failures.push_back(where(e) + std::to_string(n) + " events " + Join(e.words, 2) +
                                   ", expected " + e.words[1]);
        } else if (kind == "pel" || kind == "pels") {
            Picture pic;
            std::string error;
            if (!ReadPng(dir + "/" + e.words[1], pic, error)) {
                failures.push_back(where(e) + error);
                continue;
            }
            const bool one = kind == "pel";
            // A single pel is treated as a 1 x 1 rectangle. The words of pels are ordered X0 X1 Y0
            // Y1, so its Y values sit one place further on than that of pel. Both ends of each
            // range are included.
            const int x0 = std::stoi(e.words[2]), x1 = one ? x0 : std::stoi(e.words[3]);
            const int y0 = std::stoi(e.words[one ? 3 : 4]), y1 = one ? y0 : std::stoi(e.words[5]);
            uint32_t want = 0;
            ToRgb(e.words[one ? 4 : 6], want);
            // Ends both loops at the first bad pel, so a wrong area gives one message and not one
            // for every pel.
            bool failed = false;
            for (int y = y0; y <= y1 && !failed; ++y)
                for (int x = x0; x <= x1 && !failed; ++x) {
                    // The bounds are tested before at reads the pel.
                    if (!pic.contains(x, y)) {
                        failures.push_back(where(e) + "(" + std::to_string(x) + ", " +
                                           std::to_string(y) + ") outside the " +
                                           std::to_string(pic.cx) + "x" + std::to_string(pic.cy) +
                                           " snapshot");
                        failed = true;
                    } else if (pic.at(x, y) != want) {
                        failures.push_back(where(e) + "pel (" + std::to_string(x) + ", " +
                                           std::to_string(y) + ") of " + e.words[1] + " is " +
                                           Hex(pic.at(x, y)) + ", expected " + Hex(want));
                        failed = true;
                    }
                }
        }
    }
    // Lines after the last matched expect-seq cover the rest of the log; without any expect-seq,
    // pos is still 0 and they cover all of it.
    checkNone(pos, log.size());
    return failures;
}

} // namespace kymotest
