#pragma once
// The output half of the terminal session: everything the terminal is sent.
// It keeps the latest frame the console presented and sends what it takes
// to show it when the session says the program is about to wait, in pieces
// that end between rows; it keeps the reset string the signal handlers would
// send up to date; and it knows how large the terminal is. The session
// decides when; this half decides what.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.hpp"
#include "platform/posix/renderer.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/terminal_kind.hpp"

namespace ivra::platform::posix {

struct WindowSize {
  int rows = 0;
  int cols = 0;
};

// The terminal's size; empty when it does not say (a serial line may not).
std::optional<WindowSize> window_size(int tty);
// Whether tmux, asked, says its status line is on (one row).
bool tmux_status_line_on();
// What to tell a user inside tmux with its status line on, whose terminal
// of `size` is one row short of the screen (the row the status line
// takes); empty otherwise.
std::string tmux_row_hint(bool status_line_on, WindowSize size);

class TerminalOutput {
 public:
  struct Options {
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

  // `written` hears of every write's size (the input half times the
  // replies to its queries by it).
  TerminalOutput(int tty, SignalGuard& signals, Options options,
                 std::function<void(std::size_t)> written);

  void write(const std::string& bytes);

  // Drawing starts: the renderer for `kind`, with the terminal's cursor at
  // `cursor`, and the terminal's size taken.
  void start(const TerminalKind& kind, Position cursor);
  const TerminalKind& kind() const { return kind_; }
  // Where the terminal's cursor stood at the start, once it has said so:
  // the hand-back puts it there while nothing is drawn.
  void set_start_cursor(Position cursor) { start_cursor_ = cursor; }
  // The screen is drawn in other colours from now on: it is painted again.
  void set_colours(ColourMode colours);
  // What the hand-back sends to put back what the terminal was found with:
  // the modes (to a child too), the colours (at the end).
  void set_found_back(std::string modes, std::string colours) {
    modes_back_ = std::move(modes);
    colours_back_ = std::move(colours);
  }

  // The console's latest frame, kept until the next wait.
  void keep(const Frame& frame);
  // Bells for characters the keyboard refused.
  void ring(int bells) { bells_due_ += bells; }
  // `modes` and what shows the kept frame (and rings the bells due), with
  // the row starts for write_burst(); `repaint`: the terminal lost what it
  // showed.
  std::string pending(bool repaint, std::string modes);
  // Drops what is due without sending it (the terminal is too small).
  void drop_due();
  // Sends `bytes`, in pieces cut at the row starts of the last pending().
  void write_burst(const std::string& bytes);

  // The terminal was lent and came back with its cursor at `at`: nothing
  // it shows is known, and a repaint must not bring back cells from before.
  void forget(Position at);
  // The terminal's size again, after a resize: the size line when it is now
  // smaller than the screen, empty when it is large enough.
  std::optional<std::string> take_size();

  // Where the console's cursor stands (a pending wrap shows in column 80).
  Position cursor() const;
  // The row below the screen as drawn, where the shell's prompt may go,
  // and whether a line follows the end there (the outcome line, on
  // standard error). See end().
  void set_prompt_row(int row, bool line_follows) {
    prompt_row_ = row;
    line_follows_ = line_follows;
  }
  // The hand-back the terminal needs now for a child program, the cursor
  // where the console's stands: `too_small` erases the size line;
  // `to_child` keeps the colours the screen is drawn in.
  std::string leave(bool too_small, bool to_child = false) const;
  // The hand-back at the program's end: where the cursor was found when
  // nothing was drawn; else at the prompt row's start when a line follows
  // or a signal ends the program; otherwise where the console's cursor
  // stands, at a row's start (the start of its row when nothing is drawn
  // there left of it, else of the row below).
  std::string end(bool too_small, bool by_signal) const;
  // Gives the signal handlers end(`too_small`, true) when it changed; the
  // string last given.
  const std::string& publish_reset(bool too_small);
  void publish_nothing() { signals_.publish_reset({}); }

 private:
  // Where end() leaves the cursor, and whether it takes a line feed to get
  // there (a mid-row cursor on the last row, with text left of it).
  struct EndCursor {
    Position at;
    bool line_feed = false;
  };
  EndCursor end_cursor(bool by_signal) const;
  // The terminal's extent for the renderer; the whole terminal is erased
  // where it is larger than the screen (or of unknown size).
  void take_extent(const std::optional<WindowSize>& size);

  struct Kept {
    Grid grid{};
    Position cursor;
    CursorMark mark = CursorMark::hidden;
    std::optional<Attribute> pen;
    bool due = false;  // not sent yet
  };

  int tty_;
  SignalGuard& signals_;
  Options options_;
  std::function<void(std::size_t)> written_;
  TerminalKind kind_;
  std::optional<Renderer> renderer_;
  Position start_cursor_{1, 1};
  std::optional<Kept> kept_;
  std::optional<int> prompt_row_;
  bool line_follows_ = false;
  int scrolls_due_ = 0;
  int bells_due_ = 0;
  std::vector<std::size_t> row_starts_;
  std::string modes_back_;
  std::string colours_back_;
  // The reset string last given to the signal handlers; it changes only when
  // the cursor does (or the terminal gets too small), not with every frame.
  std::string published_reset_;
};

}  // namespace ivra::platform::posix
