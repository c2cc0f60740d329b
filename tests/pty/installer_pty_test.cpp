// The built installer in a pseudo-terminal: what libvterm shows must be what
// the console's model shows for the same keys, and the terminal must be left
// in the mode it was found in, however the run ends.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "pty/pty_run.hpp"
#include "pty/scenario.hpp"

namespace ivra::test {
namespace {

// A shell's last lines, with the cursor left on row 4, where the program is
// started from.
const std::string kEarlier = "user@board:~$ ls\r\nPCB  PPE\r\nuser@board:~$ ivra-install\r\n";

// Not the pty's default, so that putting back a fixed "sane" mode would show.
termios found_mode() {
  termios mode{};
  cfmakeraw(&mode);  // a known base, then the usual line discipline on top
  mode.c_iflag = ICRNL | IXON | IUTF8;
  mode.c_oflag = OPOST | ONLCR;
  mode.c_cflag = CS8 | CREAD;
  mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  mode.c_cc[VINTR] = 3;
  mode.c_cc[VQUIT] = 28;
  mode.c_cc[VERASE] = 8;
  mode.c_cc[VKILL] = 21;
  mode.c_cc[VEOF] = 4;
  mode.c_cc[VSUSP] = 26;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, B38400);
  cfsetospeed(&mode, B38400);
  return mode;
}

PtyOptions options(const Scenario& scenario, bool truecolor) {
  PtyOptions o = options_for(scenario, truecolor, kEarlier);
  o.mode = found_mode();
  return o;
}

const Scenario kFullRun{"a key, then three answers",
                        {"x", "C:\\PCB\\BIN\r", "C:\\PCB\\TEXT\r", "C:\\PCB\\PPE\r"}};

// A folder of the test's own holding a command interpreter, a shell script
// with `body`; gone when the test ends, however it ends.
struct InterpreterFolder {
  std::string dir;
  std::string interpreter;

  explicit InterpreterFolder(const std::string& body) {
    char folder[] = "/tmp/ivra-pty-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no folder for the interpreter");
    dir = folder;
    interpreter = dir + "/interpreter";
    std::ofstream(interpreter) << "#!/bin/sh\n" << body;
    if (chmod(interpreter.c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
  }
  ~InterpreterFolder() { std::filesystem::remove_all(dir); }
  InterpreterFolder(const InterpreterFolder&) = delete;
  InterpreterFolder& operator=(const InterpreterFolder&) = delete;
};

class EndToEnd : public testing::TestWithParam<bool> {
 protected:
  bool truecolor() const { return GetParam(); }
  ModelRun model(const Scenario& s) const { return run_model(s, cursor_after(kEarlier)); }
};

INSTANTIATE_TEST_SUITE_P(ColourModes, EndToEnd, testing::Values(false, true),
                         [](const auto& p) { return p.param ? "truecolor" : "ansi16"; });

TEST_P(EndToEnd, ShowsTheModelsScreensAndLeavesTheModeAsFound) {
  const ModelRun expected = model(kFullRun);
  ASSERT_EQ(expected.exit_status, 0);
  ASSERT_EQ(expected.waits.size(), kFullRun.typed.size()) << "the model waited for keys elsewhere";
  PtyRun pty(options(kFullRun, truecolor()));
  const termios before = pty.mode_at_start();
  EXPECT_TRUE(play(pty, kFullRun, expected, truecolor(), kEarlier));
  EXPECT_EQ(mode_differences(before, pty.mode()), "");
}

// However the bytes of a run are cut into reads (a loaded machine reads
// them in small pieces, even inside a character), the test terminal shows
// the same cells as when it gets them in one piece.
TEST(TestTerminal, ShowsARecordedRunTheSameHoweverItIsCut) {
  const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
  PtyRun pty(options(kFullRun, false));
  ASSERT_TRUE(play(pty, kFullRun, expected, false, kEarlier));
  const std::string& bytes = pty.transcript();
  ASSERT_NE(bytes.find("\xE2\x96"), std::string::npos) << "the run has no multi-byte character";

  VtermScreen whole;
  whole.feed(bytes);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> piece(1, 7);
    VtermScreen cut;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min(piece(rng), bytes.size() - at);
      cut.feed(std::string_view(bytes).substr(at, n));
      at += n;
    }
    ASSERT_EQ(cut.cursor(), whole.cursor()) << "seed " << seed;
    for (int row = 1; row <= platform::kRows; ++row)
      for (int col = 1; col <= platform::kCols; ++col)
        ASSERT_EQ(describe(cut.cell(row, col)), describe(whole.cell(row, col)))
            << "seed " << seed << ", row " << row << " col " << col;
  }
  // The smallest case: text, then a character whose last bytes come later.
  VtermScreen split;
  split.feed("a\xE2");
  split.feed("\x96\x84");
  EXPECT_EQ(split.cell(1, 2).ch, U'\u2584');
  EXPECT_EQ(split.cursor(), (platform::Position{1, 3}));
}

