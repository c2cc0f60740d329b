#include "platform/posix/renderer.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/posix/cp437.hpp"
#include "platform/posix/render_moves.hpp"
#include "platform/posix/sequences.hpp"
#include "platform/posix/sgr.hpp"

namespace ivra::platform::posix {

namespace {

// A blank shows its background alone: its foreground and blink are never
// seen (underline and reverse, which would show, are never drawn).
bool blank(std::uint8_t glyph) {
  return glyph == ' ' || glyph == 0;
}

// Does a cell showing `shown` look like `want`?
bool looks_same(const Cell& shown, const Cell& want) {
  if (blank(shown.glyph) && blank(want.glyph))
    return shown.attr.background() == want.attr.background();
  return shown.glyph == want.glyph && shown.attr == want.attr;
}

}  // namespace

Renderer::Renderer(TerminalKind kind, Position start_cursor)
    : kind_(kind), cursor_(clipped(start_cursor)) {}

void Renderer::set_colours(ColourMode colours) {
  if (kind_.colours == colours) return;
  kind_.colours = colours;
  // Every cell is painted again in the new colours.
  invalidate();
}

std::string Renderer::enter() {
  // Setting the region homes the cursor; the tracked position is put back so
  // that a frame which moves nothing leaves the cursor where it stood.
  std::string out(seq::kAutowrapOff);
  out += seq::kWindowRegion;
  if (cursor_.col == kUnknownColumn) cursor_ = {1, 1};
  if (cursor_ != Position{1, 1}) append_cup(out, cursor_);
  modes_set_ = true;
  return out;
}

void Renderer::forget(Position cursor) {
  invalidate();
  cursor_ = clipped(cursor);
}

void Renderer::invalidate() {
  // The cursor is put back by enter(); what else the terminal did while it
  // redrew itself is anyone's guess, so the colours and the mark go too.
  for (auto& row : valid_) row.fill(false);
  sgr_attr_.reset();
  sgr_default_ = false;
  visible_ = -1;
  shape_ = -1;
  modes_set_ = false;
}

std::string Renderer::leave(Position cursor, std::string_view found) const {
  // CSI r homes the cursor, so the final placement comes last.
  std::string out(seq::kRegionReset);
  out += seq::kSgrReset;
  out += found;
  const Position at = clipped(cursor);
  append_cup(out, at);
  return out;
}

void Renderer::set_extent(int rows, int cols) {
  exact_extent_ = rows == kRows && cols == kCols;
}

void Renderer::erase_terminal() {
  erase_due_ = true;
}

bool Renderer::needs_paint(const Grid& grid, int row, int col) const {
  const Cell& want = grid[row - 1][col - 1];
  return want.known && !(valid_[row - 1][col - 1] && looks_same(shadow_[row - 1][col - 1], want));
}

std::optional<Position> Renderer::next_to_paint(const Grid& grid, Position after) const {
  for (int row = after.row; row <= kRows; ++row) {
    for (int col = row == after.row ? after.col + 1 : 1; col <= kCols; ++col) {
      if (needs_paint(grid, row, col)) return Position{row, col};
    }
  }
  return std::nullopt;
}

int Renderer::move_cost_from(const Grid& grid, Position from, std::optional<Position> to) const {
  if (!to || from == *to) return 0;
  return plan_move(grid, from, *to, grid[to->row - 1][to->col - 1].attr).cost;
}

std::string Renderer::render(const Frame& frame) {
  std::string out;
  row_starts_.clear();
  // Without the modes a scroll would take row 25 along and a write in column
  // 80 would wrap: whoever forgot to call enter() still gets a sound frame.
  if (!modes_set_) out = enter();
  const Grid& grid = frame.grid;

  // Hidden before anything is drawn, so that the mark does not run across
  // the screen with the drawing.
  if (frame.mark == CursorMark::hidden && visible_ != 0) {
    out += seq::kCursorHide;
    visible_ = 0;
  }

  std::string body;
  bool moved = false;
  if (erase_due_) {
    // In the default background: outside the screen is blank, not black.
    erase_due_ = false;
    body += seq::kSgrReset;
    body += seq::kEraseScreen;
    sgr_attr_.reset();
    sgr_default_ = true;
    for (auto& row : valid_) row.fill(false);
    moved = true;
  }
  if (scroll(body, grid, frame.scrolls)) moved = true;
  if (erase_screen(body, grid)) moved = true;
  std::vector<std::size_t> starts;
  int last_row = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      if (!needs_paint(grid, row, col)) continue;
      if (row != last_row) {
        starts.push_back(body.size());
        last_row = row;
      }
      const Cell& want = grid[row - 1][col - 1];
      if (cursor_ != Position{row, col}) {
        // Text running on along the row, or on to the next one, takes the
        // mark along as typing does; any other move jumps away from it.
        const bool runs_on =
            (row == cursor_.row && cursor_.col != kUnknownColumn && col > cursor_.col) ||
            (row == cursor_.row + 1 && col == 1);
        if (!runs_on || body.empty()) moved = true;
        move_to(body, grid, {row, col}, want.attr);
      }
      col = draw_from(body, grid, {row, col});
    }
  }
  // A shown mark stays up while the drawing starts where it stands and runs
  // on from there (a typed or pasted text echoed at it); drawing away from
  // it hides it first.
  if (moved && visible_ != 0) {
    out += seq::kCursorHide;
    visible_ = 0;
  }
  for (const std::size_t start : starts) row_starts_.push_back(out.size() + start);
  out += body;

  if (frame.mark != CursorMark::hidden) {
    show_mark(out, frame);
    // The echo of the next key is then the character alone.
    if (frame.pen) set_attr(out, *frame.pen);
  }
  if (frame.bells > 0) out.append(static_cast<std::size_t>(frame.bells), '\a');
  return out;
}

