#pragma once
// A console bitmap font in PSF form (version 1 or 2, gzip-compressed or
// not), with its glyphs found by code page 437 byte: through the font's
// Unicode table when it has one, by position when it has none.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ivra::pictures {

class PsfFont {
 public:
  // Throws std::runtime_error naming the file and what is wrong with it.
  static PsfFont load(const std::string& path);
  // The font in `bytes` (already uncompressed); `name` is for messages.
  static PsfFont parse(std::span<const std::uint8_t> bytes, const std::string& name);

  int width() const { return width_; }
  int height() const { return height_; }
  // Whether the glyph of code page 437 byte `byte` has its pixel at
  // (x, y) set, counted from the top left of the cell.
  bool pixel(std::uint8_t byte, int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  int row_bytes_ = 0;
  std::vector<std::uint8_t> bitmaps_;  // every glyph, one after the other
  std::array<std::size_t, 256> glyph_of_{};
};

}  // namespace ivra::pictures
