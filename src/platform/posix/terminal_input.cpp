#include "platform/posix/terminal_input.hpp"

#include <termios.h>

#include <algorithm>
#include <string>

#include "platform/posix/sequences.hpp"

namespace ivra::platform::posix {

TerminalInput::TerminalInput(int tty, std::uint8_t erase_byte) : tty_(tty), decoder_(erase_byte) {}

void TerminalInput::settle() {
  if (auto deadline = decoder_.deadline(); deadline && monotonic_now() >= *deadline)
    decoder_.expire(monotonic_now());
  while (auto key = decoder_.take_key()) keys_.push_back(*key);
}

void TerminalInput::pump(int wake_fd, int timeout_ms) {
  if (gone_) return;
  if (auto deadline = decoder_.deadline()) {
    const auto left = std::max<Millis::rep>(0, (*deadline - monotonic_now()).count());
    const int until_deadline = static_cast<int>(std::min<Millis::rep>(left, 1000));
    timeout_ms = timeout_ms < 0 ? until_deadline : std::min(timeout_ms, until_deadline);
  }
  std::string bytes;
  const ReadResult result = wait_and_read(tty_, wake_fd, timeout_ms, bytes);
  const Millis now = monotonic_now();
  if (!bytes.empty()) decoder_.feed(bytes, now);
  if (result == ReadResult::closed) {
    gone_ = true;
    // Whatever was left unfinished will never be finished now.
    if (auto deadline = decoder_.deadline()) decoder_.expire(*deadline);
  }
}

std::optional<Keystroke> TerminalInput::take_key() {
  if (keys_.empty()) return std::nullopt;
  Keystroke k = keys_.front();
  keys_.pop_front();
  return k;
}

void TerminalInput::discard() {
  ::tcflush(tty_, TCIFLUSH);
  // A lone ESC still waiting for its deadline belongs to what is discarded.
  if (auto deadline = decoder_.deadline()) decoder_.expire(*deadline);
  decoder_.clear_keys();
  keys_.clear();
}

std::string_view TerminalInput::ask_cursor() {
  (void)decoder_.take_attributes_reply();  // a stale one must not end this wait
  (void)decoder_.take_cursor_report();
  decoder_.expect_cursor_report();
  return seq::kAskCursor;
}

std::optional<Position> TerminalInput::await_cursor(Millis cap) {
  const Millis until = monotonic_now() + cap;
  std::optional<Position> report;
  while (!gone_) {
    if (!report) report = decoder_.take_cursor_report();
    if (decoder_.take_attributes_reply()) break;
    const Millis left = until - monotonic_now();
    if (left <= Millis(0)) break;
    pump(-1, static_cast<int>(left.count()));
  }
  settle();
  if (!report) report = decoder_.take_cursor_report();
  return report;
}

}  // namespace ivra::platform::posix
