// picture.h: a PNG file (a snapshot of kymobar, of the graphics library, of a live screen)
// read back as 0x00RRGGBB pels for pel checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kymotest {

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
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < cx && y < cy; }
};

// Any PNG libpng reads, as RGB (alpha dropped); false when the file is missing or no PNG,
// with the reason in `error`.
bool ReadPng(const std::string &path, Picture &pic, std::string &error);
bool ReadPng(const std::string &path, Picture &pic);

// The pels alone, top row first, with the size in cx and cy; no pels and a size of 0 x 0 when
// the file cannot be read.
std::vector<uint32_t> ReadPngPels(const std::string &path, int &cx, int &cy);

// "RRGGBB" of a pel, for messages.
std::string Hex(uint32_t rgb);

} // namespace kymotest
