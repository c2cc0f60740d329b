#include "tools/pictures/text_image.hpp"

namespace ivra::pictures {

namespace {

// The first scan line of the cursor mark, in eighths of the cell from the
// top, as the PC's 8-line cursor shapes are scaled to taller cells.
int mark_start(platform::CursorMark mark, int height) {
  return mark == platform::CursorMark::insert ? height * 4 / 8 : height * 7 / 8;
}

}  // namespace

Image render(const Screen& screen, const PsfFont& font) {
  const int w = font.width();
  const int h = font.height();
  Image image{platform::kCols * w, platform::kRows * h, {}};
  image.colours.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int row = 0; row < platform::kRows; ++row) {
    for (int col = 0; col < platform::kCols; ++col) {
      const platform::Cell& cell = screen.grid[row][col];
      // Bit 7 is blink, not a bright background.
      const auto fg = static_cast<std::uint8_t>(cell.attr.foreground());
      const auto bg = static_cast<std::uint8_t>(cell.attr.background());
      const bool cursor_here = screen.mark != platform::CursorMark::hidden &&
                               screen.cursor.row == row + 1 && screen.cursor.col == col + 1;
      const int cursor_from = cursor_here ? mark_start(screen.mark, h) : h;
      for (int y = 0; y < h; ++y) {
        std::uint8_t* out = &image.colours[static_cast<std::size_t>(row * h + y) * image.width +
                                           static_cast<std::size_t>(col) * w];
        for (int x = 0; x < w; ++x)
          out[x] = y >= cursor_from || font.pixel(cell.glyph, x, y) ? fg : bg;
      }
    }
  }
  return image;
}

}  // namespace ivra::pictures
