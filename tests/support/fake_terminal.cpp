/*
 * Runs a pseudo-terminal pair with a reader thread on the master side. The thread collects what
 * arrives, passes it through the profile and writes the replies, while the test's calls look at
 * the same output, profile and answers under mutex_. The thread is joined before the master is
 * closed, on hang-up as on destruction.
 */
#include "support/fake_terminal.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

namespace ivra::test {

namespace {

winsize size_of(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  return size;
}

}  // namespace

FakeTerminal::FakeTerminal(Answers answers, int rows, int cols)
    : answers_(answers), profile_(answers.kind) {
  winsize size = size_of(rows, cols);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  termios mode{};
  ::tcgetattr(slave_, &mode);
  // The changed mode is read back into found_, so later comparisons are with what the terminal
  // driver really holds.
  mode.c_cc[VERASE] = 8;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  ::tcsetattr(slave_, TCSANOW, &mode);
  ::tcgetattr(slave_, &found_);
  // Started last: the loop uses master_ at once, without a lock.
  reader_ = std::thread([this] { read_loop(); });
}

FakeTerminal::~FakeTerminal() {
  stop_reading();
  // After hang_up it is -1 and already closed.
  if (master_ >= 0) ::close(master_);
  ::close(slave_);
}

termios FakeTerminal::mode() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

void FakeTerminal::set_report(std::optional<platform::Position> report) {
  std::lock_guard lock(mutex_);
  answers_.report = report;
}

void FakeTerminal::answer(std::string query, std::string reply) {
  std::lock_guard lock(mutex_);
  // Entries add up: a second reply to the same query is sent after the first, not in its place.
  replies_.emplace_back(std::move(query), std::move(reply));
}

void FakeTerminal::type(std::string_view bytes) {
  // A write may take part of the bytes, so the rest is offered again.
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n <= 0) throw std::runtime_error("write to the pty failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FakeTerminal::hang_up() {
  stop_reading();
  ::close(master_);
  master_ = -1;
}

std::string FakeTerminal::output() {
  std::lock_guard lock(mutex_);
  return output_;
}

std::string FakeTerminal::differences() {
  std::lock_guard lock(mutex_);
  return profile_.differences();
}

std::string FakeTerminal::alt(char c) {
  std::lock_guard lock(mutex_);
  return profile_.alt(c);
}

void FakeTerminal::resize(int rows, int cols) {
  const winsize size = size_of(rows, cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void FakeTerminal::stop_reading() {
  stop_ = true;
  // The loop sees stop_ after at most one 10 ms poll with nothing to read; joinable() lets the
  // destructor call this again after hang_up.
  if (reader_.joinable()) reader_.join();
}

void FakeTerminal::read_loop() {
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    std::lock_guard lock(mutex_);
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    // Stored before the reply goes out under the same lock, so once the program has its answer,
    // output() already holds the query.
    output_.append(bytes);
    // A sentinel cut between two reads is still found.
    for (const TerminalProfile::Sentinel& sentinel : profile_.feed(bytes)) {
      std::string reply = sentinel.answers;
      if (sentinel.cursor_asked && answers_.report)
        reply += "\x1b[" + std::to_string(answers_.report->row) + ";" +
                 std::to_string(answers_.report->col) + "R";
      // Matched as a substring of what was asked, so a query repeated before one sentinel is
      // answered once.
      for (const auto& [query, answer] : replies_)
        if (sentinel.asked.find(query) != std::string::npos) reply += answer;
      // Last, so the program can take this reply as the end of the answers.
      if (!answers_.mute && profile_.answers_sentinel()) reply += "\x1b[?1;2c";
      [[maybe_unused]] const ssize_t w = ::write(master_, reply.data(), reply.size());
    }
  }
}

}  // namespace ivra::test