bool Renderer::erase_screen(std::string& out, const Grid& grid) {
  // ED runs to the terminal's edges and needs the current background there.
  if (!exact_extent_ || !kind_.back_colour_erase) return false;
  std::array<int, 8> blanks{};
  for (const auto& row : grid) {
    for (const Cell& cell : row) {
      if (!cell.known) return false;  // never painted, never erased
      if (blank(cell.glyph)) ++blanks[cell.attr.background()];
    }
  }
  const int background =
      static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  int saved = 0;  // blanks that would be painted otherwise
  int lost = 0;   // cells that show right now and would have to be painted again
  std::optional<Attribute> attr;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell& want = grid[row - 1][col - 1];
      const bool erased_look = blank(want.glyph) && want.attr.background() == background;
      if (erased_look && !attr) attr = want.attr;
      if (needs_paint(grid, row, col)) {
        if (erased_look) ++saved;
      } else if (!erased_look) {
        ++lost;
      }
    }
  }
  // A few hundred blanks cost a few bytes a row with EL: ED is for a screen
  // that was cleared, not for one that changed in a corner.
  if (!attr || saved < 400 || lost * 20 > saved) return false;
  set_attr(out, sgr_attr_ && sgr_attr_->background() == background ? *sgr_attr_ : *attr);
  out += seq::kEraseScreen;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) shadow_[row][col] = Cell{' ', *sgr_attr_, true};
    valid_[row].fill(true);
  }
  return true;
}

int Renderer::draw_from(std::string& out, const Grid& grid, Position at) {
  const auto& row = grid[at.row - 1];
  const Cell& want = row[at.col - 1];
  if (blank(want.glyph) && kind_.back_colour_erase) {
    // The run of blanks in this background from here, and the last of them
    // that does not look right yet.
    int end = at.col;
    int last = at.col;
    while (end < kCols) {
      const Cell& next = row[end];
      if (!next.known || !blank(next.glyph) || next.attr.background() != want.attr.background())
        break;
      ++end;
      if (needs_paint(grid, at.row, end)) last = end;
    }
    const int count = last - at.col + 1;
    const bool to_edge = end == kCols && exact_extent_;
    const int erase_cost =
        to_edge ? static_cast<int>(seq::kEraseToRowEnd.size()) : counted_cost(count);
    // An erase leaves the cursor where it was; spaces take it along.
    const std::optional<Position> next = next_to_paint(grid, {at.row, to_edge ? kCols : last});
    const Position after_spaces{at.row, last == kCols ? kUnknownColumn : last + 1};
    if (erase_cost + move_cost_from(grid, at, next) <
        count + move_cost_from(grid, after_spaces, next)) {
      Attribute attr = want.attr;
      if (sgr_attr_ && sgr_attr_->background() == attr.background()) attr = *sgr_attr_;
      set_attr(out, attr);
      const int upto = to_edge ? kCols : last;
      if (to_edge) {
        out += seq::kEraseToRowEnd;
      } else {
        append_counted(out, count, seq::kEraseCharacters);
      }
      for (int col = at.col; col <= upto; ++col) {
        shadow_[at.row - 1][col - 1] = Cell{' ', attr, true};
        valid_[at.row - 1][col - 1] = true;
      }
      return upto;
    }
  }
  write_cell(out, at, want);
  // tmux, the one terminal known to repeat, repeats only a character of one
  // byte: after a multi-byte one CSI n b does nothing there.
  if (blank(want.glyph) || !kind_.repeat || cp437_utf8(want.glyph).size() != 1) return at.col;
  // The same character again and again: written once and repeated.
  int end = at.col;
  while (end < kCols && row[end].known && row[end].glyph == want.glyph &&
         row[end].attr == want.attr && needs_paint(grid, at.row, end + 1))
    ++end;
  const int more = end - at.col;
  const int glyph_bytes = static_cast<int>(cp437_utf8(want.glyph).size());
  if (more < 1 || counted_cost(more) >= more * glyph_bytes) return at.col;
  append_counted(out, more, seq::kRepeatLast);
  for (int col = at.col + 1; col <= end; ++col) {
    shadow_[at.row - 1][col - 1] = shadow_[at.row - 1][at.col - 1];
    valid_[at.row - 1][col - 1] = true;
  }
  cursor_.col = end == kCols ? kUnknownColumn : end + 1;
  return end;
}

