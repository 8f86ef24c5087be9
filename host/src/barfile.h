// barfile.h: the bar file: the bar's display settings and its widgets (class name and setup
// string), read at start and replaced safely after every change, with the user's comment
// lines kept where they were.
#pragma once

#include "paneltext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct BarFileWidget {
    std::string className;
    std::string setup;
};

// One line of the file as read, so that a rewrite keeps the user's comments in place.
struct BarFileLine {
    enum Kind {
        Text,    // a comment or blank line, kept as written
        Setting, // a bar setting; `text` holds its key
        Widget   // the next widget of the bar
    } kind = Text;
    std::string text;
};

struct BarFileData {
    uint32_t displayFlags = 0;
    uint32_t frameColor1 = 0x808080; // first frame colour (dark)
    uint32_t frameColor2 = 0xFFFFFF; // second frame colour (light)
    uint32_t scriptLimitMs = 2000;   // sampling scripts, 0 = none
    uint32_t dblClkLimitMs = 10000;  // double-click scripts, 0 = none
    uint64_t memoryLimitBytes = uint64_t(256)
                                << 20; // growth of the bar's memory in a run, 0 = none
    // Where the live bar docks: its edge ("bottom" or "top"), its monitor ("" the primary),
    // and whether it fills the monitor's width.
    std::string position = "bottom";
    std::string monitor;
    bool fill = false;
    double scale = 0;               // the bar's scale (1.5, 2); 0: the desktop's
    uint32_t background = 0xC0C0C0; // the bar's free part (and a `fill` bar's rest), RRGGBB
    PanelSettings panel;            // the export for other panels: sparkline width, thresholds
    std::vector<BarFileWidget> widgets;
    // The lines of the file read (empty for a new file: a header comment, the settings, then
    // the widgets).
    std::vector<BarFileLine> layout;
};

// Format, one item a line ('#' lines are comments):
//   barflags N
//   framecolors RRGGBB RRGGBB
//   scriptlimit MS [MS [SIZE]]  (sampling, double-click; one value: double-click keeps 10000,
//                               0 both 0; SIZE the memory limit, 256M when left out)
//   position top|bottom         (written when not bottom)
//   monitor NAME                (written when set)
//   fill                        (written when set)
//   scale N                     (0 or 0.5..4, fractions allowed; written when not 0)
//   background RRGGBB           (the bar's free part; written when not C0C0C0)
//   sparkline WIDTH             (the export's N.txt: 1..100 characters; written when not 8)
//   thresholds N:WARN:CRIT ...  (the export's states per widget N; written when set)
//   widget CLASS SETUP
// SETUP is the setup string with '\' written as "\\" and control characters and 127 as "\xHH";
// everything else (bytes 128-255 included) is kept as it is. "\x00" and a NUL byte are refused: a
// setup string ends at its first NUL byte.
std::string EncodeBarSetup(const std::string &setup);
bool DecodeBarSetup(const std::string &text, std::string &setup);

// A missing file reads as an empty bar. A malformed line is an error naming the line.
bool ReadBarFile(const std::string &path, BarFileData &data, std::string &error);
// The same for the file's text as read (`path` names it in messages).
bool ParseBarFileText(const std::string &path, const std::string &content, BarFileData &data,
                      std::string &error);
// The file's text for `data`: the layout's comment lines where they were, every setting once
// (those the layout lacks after its last setting line, else above its first widget and the
// comment lines right above that), the widgets in order in the layout's widget lines (widgets
// beyond them after the last one; widget lines beyond the widgets dropped).
std::string ComposeBarFile(const BarFileData &data);
// Replaces the file safely (safefile.h: a temporary file beside it renamed over it, mode and
// group kept, written through a link, in place when hard-linked), so that the file always holds
// either the old or the new bar, also when the bar is killed meanwhile. `readOnly` (when given)
// tells whether it failed because the file or its folder is read-only for this user.
bool WriteBarFileText(const std::string &path, const std::string &text, std::string &error,
                      bool *readOnly = nullptr);
bool WriteBarFile(const std::string &path, const BarFileData &data, std::string &error);
// Whether the bar file could be written now: a regular file or a new name whose folder takes
// a temporary file (made and removed again). The message carries the system's reason.
bool CheckBarFileWritable(const std::string &path, std::string &error, bool *readOnly = nullptr);

} // namespace host
