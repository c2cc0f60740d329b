#pragma once
// A text screen as the PC's colour text mode shows it: every cell's glyph
// drawn from a bitmap font, its foreground where the glyph has pixels and
// its background elsewhere, in the VGA text palette.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display.hpp"
#include "platform/vga_palette.hpp"
#include "tools/pictures/psf_font.hpp"

namespace ivra::pictures {

using platform::kVgaPalette;
using platform::Rgb;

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