bool Renderer::scroll(std::string& out, const Grid& grid, int count) {
  if (count <= 0) return false;
  if (count >= kWindowRows) {
    // Everything in the window has been replaced by scrolled-in rows, which
    // the model knows: repainting them is all that is left to do.
    for (int row = 0; row < kWindowRows; ++row) valid_[row].fill(false);
    return false;
  }
  // From column 1 a line feed leaves the cursor in column 1 whether or not
  // the terminal adds a carriage return to it.
  move_to(out, grid, {kWindowRows, 1}, std::nullopt);
  // The terminal fills the new rows across its whole width, in the current
  // background where it erases so. On an 80x25 one that can be the new row's
  // own background; on a larger one it must be the default, so that nothing
  // shows outside the screen. Elsewhere the rows are painted from the model.
  std::optional<Attribute> fill;
  if (kind_.back_colour_erase && exact_extent_) {
    const Cell& bottom = grid[kWindowRows - 1][0];
    if (bottom.known && blank(bottom.glyph)) {
      Attribute attr = bottom.attr;
      if (sgr_attr_ && sgr_attr_->background() == attr.background()) attr = *sgr_attr_;
      set_attr(out, attr);
    }
    fill = sgr_attr_;
  } else if (kind_.back_colour_erase && !sgr_default_) {
    out += seq::kSgrReset;
    sgr_attr_.reset();
    sgr_default_ = true;
  }
  out.append(static_cast<std::size_t>(count), '\n');
  scroll_window(shadow_, count, Cell{' ', fill.value_or(Attribute{}), true});
  scroll_window(valid_, count, fill.has_value());
  return true;
}

void Renderer::show_mark(std::string& out, const Frame& frame) {
  // A pending wrap shows in column 80, as on the PC.
  const Position at = clipped(frame.cursor);
  if (cursor_ != at) move_to(out, frame.grid, at, std::nullopt);
  const int shape = static_cast<int>(frame.mark);
  if (shape_ != shape) {
    const bool insert = frame.mark == CursorMark::insert;
    if (kind_.linux_console) {
      out += insert ? seq::kLinuxShapeHalf : seq::kLinuxShapeUnderline;
    } else {
      out += insert ? seq::kShapeBlock : seq::kShapeUnderline;
    }
    shape_ = shape;
  }
  if (visible_ != 1) {
    out += seq::kCursorShow;
    visible_ = 1;
  }
}

void Renderer::set_attr(std::string& out, Attribute attr) {
  if (sgr_attr_ == attr) return;
  out += sgr_change(sgr_attr_, attr, kind_.colours);
  sgr_attr_ = attr;
  sgr_default_ = false;
}

void Renderer::write_cell(std::string& out, Position at, const Cell& cell) {
  // A blank needs only its background: it keeps whatever foreground is in
  // force, and the shadow records what the terminal was really given.
  Attribute attr = cell.attr;
  if (blank(cell.glyph) && sgr_attr_ && sgr_attr_->background() == attr.background())
    attr = *sgr_attr_;
  set_attr(out, attr);
  out += cp437_utf8(cell.glyph);
  shadow_[at.row - 1][at.col - 1] = Cell{cell.glyph, attr, true};
  valid_[at.row - 1][at.col - 1] = true;
  // Autowrap is off, and where a write in column 80 leaves the cursor
  // depends on the terminal and its width.
  cursor_.col = at.col == kCols ? kUnknownColumn : at.col + 1;
}

int Renderer::rewrite_cost(const Grid& grid, int row, int from, int to,
                           std::optional<Attribute> attr) const {
  if (from >= to || !attr) return -1;
  int cost = 0;
  for (int col = from; col < to; ++col) {
    const Cell& want = grid[row - 1][col - 1];
    const Cell& shown = shadow_[row - 1][col - 1];
    if (!want.known || !valid_[row - 1][col - 1] || !looks_same(shown, want) ||
        !looks_same(shown, Cell{shown.glyph, *attr, true})) {
      return -1;
    }
    cost += static_cast<int>(cp437_utf8(shown.glyph).size());
  }
  return cost;
}

