#pragma once
// The screen's writer: it mirrors the screen model on an ECMA-48/xterm
// terminal with the sequences of sequences.hpp (the session adds a few from
// the same list: the input modes, the cursor question). It keeps a shadow of
// what the terminal shows and tracks the terminal's cursor and colours, so
// that a frame costs only the cells whose look changed (a blank shows only
// its background), the cheapest moves between them and the smallest colour
// changes they need.
// After a write in column 80 the cursor's column is not known (terminals
// disagree on it), so the next move there is a CR or an absolute one.
// Pure: it returns bytes, the caller writes them in one write().

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.hpp"
#include "platform/posix/terminal_kind.hpp"

namespace ivra::platform::posix {

class Renderer {
 public:
  static constexpr int kUnknownColumn = 0;

  // `start_cursor`: where the terminal's cursor stands when the run begins.
  Renderer(TerminalKind kind, Position start_cursor);

  // The modes of the run: autowrap off and rows 1-24 as the scroll region,
  // with the cursor put back where it stood (setting the region homes it).
  std::string enter();
  // What makes the terminal show `frame`; empty when it shows it already.
  std::string render(const Frame& frame);
  // The terminal was handed to someone else (a child program) and given back
  // with its cursor at `cursor`: every cell, the colours, the cursor mark and
  // the modes are unknown. The next enter() and render() assume nothing.
  void forget(Position cursor);
  // The terminal may have redrawn itself (a resize): repaint every known cell
  // at the next render, re-sending the modes through enter().
  void invalidate();
  // The colours are drawn another way from now on (the terminal said what
  // it takes): every cell is painted again at the next render.
  void set_colours(ColourMode colours);
  // How large the terminal is (0: not known). On a terminal of exactly
  // 80x25 the erase sequences that run to its edge (EL, ED) draw blanks;
  // on a larger one (or one of unknown size) they would colour cells outside
  // the screen, so only ECH, which stops at column 80, does, and a scroll
  // brings in rows in the default background.
  void set_extent(int rows, int cols);
  // The whole terminal is erased in the default background by the next
  // render (the start of a run, a resize): nothing another program left
  // outside the screen stays.
  void erase_terminal();
  // Hands the terminal back: the scroll region and the colours reset,
  // `found` (what puts back the modes, the cursor's look and whatever else
  // the terminal was found with), and the cursor at `cursor`. Safe to send
  // more than once.
  std::string leave(Position cursor, std::string_view found) const;
  // Offsets in the last render()'s bytes where the drawing of a row begins:
  // a long burst can be cut there into pieces a slow link shows one by one.
  const std::vector<std::size_t>& row_starts() const { return row_starts_; }

 private:
  // A way from the terminal's cursor to a cell: an absolute CUP, or a
  // vertical part followed by a horizontal one, priced in bytes.
  struct Move {
    enum class Vertical { none, up, down, line_feeds };
    enum class Horizontal { none, cr, backspaces, left, right, rewrite, cr_right, cr_rewrite };
    bool cup = true;
    Vertical vertical = Vertical::none;
    Horizontal horizontal = Horizontal::none;
    std::optional<Attribute> rewrite_attr;  // the colour a rewrite writes in
    int cost = 0;
  };

  // `target_attr`: the colour the cell reached is drawn in next, if any.
  Move plan_move(const Grid& grid, Position from, Position to,
                 std::optional<Attribute> target_attr) const;
  void move_to(std::string& out, const Grid& grid, Position to,
               std::optional<Attribute> target_attr);
  // Along `row` from column `from` to column `to`: the cheapest horizontal
  // part of a move, once the row is reached.
  void plan_horizontal(const Grid& grid, int row, int from, int to,
                       std::optional<Attribute> target_attr, Move::Vertical vertical,
                       int vertical_cost, Move& best) const;
  // Bytes of writing columns [from, to) of `row` again in `attr` so that
  // they look as the terminal shows them, or -1 when they cannot be (not
  // known, not drawn yet, or in a colour that would change their look).
  int rewrite_cost(const Grid& grid, int row, int from, int to,
                   std::optional<Attribute> attr) const;
  void write_cell(std::string& out, Position at, const Cell& cell);
  // Draws the cell at `at` and maybe more of its row at once: a run of
  // blanks erased, a run of one character repeated. Returns the last column
  // drawn.
  int draw_from(std::string& out, const Grid& grid, Position at);
  bool needs_paint(const Grid& grid, int row, int col) const;
  // The first cell after `after` in reading order that needs painting.
  std::optional<Position> next_to_paint(const Grid& grid, Position after) const;
  int move_cost_from(const Grid& grid, Position from, std::optional<Position> to) const;
  // A cleared screen (every cell known, nearly all one blank): ED.
  bool erase_screen(std::string& out, const Grid& grid);
  void set_attr(std::string& out, Attribute attr);
  // Whether it moved the cursor and scrolled what shows.
  bool scroll(std::string& out, const Grid& grid, int count);
  void show_mark(std::string& out, const Frame& frame);

  TerminalKind kind_;
  Grid shadow_{};
  std::array<std::array<bool, kCols>, kRows> valid_{};  // does the shadow cell match the terminal?
  Position cursor_;  // the terminal's cursor; column kUnknownColumn after a write in column 80
  std::optional<Attribute>
      sgr_attr_;               // what the terminal's SGR state draws in; empty when not known
  bool sgr_default_ = false;   // the terminal's SGR state is the default one (after CSI 0m)
  int visible_ = -1;           // is the terminal's cursor shown: 1, 0, -1 unknown
  int shape_ = -1;             // the CursorMark whose shape the terminal shows, -1 unknown
  bool modes_set_ = false;     // autowrap off and the scroll region in force
  bool exact_extent_ = false;  // the terminal is exactly 80x25
  bool erase_due_ = false;     // the next render erases the whole terminal first
  std::vector<std::size_t> row_starts_;
};

}  // namespace ivra::platform::posix