// A larger terminal that held a wide listing: the program erases it all at
// the start, and outside the 80x25 screen everything stays blank, in the
// default background, at every wait and at the end (the outcome line aside).
TEST(LargerTerminal, OldTextOutsideTheScreenIsErasedAndStaysBlank) {
  std::string listing;
  for (int i = 1; i <= 45; ++i) listing += std::to_string(i) + std::string(112, 'o') + "\r\n";
  PtyOptions o = options(kFullRun, false);
  o.rows = 40;
  o.cols = 120;
  o.earlier_output = listing;
  const ModelRun expected = run_model(kFullRun, cursor_after(listing));
  PtyRun pty(o);
  // The harness's own screen is 80x25: the program's bytes so far go to
  // one of the terminal's size.
  auto outside_blank = [&](const std::string& when, std::string_view bytes) {
    VtermScreen larger(40, 120);
    larger.feed(listing);
    larger.feed(bytes);
    for (int row = 1; row <= 40; ++row) {
      for (int col = row > 25 ? 1 : 81; col <= 120; ++col) {
        const TermCell cell = larger.cell(row, col);
        if (cell.ch != 0 || cell.bg != test::TermColour{}) {
          ADD_FAILURE() << when << ": row " << row << " col " << col << " " << describe(cell);
          return;
        }
      }
    }
  };
  for (std::size_t i = 0; i < kFullRun.typed.size(); ++i) {
    ASSERT_TRUE(await_screen(pty, expected.waits[i], false, listing)) << "wait " << i + 1;
    outside_blank("wait " + std::to_string(i + 1), pty.transcript());
    pty.type(kFullRun.typed[i]);
  }
  ASSERT_TRUE(await_end(pty, expected, false, listing));
  const std::string& bytes = pty.transcript();
  const std::size_t line = bytes.rfind("ivra-install: ");
  ASSERT_NE(line, std::string::npos) << "no outcome line";
  outside_blank("the end", std::string_view(bytes).substr(0, line));
}

// COLORTERM does not cross ssh: where the terminal is not known to take a
// palette the program asks it, and libvterm, which keeps a 24-bit colour as
// set and says nothing of its palette, gets the exact VGA colours (the
// screens drawn before the answers came are painted again in them).
TEST(EndToEndColours, WithoutCOLORTERMTheTerminalIsAsked) {
  PtyOptions o = options(kFullRun, true);
  for (auto& [name, value] : o.environment) {
    if (name == "COLORTERM" || name == "IVRA_COLOURS") value = std::nullopt;
    if (name == "TERM") value = "vt525";
  }
  const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
  PtyRun pty(o);
  EXPECT_TRUE(play(pty, kFullRun, expected, true, kEarlier));
  EXPECT_NE(pty.transcript().find("\x1bP$qm"), std::string::npos);
}

// The 80x25 screen stands in the top-left corner of a larger terminal: the
// bytes of a whole run (to the success box, and to the abort box) show the
// same cells there as on an 80x25 terminal, and nothing anywhere else.
TEST(LargerTerminal, ShowsTheScreenInItsTopLeftCorner) {
  Scenario aborted = kFullRun;
  aborted.name = "the utility fails";
  aborted.interpreter = "/bin/false";
  aborted.launch = {.result = platform::LaunchResult::failed, .exit_status = 1};
  for (const Scenario& scenario : {kFullRun, aborted}) {
    SCOPED_TRACE(scenario.name);
    const ModelRun expected = run_model(scenario, cursor_after(kEarlier));
    PtyRun pty(options(scenario, false));
    for (std::size_t i = 0; i < scenario.typed.size(); ++i) {
      ASSERT_TRUE(await_screen(pty, expected.waits[i], false, kEarlier)) << "wait " << i + 1;
      pty.type(scenario.typed[i]);
    }
    ASSERT_TRUE(await_end(pty, expected, false, kEarlier));
    // The program's own bytes: the outcome line after them wraps where the
    // terminal is wide, as any text does.
    const std::string& bytes = pty.transcript();
    const std::size_t line = bytes.rfind("ivra-install: ");
    ASSERT_NE(line, std::string::npos) << "no outcome line";
    VtermScreen screen;
    screen.feed(bytes.substr(0, line));
    constexpr int rows = 30, cols = 100;
    VtermScreen larger(rows, cols);
    larger.feed(bytes.substr(0, line));
    for (int row = 1; row <= rows; ++row) {
      for (int col = 1; col <= cols; ++col) {
        const TermCell got = larger.cell(row, col);
        if (row <= platform::kRows && col <= platform::kCols) {
          ASSERT_EQ(describe(got), describe(screen.cell(row, col)))
              << "row " << row << " col " << col;
        } else {
          ASSERT_EQ(got.ch, 0U) << "drawn outside the screen at row " << row << " col " << col;
        }
      }
    }
    EXPECT_EQ(larger.cursor(), screen.cursor());
  }
}

// The interpreter gets /C and the hook command as one argument, and the
// cursor it leaves on row 25 makes the text window scroll before the art is
// drawn again; what it wrote on row 25 stays.
TEST_P(EndToEnd, TheInterpreterGetsTheHookCommandAndLeavesTheCursorOnRow25) {
  const InterpreterFolder folder(
      "printf '%s\\n' \"$@\" > \"$IVRA_ARGS_OUT\"\n"
      "printf '\\033[25;1Hchild'\n");
  const std::string& dir = folder.dir;
  const std::string& interpreter = folder.interpreter;

  Scenario scenario = kFullRun;
  scenario.interpreter = interpreter;
  scenario.child_cursor = platform::Position{25, 6};
  const ModelRun expected = model(scenario);
  ASSERT_EQ(expected.launches, 1);
  PtyOptions o = options(scenario, truecolor());
  o.environment.emplace_back("IVRA_ARGS_OUT", dir + "/args");
  PtyRun pty(o);
  EXPECT_TRUE(play(pty, scenario, expected, truecolor(), kEarlier));
  EXPECT_EQ(pty.screen().cell(25, 1).ch, U'c');  // the child's text stays on row 25

  std::ifstream args(dir + "/args");
  std::stringstream got;
  got << args.rdbuf();
  EXPECT_EQ(got.str(),
            "/C\n"
            R"(C:\PCB\BIN\mkpcbtxt C:\PCB\TEXT\pcbtext /i:418 "!C:\PCB\PPE\ivra.ppe">nul)"
            "\n");
}

