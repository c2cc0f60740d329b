#pragma once
// Reading a screen in tests: rows as text, attributes as hex maps.

#include <string>

#include "platform/display.hpp"

namespace ivra::test {

// Row `row` (1-based) as its code page 437 bytes, trailing blanks kept.
std::string row_text(const platform::Grid& grid, int row);
// The same with trailing blanks removed.
std::string row_trimmed(const platform::Grid& grid, int row);
// The attributes of row `row` as two hex digits per cell, separated by blanks.
std::string row_attrs(const platform::Grid& grid, int row, int from_col = 1, int to_col = 80);

}  // namespace ivra::test
