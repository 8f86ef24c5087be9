// picture.cpp: reading a PNG through libpng's simplified interface.
#include "kymotest/picture.h"

#include <png.h>

#include <cstdio>

namespace kymotest {

// Decodes a PNG in libpng's two steps: the first reads the header for the size, the second fills a
// packed RGB buffer, which is then folded into one 32-bit value a pel. The shorter ReadPng and
// ReadPngPels both rest on the form with the error text, and Hex turns a pel back into text for
// messages.
bool ReadPng(const std::string &path, Picture &pic, std::string &error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    // Three bytes a pel; the row stride of 0 below asks for rows without padding, so 2 x 2 pels
    // take 12 bytes.
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    pic.cx = static_cast<int>(image.width);
    pic.cy = static_cast<int>(image.height);
    pic.pels.resize(static_cast<size_t>(pic.cx) * static_cast<size_t>(pic.cy));
    // Pel i starts at byte 3 * i, red first: the bytes 255, 128, 0 become 0xFF8000.
    for (size_t i = 0; i < pic.pels.size(); ++i)
        pic.pels[i] = (uint32_t(buffer[3 * i]) << 16) | (uint32_t(buffer[3 * i + 1]) << 8) |
                      buffer[3 * i + 2];
    return true;
}

bool ReadPng(const std::string &path, Picture &pic) {
    std::string error;
    return ReadPng(path, pic, error);
}

std::vector<uint32_t> ReadPngPels(const std::string &path, int &cx, int &cy) {
    Picture pic;
    if (!ReadPng(path, pic))
        pic = Picture{};
    cx = pic.cx;
    cy = pic.cy;
    return pic.pels;
}

std::string Hex(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb));
    return text;
}

} // namespace kymotest
