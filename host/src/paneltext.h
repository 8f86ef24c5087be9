// paneltext.h: texts for other panels: JSON strings, XML character data, the setup-string
// escapes undone as a widget reads them, CSS-safe names, states from thresholds, the line of
// block characters a text-only bar shows, and the export's settings of the bar file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// How a JSON string literal writes line ends and tab: as \n \r \t, or as \u00XX like every
// other control character.
enum class JsonControls { Short, Unicode };
// Appends text to out as a JSON string literal: valid UTF-8 kept as the characters it encodes,
// '"', '\\' and control characters escaped, a byte that is not part of valid UTF-8 read as
// Latin-1 (\u00XX), so that a reader that takes \u00XX for its byte gets every byte back.
void AppendJsonString(std::string &out, std::string_view text, JsonControls controls);

// Text as a JSON string literal with the short escapes: valid UTF-8 kept, '"', '\\' and control
// characters escaped, a byte that is not UTF-8 read as Latin-1 (\u00XX).
std::string JsonString(std::string_view text);
// Text for XML character data: '<', '>', '&', '"', '\'' as entities, valid UTF-8 kept, a byte
// that is not UTF-8 read as Latin-1 (&#xXX;), control characters but tab and line ends as blanks.
std::string XmlText(std::string_view text);

// Undoes the setup-string escapes "%XX" (upper-case hex digits) as the widget reads them; the
// text ends at an escaped NUL.
std::string DecodeSetupValue(std::string_view value);

// A name a CSS selector matches as written: ASCII letters (lower-cased) and digits kept, every
// run of anything else one '-', none at either end; "kymo-" before one that would be empty or
// begin with a digit ("CPU load" -> "cpu-load", "50%" -> "kymo-50").
std::string CssName(std::string_view title);

// Percentage of `value` on a graph whose full height stands for `scale`: rounded, held to
// 0..100; 0 for a scale of 0 or less (nothing drawn yet, or every sample 0).
int ScalePercentage(int64_t value, int64_t scale);

// The samples (oldest first) as `width` block characters U+2581..U+2588, each the sample's
// height on the scale in eighths (0 and below the lowest block, the scale and above the full
// one). Fewer samples than the width: the lowest block fills the left, as an empty graph.
std::string Sparkline(std::span<const int32_t> samples, int64_t scale, unsigned width);

// Per widget thresholds of the state a panel colours by: percentage at or above `critical`:
// "critical", else at or above `warning`: "warning", else none. -1: that state is not used.
struct PanelThreshold {
    int widget = 0; // place in the bar, 0 for the first (as the export's file names)
    int warning = -1;
    int critical = -1;
};
// The export's settings of the bar file: `sparkline WIDTH` (1..100, default 8) and
// `thresholds N:WARN:CRIT ...` (percentages 0..100, either left empty: "0:70:90 2::95").
struct PanelSettings {
    unsigned sparklineWidth = 8;
    std::vector<PanelThreshold> thresholds;
};
bool ParseSparklineWidth(std::string_view text, unsigned &width);
bool ParseThresholds(std::string_view text, std::vector<PanelThreshold> &thresholds);
std::string FormatThresholds(const std::vector<PanelThreshold> &thresholds);
// "critical", "warning" or "" for a widget's percentage.
const char *PanelState(const std::vector<PanelThreshold> &thresholds, int widget, int percentage);

} // namespace host
