#include "installer/title_art.hpp"

#include <string_view>

#include "installer/art_data.hpp"

namespace ivra::installer {

void draw_title_art(console::Console& console) {
  console.put_line("");
  for (const ArtRow& row : title_art()) {
    for (int col = 0; col < row.width; ++col) {
      const ArtCell& cell = row.cells[static_cast<std::size_t>(col)];
      // Both colours each time: the background of a shade cell must not
      // linger into the blanks after it.
      if (cell.attribute() != console.screen().text_attribute())
        console.set_colour(cell.fg, cell.bg);
      // Each cell is a write of its own and is on the display when it returns.
      const char glyph = static_cast<char>(cell.glyph);
      console.put_text(console::CpString(std::string_view(&glyph, 1)));
    }
    console.put_line("");
  }
  console.put_line("");
}

}  // namespace ivra::installer
