#pragma once
// Text-screen images as PNG files: 16-colour palette images written with
// libpng, and read back as plain RGB to compare with a fresh rendering.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pictures/text_image.hpp"

namespace ivra::pictures {

// Throws std::runtime_error when the file cannot be written.
void write_png(const std::string& path, const Image& image);

struct RgbPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row

  Rgb at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Throws std::runtime_error when the file cannot be read as a PNG.
RgbPixels read_png(const std::string& path);

}  // namespace ivra::pictures
