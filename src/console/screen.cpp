#include "console/screen.hpp"

#include <utility>

#include "console/failure.hpp"

namespace ivra::console {

ScreenModel::ScreenModel(platform::Position start) {
  cursor_ = platform::clipped(start);
  if (cursor_.row == kRows) {
    cursor_.row = kWindowRows;
    scroll_window();
  }
}

void ScreenModel::set_colour(int fg, std::optional<int> bg) {
  if (fg < 0 || fg > 31) throw Failure(failure::illegal_function_call);
  if (bg && (*bg < 0 || *bg > 15)) throw Failure(failure::illegal_function_call);
  fg_colour_ = fg;
  if (bg) bg_colour_ = *bg;
  text_attribute_ = Attribute::from_colours(fg_colour_, bg_colour_);
}

void ScreenModel::move_cursor(int row, std::optional<int> col) {
  if (row < 1 || row > kRows) throw Failure(failure::illegal_function_call);
  if (col && (*col < 1 || *col > kCols)) throw Failure(failure::illegal_function_call);
  cursor_.row = row;
  if (col) {
    cursor_.col = *col;
    pending_wrap_ = false;
  }
}

void ScreenModel::clear_screen(const std::optional<std::string_view>& bottom_row) {
  for (auto& row : grid_) row.fill(Cell{' ', text_attribute_, true});
  if (bottom_row) write_bottom_row(*bottom_row);
  home();
}

void ScreenModel::write_bottom_row(std::string_view text) {
  for (int col = 1; col <= kCols; ++col) {
    auto glyph = col <= static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[col - 1])
                                                      : std::uint8_t{' '};
    write_cell({kRows, col}, glyph);
  }
}

void ScreenModel::write_cell(platform::Position at, std::uint8_t glyph) {
  grid_[at.row - 1][at.col - 1] = Cell{glyph, text_attribute_, true};
}

void ScreenModel::scroll_window() {
  platform::scroll_window(grid_, 1, Cell{' ', text_attribute_, true});
  ++scrolls_;
}

void ScreenModel::home() {
  cursor_ = {1, 1};
  pending_wrap_ = false;
}

void ScreenModel::advance_column() {
  if (cursor_.col == kCols) {
    pending_wrap_ = true;
  } else {
    ++cursor_.col;
  }
}

void ScreenModel::line_advance() {
  cursor_.col = 1;
  pending_wrap_ = false;
  if (cursor_.row == kRows) cursor_.row = kWindowRows;
  if (cursor_.row == kWindowRows) {
    scroll_window();
  } else {
    ++cursor_.row;
  }
}

void ScreenModel::put_printable(std::uint8_t byte) {
  if (pending_wrap_) line_advance();
  write_cell(cursor_, byte);
  advance_column();
}

void ScreenModel::put_char(std::uint8_t byte) {
  switch (byte) {
    case 7:
      ++bells_;
      return;
    case 9:
      do put_printable(' ');
      while (!pending_wrap_ && (cursor_.col - 1) % 8 != 0);
      return;
    case 10:
    case 13:
      line_advance();
      return;
    case 11:
      home();
      return;
    case 12:
      clear_screen();
      return;
    case 28:  // right
      pending_wrap_ = false;
      if (cursor_.col == kCols) {
        if (cursor_.row < kWindowRows) {
          ++cursor_.row;
          cursor_.col = 1;
        } else {
          cursor_.col = kCols;
        }
      } else {
        ++cursor_.col;
      }
      return;
    case 29:  // left
      if (pending_wrap_) {
        pending_wrap_ = false;
        cursor_.col = kCols - 1;
      } else if (cursor_.col > 1) {
        --cursor_.col;
      } else if (cursor_.row > 1 && cursor_.row < kRows) {
        --cursor_.row;
        cursor_.col = kCols;
      }
      return;
    case 30:  // up
      if (cursor_.row > 1 && cursor_.row < kRows) --cursor_.row;
      return;
    case 31:  // down
      if (cursor_.row < kWindowRows) ++cursor_.row;
      return;
    default:
      put_printable(byte);
  }
}

void ScreenModel::put_text(std::string_view text) {
  const int room = pending_wrap_ ? 0 : kCols + 1 - cursor_.col;
  if (static_cast<int>(text.size()) > room && cursor_.col != 1) line_advance();
  for (char c : text) put_char(static_cast<std::uint8_t>(c));
}

void ScreenModel::put_line(std::string_view text) {
  put_text(text);
  line_advance();
}

void ScreenModel::line_feed() {
  const int col = cursor_.col;
  const bool pending = pending_wrap_;
  line_advance();
  cursor_.col = col;
  pending_wrap_ = pending;
}

void ScreenModel::put_glyph_keeping_attribute(std::uint8_t byte) {
  if (pending_wrap_) line_advance();
  Cell& cell = grid_[cursor_.row - 1][cursor_.col - 1];
  cell = Cell{byte, cell.attr, true};
  advance_column();
}

void ScreenModel::step_back() {
  if (pending_wrap_) {
    pending_wrap_ = false;
  } else if (cursor_.col > 1) {
    --cursor_.col;
  } else if (cursor_.row > 1) {
    --cursor_.row;
    cursor_.col = kCols;
  }
}

void ScreenModel::take_cursor(platform::Position where) {
  cursor_ = platform::clipped(where);
  pending_wrap_ = false;
  if (cursor_.row == kRows) line_advance();
}

void ScreenModel::take_screen(const std::array<std::uint8_t, 4000>& cells) {
  std::size_t at = 0;
  for (auto& row : grid_) {
    for (auto& cell : row) {
      cell.glyph = cells[at];
      cell.attr = Attribute{cells[at + 1]};
      cell.known = true;
      at += 2;
    }
  }
}

void ScreenModel::forget_cells() {
  for (auto& row : grid_)
    for (auto& cell : row) cell.known = false;
}

}  // namespace ivra::console
