#pragma once
// The display the console draws on: a 25x80 grid of code page 437 cells.
// The console hands over a whole frame after every operation; the display
// makes the device show it before returning.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/attribute.hpp"

namespace ivra::platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kWindowRows = 24;  // the text window; row 25 never scrolls

struct Cell {
  std::uint8_t glyph = ' ';
  Attribute attr;
  // False while the program has not written the cell since it took the
  // display over (or since a child program ran): the device shows whatever
  // it showed before, and nobody must paint over it.
  bool known = false;

  friend bool operator==(const Cell&, const Cell&) = default;
};

using Row = std::array<Cell, kCols>;
using Grid = std::array<Row, kRows>;  // grid[row - 1][col - 1]

// The text window scrolls up `count` rows (its whole height at most): its
// other rows move up as many, the rows that come in at its foot are filled
// with `blank`, and row 25 stays. `Rows`: anything indexed by row, 0-based.
template <class Rows, class Blank>
void scroll_window(Rows& rows, int count, const Blank& blank) {
  const int n = std::clamp(count, 0, kWindowRows);
  std::move(rows.begin() + n, rows.begin() + kWindowRows, rows.begin());
  for (int row = kWindowRows - n; row < kWindowRows; ++row) rows[row].fill(blank);
}

enum class CursorMark { hidden, normal, insert };

struct Position {
  int row = 1;  // 1..25
  int col = 1;  // 1..80
  friend bool operator==(const Position&, const Position&) = default;
};

// A position brought onto the screen, as one a terminal reported.
constexpr Position clipped(Position p) {
  return {p.row < 1       ? 1
          : p.row > kRows ? kRows
                          : p.row,
          p.col < 1       ? 1
          : p.col > kCols ? kCols
                          : p.col};
}

struct Frame {
  const Grid& grid;
  // A write in column 80 leaves the cursor there, with the wrap pending.
  Position cursor;
  CursorMark mark;
  // How many times the text window (rows 1-24) scrolled up by one row since
  // the previous frame. The display scrolls its own copy as many times before
  // it compares cells, so that a scroll costs a scroll, not a repaint.
  int scrolls;
  // Bells sounded since the previous frame.
  int bells;
  // The colour the next character is written in, when known: a display may
  // ready it while the program waits for a key, so that the key's echo is
  // the character alone.
  std::optional<Attribute> pen = std::nullopt;
};

class Display {
 public:
  virtual ~Display() = default;
  // Makes the device show `frame`, in one write. Cells that are not known are
  // left alone. A frame that changes nothing writes nothing.
  virtual void present(const Frame& frame) = 0;
  // Someone else (a child program) may have drawn anywhere: nothing the
  // display believes about the device holds any longer.
  virtual void forget() = 0;
  // Where the device's cursor stands now (after a child ran). 1-based.
  virtual Position read_cursor() = 0;
  // Where the device's cursor stood when the program started, rows past 25
  // and columns past 80 already clipped.
  virtual Position start_cursor() const = 0;
};

}  // namespace ivra::platform