TEST_P(EndToEnd, ComesBackFromAStopInRawModeAndRepaints) {
  const ModelRun expected = model(kFullRun);
  PtyRun pty(options(kFullRun, truecolor()));
  const termios before = pty.mode_at_start();
  ASSERT_TRUE(await_wait(pty, expected.waits[0], truecolor(), kEarlier));

  pty.signal(SIGTSTP);
  ASSERT_TRUE(pty.wait_until([&] { return pty.stopped(); })) << "SIGTSTP did not stop it";
  // Stopped, the shell gets the terminal in the mode it was found in.
  EXPECT_EQ(mode_differences(before, pty.mode()), "");
  EXPECT_TRUE(pty.wait_until([&] { return pty.screen().cursor_visible(); }));

  pty.scribble("\x1b[H\x1b[2J[1]+  Stopped    ivra-install\r\nuser@board:~$ fg\r\n");
  pty.signal(SIGCONT);
  EXPECT_TRUE(await_screen(pty, expected.waits[0], truecolor(), kEarlier))
      << screen_differences(pty.screen(), expected.waits[0], truecolor(), kEarlier);
  EXPECT_TRUE(pty.wait_until([&] { return (pty.mode().c_lflag & (ICANON | ECHO)) == 0; }))
      << "not back in raw mode";
  EXPECT_TRUE(play(pty, kFullRun, expected, truecolor(), kEarlier));
  EXPECT_EQ(mode_differences(before, pty.mode()), "");
}

TEST_P(EndToEnd, WaitsOutATooSmallTerminalAndRepaintsWhenItGrows) {
  const ModelRun expected = model(kFullRun);
  PtyRun pty(options(kFullRun, truecolor()));
  ASSERT_TRUE(await_wait(pty, expected.waits[0], truecolor(), kEarlier));

  pty.resize(20, 70);
  EXPECT_TRUE(await_text(pty, 1, 1, U"The installer needs 80x25; this terminal is 70x20."));
  pty.resize(30, 100);  // larger than the screen: its top-left 80x25 is used
  EXPECT_TRUE(await_screen(pty, expected.waits[0], truecolor(), kEarlier))
      << screen_differences(pty.screen(), expected.waits[0], truecolor(), kEarlier);
  EXPECT_TRUE(play(pty, kFullRun, expected, truecolor(), kEarlier));
}

TEST(EndToEndBreak, SigintFromOutsideIsABreakNotAnEnd) {
  // A break at the wait for any key is taken and dropped: the wait goes on,
  // and the run ends normally.
  const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
  PtyRun pty(options(kFullRun, false));
  ASSERT_TRUE(await_wait(pty, expected.waits[0], false, kEarlier));
  pty.signal(SIGINT);
  // Taken before the key that follows it is typed.
  ASSERT_TRUE(pty.wait_until([&] { return pty.signals_taken() && pty.waiting(); }));
  EXPECT_TRUE(play(pty, kFullRun, expected, false, kEarlier));
}

class EndedBySignal : public testing::TestWithParam<int> {};

// Every signal whose default action ends a process.
INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                         SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
                                         SIGPWR, SIGSTKFLT, SIGSYS, SIGTRAP, SIGSEGV, SIGBUS,
                                         SIGABRT, SIGFPE, SIGILL),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

// At a key wait and in a field (the terminal raw, wrap off, the scroll
// region set), `end` ends the run with signal `signo`: the terminal is
// handed back, the line tells what ended it, and the program dies of it.
void expect_handed_back_at_waits(int signo, const std::function<void(PtyRun&)>& end) {
  const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
  for (std::size_t wait : {0, 1}) {
    SCOPED_TRACE(wait == 0 ? "at the key wait" : "in the first field");
    PtyRun pty(options(kFullRun, false));
    const termios before = pty.mode_at_start();
    for (std::size_t i = 0; i < wait; ++i) {
      ASSERT_TRUE(await_screen(pty, expected.waits[i], false, kEarlier));
      pty.type(kFullRun.typed[i]);
    }
    ASSERT_TRUE(await_wait(pty, expected.waits[wait], false, kEarlier));
    end(pty);
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    EXPECT_TRUE(WIFSIGNALED(*pty.status()) && WTERMSIG(*pty.status()) == signo)
        << "wait status " << *pty.status();
    EXPECT_EQ(mode_differences(before, pty.mode()), "");
    // The screen stays as drawn, and the line saying what happened takes
    // row 23, below it.
    const std::string line = "ivra-install: not installed: ended by signal " +
                             std::to_string(signo) + " (" + strsignal(signo) + ")";
    EXPECT_TRUE(await_last_screen(pty, expected.waits[wait], line, false, kEarlier));
    // Wrap is back on and the scroll region is the whole screen: text
    // written now wraps at column 80 and a line feed on row 25 scrolls.
    const std::string& bytes = pty.transcript();
    const std::size_t last = bytes.rfind("ivra-install: ");
    ASSERT_NE(last, std::string::npos);
    const std::string before_line = bytes.substr(0, last);
    EXPECT_NE(before_line.rfind("\x1b[?7h"), std::string::npos) << "wrap not turned back on";
    EXPECT_GT(before_line.rfind("\x1b[r"), before_line.rfind("\x1b[1;24r"))
        << "the scroll region was not reset";
  }
}

TEST_P(EndedBySignal, HandsTheTerminalBackAndDiesOfIt) {
  const int signo = GetParam();
  expect_handed_back_at_waits(signo, [signo](PtyRun& pty) { pty.signal(signo); });
}

