#pragma once
// A text screen as the PC's colour text mode shows it: every cell's glyph
// drawn from a bitmap font, its foreground where the glyph has pixels and
// its background elsewhere, in the VGA text palette.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display.hpp"
#include "tools/pictures/psf_font.hpp"

namespace ivra::pictures {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 colours of the text palette, in attribute order.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// What the display shows at one moment.
struct Screen {
  platform::Grid grid{};
  platform::Position cursor{};
  platform::CursorMark mark = platform::CursorMark::hidden;
};

// Pixels as palette numbers, row by row from the top left.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colours;

  int colour(int x, int y) const { return colours[static_cast<std::size_t>(y) * width + x]; }
  Rgb rgb(int x, int y) const { return kVgaPalette[static_cast<std::size_t>(colour(x, y))]; }
};

// The screen, kCols x kRows cells of the font's size (640x400 with an 8x16
// font). Blinking cells are drawn in their visible phase. The cursor mark,
// when shown, is drawn in the cell's foreground: the normal mark as the
// cell's last eighth (an underline), the insert mark as its lower half.
Image render(const Screen& screen, const PsfFont& font);

}  // namespace ivra::pictures