void Renderer::plan_horizontal(const Grid& grid, int row, int from, int to,
                               std::optional<Attribute> target_attr, Move::Vertical vertical,
                               int vertical_cost, Move& best) const {
  auto consider = [&](Move::Horizontal kind, int cost,
                      std::optional<Attribute> rewrite_attr = std::nullopt) {
    if (cost < 0) return;
    cost += vertical_cost;
    if (cost < best.cost) {
      best.cost = cost;
      best.horizontal = kind;
      best.cup = false;
      best.vertical = vertical;
      best.rewrite_attr = rewrite_attr;
    }
  };
  // A gap is written again in the colour in force, or in the one the target
  // needs next (its change is paid for anyway).
  auto consider_rewrite = [&](Move::Horizontal kind, int start, int prefix) {
    for (const std::optional<Attribute> attr : {sgr_attr_, target_attr}) {
      const int cost = rewrite_cost(grid, row, start, to, attr);
      if (cost >= 0) consider(kind, prefix + cost, attr);
    }
  };
  const bool known = from != kUnknownColumn;
  if (known && from == to) {
    consider(Move::Horizontal::none, 0);
    return;
  }
  if (known && to < from) {
    consider(Move::Horizontal::backspaces, from - to);
    consider(Move::Horizontal::left, counted_cost(from - to));
  } else if (known) {
    consider(Move::Horizontal::right, counted_cost(to - from));
    consider_rewrite(Move::Horizontal::rewrite, from, 0);
  }
  if (from != 1) {
    if (to == 1) {
      consider(Move::Horizontal::cr, 1);
    } else {
      consider(Move::Horizontal::cr_right, 1 + counted_cost(to - 1));
      consider_rewrite(Move::Horizontal::cr_rewrite, 1, 1);
    }
  }
}

Renderer::Move Renderer::plan_move(const Grid& grid, Position from, Position to,
                                   std::optional<Attribute> target_attr) const {
  Move best;
  best.cup = true;
  best.cost = cup_cost(to);

  auto with_vertical = [&](Move::Vertical vertical, int cost, int from_col) {
    plan_horizontal(grid, to.row, from_col, to.col, target_attr, vertical, cost, best);
  };

  const int rows = to.row - from.row;
  if (rows == 0) {
    with_vertical(Move::Vertical::none, 0, from.col);
  } else if (rows < 0) {
    // Upwards nothing stops the cursor short: the region's top is row 1.
    with_vertical(Move::Vertical::up, counted_cost(-rows), from.col);
  } else if (to.row <= kWindowRows) {
    // Downwards the region's bottom margin stops CUD and makes a line feed
    // scroll, so row 25 is reached only by CUP.
    with_vertical(Move::Vertical::down, counted_cost(rows), from.col);
    with_vertical(Move::Vertical::line_feeds, (from.col != 1 ? 1 : 0) + rows, 1);
  }
  return best;
}

void Renderer::move_to(std::string& out, const Grid& grid, Position to,
                       std::optional<Attribute> target_attr) {
  const Move move = plan_move(grid, cursor_, to, target_attr);
  if (move.cup) {
    append_cup(out, to);
    cursor_ = to;
    return;
  }
  const int rows = to.row - cursor_.row;
  switch (move.vertical) {
    case Move::Vertical::none:
      break;
    case Move::Vertical::up:
      append_counted(out, -rows, seq::kCursorUp);
      break;
    case Move::Vertical::down:
      append_counted(out, rows, seq::kCursorDown);
      break;
    case Move::Vertical::line_feeds:
      if (cursor_.col != 1) out += '\r';
      out.append(static_cast<std::size_t>(rows), '\n');
      cursor_.col = 1;
      break;
  }
  cursor_.row = to.row;

  auto rewrite = [&](int from) {
    set_attr(out, *move.rewrite_attr);
    for (int col = from; col < to.col; ++col) {
      const Cell shown = shadow_[to.row - 1][col - 1];
      write_cell(out, {to.row, col}, Cell{shown.glyph, *move.rewrite_attr, true});
    }
  };
  switch (move.horizontal) {
    case Move::Horizontal::none:
      break;
    case Move::Horizontal::cr:
      out += '\r';
      break;
    case Move::Horizontal::backspaces:
      out.append(static_cast<std::size_t>(cursor_.col - to.col), '\b');
      break;
    case Move::Horizontal::left:
      append_counted(out, cursor_.col - to.col, seq::kCursorLeft);
      break;
    case Move::Horizontal::right:
      append_counted(out, to.col - cursor_.col, seq::kCursorRight);
      break;
    case Move::Horizontal::rewrite:
      rewrite(cursor_.col);
      break;
    case Move::Horizontal::cr_right:
      out += '\r';
      append_counted(out, to.col - 1, seq::kCursorRight);
      break;
    case Move::Horizontal::cr_rewrite:
      out += '\r';
      rewrite(1);
      break;
  }
  cursor_ = to;
}

}  // namespace ivra::platform::posix