// Killed outright (kill -9 of the newest ivra-install, the OOM killer), the
// program's work cannot hand anything back: the process the shell started,
// which watches over it, does so, and tells the same.
TEST(KilledOutright, AtAWaitTheTerminalIsHandedBackAndTheLineWritten) {
  expect_handed_back_at_waits(SIGKILL, [](PtyRun& pty) {
    const pid_t worker = pty.worker();
    ASSERT_NE(worker, pty.pid()) << "no process of the program's work apart";
    ASSERT_EQ(kill(worker, SIGKILL), 0);
  });
}

// Killed while the hook command runs, the installer passes the signal on as
// it came (a hang-up stays a hang-up), waits for the interpreter, hands the
// terminal back, tells what happened and only then dies of the signal.
class EndToEndSignal : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndSignal, testing::Values(SIGTERM, SIGHUP),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

TEST_P(EndToEndSignal, AnEndWhileTheCommandRunsIsPassedOnAndWaitedFor) {
  const InterpreterFolder folder(
      "trap 'kill $s; echo TERM > \"$IVRA_MARK\"; exit 9' TERM\n"
      "trap 'kill $s; echo HUP > \"$IVRA_MARK\"; exit 9' HUP\n"
      // "running" once the background program says it runs: until then the
      // trap could not end it.
      "sh -c 'echo > \"$1.bg\"; exec sleep 60' sh \"$IVRA_MARK\" \\\n"
      "  < /dev/null > /dev/null 2>&1 & s=$!\n"
      "until [ -e \"$IVRA_MARK.bg\" ]; do :; done\n"
      "echo running > \"$IVRA_MARK.run\"\n"
      "wait $s\n");
  const std::string& dir = folder.dir;
  const std::string& interpreter = folder.interpreter;
  Scenario scenario = kFullRun;
  scenario.interpreter = interpreter;
  const ModelRun expected = run_model(scenario, cursor_after(kEarlier));
  PtyOptions o = options(scenario, false);
  o.environment.emplace_back("IVRA_MARK", dir + "/mark");
  PtyRun pty(o);
  const termios before = pty.mode_at_start();
  for (std::size_t i = 0; i < scenario.typed.size(); ++i) {
    ASSERT_TRUE(await_screen(pty, expected.waits[i], false, kEarlier)) << "wait " << i + 1;
    pty.type(scenario.typed[i]);
  }
  ASSERT_TRUE(pty.wait_until([&] { return std::filesystem::exists(dir + "/mark.run"); }))
      << "the interpreter did not start";
  pty.signal(GetParam());
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_TRUE(WIFSIGNALED(*pty.status()) && WTERMSIG(*pty.status()) == GetParam())
      << "wait status " << *pty.status();
  std::ifstream mark(dir + "/mark");
  std::string passed;
  std::getline(mark, passed);
  EXPECT_EQ(passed, sigabbrev_np(GetParam())) << "the interpreter did not get the signal";
  EXPECT_EQ(mode_differences(before, pty.mode()), "");
  // The line stands on a row of its own, in the terminal's own colours.
  // On a row, a long signal name gives way to the number.
  const std::string said =
      "ivra-install: not installed: ended by signal " + std::to_string(GetParam());
  const std::u32string line(said.begin(), said.end());
  EXPECT_TRUE(pty.wait_until([&] {
    for (int row = 1; row <= platform::kRows; ++row) {
      bool same = true;
      for (std::size_t i = 0; i < line.size() && same; ++i) {
        const TermCell cell = pty.screen().cell(row, 1 + static_cast<int>(i));
        same = cell.ch == line[i] && cell.fg == TermColour{};
      }
      if (same) return true;
    }
    return false;
  })) << "no outcome line";
}

// The final screen's 25 rows stay as drawn under the line, after the
// success box and after the abort box, with the longest command that is
// launched (124 bytes): the line takes row 23 alone.
TEST(FinalScreen, StaysAsDrawnUnderTheLineWithTheLongestCommand) {
  Scenario longest{"the longest command",
                   {"x", "C:\\PCB\\BBBBBBBBBBBBBBBBBBBB\r", "C:\\PCB\\GEN\\GGGGGGGGGGGGGGGGG\r",
                    "C:\\PPE\\PPPPPPPPPPPPPPPPPPPP\r"}};
  Scenario failing = longest;
  failing.name = "the longest command, which fails";
  failing.interpreter = "/bin/false";
  failing.launch = {.result = platform::LaunchResult::failed, .exit_status = 1};
  for (const Scenario& scenario : {longest, failing}) {
    SCOPED_TRACE(scenario.name);
    const ModelRun expected = run_model(scenario, cursor_after(kEarlier));
    ASSERT_EQ(expected.launches, 1);
    ASSERT_EQ(expected.end.cursor, (platform::Position{23, 1}));
    PtyRun pty(options(scenario, false));
    EXPECT_TRUE(play(pty, scenario, expected, false, kEarlier));
    EXPECT_EQ(pty.screen().cursor(), (platform::Position{24, 1}));
  }
}

// Types a scenario that ends in a break: each wait's keys once its screen
// shows, and the last (for the key prompt) again and again, since the
// prompt drops what is typed during its delay, until the program ends.
testing::AssertionResult type_through_break(PtyRun& pty, const Scenario& broken,
                                            const ModelRun& expected) {
  const std::size_t last = broken.typed.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    if (!await_screen(pty, expected.waits[i], false, kEarlier))
      return testing::AssertionFailure()
             << "wait " << i + 1 << ":\n"
             << screen_differences(pty.screen(), expected.waits[i], false, kEarlier);
    pty.type(broken.typed[i]);
  }
  if (!await_screen(pty, expected.waits[last], false, kEarlier))
    return testing::AssertionFailure() << "no key prompt";
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!pty.exited()) {
    if (std::chrono::steady_clock::now() > until)
      return testing::AssertionFailure() << "the key prompt did not end";
    pty.type(broken.typed[last]);
    pty.wait_until([&] { return pty.exited(); }, milliseconds(100));
  }
  return testing::AssertionSuccess();
}

