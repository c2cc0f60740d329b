// The terminal session hands the terminal on (to a child, and at the end)
// with no reply to its queries still on the way: a reply that comes late is
// waited for, with a bound that grows with what was just written.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/posix/terminal_session.hpp"

namespace ivra::platform::posix {
namespace {

using std::chrono::milliseconds;

// Answers the first cursor query at once and every later one `delay` after
// it has read it, as a terminal behind a slow link would.
class SlowTerminal {
 public:
  explicit SlowTerminal(milliseconds delay) : delay_(delay) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty");
    termios mode{};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);  // what the next program finds unread is counted byte by byte
    tcsetattr(slave_, TCSANOW, &mode);
    reader_ = std::thread([this] { answer_loop(); });
  }
  ~SlowTerminal() {
    stop_ = true;
    reader_.join();
    close(master_);
    close(slave_);
  }
  SlowTerminal(const SlowTerminal&) = delete;
  SlowTerminal& operator=(const SlowTerminal&) = delete;

  int tty() const { return slave_; }
  int answers() const { return answers_; }
  // Bytes the terminal sent that nobody has read: what a child or the
  // shell would read next.
  int unread() const {
    int n = 0;
    ioctl(slave_, FIONREAD, &n);
    return n;
  }

 private:
  void answer_loop() {
    std::string seen;
    std::size_t answered = 0;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      seen.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t at; (at = seen.find("\x1b[6n\x1b[c", answered)) != std::string::npos;) {
        answered = at + 1;
        if (answers_ > 0) std::this_thread::sleep_for(delay_);
        const std::string reply = "\x1b[3;5R\x1b[?62;22c";
        [[maybe_unused]] ssize_t w = write(master_, reply.data(), reply.size());
        ++answers_;
      }
    }
  }

  milliseconds delay_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> answers_{0};
  std::thread reader_;
};

bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + milliseconds(20'000);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// A screen full of text: some 2 KB to write, seconds on a slow link.
Grid full_screen() {
  Grid grid{};
  for (auto& row : grid)
    for (auto& cell : row) cell = Cell{'X', Attribute{0x1E}, true};
  return grid;
}

// The reply to the query after a child comes later than the session waits
// for it there (1.5 s against 1 s), but within the bound of the screen
// written after it.
const TerminalSession::Options kOneSecond{milliseconds(1000), {}};
constexpr milliseconds kLate{1500};

TEST(SessionReplies, NoneIsLeftWhenTheTerminalIsHandedBackAtTheEnd) {
  SlowTerminal terminal(kLate);
  {
    TerminalSession session(terminal.tty(), TerminalKind{}, kOneSecond);
    session.forget();  // back from a child: where is the cursor? No answer in time.
    const Grid grid = full_screen();
    session.present(Frame{grid, Position{25, 1}, CursorMark::hidden, 0, 0});
  }
  ASSERT_TRUE(eventually([&] { return terminal.answers() == 2; }));
  EXPECT_EQ(terminal.unread(), 0) << "the shell would read the reply";
}

TEST(SessionReplies, NoneIsLeftForAChild) {
  SlowTerminal terminal(kLate);
  TerminalSession session(terminal.tty(), TerminalKind{}, kOneSecond);
  session.forget();
  const Grid grid = full_screen();
  session.present(Frame{grid, Position{25, 1}, CursorMark::hidden, 0, 0});
  session.hand_over();
  ASSERT_TRUE(eventually([&] { return terminal.answers() == 2; }));
  EXPECT_EQ(terminal.unread(), 0) << "the child would read the reply";
  session.take_back();
}

}  // namespace
}  // namespace ivra::platform::posix
