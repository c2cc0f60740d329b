#pragma once
// The terminal for the length of one run. Taking it: raw mode (no echo, no
// line editing, no signal keys), Alt as an ESC prefix, bracketed paste, the
// cursor position asked for, the drawing modes entered. Handing it back, on
// every way out: the mode found at start and a reset string for the rest.
// In between it draws the console's frames, reads keys, lends the terminal
// to a child program, and acts on the signals the guard has noted: a break
// from outside, a resize, a return from a stop.
//
// Frames are drawn in bursts: present() keeps the latest frame, and the
// terminal is sent it in one write when the program is about to wait (for
// a key, in a sleeping pause, for a child, at the end). Nobody can see the
// terminal in the microseconds between two console operations, so a burst
// shows exactly what drawing them one by one would, at a fraction of the
// bytes and writes.

#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/renderer.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/terminal_input.hpp"

namespace ivra::platform::posix {

struct WindowSize {
  int rows = 0;
  int cols = 0;
};

// The terminal's size; empty when it does not say (a serial line may not).
std::optional<WindowSize> window_size(int tty);
// The line to show before refusing to start on a terminal smaller than the
// screen; empty when the terminal is large enough or its size is unknown.
// Inside tmux it says how to get the 25th row the status line takes.
std::optional<std::string> size_refusal(int tty, const TerminalEnvironment& env);

class TerminalSession {
 public:
  struct Options {
    // How long the terminal gets to answer a query once the link could
    // have carried it (see TerminalInput::await_replies).
    Millis query_wait{1000};
    // Sees every write to the terminal (benchmarks count them).
    std::function<void(std::string_view)> on_write;
    // Between the pieces of a long burst: long enough for the reader of the
    // terminal's other end (sshd, a multiplexer) to take each piece alone.
    std::chrono::microseconds piece_gap{1000};
    // Off: every burst in one write (benchmarks compare the two).
    bool pieces = true;
  };

  // A long burst goes out in pieces cut where a row's drawing begins, so
  // that over a slow link the top of a screen shows while the rest is on
  // its way (each piece is one packet). The first piece is small, for the
  // first rows to show early; the later ones amortise a packet's overhead
  // (about 90 bytes with TCP/IP's) and still fit one TCP segment of an
  // Ethernet path with ssh's own 37 bytes.
  static constexpr std::size_t kFirstPiece = 256;
  static constexpr std::size_t kPiece = 1400;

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
  // What the terminal was found to be (its colours answered for, too).
  const TerminalKind& kind() const { return kind_; }

  // The keyboard.
  bool key_waiting();
  std::optional<Keystroke> next_key();
  void discard_keys();

  // The line standard error gets, once the terminal is handed back, when
  // signal `signo` ends the program (see SignalGuard::publish_farewell).
  void publish_farewell(int signo, std::string_view line) {
    signals_.publish_farewell(signo, line);
  }

  // A child program gets the terminal as it was found, with the cursor shown
  // where the console's cursor stands; take_back() makes it ours again.
  void hand_over();
  void take_back();

 private:
  void take_signals();
  void repaint_if_needed();
  void settle_input();
  // What show() writes; empty when the terminal shows the latest frame.
  std::string pending_bytes();
  void write(const std::string& bytes);
  // write() of a burst, in pieces cut at `starts` (offsets in `bytes`).
  void write_in_pieces(const std::string& bytes, const std::vector<std::size_t>& starts);
  // The size of the terminal as the renderer must know it; the whole
  // terminal is erased where it is larger than the screen.
  void take_extent();
  void publish_reset();
  Position cursor() const;
  void check_size();

  int tty_;
  TerminalKind kind_;
  Options options_;
  termios found_{};
  termios raw_{};
  SignalGuard signals_;
  TerminalInput input_;
  std::optional<Renderer> renderer_;
  Position start_cursor_{};
  std::optional<Position> child_cursor_;
  // The reset string last given to the signal handlers; it changes only
  // when the cursor does (or the terminal gets too small), not with every
  // frame.
  std::string published_reset_;
  // Where the rows of the bytes pending_bytes() last returned begin.
  std::vector<std::size_t> piece_starts_;

  // The last frame, for repainting after a resize or a stop.
  Grid last_grid_{};
  Position last_cursor_;
  CursorMark last_mark_ = CursorMark::hidden;
  std::optional<Attribute> last_pen_;
  bool have_frame_ = false;
  // Since the last frame sent: whether one came, and its scrolls and bells.
  bool frame_due_ = false;
  int scrolls_due_ = 0;
  int bells_due_ = 0;

  bool repaint_ = false;          // the terminal lost what it showed: repaint at the next chance
  bool too_small_ = false;        // resized below the screen: drawing waits until it grows
  bool input_modes_due_ = false;  // back from a child: the input modes go with the next write
  long idle_looks_ = 0;           // empty looks in a row, for pacing a caller that polls
};

}  // namespace ivra::platform::posix
