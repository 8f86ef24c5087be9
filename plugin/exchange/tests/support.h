// support.h: what the exchange tests share: the window manager set up once, a presentation
// space for bitmaps, scratch files, little-endian byte builders for hand-made bitmap files.
#pragma once

#define INCL_REXXSAA
#include "exchange/bmpfile.h"

#include <pmdriver.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace exchange_test {

// The anchor block and a memory presentation space compatible with the display.
HAB Anchor();
HPS MemoryPS();

// A scratch directory of the test program, emptied at start.
std::filesystem::path ScratchDir();
// Writes bytes to a file of the scratch directory and returns its path.
std::string WriteScratchFile(const std::string &name, std::span<const BYTE> bytes);
std::string WriteScratchFile(const std::string &name, const std::string &text);
std::vector<BYTE> ReadFileBytes(const std::string &path);

// Width, height and bits per pel of a bitmap as created.
struct BitmapShape {
    LONG cx = 0;
    LONG cy = 0;
    LONG bitCount = 0;
    bool operator==(const BitmapShape &) const = default;
};
BitmapShape ShapeOf(HBITMAP hbm);
std::string Describe(const BitmapShape &shape);

// The corpus of real bitmap files beside the tests.
std::string CorpusPath(const std::string &relative);

} // namespace exchange_test

// Little-endian fields inside byte initialisers.
#define LE16(v) BYTE((v)&0xFF), BYTE(((v) >> 8) & 0xFF)
#define LE32(v) LE16((v)&0xFFFF), LE16(((ULONG)(v) >> 16) & 0xFFFF)
