// memlimit.h: the memory part of the script limits, as the bar file's `scriptlimit` line and
// --script-limit write it: a number of kibi-, mebi- or gibibytes with K, M or G after it (either
// case), or 0: no limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// False (bytes untouched) for anything else, and for more than 1 TiB.
bool ParseMemoryLimit(std::string_view text, uint64_t &bytes);
// The shortest form that reads back the same: "256M", "3G", "1500K", "0".
std::string FormatMemoryLimit(uint64_t bytes);

} // namespace host
