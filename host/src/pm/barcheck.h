// barcheck.h: `kymobar --check FILE`: a bar file read as a start would read it, its faults said
// with their line numbers; no script runs and the file is not written.
#pragma once

#include <string>

namespace host {

// 0 when the bar file reads well and every widget line's class is in a module of
// `pluginFolder`; else 1, with each fault said on standard error.
int CheckBarFile(const std::string &path, const std::string &pluginFolder);

} // namespace host
