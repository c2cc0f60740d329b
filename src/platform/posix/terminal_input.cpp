#include "platform/posix/terminal_input.hpp"

#include <termios.h>

#include <algorithm>
#include <string>

#include "platform/posix/sequences.hpp"

namespace ivra::platform::posix {

namespace {

// The slowest link waited for: 4800 bit/s, ten bits to a byte on the wire,
// half the slowest rate the program is known to be used at, for the
// overhead of the remote shell's packets.
constexpr std::chrono::microseconds kByteOnSlowestLink{10'000'000 / 4800};

}  // namespace

TerminalInput::TerminalInput(int tty, std::uint8_t erase_byte, Millis reply_time)
    : tty_(tty), reply_time_(reply_time), decoder_(erase_byte) {}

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

void TerminalInput::note_written(std::size_t bytes) {
  const std::chrono::microseconds now = monotonic_now();
  carried_at_ = std::max(carried_at_, now) + kByteOnSlowestLink * static_cast<long>(bytes);
}

std::string TerminalInput::ask(std::string_view query) {
  decoder_.expect_sentinel();
  std::string bytes(query);
  bytes += seq::kAskAttributes;
  // The first answer is due once the terminal has read this far: a
  // terminal that has given none by then, long after, answers nothing.
  if (first_answer_due_.count() == 0)
    first_answer_due_ = std::max<std::chrono::microseconds>(carried_at_, monotonic_now()) +
                        kByteOnSlowestLink * static_cast<long>(bytes.size()) + reply_time_;
  return bytes;
}

bool TerminalInput::await_replies() {
  const auto due = std::chrono::duration_cast<Millis>(
      std::max<std::chrono::microseconds>(carried_at_, monotonic_now()) + reply_time_);
  const auto first_due = std::chrono::duration_cast<Millis>(first_answer_due_);
  for (bool looked = false; !gone_ && outstanding() > 0; looked = true) {
    // A reply that turns up proves the terminal slow, not silent.
    if (decoder_.answered_any()) silent_ = false;
    if (!decoder_.answered_any() && monotonic_now() >= first_due) silent_ = true;
    Millis left = silent_ ? Millis(0) : due - monotonic_now();
    if (!decoder_.answered_any()) left = std::min(left, first_due - monotonic_now());
    if (left <= Millis(0) && looked) break;
    pump(-1, static_cast<int>(std::max<Millis::rep>(left.count(), 0)));
    settle();  // a lone Esc past its deadline must not cut the waits short
  }
  settle();
  silent_ = outstanding() > 0 && !decoder_.answered_any();
  return outstanding() == 0;
}

std::string TerminalInput::ask_cursor() {
  (void)decoder_.take_cursor_report();
  decoder_.expect_cursor_report();
  return ask(seq::kAskCursor);
}

std::optional<Position> TerminalInput::await_cursor() {
  (void)await_replies();
  return decoder_.take_cursor_report();
}

}  // namespace ivra::platform::posix
