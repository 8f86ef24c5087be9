// support.h: what the graphics tests share: memory canvases with pel readers, window spaces on
// surfaces, byte builders for hand-made headers, and PNG snapshots of failed tests.
#pragma once

#include <os2.h>

#include "internal/gpisurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pmgpitest {

using Point = std::pair<LONG, LONG>; // x, y
using PointSet = std::set<Point>;

// An inclusive box of pels; empty when nothing was found.
struct InkBox {
    bool empty = true;
    LONG left = 0, bottom = 0, right = 0, top = 0;
};

// Where failed tests leave their pictures: <folder>/<suite>.<test>.<label>.png.
std::string FailurePng(const std::string &label);

// Reads pels of a surface; shared by both canvas kinds.
class PelReader {
  public:
    virtual ~PelReader() = default;
    virtual const gpi::Surface *surface() const = 0;
    ULONG Pel(LONG x, LONG y) const { return gpi::SurfacePel(surface(), x, y); }
    LONG Width() const { return gpi::SurfaceWidth(surface()); }
    LONG Height() const { return gpi::SurfaceHeight(surface()); }
    PointSet PelsOf(ULONG rgb) const;
    PointSet PelsNot(ULONG rgb) const;
    InkBox BoxNot(ULONG background) const;
    // Writes the surface as a PNG when the running test has failed.
    void SnapshotIfFailed(const std::string &label) const;
};

// A memory context, a space on it and a 24-bit bitmap selected into it, switched to RGB and
// filled; writes its picture when the test fails.
class Canvas : public PelReader {
  public:
    Canvas(LONG cx, LONG cy, ULONG fill = 0xFFFFFF, bool rgb = true, std::string label = "canvas");
    ~Canvas() override;
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    HPS hps() const { return hps_; }
    HDC hdc() const { return hdc_; }
    HBITMAP bitmap() const { return hbm_; }
    const gpi::Surface *surface() const override { return gpi::BitmapSurface(hbm_); }
    void Fill(ULONG rgb);

  private:
    HDC hdc_ = 0;
    HPS hps_ = 0;
    HBITMAP hbm_ = 0;
    std::string label_;
};

// A surface with a window space drawing into it at an origin, clipped to a rectangle.
class WindowCanvas : public PelReader {
  public:
    WindowCanvas(LONG cx, LONG cy, POINTL origin, RECTL clip, ULONG fill = 0xFFFFFF,
                 PCSZ font = nullptr, std::string label = "window");
    ~WindowCanvas() override;
    WindowCanvas(const WindowCanvas &) = delete;
    WindowCanvas &operator=(const WindowCanvas &) = delete;
    HPS hps() const { return hps_; }
    const gpi::Surface *surface() const override { return surface_; }

  private:
    gpi::Surface *surface_ = nullptr;
    HPS hps_ = 0;
    std::string label_;
};

// Little-endian bytes for hand-made headers and files.
class Bytes {
  public:
    Bytes &U8(uint32_t v) { return Put(v, 1); }
    Bytes &U16(uint32_t v) { return Put(v, 2); }
    Bytes &U32(uint32_t v) { return Put(v, 4); }
    Bytes &Raw(const std::vector<uint8_t> &v) {
        data.insert(data.end(), v.begin(), v.end());
        return *this;
    }
    Bytes &Zeros(size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
    size_t size() const { return data.size(); }
    std::vector<uint8_t> data;

  private:
    Bytes &Put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
};

std::vector<uint8_t> ReadFile(const std::string &path);
std::string Hex(ULONG rgb);
std::string Describe(const PointSet &pels);

} // namespace pmgpitest
