#include "platform/posix/terminal_session.hpp"

#include <sys/ioctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/posix/tty_io.hpp"

namespace ivra::platform::posix {

namespace {

// Alt as an ESC prefix (not the eighth bit), and pasted text marked as such.
constexpr std::string_view kInputModesOn = "\x1b[?1036h\x1b[?2004h";
constexpr std::string_view kInputModesOff = "\x1b[?2004l\x1b[?1036l";

// A caller that polls for keys in a tight loop (the wait for any key does)
// gets this many instant answers, then each empty look idles this long in
// poll(), which still returns the moment a byte comes.
constexpr long kInstantPolls = 1000;
constexpr int kIdlePollMs = 1;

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
  timespec t{0, kIdlePollMs * 1'000'000L};
  ::nanosleep(&t, nullptr);
}

}  // namespace

std::optional<WindowSize> window_size(int tty) {
  winsize ws{};
  if (::ioctl(tty, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return WindowSize{ws.ws_row, ws.ws_col};
}

std::optional<std::string> size_refusal(int tty) {
  const auto size = window_size(tty);
  if (!size || (size->rows >= kRows && size->cols >= kCols)) return std::nullopt;
  return "ivra-install: the terminal is " + std::to_string(size->cols) + " columns by " +
         std::to_string(size->rows) + " rows; the installer needs at least " +
         std::to_string(kCols) + " by " + std::to_string(kRows) + ".";
}

TerminalSession::TerminalSession(int tty, TerminalKind kind, Options options)
    : tty_(tty),
      options_(options),
      found_(mode_of(tty)),
      raw_(raw_from(found_)),
      signals_(tty, found_),
      input_(tty, erase_byte_of(found_)) {
  // Flushing on the way in drops what was typed before the run, stale
  // replies to someone else's queries included.
  if (::tcsetattr(tty_, TCSAFLUSH, &raw_) != 0)
    throw std::system_error(errno, std::generic_category(), "tcsetattr");
  signals_.publish_reset(kInputModesOff);
  write(std::string(kInputModesOn));
  start_cursor_ = clipped(input_.query_cursor(options_.query_wait).value_or(Position{1, 1}));
  renderer_.emplace(kind, start_cursor_);
  write(renderer_->enter());
  publish_reset();
}

TerminalSession::~TerminalSession() {
  publish_reset();
  signals_.restore();
}

Position TerminalSession::cursor() const {
  if (!have_frame_) return start_cursor_;
  return {last_row_, std::min(last_col_, kCols)};
}

void TerminalSession::write(const std::string& bytes) {
  if (bytes.empty()) return;
  TerminalWriteBlock block;
  (void)write_all(tty_, bytes);  // a terminal that has gone shows up as the end of its input
}

void TerminalSession::publish_reset() {
  if (!renderer_) return;
  const Position at = cursor();
  if (published_cursor_ == at) return;
  signals_.publish_reset(renderer_->leave(at));
  published_cursor_ = at;
}

void TerminalSession::check_size() {
  const auto size = window_size(tty_);
  repaint_ = true;
  too_small_ = size && (size->rows < kRows || size->cols < kCols);
  if (!too_small_) return;
  // The modes are given back while it is small: with autowrap on and no
  // scroll region the line below is readable at any size.
  write(renderer_->leave(Position{1, 1}) + "\x1b[2J\x1b[H" + "The installer needs " +
        std::to_string(kCols) + "x" + std::to_string(kRows) + "; this terminal is " +
        std::to_string(size->cols) + "x" + std::to_string(size->rows) + ". Enlarge it.");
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

std::string TerminalSession::repaint_prefix() {
  if (!repaint_ || too_small_) return {};
  repaint_ = false;
  renderer_->invalidate();
  return std::string(kInputModesOn) + renderer_->enter();
}

void TerminalSession::repaint_if_needed() {
  take_signals();
  if (!repaint_ || too_small_) return;
  std::string out = repaint_prefix();
  if (have_frame_)
    out += renderer_->render(Frame{last_grid_, last_row_, last_col_, last_mark_, 0, 0});
  write(out);
  publish_reset();
}

void TerminalSession::present(const Frame& frame) {
  take_signals();
  last_grid_ = frame.grid;
  last_row_ = frame.cursor_row;
  last_col_ = frame.cursor_col;
  last_mark_ = frame.mark;
  have_frame_ = true;
  if (too_small_) {
    publish_reset();
    return;
  }
  std::string out = repaint_prefix();
  out += renderer_->render(frame);
  write(out);
  publish_reset();
}

void TerminalSession::forget() {
  const Position at = clipped(input_.query_cursor(options_.query_wait).value_or(cursor()));
  renderer_->forget(at);
  write(renderer_->enter());
  child_cursor_ = at;
  last_row_ = at.row;
  last_col_ = at.col;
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
    const int timeout = ++idle_polls_ > kInstantPolls ? kIdlePollMs : 0;
    input_.pump(signals_.wake_fd(), timeout);
    repaint_if_needed();
    input_.settle();
  }
  if (input_.has_key()) {
    idle_polls_ = 0;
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
  idle_polls_ = 0;
  for (;;) {
    repaint_if_needed();
    if (auto key = input_.take_key()) return key;
    if (input_.gone()) return std::nullopt;
    input_.pump(signals_.wake_fd(), -1);
    take_signals();
    input_.settle();
  }
}

void TerminalSession::discard_keys() {
  take_signals();
  input_.discard();
}

void TerminalSession::hand_over() {
  TerminalWriteBlock block;
  (void)write_all(tty_, renderer_->leave(cursor()));
  ::tcsetattr(tty_, TCSADRAIN, &found_);
  signals_.set_handed_over(true);
}

void TerminalSession::take_back() {
  TerminalWriteBlock block;
  ::tcsetattr(tty_, TCSADRAIN, &raw_);
  (void)write_all(tty_, kInputModesOn);
  signals_.set_handed_over(false);
}

}  // namespace ivra::platform::posix
