// paneltext.cpp: texts for other panels: JSON strings, XML character data, setup values, CSS
// names, states, block-character graphs and the export's bar-file settings.
#include "paneltext.h"

#include "hexdigits.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace host {

namespace {

// Length of the valid UTF-8 sequence at s[i] (0: not one). Overlong forms, surrogates and
// code points above U+10FFFF are not valid.
size_t Utf8Length(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2; this is
    // why the range check at the end skips n == 2.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

} // namespace

// Undoes the setup-string escapes "%XX" (upper-case hex digits) as the widget reads them; the
// text ends at an escaped NUL.
std::string DecodeSetupValue(std::string_view v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" or "%" at the end is copied as it
        // stands. "%41" gives 'A'; "%4g" is no escape and also stays.
        const int hi = i + 2 < v.size() ? UpperHexDigitValue(v[i + 1]) : -1;
        const int lo = i + 2 < v.size() ? UpperHexDigitValue(v[i + 2]) : -1;
        if (v[i] == '%' && hi >= 0 && lo >= 0) {
            const char b = static_cast<char>(hi * 16 + lo);
            if (b == '\0')
                break;
            out += b;
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

void AppendJsonString(std::string &out, std::string_view text, JsonControls controls) {
    static const char digits[] = "0123456789abcdef";
    const bool shortForms = controls == JsonControls::Short;
    out += '"';
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = Utf8Length(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (shortForms && c == '\n') {
            out += "\\n";
        } else if (shortForms && c == '\t') {
            out += "\\t";
        } else if (shortForms && c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || n == 0) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text, JsonControls::Short);
    return out;
}

// Escapes both kinds of quotes too, so the result can stand inside either. A byte that is not part
// of valid UTF-8 becomes a reference to the code point of the same number: E4 alone gives &#xE4;.
std::string XmlText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = Utf8Length(text, i);
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (n == 0) {
                char ref[16];
                std::snprintf(ref, sizeof ref, "&#x%02X;", c);
                out += ref;
            } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                out += ' '; // not allowed in XML 1.0, not even as a reference
            } else {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        ++i;
    }
    return out;
}

// Lower-cases ASCII letters, keeps digits, and turns each run of other bytes between kept ones
// into one hyphen: "CPU Load (1)" gives "cpu-load-1". The bytes of non-ASCII letters count as
// gaps.
std::string CssName(std::string_view title) {
    std::string out;
    bool gap = false;
    for (unsigned char c : title) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep) {
            gap = true;
            continue;
        }
        // The hyphen is written only when a kept character follows and one came before, so none
        // stands at either end.
        if (gap && !out.empty())
            out += '-';
        gap = false;
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // A CSS identifier cannot start with a digit, so "2nd" becomes "kymo-2nd"; a title with
    // nothing to keep gives "kymo".
    if (out.empty() || (out[0] >= '0' && out[0] <= '9'))
        out.insert(0, out.empty() ? "kymo" : "kymo-");
    return out;
}

int ScalePercentage(int64_t value, int64_t scale) {
    if (scale <= 0 || value <= 0)
        return 0;
    if (value >= scale)
        return 100;
    // Doubling, adding 1 and halving rounds halves up: 1 of 200 gives (1 + 1) / 2 = 1, and 1 of 3
    // gives (66 + 1) / 2 = 33. The 128-bit product cannot overflow for large 64-bit values.
    return static_cast<int>((static_cast<__int128>(value) * 200 / scale + 1) / 2);
}

std::string Sparkline(std::span<const int32_t> samples, int64_t scale, unsigned width) {
    static const char *const blocks[8] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                          "\u2585", "\u2586", "\u2587", "\u2588"};
    std::string out;
    // Shows the last width samples; when there are fewer, the lowest block fills the left side so
    // that the result still has width characters.
    const size_t shown = std::min<size_t>(samples.size(), width);
    for (size_t i = shown; i < width; ++i)
        out += blocks[0];
    for (size_t i = samples.size() - shown; i < samples.size(); ++i) {
        int64_t v = samples[i];
        int level = 0;
        // Rounds to a level from 0 to 7 as ScalePercentage does: 50 of 100 gives (7 + 1) / 2 = 4.
        // Values at or above the scale are held at 7, which keeps the index inside blocks.
        if (scale > 0 && v > 0)
            level =
                v >= scale ? 7 : static_cast<int>((static_cast<__int128>(v) * 14 / scale + 1) / 2);
        out += blocks[level];
    }
    return out;
}

namespace {

// A whole number lo..hi written in decimal digits only.
bool ParseBounded(std::string_view text, int lo, int hi, int &value) {
    // Nine digits at most keep v inside an int while it is built up, before the range is checked.
    if (text.empty() || text.size() > 9)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi)
        return false;
    value = v;
    return true;
}

} // namespace

bool ParseSparklineWidth(std::string_view text, unsigned &width) {
    int v;
    if (!ParseBounded(text, 1, 100, v))
        return false;
    width = static_cast<unsigned>(v);
    return true;
}

// Reads items of widget, warning and critical limit parted by blanks or tabs, where one of the two
// limits may be empty: "0:70:90 2::95". The caller's list is replaced only when the whole text is
// good; a text without items is refused.
bool ParseThresholds(std::string_view text, std::vector<PanelThreshold> &thresholds) {
    std::vector<PanelThreshold> out;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos == text.size())
            break;
        size_t end = text.find_first_of(" \t", pos);
        std::string_view item = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? text.size() : end;
        size_t a = item.find(':');
        size_t b = a == std::string_view::npos ? a : item.find(':', a + 1);
        if (b == std::string_view::npos || item.find(':', b + 1) != std::string_view::npos)
            return false;
        PanelThreshold t;
        std::string_view warning = item.substr(a + 1, b - a - 1), critical = item.substr(b + 1);
        if (!ParseBounded(item.substr(0, a), 0, 0x7FFFFFFF, t.widget) ||
            (!warning.empty() && !ParseBounded(warning, 0, 100, t.warning)) ||
            (!critical.empty() && !ParseBounded(critical, 0, 100, t.critical)) ||
            (warning.empty() && critical.empty()))
            return false;
        for (const PanelThreshold &o : out)
            if (o.widget == t.widget)
                return false; // one item a widget
        out.push_back(t);
    }
    if (out.empty())
        return false;
    thresholds = std::move(out);
    return true;
}

// Writes the form ParseThresholds reads. A negative limit counts as unset and leaves its part
// empty, as in "2::95".
std::string FormatThresholds(const std::vector<PanelThreshold> &thresholds) {
    std::string out;
    for (const PanelThreshold &t : thresholds) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(t.widget) + ":" +
               (t.warning >= 0 ? std::to_string(t.warning) : std::string()) + ":" +
               (t.critical >= 0 ? std::to_string(t.critical) : std::string());
    }
    return out;
}

const char *PanelState(const std::vector<PanelThreshold> &thresholds, int widget, int percentage) {
    for (const PanelThreshold &t : thresholds) {
        if (t.widget != widget)
            continue;
        // Critical is tested first, since a percentage past both limits must give the stronger
        // state: with 70 and 90, 95 is critical and 75 is warning.
        if (t.critical >= 0 && percentage >= t.critical)
            return "critical";
        if (t.warning >= 0 && percentage >= t.warning)
            return "warning";
        // ParseThresholds allows one item a widget, so no later one in its list can match.
        break;
    }
    return "";
}

} // namespace host
