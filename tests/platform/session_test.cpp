// The terminal session over a pseudo-terminal, the test playing the
// terminal on the master side.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_display.hpp"
#include "platform/posix/terminal_session.hpp"
#include "support/fake_terminal.hpp"

namespace ivra::platform::posix {
namespace {

using std::chrono::milliseconds;

using test::FakeTerminal;

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

bool is_raw(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
         (t.c_oflag & OPOST) == 0 && t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

// Waits for `done` (what the fake terminal or the session will get to),
// never for a fixed time.
template <typename F>
bool eventually(F done) {
  const auto until = std::chrono::steady_clock::now() + milliseconds(10'000);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Long enough for the fake terminal's thread to answer on a loaded machine; only
// the cases with no answer at all wait it out.
const TerminalSession::Options kQuick{milliseconds(2000), {}};

TEST(TerminalSession, TakesRawModeAndGivesBackTheModeItFound) {
  FakeTerminal term({Position{4, 1}});
  struct sigaction term_before {};
  sigaction(SIGTERM, nullptr, &term_before);
  {
    TerminalSession session(term.tty(), TerminalKind{}, kQuick);
    EXPECT_TRUE(is_raw(term.mode()));
    EXPECT_EQ(session.start_cursor(), (Position{4, 1}));
  }
  EXPECT_TRUE(same_mode(term.found(), term.mode()));
  struct sigaction term_after {};
  sigaction(SIGTERM, nullptr, &term_after);
  EXPECT_EQ(term_after.sa_handler, term_before.sa_handler) << "the signal guard stayed behind";
  EXPECT_TRUE(eventually([&] { return term.output().find("\x1b[?2004l") != std::string::npos; }));
  const std::string out = term.output();
  EXPECT_LT(out.find("\x1b[?1036h\x1b[?2004h"), out.find("\x1b[6n\x1b[c"));
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << "the cursor must be shown at the end";
}

TEST(TerminalSession, StartCursorIsTheReportClippedToTheScreen) {
  struct Case {
    std::optional<Position> report;
    bool mute;
    Position start;
  };
  for (const Case& c :
       {Case{Position{3, 7}, false, {3, 7}}, Case{Position{25, 80}, false, {25, 80}},
        Case{Position{40, 132}, false, {25, 80}}, Case{std::nullopt, false, {1, 1}},
        Case{std::nullopt, true, {1, 1}}}) {
    FakeTerminal term({c.report, c.mute});
    TerminalSession session(term.tty(), TerminalKind{}, kQuick);
    EXPECT_EQ(session.start_cursor(), c.start)
        << (c.report ? std::to_string(c.report->row) + "," + std::to_string(c.report->col)
                     : "no report")
        << (c.mute ? ", no answer at all" : "");
  }
}

TEST(TerminalSession, ByteSequencesBecomeKeystrokesInOrder) {
  FakeTerminal term({Position{1, 1}});
  TerminalSession session(term.tty(), TerminalKind{}, kQuick);
  EXPECT_FALSE(session.key_waiting());
  term.type("a\x1b[A\x1b");
  EXPECT_TRUE(eventually([&] { return session.key_waiting(); }));
  EXPECT_EQ(session.next_key()->code, 'a');
  EXPECT_EQ(session.next_key(), (Keystroke{0, 0x48}));
  // A lone Esc is told from a sequence by the time that passes after it.
  const auto esc = session.next_key();
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->code, 0x1B);
  EXPECT_FALSE(session.key_waiting());
}

TEST(TerminalSession, SigintFromOutsideIsTheBreakKeystroke) {
  FakeTerminal term({Position{1, 1}});
  TerminalSession session(term.tty(), TerminalKind{}, kQuick);
  raise(SIGINT);
  term.type("z");
  EXPECT_EQ(session.next_key(), kBreakKeystroke);
  EXPECT_EQ(session.next_key()->code, 'z');
}

TEST(TerminalSession, DiscardDropsTheBufferAndWhatTheTerminalHolds) {
  FakeTerminal term({Position{1, 1}});
  TerminalSession session(term.tty(), TerminalKind{}, kQuick);
  term.type("ab");
  ASSERT_TRUE(eventually([&] { return session.key_waiting(); }));
  term.type("cd");
  session.discard_keys();
  term.type("e");
  EXPECT_EQ(session.next_key()->code, 'e');
}

TEST(TerminalSession, AHungUpTerminalEndsTheKeys) {
  FakeTerminal term({Position{1, 1}});
  TerminalSession session(term.tty(), TerminalKind{}, kQuick);
  term.hang_up();
  EXPECT_EQ(session.next_key(), std::nullopt);
  // A caller polling for a key learns the end through next_key().
  EXPECT_TRUE(session.key_waiting());
  EXPECT_EQ(session.next_key(), std::nullopt);
}

TEST(TerminalSession, AChildGetsTheFoundModeAndTheCursorIsReadBackAfterIt) {
  FakeTerminal term({Position{2, 2}});
  TerminalSession session(term.tty(), TerminalKind{}, kQuick);
  PosixDisplay display(session);
  Grid grid{};
  display.present(Frame{grid, {10, 80}, CursorMark::normal, 0, 0});

  session.hand_over();
  EXPECT_TRUE(same_mode(term.found(), term.mode()));
  term.type("q");  // typed while the child runs, not read by it
  term.set_report(Position{25, 3});
  session.take_back();
  EXPECT_TRUE(is_raw(term.mode()));
  display.forget();
  EXPECT_EQ(display.read_cursor(), (Position{25, 3}));
  EXPECT_EQ(session.next_key()->code, 'q') << "type-ahead survives the child";
  // The hand-over showed the cursor where the console's stands.
  EXPECT_NE(term.output().find("\x1b[10;80H"), std::string::npos);
}

// Every write the session makes, in order.
struct Writes {
  std::vector<std::string> list;
  TerminalSession::Options options() {
    return {milliseconds(2000), [this](std::string_view bytes) { list.emplace_back(bytes); }};
  }
};

Grid grid_with(std::string_view text, int row) {
  Grid grid{};
  for (std::size_t i = 0; i < text.size(); ++i)
    grid[row - 1][i] = Cell{static_cast<std::uint8_t>(text[i]), Attribute{0x07}, true};
  return grid;
}

// Frames are kept until the program waits, then go out in one write, the
// scrolls and bells of all of them included.
TEST(TerminalSession, FramesGoOutInOneWriteWhenTheProgramWaits) {
  FakeTerminal term({Position{1, 1}});
  Writes writes;
  TerminalSession session(term.tty(), TerminalKind{}, writes.options());
  const std::size_t at_start = writes.list.size();
  const Grid first = grid_with("first", 3);
  const Grid second = grid_with("second", 3);
  session.present(Frame{first, {3, 6}, CursorMark::hidden, 0, 0});
  session.present(Frame{second, {3, 7}, CursorMark::normal, 0, 1});
  EXPECT_EQ(writes.list.size(), at_start) << "drawn before the wait";
  term.type("k");  // in the tty, not read yet: next_key waits for it
  EXPECT_EQ(session.next_key()->code, 'k');
  ASSERT_EQ(writes.list.size(), at_start + 1);
  const std::string& burst = writes.list.back();
  EXPECT_NE(burst.find("second"), std::string::npos) << burst;
  EXPECT_EQ(burst.find("first"), std::string::npos) << burst;
  EXPECT_EQ(burst.back(), '\a');
  session.show();
  EXPECT_EQ(writes.list.size(), at_start + 1) << "a wait with nothing new writes nothing";
}

// A caller polling for a key gets its first looks at once; the look after
// them waits, and shows the screen first.
TEST(TerminalSession, APollingCallerIsShownTheScreenWhenItStartsToWait) {
  FakeTerminal term({Position{1, 1}});
  Writes writes;
  TerminalSession session(term.tty(), TerminalKind{}, writes.options());
  const std::size_t at_start = writes.list.size();
  const Grid grid = grid_with("title", 2);
  session.present(Frame{grid, {2, 6}, CursorMark::hidden, 0, 0});
  for (long i = 0; i < TerminalSession::kInstantLooks; ++i) EXPECT_FALSE(session.key_waiting());
  EXPECT_EQ(writes.list.size(), at_start);
  term.type("k");
  EXPECT_TRUE(eventually([&] { return session.key_waiting(); }));
  ASSERT_EQ(writes.list.size(), at_start + 1);
  EXPECT_NE(writes.list.back().find("title"), std::string::npos);
}

// A character code page 437 cannot hold is refused with the bell.
TEST(TerminalSession, ACharacterWithoutACodeRingsTheBell) {
  FakeTerminal term({Position{1, 1}});
  Writes writes;
  TerminalSession session(term.tty(), TerminalKind{}, writes.options());
  term.type(
      "\xe2\x82\xac"
      "a");
  EXPECT_EQ(session.next_key()->code, 'a');
  session.show();
  ASSERT_FALSE(writes.list.empty());
  EXPECT_EQ(writes.list.back(), "\a");
}

// Ending while the terminal is too small takes the "enlarge" line away and
// leaves the cursor at the top of a clean screen.
TEST(TerminalSession, EndingTooSmallLeavesNoStaleMessage) {
  FakeTerminal term({Position{1, 1}});
  Writes writes;
  {
    TerminalSession session(term.tty(), TerminalKind{}, writes.options());
    const Grid grid = grid_with("screen", 5);
    session.present(Frame{grid, {5, 7}, CursorMark::normal, 0, 0});
    session.show();
    term.resize(20, 70);
    raise(SIGWINCH);
    EXPECT_FALSE(session.key_waiting());
    ASSERT_NE(writes.list.back().find("Enlarge it."), std::string::npos);
    session.present(Frame{grid, {5, 7}, CursorMark::hidden, 0, 0});
  }
  EXPECT_TRUE(eventually([&] {
    return term.output().find("\x1b[2J", term.output().find("Enlarge it.")) != std::string::npos;
  }));
  const std::string out = term.output();
  const std::string tail = out.substr(out.find("Enlarge it.") + 11);
  EXPECT_EQ(tail, "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?2004l\x1b[?1036l\x1b[H\x1b[2J");
}

}  // namespace
}  // namespace ivra::platform::posix
