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
#include "platform/posix/sequences.hpp"
#include "platform/posix/terminal_session.hpp"
#include "support/fake_terminal.hpp"
#include "support/vterm_screen.hpp"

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

Grid grid_with(std::string_view text, int row) {
  Grid grid{};
  for (std::size_t i = 0; i < text.size(); ++i)
    grid[row - 1][i] = Cell{static_cast<std::uint8_t>(text[i]), Attribute{0x07}, true};
  return grid;
}

TEST(TerminalSession, TakesRawModeAndGivesBackTheModeItFound) {
  FakeTerminal term({Position{4, 1}});
  struct sigaction term_before {};
  sigaction(SIGTERM, nullptr, &term_before);
  {
    TerminalSession session(
        term.tty(), TerminalKind::from_environment({"xterm", nullptr, nullptr, nullptr}), kQuick);
    EXPECT_TRUE(is_raw(term.mode()));
    EXPECT_TRUE(eventually([&] {
      (void)session.key_waiting();
      return session.all_answered();
    }));
    EXPECT_EQ(session.start_cursor(), (Position{4, 1}));
    // The questions the first screen does not need go with the second.
    for (const int row : {1, 2}) {
      session.present(Frame{grid_with("screen", row), {1, 1}, CursorMark::hidden, 0, 0});
      session.show();
    }
  }
  EXPECT_TRUE(same_mode(term.found(), term.mode()));
  struct sigaction term_after {};
  sigaction(SIGTERM, nullptr, &term_after);
  EXPECT_EQ(term_after.sa_handler, term_before.sa_handler) << "the signal guard stayed behind";
  EXPECT_TRUE(eventually([&] { return term.output().find("\x1b[?2004l") != std::string::npos; }));
  const std::string out = term.output();
  // Asked what it had before it is changed.
  EXPECT_LT(out.find("\x1b[?2004$p"), out.find("\x1b[?2004h"));
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << "the cursor must be shown at the end";
}

// Nothing waits for the report; once it has come, a hand-back before
// anything is drawn puts the cursor back there.
TEST(TerminalSession, StartCursorIsTheReportClippedToTheScreen) {
  struct Case {
    std::optional<Position> report;
    bool mute;
    Position start;
    const char* placed;
  };
  for (const Case& c :
       {Case{Position{3, 7}, false, {3, 7}, "\x1b[3;7H"},
        Case{Position{25, 80}, false, {25, 80}, "\x1b[25;80H"},
        Case{Position{40, 132}, false, {25, 80}, "\x1b[25;80H"},
        Case{std::nullopt, false, {1, 1}, "\x1b[H"}, Case{std::nullopt, true, {1, 1}, "\x1b[H"}}) {
    SCOPED_TRACE((c.report ? std::to_string(c.report->row) + "," + std::to_string(c.report->col)
                           : "no report") +
                 (c.mute ? ", no answer at all" : ""));
    FakeTerminal term({c.report, c.mute});
    {
      TerminalSession session(term.tty(), TerminalKind{}, kQuick);
      if (!c.mute) {
        EXPECT_TRUE(eventually([&] {
          (void)session.key_waiting();
          return session.all_answered();
        }));
      }
      EXPECT_EQ(session.start_cursor(), c.start);
    }
    EXPECT_TRUE(eventually([&] { return term.output().ends_with(c.placed); })) << term.output();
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
  EXPECT_EQ(tail, "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?2004l\x1b[H\x1b[2J");
}

// Over a slow link each write is a packet the terminal shows whole: a long
// burst goes in pieces, each ending where a row's drawing ends, the first
// one small. Rows long and short: a title's runs of blocks and letters in
// two colours, each row longer than a first piece, and lines of plain text,
// several of which fit in one.
TEST(TerminalSession, ALongBurstGoesOutInPiecesCutBetweenRows) {
  // A first piece of 256 bytes shows the top of a screen within one small
  // packet; the later ones of 1400 fit one TCP segment of an Ethernet path.
  constexpr std::size_t kFirstLimit = 256;
  constexpr std::size_t kLaterLimit = 1400;
  Grid title{};
  Grid text{};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      title[row][col] = Cell{static_cast<std::uint8_t>((col / 3) % 2 ? 0xDB : 'a' + row),
                             Attribute{static_cast<std::uint8_t>(col % 7 ? 0x1E : 0x4F)}, true};
      text[row][col] =
          Cell{static_cast<std::uint8_t>(col < 40 ? 'a' + row : ' '), Attribute{0x07}, true};
    }
  }
  for (const Grid* grid : {&title, &text}) {
    SCOPED_TRACE(grid == &title ? "title" : "text");
    FakeTerminal term({Position{1, 1}});
    Writes writes;
    TerminalSession session(term.tty(), TerminalKind{}, writes.options());
    const std::size_t at_start = writes.list.size();
    session.present(Frame{*grid, {1, 1}, CursorMark::hidden, 0, 0});
    session.show();
    const std::vector<std::string> pieces(writes.list.begin() + static_cast<long>(at_start),
                                          writes.list.end());
    ASSERT_GT(pieces.size(), grid == &title ? 3u : 1u);
    test::VtermScreen screen;
    int drawn = 0;
    std::vector<int> rows;  // of each piece
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      SCOPED_TRACE("piece " + std::to_string(i + 1) + " of " + std::to_string(pieces.size()));
      screen.feed(pieces[i]);
      // Every row shows whole or not at all, and each piece adds at least one.
      Grid shown{};
      const int before = drawn;
      drawn = 0;
      for (int row = 1; row <= kRows; ++row) {
        if (screen.cell(row, 1).ch == 0) break;
        shown[row - 1] = (*grid)[row - 1];
        ++drawn;
      }
      EXPECT_GT(drawn, before);
      rows.push_back(drawn - before);
      EXPECT_EQ(test::grid_mismatches(screen, shown, false), "");
      // Within its limit, unless it is a single row longer than that.
      const std::size_t limit = i == 0 ? kFirstLimit : kLaterLimit;
      if (i + 1 < pieces.size() && drawn - before > 1) {
        EXPECT_LE(pieces[i].size(), limit);
      }
    }
    EXPECT_EQ(test::grid_mismatches(screen, *grid, false), "");
    // And the first piece is as full as its limit lets it be: the next row
    // (the rows of a grid take alike) would not have fitted.
    const std::size_t row_bytes = pieces[1].size() / static_cast<std::size_t>(rows[1]);
    EXPECT_GT(pieces[0].size() + row_bytes, kFirstLimit) << pieces[0].size() << " + " << row_bytes;
  }
}

