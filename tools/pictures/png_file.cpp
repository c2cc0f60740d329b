/*
 * Writes palette images to PNG files and reads PNG files back as packed RGB bytes through libpng's
 * simplified API. Both directions keep their libpng state in a guard object that frees it on every
 * exit, and both put libpng's own message into the exception they throw.
 */
#include "tools/pictures/png_file.hpp"

#include <png.h>

#include <array>
#include <stdexcept>

namespace ivra::pictures {

namespace {

struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

std::runtime_error failed(const std::string& path, const png_image& image) {
  return std::runtime_error(path + ": " + image.message);
}

}  // namespace

void write_png(const std::string& path, const Image& image) {
  PngImage png;
  png.image.width = static_cast<png_uint_32>(image.width);
  png.image.height = static_cast<png_uint_32>(image.height);
  png.image.format = PNG_FORMAT_RGB_COLORMAP;
  png.image.colormap_entries = kVgaPalette.size();
  std::array<std::uint8_t, 3 * kVgaPalette.size()> colormap{};
  for (std::size_t i = 0; i < kVgaPalette.size(); ++i) {
    colormap[3 * i] = kVgaPalette[i].r;
    colormap[3 * i + 1] = kVgaPalette[i].g;
    colormap[3 * i + 2] = kVgaPalette[i].b;
  }
  // The zero row stride tells libpng the rows lie back to back, width bytes each.
  if (!png_image_write_to_file(&png.image, path.c_str(), 0, image.colours.data(), 0,
                               colormap.data()))
    throw failed(path, png.image);
}

RgbPixels read_png(const std::string& path) {
  PngImage png;
  if (!png_image_begin_read_from_file(&png.image, path.c_str())) throw failed(path, png.image);
  // Must be set between begin and finish: the buffer size and libpng's conversion both follow it,
  // so a palette file also arrives as three bytes a pixel.
  png.image.format = PNG_FORMAT_RGB;
  RgbPixels pixels{static_cast<int>(png.image.width), static_cast<int>(png.image.height), {}};
  pixels.rgb.resize(PNG_IMAGE_SIZE(png.image));
  if (!png_image_finish_read(&png.image, nullptr, pixels.rgb.data(), 0, nullptr))
    throw failed(path, png.image);
  return pixels;
}

}  // namespace ivra::pictures
