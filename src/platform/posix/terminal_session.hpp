#pragma once
// The terminal for the length of one run. Taking it: raw mode (no echo, no
// line editing, no signal keys), the terminal asked what it has (its
// modes, cursor, keyboard, palette; see terminal_as_found.hpp) and then
// changed, the drawing modes entered; nothing waits for the answers, which
// are acted on as they come. Handing it back, on every way out: the mode
// found at start and a reset string that puts back what was answered. In between it draws
// the console's frames, reads keys, lends the terminal to a child program,
// and acts on the signals the guard has noted: a break from outside, a
// resize, a return from a stop.
//
// Two halves and one state: the output half (terminal_output.hpp) keeps the
// latest frame and sends it; the input half (terminal_input.hpp) turns the
// bytes that come into keys and replies; the session's state says what the
// terminal is going through (drawn on, lost its picture, too small, lent to
// a child, just given back) and so when each half does what.
//
// Frames are drawn in bursts: present() keeps the latest frame, and the
// terminal is sent it when the program is about to wait (for a key, in a
// sleeping pause, for a child, at the end). Nobody can see the terminal in
// the microseconds between two console operations, so a burst shows
// exactly what drawing them one by one would, at a fraction of the bytes
// and writes.

#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/terminal_as_found.hpp"
#include "platform/posix/terminal_input.hpp"
#include "platform/posix/terminal_kind.hpp"
#include "platform/posix/terminal_output.hpp"

namespace ivra::platform::posix {

// The line to show before refusing to start on a terminal smaller than the
// screen; empty when the terminal is large enough or its size is unknown.
// Inside tmux it says how to get the 25th row the status line takes.
std::optional<std::string> size_refusal(int tty, const TerminalEnvironment& env);

class TerminalSession {
 public:
  struct Options {
    // How long the terminal gets to answer a query once the link could
    // have carried everything written before it.
    Millis query_wait{1000};
    // Sees every write to the terminal (benchmarks count them).
    std::function<void(std::string_view)> on_write;
    // Between the pieces of a long burst (see TerminalOutput).
    std::chrono::microseconds piece_gap{1000};
    // Off: every burst in one write (benchmarks compare the two).
    bool pieces = true;
  };

  static constexpr std::size_t kFirstPiece = TerminalOutput::kFirstPiece;
  static constexpr std::size_t kPiece = TerminalOutput::kPiece;

  // Empty looks for a key in a row that answer at once; after them a look
  // waits for a key, a signal or the decoder's deadline, up to kIdleWait,
  // so that a caller polling in a loop sleeps rather than spins.
  static constexpr long kInstantLooks = 2;
  static constexpr Millis kIdleWait{500};

  // Takes `tty` over (it stays open, and the caller's). Throws
  // std::system_error when it is not a terminal.
  TerminalSession(int tty, TerminalKind kind, Options options);
  TerminalSession(int tty, TerminalKind kind) : TerminalSession(tty, kind, Options{}) {}
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The display. present() keeps the frame; show() sends the terminal what
  // it takes to show the latest one (the program is about to wait).
  void present(const Frame& frame);
  void show();
  void forget();
  Position read_cursor();
  Position start_cursor() const { return start_cursor_; }
  // Whether every question asked at the start has had its answer (or the
  // terminal said it has none); the answers are read whenever keys are.
  bool all_answered() const { return all_answered_; }
  // What the terminal was found to be (its colours answered for, too).
  // The start cursor is where the terminal said its cursor stood, once it
  // has said so ({1, 1} before: nothing waits for the answer).
  const TerminalKind& kind() const { return output_.kind(); }

  // The keyboard.
  bool key_waiting();
  std::optional<Keystroke> next_key();
  void discard_keys();

  // The line standard error gets, once the terminal is handed back, when
  // signal `signo` ends the program (see SignalGuard::publish_farewell).
  void publish_farewell(int signo, std::string_view line) {
    signals_.publish_farewell(signo, line);
  }

  // The row below the screen as drawn that is left for the shell's prompt,
  // and whether the outcome line follows the end there (standard error is
  // the terminal). A signal's end always hands the terminal back at that
  // row's start; the program's own end does when the line follows, and
  // otherwise at a row's start where the console's cursor stands.
  void set_prompt_row(int row, bool line_follows) {
    output_.set_prompt_row(row, line_follows);
    publish_reset();
  }

  // A child program gets the terminal as it was found, with the cursor shown
  // where the console's cursor stands; take_back() makes it ours again.
  void hand_over();
  void take_back();

 private:
  // What the terminal is going through.
  enum class State {
    drawing,      // it shows what was sent, and frames go to it
    repaint_due,  // it lost what it showed (a resize, a stop): repaint at the next chance
    too_small,    // resized below the screen: drawing waits until it grows
    lent,         // a child program has it
    returned,     // back from a child: the input modes go with the next write
  };

  void take_signals();
  void repaint_if_needed();
  void settle_input();
  // Acts on the terminal's answers that came (not while a child has it).
  void take_answers();
  // What show() writes; empty when the terminal shows the latest frame.
  std::string pending_bytes();
  void publish_reset();
  void check_size();

  int tty_;
  Options options_;
  termios found_{};
  termios raw_{};
  SignalGuard signals_;
  TerminalInput input_;
  TerminalOutput output_;
  TerminalAsFound as_found_;
  bool start_cursor_known_ = false;
  bool shown_ = false;        // the first screen has gone out
  bool later_asked_ = false;  // the questions that follow it
  bool all_answered_ = false;
  // The modes and colours were given back (a stop): they go on again with
  // the next write.
  bool modes_given_back_ = false;
  State state_ = State::drawing;
  Position start_cursor_{};
  std::optional<Position> child_cursor_;
  long idle_looks_ = 0;  // empty looks in a row, for pacing a caller that polls
};

}  // namespace ivra::platform::posix
