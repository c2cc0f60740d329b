#include "support/fake_terminal.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace ivra::test {

namespace {

constexpr std::string_view kSentinel = "\x1b[c";
constexpr std::string_view kCursorQuery = "\x1b[6n";

winsize size_of(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  return size;
}

}  // namespace

FakeTerminal::FakeTerminal(Answers answers, int rows, int cols) : answers_(answers) {
  winsize size = size_of(rows, cols);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  termios mode{};
  ::tcgetattr(slave_, &mode);
  mode.c_cc[VERASE] = 8;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  ::tcsetattr(slave_, TCSANOW, &mode);
  ::tcgetattr(slave_, &found_);
  reader_ = std::thread([this] { read_loop(); });
}

FakeTerminal::~FakeTerminal() {
  stop_reading();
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
  replies_.emplace_back(std::move(query), std::move(reply));
}

void FakeTerminal::type(std::string_view bytes) {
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

void FakeTerminal::resize(int rows, int cols) {
  const winsize size = size_of(rows, cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void FakeTerminal::stop_reading() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

void FakeTerminal::read_loop() {
  std::size_t answered = 0;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    std::lock_guard lock(mutex_);
    output_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at; (at = output_.find(kSentinel, answered)) != std::string::npos;) {
      answered = at + 1;
      const std::string_view asked = std::string_view(output_).substr(0, at);
      std::string reply;
      if (asked.ends_with(kCursorQuery) && answers_.report)
        reply = "\x1b[" + std::to_string(answers_.report->row) + ";" +
                std::to_string(answers_.report->col) + "R";
      for (const auto& [query, answer] : replies_)
        if (asked.ends_with(query)) reply += answer;
      if (!answers_.mute) reply += "\x1b[?1;2c";
      [[maybe_unused]] const ssize_t w = ::write(master_, reply.data(), reply.size());
    }
    // A sentinel cut between two reads is still found; older bytes are not
    // searched again.
    if (output_.size() >= kSentinel.size())
      answered = std::max(answered, output_.size() - kSentinel.size() + 1);
  }
}

}  // namespace ivra::test
