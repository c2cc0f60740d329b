// The keyboard half over a pseudo-terminal: the test writes what the
// terminal sends on the master side, late where a slow link would make it
// late.

#include "platform/posix/terminal_input.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace ivra::platform::posix {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class Pty {
 public:
  Pty() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    termios mode{};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave_, TCSANOW, &mode);
  }
  ~Pty() {
    close(master_);
    close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int tty() const { return slave_; }
  // What the terminal sends.
  void send(std::string_view bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// A screen of 1,466 bytes before the cursor query, as the hook screen is:
// at 9600 bit/s it arrives 1.5 s later, and only then is the query read
// and answered. The wait is for the reply, not for a fixed second.
TEST(TerminalInput, AReplyBehindALargeScreenIsWaitedFor) {
  Pty pty;
  TerminalInput input(pty.tty(), 0x7F, milliseconds(200));
  input.note_written(1466);
  const std::string ask = input.ask_cursor();
  EXPECT_EQ(ask, "\x1b[6n\x1b[c");
  input.note_written(ask.size());
  EXPECT_EQ(input.outstanding(), 1);
  std::thread terminal([&] {
    std::this_thread::sleep_for(milliseconds(800));  // the link, longer than the reply time
    pty.send("x\x1b[5;9R\x1b[?62;22c");
  });
  const auto report = input.await_cursor();
  terminal.join();
  EXPECT_EQ(report, (Position{5, 9}));
  EXPECT_EQ(input.outstanding(), 0);
  ASSERT_TRUE(input.has_key());  // typed meanwhile, kept
  EXPECT_EQ(input.take_key()->code, 'x');
}

// A terminal that has never answered and let a wait run out costs that
// one wait; the next looks at what has come and goes on, however much was
// written. Once it does answer, it is waited for again.
TEST(TerminalInput, ATerminalThatNeverAnsweredCostsOneWait) {
  Pty pty;
  TerminalInput input(pty.tty(), 0x7F, milliseconds(100));
  (void)input.ask_cursor();
  EXPECT_FALSE(input.await_cursor().has_value());
  input.note_written(40'000);  // over a minute on the slowest link
  const auto start = Clock::now();
  (void)input.ask_cursor();
  EXPECT_FALSE(input.await_replies());
  EXPECT_LT(Clock::now() - start, milliseconds(20'000));
  EXPECT_EQ(input.outstanding(), 2);

  // Slow rather than silent after all: the replies come, and the third
  // query is waited for until its own reply.
  pty.send("\x1b[?1;2c\x1b[?1;2c");
  (void)input.ask_cursor();
  std::thread terminal([&] {
    std::this_thread::sleep_for(milliseconds(300));
    pty.send("\x1b[2;3R\x1b[?1;2c");
  });
  EXPECT_EQ(input.await_cursor(), (Position{2, 3}));
  terminal.join();
  EXPECT_EQ(input.outstanding(), 0);
}

// Any query goes out with the sentinel behind it; a device control string
// that comes back is a reply, never keys.
TEST(TerminalInput, AQueryAndItsStringReply) {
  Pty pty;
  TerminalInput input(pty.tty(), 0x7F);
  const std::string query = "\x1bP+q524742\x1b\\";
  EXPECT_EQ(input.ask(query), query + "\x1b[c");
  pty.send("\x1bP1+r524742\x1b\\\x1b[?62;22c");
  EXPECT_TRUE(input.await_replies());
  EXPECT_EQ(input.take_string_reply(), "1+r524742");
  EXPECT_FALSE(input.has_key());

  // A terminal that knows nothing of it answers only the sentinel.
  (void)input.ask(query);
  pty.send("\x1b[?62;22c");
  EXPECT_TRUE(input.await_replies());
  EXPECT_FALSE(input.take_string_reply().has_value());
}

}  // namespace
}  // namespace ivra::platform::posix