// Without COLORTERM a terminal not known to take a palette is asked
// whether it draws 24-bit colour, in the round trip of the cursor query;
// any one yes is enough, once it comes.
TEST(TerminalSession, AsksTheTerminalForItsColoursWhereCOLORTERMDidNotCome) {
  const std::string rgb(seq::kAskRgbCapability);
  const std::string sgr(seq::kAskSgrAfterRgb);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> answers;
    ColourMode colours;
  };
  const Case cases[] = {
      {"no answer but the sentinels", {}, ColourMode::ansi16},
      {"XTGETTCAP knows RGB", {{rgb, "\x1bP1+r524742\x1b\\"}}, ColourMode::truecolor},
      {"XTGETTCAP does not", {{rgb, "\x1bP0+r524742\x1b\\"}}, ColourMode::ansi16},
      {"DECRQSS keeps the colour", {{sgr, "\x1bP1$r0;48:2::1:2:3m\x1b\\"}}, ColourMode::truecolor},
      {"DECRQSS squeezed it", {{sgr, "\x1bP1$r0;48;5;16m\x1b\\"}}, ColourMode::ansi16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTerminal term({Position{3, 1}});
    for (const auto& [query, reply] : c.answers) term.answer(query, reply);
    TerminalSession session(term.tty(), TerminalKind::from_environment({"vt525", nullptr}), kQuick);
    EXPECT_EQ(session.kind().colours, ColourMode::ansi16) << "nothing waits for the answer";
    EXPECT_TRUE(eventually([&] {
      (void)session.key_waiting();
      return session.all_answered();
    }));
    EXPECT_EQ(session.kind().colours, c.colours);
    EXPECT_EQ(session.start_cursor(), (Position{3, 1}));
    session.discard_keys();
  }
  // With COLORTERM there is nothing to ask.
  FakeTerminal term({Position{1, 1}});
  {
    TerminalSession session(term.tty(), TerminalKind::from_environment({"vt525", "truecolor"}),
                            kQuick);
    EXPECT_EQ(session.kind().colours, ColourMode::truecolor);
  }
  EXPECT_TRUE(eventually([&] { return term.output().find("\x1b[?25h") != std::string::npos; }));
  EXPECT_EQ(term.output().find(rgb), std::string::npos);
  EXPECT_EQ(term.output().find("\x1bP$qm"), std::string::npos);
}

TEST(TerminalSession, TheRefusalInTmuxSaysHowToGetThe25thRow) {
  // Only where turning the status line off gives the row: it is on, and
  // the window is one row short of the screen.
  const struct {
    bool status_on;
    WindowSize size;
    bool hint;
  } cases[] = {
      {true, {24, 80}, true},  {false, {24, 80}, false}, {true, {23, 80}, false},
      {true, {24, 79}, false}, {false, {20, 70}, false}, {true, {25, 80}, false},
  };
  for (const auto& c : cases) {
    const std::string hint = tmux_row_hint(c.status_on, c.size);
    EXPECT_EQ(hint.find("tmux set status off") != std::string::npos, c.hint)
        << c.size.cols << "x" << c.size.rows << (c.status_on ? " status on" : "") << ": " << hint;
  }
  EXPECT_NE(tmux_row_hint(true, {24, 80}).find("1 row taller"), std::string::npos);
  FakeTerminal term({Position{1, 1}});
  term.resize(24, 80);
  const auto elsewhere = size_refusal(term.tty(), {"xterm", nullptr, nullptr, nullptr});
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->find("tmux"), std::string::npos) << *elsewhere;
  term.resize(25, 80);
  EXPECT_FALSE(size_refusal(term.tty(), {"tmux-256color", nullptr, nullptr, "/tmp/tmux-0/x,9,0"}));
}

}  // namespace
}  // namespace ivra::platform::posix
