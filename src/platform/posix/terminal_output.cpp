#include "platform/posix/terminal_output.hpp"

#include <sys/ioctl.h>
#include <time.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/posix/sequences.hpp"
#include "platform/posix/tty_io.hpp"

namespace ivra::platform::posix {

std::optional<WindowSize> window_size(int tty) {
  winsize ws{};
  if (::ioctl(tty, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return WindowSize{ws.ws_row, ws.ws_col};
}

bool tmux_status_line_on() {
  // tmux's own answer, from the server the TMUX variable names: "on" is one
  // status row ("off", or 2 to 5 rows, make the hint wrong).
  FILE* tmux = ::popen("tmux display-message -p '#{status}' 2>/dev/null", "r");
  if (tmux == nullptr) return false;
  char answer[16] = {};
  const bool read = std::fgets(answer, sizeof answer, tmux) != nullptr;
  ::pclose(tmux);
  return read && std::string_view(answer) == "on\n";
}

std::string tmux_row_hint(bool status_line_on, WindowSize size) {
  if (!status_line_on || size.rows != kRows - 1 || size.cols < kCols) return {};
  return " Inside tmux the status line takes a row: turn it off (tmux set status off) or make "
         "the window 1 row taller.";
}

TerminalOutput::TerminalOutput(int tty, SignalGuard& signals, Options options,
                               std::function<void(std::size_t)> written)
    : tty_(tty), signals_(signals), options_(std::move(options)), written_(std::move(written)) {}

void TerminalOutput::write(const std::string& bytes) {
  if (bytes.empty()) return;
  if (options_.on_write) options_.on_write(bytes);
  TerminalWriteBlock block;
  (void)write_all(tty_, bytes);  // a terminal that has gone shows up as the end of its input
  if (written_) written_(bytes.size());
}

void TerminalOutput::write_burst(const std::string& bytes) {
  std::size_t begin = 0;
  std::size_t limit = kFirstPiece;
  while (options_.pieces && bytes.size() - begin > limit) {
    // The last row start that keeps the piece within the limit, or the
    // first after it for a row longer than that.
    std::size_t cut = 0;
    for (const std::size_t start : row_starts_) {
      // The modes and the like before the first row go with it.
      if (start <= begin || start == row_starts_.front()) continue;
      if (start <= begin + limit || cut == 0) cut = start;
      if (start > begin + limit) break;
    }
    if (cut == 0) break;
    write(bytes.substr(begin, cut - begin));
    const auto gap = std::chrono::duration_cast<std::chrono::nanoseconds>(options_.piece_gap);
    timespec t{static_cast<time_t>(gap.count() / 1'000'000'000),
               static_cast<long>(gap.count() % 1'000'000'000)};
    if (gap.count() > 0) ::nanosleep(&t, nullptr);
    begin = cut;
    limit = kPiece;
  }
  write(bytes.substr(begin));
  row_starts_.clear();
}

void TerminalOutput::start(const TerminalKind& kind, Position cursor) {
  kind_ = kind;
  start_cursor_ = cursor;
  // The drawing modes go out with the first frame.
  renderer_.emplace(kind_, cursor);
  take_extent(window_size(tty_));
}

void TerminalOutput::take_extent(const std::optional<WindowSize>& size) {
  renderer_->set_extent(size ? size->rows : 0, size ? size->cols : 0);
  // What another program left right of column 80 or below row 25 would
  // stay there for the whole run (and scroll with the text window).
  if (!size || size->rows != kRows || size->cols != kCols) renderer_->erase_terminal();
}

void TerminalOutput::keep(const Frame& frame) {
  if (!kept_) kept_ = Kept{};
  kept_->grid = frame.grid;
  kept_->cursor = frame.cursor;
  kept_->mark = frame.mark;
  kept_->pen = frame.pen;
  kept_->due = true;
  scrolls_due_ += frame.scrolls;
  bells_due_ += frame.bells;
}

void TerminalOutput::drop_due() {
  scrolls_due_ = 0;
  bells_due_ = 0;
  if (kept_) kept_->due = false;
}

std::string TerminalOutput::pending(bool repaint, std::string modes) {
  std::string out = std::move(modes);
  row_starts_.clear();
  if (repaint) {
    renderer_->invalidate();
    scrolls_due_ = 0;  // every cell is painted anyway
    if (kept_) kept_->due = true;
  }
  if (kept_ && (kept_->due || bells_due_ > 0)) {
    const std::size_t before = out.size();
    out += renderer_->render(
        Frame{kept_->grid, kept_->cursor, kept_->mark, scrolls_due_, bells_due_, kept_->pen});
    for (const std::size_t start : renderer_->row_starts()) row_starts_.push_back(before + start);
  } else if (bells_due_ > 0) {
    out.append(static_cast<std::size_t>(bells_due_), '\a');
  }
  if (kept_) kept_->due = false;
  scrolls_due_ = 0;
  bells_due_ = 0;
  return out;
}

void TerminalOutput::forget(Position at) {
  // The modes go out again with the next frame.
  renderer_->forget(at);
  if (!kept_) return;
  kept_->cursor = at;
  kept_->due = false;
  for (auto& row : kept_->grid)
    for (auto& cell : row) cell.known = false;
}

std::optional<std::string> TerminalOutput::take_size() {
  const auto size = window_size(tty_);
  if (!size || (size->rows >= kRows && size->cols >= kCols)) {
    take_extent(size);
    return std::nullopt;
  }
  // With autowrap on and no scroll region the line below is readable at
  // any size (the input modes stay: the run goes on).
  return renderer_->leave(Position{1, 1},
                          std::string(seq::kCursorShow) + std::string(seq::kAutowrapOn)) +
         std::string(seq::kEraseScreen) + std::string(seq::kHome) + "The installer needs " +
         std::to_string(kCols) + "x" + std::to_string(kRows) + "; this terminal is " +
         std::to_string(size->cols) + "x" + std::to_string(size->rows) + ". Enlarge it." +
         tmux_row_hint(kind_.in_tmux && size->rows == kRows - 1 && tmux_status_line_on(), *size);
}

Position TerminalOutput::cursor() const {
  if (!kept_) return start_cursor_;
  return clipped(kept_->cursor);
}

std::string TerminalOutput::leave(bool too_small, bool to_child) const {
  const std::string found = to_child ? modes_back_ : modes_back_ + colours_back_;
  // Too small, the terminal shows the line asking to enlarge it: it goes,
  // so that what comes after the program starts on a clean screen.
  return too_small ? renderer_->leave(Position{1, 1}, found) + std::string(seq::kEraseScreen)
                   : renderer_->leave(cursor(), found);
}

void TerminalOutput::set_colours(ColourMode colours) {
  kind_.colours = colours;
  if (renderer_) renderer_->set_colours(colours);
  if (kept_) kept_->due = true;
}

TerminalOutput::EndCursor TerminalOutput::end_cursor(bool by_signal) const {
  // Nothing drawn: the cursor stays where it was found.
  if (!kept_) return {cursor()};
  if (prompt_row_ && (line_follows_ || by_signal)) return {{*prompt_row_, 1}};
  // Whatever comes next (the shell's prompt) starts at a row's start, and
  // never over what the screen shows.
  const Position at = cursor();
  if (at.col == 1) return {at};
  bool drawn = false;
  const Row& row = kept_->grid[static_cast<std::size_t>(at.row - 1)];
  for (int col = 1; col < at.col && !drawn; ++col) {
    const Cell& cell = row[static_cast<std::size_t>(col - 1)];
    const bool blank_glyph = cell.glyph == ' ' || cell.glyph == 0 || cell.glyph == 0xFF;
    drawn = cell.known && (!blank_glyph || cell.attr.background() != 0);
  }
  if (!drawn) return {{at.row, 1}};
  if (at.row < kRows) return {{at.row + 1, 1}};
  return {{at.row, 1}, true};
}

std::string TerminalOutput::end(bool too_small, bool by_signal) const {
  if (too_small) return leave(true);
  const EndCursor back = end_cursor(by_signal);
  return renderer_->leave(back.at, modes_back_ + colours_back_) + (back.line_feed ? "\n" : "");
}

const std::string& TerminalOutput::publish_reset(bool too_small) {
  if (!renderer_) return published_reset_;
  std::string reset = end(too_small, true);
  if (reset != published_reset_) {
    signals_.publish_reset(reset);
    published_reset_ = std::move(reset);
  }
  return published_reset_;
}

}  // namespace ivra::platform::posix
