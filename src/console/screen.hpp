#pragma once
// The text screen's rules: where every byte lands, when a line wraps, which
// rows scroll and in which colours. Pure: it keeps the grid and the writer's
// state, and counts the scrolls and bells for the display to catch up with.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/display.hpp"

namespace ivra::console {

using platform::Attribute;
using platform::Cell;
using platform::Grid;
using platform::kCols;
using platform::kRows;
using platform::kWindowRows;

class ScreenModel {
 public:
  // Takes the display over with its cursor where it stands. A cursor on row
  // 25 is taken as row 24 with the window scrolled once.
  explicit ScreenModel(platform::Position start = {});

  // Always on the screen; with a pending wrap, in column 80.
  platform::Position cursor() const { return cursor_; }
  // A write in column 80 left the wrap pending: the next write goes to
  // column 1 of the next row first, as a terminal keeps it.
  bool pending_wrap() const { return pending_wrap_; }
  int fg_colour() const { return fg_colour_; }
  int bg_colour() const { return bg_colour_; }
  Attribute text_attribute() const { return text_attribute_; }
  const Grid& grid() const { return grid_; }
  const Cell& cell(int row, int col) const { return grid_[row - 1][col - 1]; }

  // The colour rule. Out of range: failure 5, nothing changed.
  void set_colour(int fg, std::optional<int> bg = std::nullopt);
  // The cursor rule. Out of range: failure 5, nothing changed. An omitted
  // column keeps a pending wrap.
  void move_cursor(int row, std::optional<int> col = std::nullopt);
  // Blanks all 25 rows in text_attribute (row 25 gets `bottom_row` instead
  // when given) and homes the cursor.
  void clear_screen(const std::optional<std::string_view>& bottom_row = std::nullopt);
  // The character rule, control table included.
  void put_char(std::uint8_t byte);
  // The character rule for a byte taken as printable, whatever its value.
  void put_printable(std::uint8_t byte);
  // The text rule: line-fit test, then each byte by the character rule.
  void put_text(std::string_view text);
  void put_line(std::string_view text);
  void line_advance();
  // The plain console output's own moves, which keep what the character rule
  // does not: a carriage return keeps the row, a line feed keeps the column,
  // a written glyph keeps the cell's attribute.
  void carriage_return() {
    cursor_.col = 1;
    pending_wrap_ = false;
  }
  void line_feed();
  void put_glyph_keeping_attribute(std::uint8_t byte);
  // One cell back: from column 1 to column 80 of the row above. Never scrolls.
  // A pending wrap is only taken back.
  void step_back();
  // Writes row 25 (80 bytes at most, blank-filled) in text_attribute; the
  // cursor stays.
  void write_bottom_row(std::string_view text);
  // The cursor as a child program left it; row 25 makes the window scroll.
  void take_cursor(platform::Position where);
  // A child may have drawn anywhere: no cell is known any longer.
  void forget_cells();
  // Every cell from `cells` (character, colour byte, row by row), known.
  void take_screen(const std::array<std::uint8_t, 4000>& cells);

  // Scrolls and bells since the last call; the display catches up with them.
  int take_scrolls() { return std::exchange(scrolls_, 0); }
  int take_bells() { return std::exchange(bells_, 0); }

 private:
  void scroll_window();
  void home();
  // After a write: one column on, or in column 80 the wrap pending.
  void advance_column();
  void write_cell(platform::Position at, std::uint8_t glyph);

  Grid grid_{};
  platform::Position cursor_;
  bool pending_wrap_ = false;
  int fg_colour_ = 7;
  int bg_colour_ = 0;
  Attribute text_attribute_{0x07};
  int scrolls_ = 0;
  int bells_ = 0;
};

}  // namespace ivra::console
