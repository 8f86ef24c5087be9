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
    bool hasScriptLimit = false;    // a scriptlimit line was read (and is written back)
    uint32_t scriptLimitMs = 2000;  // sampling scripts, 0 = none
    uint32_t dblClkLimitMs = 10000; // double-click scripts, 0 = none
    std::vector<BarFileWidget> widgets;
};

// Format, one item a line ('#' lines are comments):
//   barflags N
//   framecolors RRGGBB RRGGBB
//   scriptlimit MS [MS]   (sampling, double-click; one value: double-click keeps 10000, 0 both 0)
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
