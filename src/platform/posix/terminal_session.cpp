#include "platform/posix/terminal_session.hpp"

#include <time.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/posix/sequences.hpp"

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

bool smaller_than_the_screen(const std::optional<WindowSize>& size) {
  return size && (size->rows < kRows || size->cols < kCols);
}

}  // namespace

std::optional<std::string> size_refusal(int tty, const TerminalEnvironment& env) {
  const auto size = window_size(tty);
  if (!smaller_than_the_screen(size)) return std::nullopt;
  return "ivra-install: the terminal is " + std::to_string(size->cols) + " columns by " +
         std::to_string(size->rows) + " rows; the installer needs at least " +
         std::to_string(kCols) + " by " + std::to_string(kRows) + "." +
         tmux_row_hint(env.tmux != nullptr && *env.tmux != '\0' && size->rows == kRows - 1 &&
                           tmux_status_line_on(),
                       *size);
}

TerminalSession::TerminalSession(int tty, TerminalKind kind, Options options)
    : tty_(tty),
      options_(std::move(options)),
      found_(mode_of(tty)),
      raw_(raw_from(found_)),
      signals_(tty, found_),
      input_(tty, erase_byte_of(found_), options_.query_wait),
      output_(tty, signals_, {options_.on_write, options_.piece_gap, options_.pieces},
              [this](std::size_t bytes) { input_.note_written(bytes); }),
      as_found_(kind) {
  // Flushing on the way in drops what was typed before the run, stale
  // replies to someone else's queries included.
  if (::tcsetattr(tty_, TCSAFLUSH, &raw_) != 0)
    throw std::system_error(errno, std::generic_category(), "tcsetattr");
  input_.set_rxvt_keys(kind.rxvt);
  output_.start(kind, start_cursor_);
  // The questions go first, so that what the terminal answers is what it
  // had before the changes behind them; the first screen does not wait for
  // the answers (a terminal that gives none would hold it back).
  std::string ask = as_found_.questions();
  ask += input_.ask_cursor();
  ask += as_found_.start();
  // The guard knows how to put back what the write changes before it goes.
  publish_reset();
  output_.write(ask);
}

void TerminalSession::publish_reset() {
  output_.set_found_back(as_found_.modes_back(), as_found_.colours_back());
  (void)output_.publish_reset(state_ == State::too_small);
}

void TerminalSession::take_answers() {
  if (state_ == State::lent) return;
  std::string changes;
  while (auto reply = input_.take_reply()) changes += as_found_.take(*reply);
  if (!start_cursor_known_) {
    if (auto at = input_.take_cursor_report()) {
      start_cursor_known_ = true;
      start_cursor_ = clipped(*at);
      output_.set_start_cursor(start_cursor_);
    }
  }
  if (!all_answered_ && input_.outstanding() == 0) {
    all_answered_ = true;
    changes += as_found_.answered();
  }
  if (as_found_.take_colours_changed()) {
    output_.set_colours(as_found_.kind().colours);
    if (state_ == State::drawing) state_ = State::repaint_due;
  }
  publish_reset();
  output_.write(changes);
}

TerminalSession::~TerminalSession() {
  try {
    // The end is the last wait: the final screen goes out, then, once no
    // reply is left on the way for the next program to read (and what they
    // said is known), the hand-back; the guard then has nothing to send.
    output_.write_burst(pending_bytes());
    (void)input_.await_replies();
    input_.settle();
    as_found_.stop_changing();
    while (auto reply = input_.take_reply()) (void)as_found_.take(*reply);
    output_.set_found_back(as_found_.modes_back(), as_found_.colours_back());
    // A signal now would hand back at the prompt row; the program's own
    // end hands back where its screens leave the cursor.
    (void)output_.publish_reset(state_ == State::too_small);
    output_.write(output_.end(state_ == State::too_small, false));
    output_.publish_nothing();
  } catch (...) {
    // Out of memory at the very end: the reset already published will do.
  }
  signals_.restore();
}

void TerminalSession::check_size() {
  const std::optional<std::string> line = output_.take_size();
  state_ = line ? State::too_small : State::repaint_due;
  publish_reset();
  if (line) output_.write(*line);
}

void TerminalSession::take_signals() {
  const SignalEvents events = signals_.take_events();
  for (int i = 0; i < events.interrupts; ++i) input_.push_key(kBreakKeystroke);
  if (events.continued) {
    // Back from a stop: the shell had the terminal meanwhile, and the
    // hand-back gave it the keyboard as found.
    ::tcsetattr(tty_, TCSAFLUSH, &raw_);
    state_ = State::repaint_due;
    modes_given_back_ = true;
  }
  if (events.resized || events.continued) check_size();
}

void TerminalSession::settle_input() {
  input_.settle();
  output_.ring(input_.take_refused());
  take_answers();
}

std::string TerminalSession::pending_bytes() {
  switch (state_) {
    case State::too_small:
      // Drawing waits until the terminal grows; it is then repainted whole.
      output_.drop_due();
      return {};
    case State::lent:
      return {};
    case State::repaint_due:
    case State::returned: {
      const bool repaint = state_ == State::repaint_due;
      // Back from a child or a stop every input mode goes on again; after a
      // resize only those that can be sent twice.
      std::string modes = input_modes_on(kind());
      if (state_ == State::returned) modes = as_found_.modes_on();
      // A stop gave back the colours too.
      if (modes_given_back_) modes = as_found_.modes_on() + as_found_.colours_on();
      modes_given_back_ = false;
      state_ = State::drawing;
      return output_.pending(repaint, modes);
    }
    case State::drawing:
      break;
  }
  return output_.pending(false, {});
}

void TerminalSession::show() {
  take_signals();
  std::string bytes = pending_bytes();
  if (!later_asked_ && shown_ && !bytes.empty() && state_ == State::drawing) {
    // With the second screen: the first is drawn with nothing ahead of it
    // that it does not need.
    later_asked_ = true;
    const std::string questions = as_found_.later_questions();
    if (!questions.empty()) bytes += input_.ask(questions);
    bytes += as_found_.later_start();
    all_answered_ = false;
  }
  shown_ = shown_ || !bytes.empty();
  output_.write_burst(bytes);
  publish_reset();
}

void TerminalSession::repaint_if_needed() {
  take_signals();
  if (state_ == State::repaint_due) show();
}

void TerminalSession::present(const Frame& frame) {
  output_.keep(frame);
}

void TerminalSession::forget() {
  // Back from a child, the input modes go with the question in one write.
  std::string ask;
  if (state_ == State::returned) {
    ask = as_found_.modes_on();
    state_ = State::drawing;
  }
  show();
  ask += input_.ask_cursor();
  output_.write(ask);
  const Position at = clipped(input_.await_cursor().value_or(output_.cursor()));
  settle_input();
  output_.forget(at);
  child_cursor_ = at;
  publish_reset();
}

Position TerminalSession::read_cursor() {
  return child_cursor_.value_or(output_.cursor());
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
  output_.write_burst(pending_bytes() + output_.leave(false, true));
  // The child must not read the replies to our queries as its input.
  (void)input_.await_replies();
  settle_input();
  ::tcsetattr(tty_, TCSADRAIN, &found_);
  signals_.set_handed_over(true);
  state_ = State::lent;
}

void TerminalSession::take_back() {
  ::tcsetattr(tty_, TCSADRAIN, &raw_);
  // The input modes go with the next write, the cursor query that follows.
  state_ = State::returned;
  signals_.set_handed_over(false);
  // A terminal made small while the child had it stays without drawing.
  if (smaller_than_the_screen(window_size(tty_))) check_size();
}

}  // namespace ivra::platform::posix
