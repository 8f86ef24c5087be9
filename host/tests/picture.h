// picture.h: a PNG that kymobar wrote, read back as 0x00RRGGBB pels for pel checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bartest {

struct Picture {
    int cx = 0, cy = 0;
    std::vector<uint32_t> pels; // top row first, 0x00RRGGBB
    // PM's coordinates: y counts up from the bottom row.
    uint32_t at(int x, int yFromBottom) const {
        return pels[static_cast<size_t>((cy - 1 - yFromBottom) * cx + x)];
    }
    uint32_t atTop(int x, int yFromTop) const {
        return pels[static_cast<size_t>(yFromTop * cx + x)];
    }
};

// False when the file is missing or no PNG.
bool ReadPng(const std::string &path, Picture &pic);

} // namespace bartest