// A break at each question: the screen stays as drawn, cell for cell (the
// credit box's bottom frame on row 6 under the key prompt included), the
// line takes row 23 and the prompt comes below it.
TEST(FinalScreen, StaysWholeUnderTheLineAfterABreakAtEachQuestion) {
  for (std::size_t question = 1; question <= 3; ++question) {
    SCOPED_TRACE("question " + std::to_string(question));
    Scenario broken{"a break", {"x"}};
    for (std::size_t i = 1; i < question; ++i) broken.typed.push_back(kFullRun.typed[i]);
    broken.typed.emplace_back("C:\\PC\x03");
    broken.typed.emplace_back("y");  // for the key prompt
    const ModelRun expected = run_model(broken, cursor_after(kEarlier));
    ASSERT_EQ(expected.waits.size(), broken.typed.size()) << "the model waited for keys elsewhere";
    ASSERT_EQ(expected.launches, 0);
    PtyRun pty(options(broken, false));
    ASSERT_TRUE(type_through_break(pty, broken, expected));
    EXPECT_TRUE(await_end(pty, expected, false, kEarlier));
    EXPECT_EQ(pty.screen().cursor(), (platform::Position{24, 1}));
  }
}

// The installer run with its standard error or output sent to a file, the
// other streams on the terminal.
PtyOptions redirected(const Scenario& scenario, int fd, const std::string& file) {
  PtyOptions o = options(scenario, false);
  o.args = {"-c", "exec \"$0\" " + std::to_string(fd) + ">\"$1\"", o.program, file};
  o.program = "/bin/sh";
  return o;
}

std::string read_whole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// With standard error redirected the terminal gets nothing after the end:
// a break leaves the screen and the cursor as the key prompt left them; a
// signal, which no screen of the installer's ends on, leaves the cursor at
// the start of row 23, below the screen. The file gets the whole line.
TEST(FinalScreen, WithStandardErrorRedirectedNothingIsAdded) {
  const InterpreterFolder folder("exit 0\n");
  const std::string file = folder.dir + "/err";
  {
    SCOPED_TRACE("a break at the second question");
    const Scenario broken{"a break", {"x", "C:\\PCB\r", "C:\\PC\x03", "y"}};
    const ModelRun expected = run_model(broken, cursor_after(kEarlier));
    PtyRun pty(redirected(broken, 2, file));
    ASSERT_TRUE(type_through_break(pty, broken, expected));
    ASSERT_EQ(expected.end.cursor, (platform::Position{6, 1}));
    EXPECT_TRUE(pty.wait_until([&] {
      return screen_differences(pty.screen(), expected.end, false, kEarlier).empty() &&
             pty.screen().cursor() == expected.end.cursor && pty.screen().cursor_visible();
    })) << screen_differences(pty.screen(), expected.end, false, kEarlier)
        << "cursor at " << pty.screen().cursor().row << "," << pty.screen().cursor().col;
    EXPECT_EQ(read_whole(file),
              "ivra-install: not installed: stopped by Ctrl+C at the second question\n");
  }
  {
    SCOPED_TRACE("SIGTERM in the first field");
    const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
    PtyRun pty(redirected(kFullRun, 2, file));
    ASSERT_TRUE(await_screen(pty, expected.waits[0], false, kEarlier));
    pty.type(kFullRun.typed[0]);
    ASSERT_TRUE(await_wait(pty, expected.waits[1], false, kEarlier));
    pty.signal(SIGTERM);
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    EXPECT_TRUE(pty.wait_until([&] {
      return screen_differences(pty.screen(), expected.waits[1], false, kEarlier).empty() &&
             pty.screen().cursor() == platform::Position{23, 1} && pty.screen().cursor_visible();
    })) << screen_differences(pty.screen(), expected.waits[1], false, kEarlier)
        << "cursor at " << pty.screen().cursor().row << "," << pty.screen().cursor().col;
    EXPECT_EQ(read_whole(file), "ivra-install: not installed: ended by signal 15 (Terminated)\n");
  }
}

