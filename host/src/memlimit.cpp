// memlimit.cpp: reading and writing the memory part of the script limits.
#include "memlimit.h"

namespace host {

namespace {

// Turns the memory size of a script limit from text into bytes and back: parsing takes a bare 0 or
// digits with one unit letter, up to 2^40 bytes, and formatting writes that same syntax.
constexpr uint64_t kMost = uint64_t(1) << 40;

} // namespace

bool ParseMemoryLimit(std::string_view text, uint64_t &bytes) {
    if (text == "0") {
        bytes = 0;
        return true;
    }
    uint64_t unit = 0; // a size without its unit is refused: 256 of what?
    if (!text.empty()) {
        switch (text.back()) {
        case 'k':
        case 'K':
            unit = uint64_t(1) << 10;
            break;
        case 'm':
        case 'M':
            unit = uint64_t(1) << 20;
            break;
        case 'g':
        case 'G':
            unit = uint64_t(1) << 30;
            break;
        default:
            return false;
        }
        text.remove_suffix(1);
    }
    // The unit is still 0 only for empty text, which leaves here before the division below;
    // thirteen digits cannot overflow value.
    if (text.empty() || text.size() > 13)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Compared before multiplying: 1024G passes, as 2^40 / 2^30 is 1024, and 1025G does not.
    if (value > kMost / unit)
        return false;
    bytes = value * unit;
    return true;
}

std::string FormatMemoryLimit(uint64_t bytes) {
    if (bytes == 0)
        return "0";
    if (bytes % (uint64_t(1) << 30) == 0)
        return std::to_string(bytes >> 30) + "G";
    if (bytes % (uint64_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + "M";
    // Rounds up, so 1025 bytes become 2K.
    return std::to_string((bytes + 1023) >> 10) + "K";
}

} // namespace host
