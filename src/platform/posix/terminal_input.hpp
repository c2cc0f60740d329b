#pragma once
// The keyboard half of the terminal: bytes from the tty through the key
// decoder into a type-ahead buffer of PC keystrokes, and the queries put to
// the terminal, whose replies come in among the keys.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/input_decoder.hpp"
#include "platform/posix/tty_io.hpp"

namespace ivra::platform::posix {

class TerminalInput {
 public:
  // `reply_time`: how long a terminal may take to answer once it has read
  // a query, the round trip of the link included.
  TerminalInput(int tty, std::uint8_t erase_byte, Millis reply_time = Millis(1000));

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

  // Queries. A terminal answers a query only once it has read everything
  // sent before it, and a slow link takes seconds to carry a screen, so
  // the wait for a reply is measured from when the link could have carried
  // everything written so far (note_written() tells of every write). A
  // terminal that has answered nothing by the time its first answer was
  // overdue answers nothing: no wait is spent on it again.
  // Every query is followed by the primary device-attributes request
  // (CSI c), which every terminal answers, in order: a terminal that does
  // not know the query is known by that reply at once, and once it has
  // come, nothing asked before it is still on the way.
  //
  // ask() readies the decoder for the replies and returns the bytes to
  // send: the query, then the sentinel. await_replies() waits until every
  // sentinel has been answered or until the replies are overdue; true when
  // none is outstanding. Keys typed meanwhile stay in the buffer. A
  // terminal that has never answered and let a wait run out is taken as
  // one that answers nothing: later waits only look at what has come.
  void note_written(std::size_t bytes);
  std::string ask(std::string_view query);
  bool await_replies();
  // Sentinels sent and not yet answered.
  int outstanding() const { return decoder_.outstanding(); }
  // The next device control string the terminal sent (the reply form of
  // XTGETTCAP and DECRQSS), between ESC P and ESC \: "1+r524742", "0+r".
  std::optional<std::string> take_string_reply() { return decoder_.take_string_reply(); }
  // The next reply of any kind.
  std::optional<TerminalReply> take_reply() { return decoder_.take_reply(); }
  // A cursor report that came unawaited (the one asked for at the start).
  std::optional<Position> take_cursor_report() { return decoder_.take_cursor_report(); }
  // rxvt's Shift+F1 and Shift+F2 (see InputDecoder).
  void set_rxvt_keys(bool rxvt) { decoder_.set_rxvt_keys(rxvt); }

  // Where the terminal's cursor is: the position query, asked as above.
  // Empty when no report came.
  std::string ask_cursor();
  std::optional<Position> await_cursor();

 private:
  int tty_;
  Millis reply_time_;
  InputDecoder decoder_;
  // When the slowest link the program is used over would have carried
  // everything written so far.
  std::chrono::microseconds carried_at_{0};
  // When the answer to the first question is overdue.
  std::chrono::microseconds first_answer_due_{0};
  bool silent_ = false;  // never answered, and a wait for it ran out
  std::deque<Keystroke> keys_;
  bool gone_ = false;
};

}  // namespace ivra::platform::posix
