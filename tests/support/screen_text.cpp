/*
 * Turns rows of a screen grid into strings a test can compare, with rows and columns counted from
 * 1 and expected to lie inside the grid.
 */
#include "support/screen_text.hpp"

#include <cstdio>

namespace ivra::test {

std::string row_text(const platform::Grid& grid, int row) {
  std::string text;
  for (const auto& cell : grid[row - 1]) text += static_cast<char>(cell.glyph);
  return text;
}

std::string row_trimmed(const platform::Grid& grid, int row) {
  std::string text = row_text(grid, row);
  // In a row of blanks the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string row_attrs(const platform::Grid& grid, int row, int from_col, int to_col) {
  std::string out;
  for (int col = from_col; col <= to_col; ++col) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", grid[row - 1][col - 1].attr.byte);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

}  // namespace ivra::test
