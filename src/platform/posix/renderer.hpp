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
  // Hands the terminal back: modes reset, default colours, the cursor shown
  // in the user's shape at `cursor`. Safe to send more than once.
  std::string leave(Position cursor) const;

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
  Move plan_move(const Grid& grid, Position to, std::optional<Attribute> target_attr) const;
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
  void set_attr(std::string& out, Attribute attr);
  // Whether it moved the cursor and scrolled what shows.
  bool scroll(std::string& out, const Grid& grid, int count);
  void show_mark(std::string& out, const Frame& frame);

  TerminalKind kind_;
  Grid shadow_{};
  std::array<std::array<bool, kCols>, kRows> valid_{};  // does the shadow cell match the terminal?
  Position cursor_;  // the terminal's cursor; column kUnknownColumn after a write in column 80
  std::optional<Attribute>
      sgr_attr_;            // what the terminal's SGR state draws in; empty when not known
  int visible_ = -1;        // is the terminal's cursor shown: 1, 0, -1 unknown
  int shape_ = -1;          // the CursorMark whose shape the terminal shows, -1 unknown
  bool modes_set_ = false;  // autowrap off and the scroll region in force
};

}  // namespace ivra::platform::posix