// With standard output redirected the screen is drawn blind (blank) and
// the text goes to the file; the run still ends with the cursor at a row's
// start: below the line on row 23, or at row 23's start with standard error
// redirected too.
TEST(RedirectedOutput, LeavesTheCursorAtARowStart) {
  const InterpreterFolder folder("exit 0\n");
  const std::string out = folder.dir + "/out";
  const std::string err = folder.dir + "/err";
  const struct {
    const char* name;
    std::string shell;
    platform::Position cursor;
    bool line_shown;
  } cases[] = {
      {"standard output", "exec \"$0\" >\"$1\"", {24, 1}, true},
      {"both", "exec \"$0\" >\"$1\" 2>\"$2\"", {23, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions o = options(kFullRun, false);
    o.args = {"-c", c.shell, o.program, out, err};
    o.program = "/bin/sh";
    PtyRun pty(o);
    // Nothing shows while the keys are awaited: they are typed ahead, all
    // at once, when the program first waits.
    ASSERT_TRUE(pty.wait_until([&] { return pty.waiting(); }));
    std::string typed;
    for (const auto& keys : kFullRun.typed) typed += keys;
    pty.type(typed);
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    EXPECT_TRUE(WIFEXITED(*pty.status()) && WEXITSTATUS(*pty.status()) == 0);
    EXPECT_TRUE(pty.wait_until([&] { return pty.screen().cursor() == c.cursor; }))
        << "cursor at " << pty.screen().cursor().row << "," << pty.screen().cursor().col;
    const auto blank = [&](int row, int col) {
      const char32_t ch = pty.screen().cell(row, col).ch;
      return ch == 0 || ch == U' ';
    };
    EXPECT_TRUE(blank(1, 1)) << "the shell's lines were not cleared";
    EXPECT_EQ(!blank(23, 1), c.line_shown);
    EXPECT_NE(read_whole(out).find("C:\\PCB\\PPE"), std::string::npos);
  }
}

// A board whose text utility takes 3 s (a script that sleeps, then runs
// mkpcbtxt), run through the real command interpreter. The whole process
// tree of the command is the installer's: however the run is ended, none of
// it runs on after the installer, and entry 418 says what the line says.
class SlowBoard {
 public:
  explicit SlowBoard(bool ignores_termination) : folder_("exit 99\n") {
    const std::string board = folder_.dir + "/board";
    const int made = std::system(
        (std::string(MAKE_DEMO_BOARD_PATH) + " " + board + " " MKPCBTXT_PATH " >/dev/null")
            .c_str());
    if (made != 0) throw std::runtime_error("make-demo-board failed");
    std::ofstream(board + "/PCB/MKPCBTXT")
        << "#!/bin/sh\n"
        << (ignores_termination ? "trap '' TERM\n" : "") << "echo $$ > " << started() << "\n"
        << "sleep 3\n"
        << "exec " MKPCBTXT_PATH " \"$@\"\n";
    if (chmod((board + "/PCB/MKPCBTXT").c_str(), 0755) != 0) throw std::runtime_error("chmod");
    text_ = board + "/PCB/GEN/PCBTEXT";
    original_ = record_418();
  }

  PtyOptions options() const {
    Scenario scenario = kAnswers;
    scenario.interpreter = IVRA_COMMAND_PATH;
    PtyOptions o = options_for(scenario, false, kEarlier);
    o.environment.emplace_back("IVRA_DRIVE_C", folder_.dir + "/board");
    o.environment.emplace_back("IVRA_CURRENT_DRIVE", std::nullopt);
    return o;
  }

  // Types the answers, each at its wait, and waits until the utility runs;
  // its pid, or 0.
  pid_t start(PtyRun& pty) const {
    const ModelRun model = run_model(kAnswers, cursor_after(kEarlier));
    for (std::size_t i = 0; i < kAnswers.typed.size(); ++i) {
      if (!await_screen(pty, model.waits[i], false, kEarlier)) return 0;
      pty.type(kAnswers.typed[i]);
    }
    if (!pty.wait_until([&] {
          std::error_code error;
          const auto size = std::filesystem::file_size(started(), error);
          return !error && size > 2;
        }))
      return 0;
    std::ifstream in(started());
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  // The bytes of the file where record 418 stands.
  std::string record_418() const {
    std::ifstream in(text_, std::ios::binary);
    std::string record(80, '\0');
    in.seekg(std::streamoff{418} * 80);
    in.read(record.data(), 80);
    return record;
  }
  bool installed() const { return record_418().find("!C:\\PPE\\ivra.ppe") != std::string::npos; }
  bool unchanged() const { return record_418() == original_; }

 private:
  std::string started() const { return folder_.dir + "/started"; }

  static inline const Scenario kAnswers{"the demo board's folders",
                                        {"x", "C:\\PCB\r", "C:\\PCB\\GEN\r", "C:\\PPE\r"}};
  InterpreterFolder folder_;
  std::string text_;
  std::string original_;
};

bool gone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// The line on the screen, from the first column of some row, whole.
bool shows_line_starting(PtyRun& pty, const std::u32string& start) {
  return pty.wait_until([&] {
    for (int row = 1; row <= platform::kRows; ++row) {
      bool same = true;
      for (std::size_t i = 0; i < start.size() && same; ++i)
        same = pty.screen().cell(row, 1 + static_cast<int>(i)).ch == start[i];
      if (same) return true;
    }
    return false;
  });
}

class CommandTreeEndedBySignal : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, CommandTreeEndedBySignal,
                         testing::Values(SIGSEGV, SIGABRT, SIGPIPE, SIGTERM, SIGUSR1),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

TEST_P(CommandTreeEndedBySignal, NothingOfTheCommandOutlivesTheInstaller) {
  const SlowBoard board(false);
  PtyRun pty(board.options());
  const termios before = pty.mode_at_start();
  const pid_t utility = board.start(pty);
  ASSERT_GT(utility, 0) << "the utility did not start";
  pty.signal(GetParam());
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_TRUE(WIFSIGNALED(*pty.status()) && WTERMSIG(*pty.status()) == GetParam())
      << "wait status " << *pty.status();
  // Ended and waited for before the installer ended: nothing left to
  // write entry 418 later.
  EXPECT_TRUE(gone(utility)) << "the utility runs on";
  EXPECT_TRUE(board.unchanged());
  EXPECT_EQ(mode_differences(before, pty.mode()), "");
  const std::string number = std::to_string(GetParam());
  // On a row, a long signal name gives way to the number.
  EXPECT_TRUE(shows_line_starting(pty, U"ivra-install: not installed: ended by signal " +
                                           std::u32string(number.begin(), number.end())))
      << "no outcome line";
}

// The program's work killed outright while the utility runs: what is left of
// the command goes before the line is written (nothing writes entry 418
// after it), the terminal is as found, and the line tells what entry 418
// holds, read back.
TEST(KilledOutright, WhileTheCommandRunsItsTreeIsEndedAndEntry418ReadBack) {
  const SlowBoard board(false);
  PtyRun pty(board.options());
  const termios before = pty.mode_at_start();
  const pid_t utility = board.start(pty);
  ASSERT_GT(utility, 0) << "the utility did not start";
  const pid_t worker = pty.worker();
  ASSERT_NE(worker, pty.pid()) << "no process of the program's work apart";
  ASSERT_EQ(kill(worker, SIGKILL), 0);
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_TRUE(WIFSIGNALED(*pty.status()) && WTERMSIG(*pty.status()) == SIGKILL)
      << "wait status " << *pty.status();
  EXPECT_TRUE(gone(utility)) << "the utility runs on";
  EXPECT_TRUE(board.unchanged());
  EXPECT_EQ(mode_differences(before, pty.mode()), "");
  EXPECT_TRUE(pty.screen().cursor_visible());
  // Fitted to the row on a terminal, what entry 418 holds kept; the whole
  // line is the one without.
  EXPECT_TRUE(shows_line_starting(
      pty, U"ivra-install: not installed: ended by signal 9; entry 418 holds \"Press ("))
      << "no outcome line";
  // On row 23, below the screen, as after every ending, the prompt below it.
  EXPECT_EQ(pty.screen().cell(23, 1).ch, U'i');
  EXPECT_EQ(pty.screen().cursor(), (platform::Position{24, 1}));
}

// The interpreter killed from outside: what it started is killed with it,
// and the line tells an install that did not happen.
TEST(CommandTree, AKilledInterpretersUtilityDoesNotRunOn) {
  const SlowBoard board(false);
  PtyRun pty(board.options());
  const pid_t utility = board.start(pty);
  ASSERT_GT(utility, 0) << "the utility did not start";
  pid_t interpreter = 0;
  {
    std::ifstream stat("/proc/" + std::to_string(utility) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream after(text.substr(text.rfind(')') + 2));
    char state = 0;
    after >> state >> interpreter;
  }
  ASSERT_GT(interpreter, 0);
  ASSERT_EQ(kill(interpreter, SIGKILL), 0);
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_TRUE(WIFEXITED(*pty.status()) && WEXITSTATUS(*pty.status()) == 1)
      << "wait status " << *pty.status();
  EXPECT_TRUE(gone(utility)) << "the utility runs on";
  EXPECT_TRUE(board.unchanged());
  EXPECT_TRUE(shows_line_starting(pty, U"ivra-install: not installed: "));
}

// A utility that ignores the termination finishes its work within the
// interpreter's grace, and the interpreter tells it: installed, says the
// line, and the installer still dies of the signal.
TEST(CommandTree, AUtilityThatFinishesWithinTheGraceIsAnInstall) {
  const SlowBoard board(true);
  PtyRun pty(board.options());
  const pid_t utility = board.start(pty);
  ASSERT_GT(utility, 0) << "the utility did not start";
  pty.signal(SIGTERM);
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_TRUE(WIFSIGNALED(*pty.status()) && WTERMSIG(*pty.status()) == SIGTERM)
      << "wait status " << *pty.status();
  EXPECT_TRUE(gone(utility));
  EXPECT_TRUE(board.installed()) << "entry 418 was not written";
  EXPECT_TRUE(shows_line_starting(pty, U"ivra-install: installed: then ended by signal 15 ("));
}

// Once the command has done its work, an end from outside is no longer a
// run that did not install: held at its first wait after the command (the
// terminal's answer about the cursor, withheld), the installer is told to
// end and says the install stands.
TEST(AfterTheCommand, AnEndFromOutsideSaysTheInstallStands) {
  const InterpreterFolder folder(
      "echo > \"$IVRA_MARK.run\"\n"
      "until [ -e \"$IVRA_MARK.go\" ]; do sleep 0.01; done\n");
  Scenario scenario = kFullRun;
  scenario.interpreter = folder.interpreter;
  const ModelRun expected = run_model(scenario, cursor_after(kEarlier));
  PtyOptions o = options(scenario, false);
  o.environment.emplace_back("IVRA_MARK", folder.dir + "/mark");
  PtyRun pty(o);
  for (std::size_t i = 0; i < scenario.typed.size(); ++i) {
    ASSERT_TRUE(await_screen(pty, expected.waits[i], false, kEarlier)) << "wait " << i + 1;
    pty.type(scenario.typed[i]);
  }
  ASSERT_TRUE(pty.wait_until([&] { return std::filesystem::exists(folder.dir + "/mark.run"); }))
      << "the interpreter did not start";
  pty.hold_replies();
  std::ofstream(folder.dir + "/mark.go") << "\n";
  ASSERT_TRUE(pty.wait_until([&] { return pty.replies_held(); }))
      << "no question to the terminal after the command";
  pty.signal(SIGTERM);
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_TRUE(WIFSIGNALED(*pty.status()) && WTERMSIG(*pty.status()) == SIGTERM)
      << "wait status " << *pty.status();
  EXPECT_TRUE(shows_line_starting(pty, U"ivra-install: installed: then ended by signal 15 ("))
      << "no line saying the install stands";
}

// Ctrl+Z typed while the command runs (the terminal in the mode found, its
// suspend key on) stops the whole job, as the shell sees it; the shell's fg
// continues it, and the run ends as it would have.
TEST(CommandTree, ASuspendTypedWhileTheCommandRunsStopsTheJobUntilContinued) {
  const SlowBoard board(false);
  PtyOptions o = board.options();
  o.mode = found_mode();
  PtyRun pty(o);
  const pid_t utility = board.start(pty);
  ASSERT_GT(utility, 0) << "the utility did not start";
  pty.type("\x1a");
  ASSERT_TRUE(pty.wait_until([&] { return pty.stopped(); })) << "Ctrl+Z did not stop the job";
  pty.signal_group(SIGCONT);
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_TRUE(WIFEXITED(*pty.status()) && WEXITSTATUS(*pty.status()) == 0)
      << "wait status " << *pty.status();
  EXPECT_TRUE(board.installed());
  EXPECT_TRUE(shows_line_starting(pty, U"ivra-install: installed: "));
}

TEST(EndToEndBreak, ASignalIgnoredAtStartStaysIgnored) {
  // Under nohup a hang-up is not the end of the run.
  const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
  PtyOptions o = options(kFullRun, false);
  o.ignored_signals = {SIGHUP};
  PtyRun pty(o);
  ASSERT_TRUE(await_wait(pty, expected.waits[0], false, kEarlier));
  pty.signal(SIGHUP);
  EXPECT_TRUE(play(pty, kFullRun, expected, false, kEarlier));
}

TEST(EndToEndStart, RefusesATerminalSmallerThanTheScreen) {
  const struct {
    int rows, cols;
    std::u32string says;
  } cases[] = {
      {24, 80, U"ivra-install: the terminal is 80 columns by 24 rows;"},
      {25, 79, U"ivra-install: the terminal is 79 columns by 25 rows;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    PtyOptions o = options(kFullRun, false);
    o.rows = c.rows;
    o.cols = c.cols;
    PtyRun pty(o);
    const termios before = pty.mode_at_start();
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    EXPECT_TRUE(WIFEXITED(*pty.status()) && WEXITSTATUS(*pty.status()) == 1);
    EXPECT_TRUE(await_text(pty, 4, 1, c.says));
    EXPECT_EQ(mode_differences(before, pty.mode()), "");
    // Nothing was drawn: the shell's lines are still there.
    EXPECT_EQ(pty.screen().cell(1, 1).ch, U'u');
  }
}

// Without cursor addressing (TERM unset, empty or dumb) the program says
// what it needs in one line and leaves the terminal alone.
TEST(EndToEndStart, RefusesATerminalThatCannotPlaceTheCursor) {
  for (const auto& term : {std::optional<std::string>(), std::optional<std::string>(""),
                           std::optional<std::string>("dumb")}) {
    SCOPED_TRACE(term ? "TERM=\"" + *term + "\"" : "TERM unset");
    PtyOptions o = options(kFullRun, false);
    o.environment.emplace_back("TERM", term);
    PtyRun pty(o);
    const termios before = pty.mode_at_start();
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    EXPECT_TRUE(WIFEXITED(*pty.status()) && WEXITSTATUS(*pty.status()) == 1);
    EXPECT_TRUE(await_text(pty, 4, 1, U"ivra-install: TERM is "));
    EXPECT_EQ(mode_differences(before, pty.mode()), "");
    const std::string written = pty.transcript().substr(kEarlier.size());
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << "an escape sequence was sent";
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  }
}

// Ending while the terminal is too small: the "enlarge" line does not stay
// behind, and the terminal is handed back in the mode it was found in.
TEST(EndToEndEnd, TooSmallAtTheEndLeavesACleanTerminal) {
  const ModelRun expected = run_model(kFullRun, cursor_after(kEarlier));
  PtyRun pty(options(kFullRun, false));
  const termios before = pty.mode_at_start();
  const std::size_t last = kFullRun.typed.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    ASSERT_TRUE(await_screen(pty, expected.waits[i], false, kEarlier));
    pty.type(kFullRun.typed[i]);
  }
  ASSERT_TRUE(await_screen(pty, expected.waits[last], false, kEarlier));
  pty.resize(20, 70);
  ASSERT_TRUE(await_text(pty, 1, 1, U"The installer needs 80x25; this terminal is 70x20."));
  pty.type(kFullRun.typed[last]);
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  EXPECT_EQ(mode_differences(before, pty.mode()), "");
  // Nothing but the outcome line, from the top-left corner on.
  const std::string& line = expected.outcome_line;
  const int line_rows = static_cast<int>((line.size() + platform::kCols - 1) / platform::kCols);
  EXPECT_TRUE(pty.wait_until([&] {
    if (!pty.screen().cursor_visible() ||
        pty.screen().cursor() != platform::Position{line_rows + 1, 1})
      return false;
    for (int row = 1; row <= platform::kRows; ++row) {
      for (int col = 1; col <= platform::kCols; ++col) {
        const auto at = static_cast<std::size_t>((row - 1) * platform::kCols + col - 1);
        const char32_t want = at < line.size() ? static_cast<char32_t>(line[at]) : 0;
        const char32_t got = pty.screen().cell(row, col).ch;
        if (got != want && !(want == 0 && got == U' ')) return false;
      }
    }
    return true;
  })) << "the screen is not left clean";
}

// No terminal at all, as under CI: the keys come from standard input and the
// text goes to standard output.
TEST(NoTerminal, ReadsStandardInputAndEndsWithStatusZero) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();  // no controlling terminal
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    setenv("COMSPEC", "/bin/true", 1);
    execl(IVRA_INSTALL_PATH, IVRA_INSTALL_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string typed;
  for (const auto& t : kFullRun.typed) typed += t;
  ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(in[1]);
  std::string shown;
  const auto until = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "no end; output so far:\n" << shown;
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_NE(shown.find("C:\\PCB\\PPE"), std::string::npos) << shown;
}

}  // namespace
}  // namespace ivra::test
