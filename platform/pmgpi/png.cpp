// png.cpp: writing an area of a surface as an 8-bit RGB PNG, to a file or an open stream
// (libpng).
#include "gpi.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace gpi {
namespace {

// The libpng part on its own, so that nothing it jumps over (setjmp) is a changed local.
bool Encode(FILE *file, size_t width, size_t height, png_bytep *rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // No error handler was given, so libpng reports a failure by jumping back here. The jump point
    // must be set before the first call that can fail, and this branch frees both structs. The
    // file stays open for the caller to close.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng keeps these row pointers rather than copying the pels, so the rows must outlive
    // png_write_png.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePngStream(const Surface *surface, RECTL area, FILE *stream) {
    if (!surface || !stream)
        return false;
    const Rect r = Intersect(Rect{area.xLeft, area.yBottom, area.xRight, area.yTop},
                             Rect{0, 0, surface->cx, surface->cy});
    if (r.Empty())
        return false;
    const size_t width = size_t(r.right - r.left), height = size_t(r.top - r.bottom);
    // Rows top first, as PNG stores them.
    std::vector<png_byte> pixels(width * height * 3);
    for (size_t row = 0; row < height; ++row) {
        const int64_t y = r.top - 1 - int64_t(row);
        const uint32_t *from =
            surface->pels.data() + size_t(y) * size_t(surface->cx) + size_t(r.left);
        png_byte *to = pixels.data() + row * width * 3;
        for (size_t x = 0; x < width; ++x) {
            to[3 * x] = png_byte(from[x] >> 16);
            to[3 * x + 1] = png_byte(from[x] >> 8);
            to[3 * x + 2] = png_byte(from[x]);
        }
    }
    std::vector<png_bytep> rows(height);
    for (size_t row = 0; row < height; ++row)
        rows[row] = pixels.data() + row * width * 3;

    bool ok = Encode(stream, width, height, rows.data()) && std::fflush(stream) == 0;
    Trace("WritePngStream: %s", ok ? "written" : "failed");
    return ok;
}

bool WritePng(const Surface *surface, RECTL area, PCSZ path) {
    if (!surface || !path)
        return false;
    if (Intersect(Rect{area.xLeft, area.yBottom, area.xRight, area.yTop},
                  Rect{0, 0, surface->cx, surface->cy})
            .Empty())
        return false; // nothing to write: the file is not touched
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool ok = WritePngStream(surface, area, file);
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::remove(path);
    Trace("WritePng %s: %s", path, ok ? "written" : "failed");
    return ok;
}

} // namespace gpi
