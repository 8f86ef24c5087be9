// picture.cpp: reading a PNG back through libpng's simplified interface.
#include "picture.h"

#include <png.h>

namespace bartest {

// Reads a PNG in two libpng steps, header then pixels, and packs the RGB bytes into 32-bit pels;
// pic stays untouched until both steps have succeeded.
bool ReadPng(const std::string &path, Picture &pic) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    pic.cx = static_cast<int>(image.width);
    pic.cy = static_cast<int>(image.height);
    pic.pels.resize(static_cast<size_t>(pic.cx * pic.cy));
    // Three bytes become one pel, the first byte highest: hex 10, 20, 30 give 0x00102030.
    for (size_t i = 0; i < pic.pels.size(); ++i)
        pic.pels[i] = (uint32_t(buffer[3 * i]) << 16) | (uint32_t(buffer[3 * i + 1]) << 8) |
                      buffer[3 * i + 2];
    return true;
}

} // namespace bartest
