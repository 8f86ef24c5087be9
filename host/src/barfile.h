// barfile.h: the bar file: the bar's display settings and its widgets (class name and setup
// string), read at start and rewritten atomically after every change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct BarFileWidget {
    std::string className;
    std::string setup;
};

struct BarFileData {
    uint32_t displayFlags = 0;
    uint32_t frameColor1 = 0x808080; // first frame colour (dark)
    uint32_t frameColor2 = 0xFFFFFF; // second frame colour (light)
    // Where the live bar docks: its edge ("bottom" or "top"), its monitor ("" the primary),
    // and whether it fills the monitor's width.
    std::string position = "bottom";
    std::string monitor;
    bool fill = false;
    std::vector<BarFileWidget> widgets;
};

// Format, one item a line ('#' lines are comments):
//   barflags N
//   framecolors RRGGBB RRGGBB
//   position top|bottom         (written when not bottom)
//   monitor NAME                (written when set)
//   fill                        (written when set)
//   widget CLASS SETUP
// SETUP is the setup string with '\' written as "\\" and control characters and 127 as "\xHH";
// everything else (bytes 128-255 included) is kept as it is.
std::string EncodeBarSetup(const std::string &setup);
bool DecodeBarSetup(const std::string &text, std::string &setup);

// A missing file reads as an empty bar. A malformed line is an error naming the line.
bool ReadBarFile(const std::string &path, BarFileData &data, std::string &error);
// Writes "<path>.new" completely, flushes it to disk and renames it over `path`, so that the
// file always holds either the old or the new bar, also when the bar is killed meanwhile.
bool WriteBarFile(const std::string &path, const BarFileData &data, std::string &error);

} // namespace host
