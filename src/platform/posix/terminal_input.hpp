#pragma once
// The keyboard half of the terminal: bytes from the tty through the key
// decoder into a type-ahead buffer of PC keystrokes, and the cursor query,
// whose reply comes in among the keys.

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/input_decoder.hpp"
#include "platform/posix/tty_io.hpp"

namespace ivra::platform::posix {

class TerminalInput {
 public:
  TerminalInput(int tty, std::uint8_t erase_byte);

  // Waits up to `timeout_ms` (0: only looks; -1: until something comes, but
  // never past the decoder's deadline) for bytes from the tty or for
  // `wake_fd` (-1: none), and gives the decoder what came.
  void pump(int wake_fd, int timeout_ms);
  // Puts the keys decoded so far into the buffer. Separate from pump() so
  // that a break noted while the bytes were read goes in ahead of them: the
  // signal was sent before they were typed.
  void settle();

  bool has_key() const { return !keys_.empty(); }
  std::optional<Keystroke> take_key();
  void push_key(Keystroke k) { keys_.push_back(k); }
  // Drops the buffer and whatever the tty holds unread.
  void discard();
  // The tty hung up or failed: no keystroke can come from it again.
  bool gone() const { return gone_; }

  // Characters typed that code page 437 has no code for, since the last
  // call: the keyboard refuses them.
  int take_refused() { return decoder_.take_refused(); }

  // Where the terminal's cursor is, in two steps so that the caller can
  // send the question along with other bytes: the position query, then the
  // attributes query as a sentinel (every terminal answers that one, so its
  // reply ends the wait early when the position is not reported).
  // ask_cursor() readies the decoder and returns the bytes to send;
  // await_cursor() waits up to `cap` for the answer. Keys typed meanwhile
  // stay in the buffer. Empty when no report came.
  std::string_view ask_cursor();
  std::optional<Position> await_cursor(Millis cap);

 private:
  int tty_;
  InputDecoder decoder_;
  std::deque<Keystroke> keys_;
  bool gone_ = false;
};

}  // namespace ivra::platform::posix
