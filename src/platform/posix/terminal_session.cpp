#include "platform/posix/terminal_session.hpp"

#include <sys/ioctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/posix/sequences.hpp"
#include "platform/posix/tty_io.hpp"

namespace ivra::platform::posix {

namespace {

termios mode_of(int tty) {
  termios t{};
  if (::tcgetattr(tty, &t) != 0)
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  return t;
}

termios raw_from(const termios& found) {
  termios raw = found;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// What the terminal sends for Backspace is its erase character.
std::uint8_t erase_byte_of(const termios& found) {
  return found.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
}

void pause_briefly() {
  timespec t{0, 1'000'000L};
  ::nanosleep(&t, nullptr);
}

}  // namespace

std::optional<WindowSize> window_size(int tty) {
  winsize ws{};
  if (::ioctl(tty, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return WindowSize{ws.ws_row, ws.ws_col};
}

namespace {

// tmux's status line takes a row of the window: a pane in an 80x25 window
// has 24.
std::string tmux_hint(bool in_tmux, WindowSize size) {
  if (!in_tmux || size.rows >= kRows) return {};
  return " Inside tmux the status line takes a row: turn it off (tmux set status off) or make "
         "the window " +
         std::to_string(kRows - size.rows) + (size.rows == kRows - 1 ? " row" : " rows") +
         " taller.";
}

}  // namespace

std::optional<std::string> size_refusal(int tty, const TerminalEnvironment& env) {
  const auto size = window_size(tty);
  if (!size || (size->rows >= kRows && size->cols >= kCols)) return std::nullopt;
  return "ivra-install: the terminal is " + std::to_string(size->cols) + " columns by " +
         std::to_string(size->rows) + " rows; the installer needs at least " +
         std::to_string(kCols) + " by " + std::to_string(kRows) + "." +
         tmux_hint(env.tmux != nullptr && *env.tmux != '\0', *size);
}

TerminalSession::TerminalSession(int tty, TerminalKind kind, Options options)
    : tty_(tty),
      kind_(kind),
      options_(std::move(options)),
      found_(mode_of(tty)),
      raw_(raw_from(found_)),
      signals_(tty, found_),
      input_(tty, erase_byte_of(found_), options_.query_wait) {
  // Flushing on the way in drops what was typed before the run, stale
  // replies to someone else's queries included.
  if (::tcsetattr(tty_, TCSAFLUSH, &raw_) != 0)
    throw std::system_error(errno, std::generic_category(), "tcsetattr");
  signals_.publish_reset(input_modes_off(kind));
  // Where COLORTERM did not come along (ssh drops it), the terminal is asked
  // about 24-bit colour in the same round trip as about its cursor.
  std::string ask = input_modes_on(kind);
  if (kind.ask_colours) {
    ask += input_.ask(seq::kAskRgbCapability);
    ask += input_.ask(seq::kAskSgrAfterRgb);
  }
  ask += input_.ask_cursor();
  write(ask);
  start_cursor_ = clipped(input_.await_cursor().value_or(Position{1, 1}));
  if (kind.ask_colours) {
    (void)input_.await_replies();
    while (auto reply = input_.take_string_reply()) {
      if (reply_says_truecolor(*reply)) kind_.colours = ColourMode::truecolor;
    }
  }
  settle_input();
  // The drawing modes go out with the first frame.
  renderer_.emplace(kind_, start_cursor_);
  take_extent();
  publish_reset();
}

TerminalSession::~TerminalSession() {
  try {
    // The end is the last wait: the final screen and the hand-back go out
    // together, and the guard has nothing left to send.
    std::string out = pending_bytes();
    publish_reset();
    out += published_reset_;
    write_in_pieces(out, piece_starts_);
    // No reply may be left for the next program to read.
    (void)input_.await_replies();
    signals_.publish_reset({});
  } catch (...) {
    // Out of memory at the very end: the reset already published will do.
  }
  signals_.restore();
}

Position TerminalSession::cursor() const {
  if (!have_frame_) return start_cursor_;
  return clipped(last_cursor_);
}

void TerminalSession::take_extent() {
  const auto size = window_size(tty_);
  renderer_->set_extent(size ? size->rows : 0, size ? size->cols : 0);
  // What another program left right of column 80 or below row 25 would
  // stay there for the whole run (and scroll with the text window).
  if (!size || size->rows != kRows || size->cols != kCols) renderer_->erase_terminal();
}

void TerminalSession::write_in_pieces(const std::string& bytes,
                                      const std::vector<std::size_t>& starts) {
  std::size_t begin = 0;
  std::size_t limit = kFirstPiece;
  while (options_.pieces && bytes.size() - begin > limit) {
    // The last row start that keeps the piece within the limit, or the
    // first after it for a row longer than that.
    std::size_t cut = 0;
    for (const std::size_t start : starts) {
      // The modes and the like before the first row go with it.
      if (start <= begin || start == starts.front()) continue;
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
}

void TerminalSession::write(const std::string& bytes) {
  if (bytes.empty()) return;
  if (options_.on_write) options_.on_write(bytes);
  TerminalWriteBlock block;
  (void)write_all(tty_, bytes);  // a terminal that has gone shows up as the end of its input
  input_.note_written(bytes.size());
}

void TerminalSession::publish_reset() {
  if (!renderer_) return;
  // Too small, the terminal shows the line asking to enlarge it: it goes,
  // so that what comes after the program starts on a clean screen.
  std::string reset = too_small_ ? renderer_->leave(Position{1, 1}) + std::string(seq::kEraseScreen)
                                 : renderer_->leave(cursor());
  if (reset == published_reset_) return;
  signals_.publish_reset(reset);
  published_reset_ = std::move(reset);
}

void TerminalSession::check_size() {
  const auto size = window_size(tty_);
  repaint_ = true;
  too_small_ = size && (size->rows < kRows || size->cols < kCols);
  publish_reset();
  if (!too_small_) {
    take_extent();
    return;
  }
  // The modes are given back while it is small: with autowrap on and no
  // scroll region the line below is readable at any size.
  write(renderer_->leave(Position{1, 1}) + std::string(seq::kEraseScreen) +
        std::string(seq::kHome) + "The installer needs " + std::to_string(kCols) + "x" +
        std::to_string(kRows) + "; this terminal is " + std::to_string(size->cols) + "x" +
        std::to_string(size->rows) + ". Enlarge it." + tmux_hint(kind_.in_tmux, *size));
}

void TerminalSession::take_signals() {
  const SignalEvents events = signals_.take_events();
  for (int i = 0; i < events.interrupts; ++i) input_.push_key(kBreakKeystroke);
  if (events.continued) {
    // Back from a stop: the shell had the terminal meanwhile.
    ::tcsetattr(tty_, TCSAFLUSH, &raw_);
    repaint_ = true;
  }
  if (events.resized || events.continued) check_size();
}

void TerminalSession::settle_input() {
  input_.settle();
  bells_due_ += input_.take_refused();
}

std::string TerminalSession::pending_bytes() {
  std::string out;
  piece_starts_.clear();
  if (input_modes_due_ || (repaint_ && !too_small_)) out = input_modes_on(kind_);
  input_modes_due_ = false;
  if (too_small_) {
    // Drawing waits until the terminal grows; it is then repainted whole.
    scrolls_due_ = 0;
    bells_due_ = 0;
    frame_due_ = false;
    return out;
  }
  if (repaint_) {
    repaint_ = false;
    renderer_->invalidate();
    scrolls_due_ = 0;  // every cell is painted anyway
    frame_due_ = have_frame_;
  }
  if (have_frame_ && (frame_due_ || bells_due_ > 0)) {
    const std::size_t before = out.size();
    out += renderer_->render(
        Frame{last_grid_, last_cursor_, last_mark_, scrolls_due_, bells_due_, last_pen_});
    for (const std::size_t start : renderer_->row_starts()) piece_starts_.push_back(before + start);
  } else if (bells_due_ > 0) {
    out.append(static_cast<std::size_t>(bells_due_), '\a');
  }
  frame_due_ = false;
  scrolls_due_ = 0;
  bells_due_ = 0;
  return out;
}

void TerminalSession::show() {
  take_signals();
  const std::string out = pending_bytes();
  write_in_pieces(out, piece_starts_);
  publish_reset();
}

void TerminalSession::repaint_if_needed() {
  take_signals();
  if (repaint_ && !too_small_) show();
}

void TerminalSession::present(const Frame& frame) {
  last_grid_ = frame.grid;
  last_cursor_ = frame.cursor;
  last_mark_ = frame.mark;
  last_pen_ = frame.pen;
  have_frame_ = true;
  frame_due_ = true;
  scrolls_due_ += frame.scrolls;
  bells_due_ += frame.bells;
}

void TerminalSession::forget() {
  // Back from a child, the input modes go with the question in one write.
  std::string ask = input_modes_due_ ? input_modes_on(kind_) : std::string();
  input_modes_due_ = false;
  show();
  ask += input_.ask_cursor();
  write(ask);
  const Position at = clipped(input_.await_cursor().value_or(cursor()));
  settle_input();
  // The modes go out again with the next frame.
  renderer_->forget(at);
  child_cursor_ = at;
  last_cursor_ = at;
  // The child may have drawn anywhere: a repaint must not bring back cells
  // from before it.
  for (auto& row : last_grid_)
    for (auto& cell : row) cell.known = false;
  publish_reset();
}

Position TerminalSession::read_cursor() {
  return child_cursor_.value_or(cursor());
}

bool TerminalSession::key_waiting() {
  repaint_if_needed();
  if (!input_.has_key() && !input_.gone()) {
    int timeout = 0;
    if (++idle_looks_ > kInstantLooks) {
      // The caller is waiting for a key: the terminal shows the screen
      // meanwhile, and the look sleeps until something happens.
      show();
      timeout = static_cast<int>(kIdleWait.count());
    }
    input_.pump(signals_.wake_fd(), timeout);
    repaint_if_needed();
    settle_input();
  }
  if (input_.has_key()) {
    idle_looks_ = 0;
    return true;
  }
  if (input_.gone()) {
    // next_key() tells the caller that nothing can come; one that keeps
    // asking is at least not spinning.
    pause_briefly();
    return true;
  }
  return false;
}

std::optional<Keystroke> TerminalSession::next_key() {
  idle_looks_ = 0;
  for (;;) {
    repaint_if_needed();
    if (auto key = input_.take_key()) return key;
    if (input_.gone()) return std::nullopt;
    show();
    input_.pump(signals_.wake_fd(), -1);
    take_signals();
    settle_input();
  }
}

void TerminalSession::discard_keys() {
  take_signals();
  input_.discard();
}

void TerminalSession::hand_over() {
  // The last frame and the hand-back go out together.
  take_signals();
  write_in_pieces(pending_bytes() + renderer_->leave(cursor()), piece_starts_);
  // The child must not read the replies to our queries as its input.
  (void)input_.await_replies();
  settle_input();
  ::tcsetattr(tty_, TCSADRAIN, &found_);
  signals_.set_handed_over(true);
}

void TerminalSession::take_back() {
  ::tcsetattr(tty_, TCSADRAIN, &raw_);
  // The input modes go with the next write, the cursor query that follows.
  input_modes_due_ = true;
  signals_.set_handed_over(false);
}

}  // namespace ivra::platform::posix
