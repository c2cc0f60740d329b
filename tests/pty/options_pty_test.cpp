// The answers given as options, on a terminal: the screens are drawn as if
// the operator had typed them, and the run ends as the typed run does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pty/pty_run.hpp"
#include "pty/scenario.hpp"

namespace ivra::test {
namespace {

const std::string kEarlier = "user@board:~$ ivra-install --utility-dir ...\r\n";

std::vector<std::string> as_options(const std::vector<std::string>& answers) {
  return {"--utility-dir", answers[0], "--text-dir", answers[1], "--ppe-dir", answers[2]};
}

// Each answer as typed, without its Enter.
std::vector<std::string> answers_of(const Scenario& s) {
  std::vector<std::string> answers;
  for (std::size_t i = 1; i < s.typed.size(); ++i)
    answers.push_back(s.typed[i].substr(0, s.typed[i].size() - 1));
  return answers;
}

// The screen's row as text, blanks for cells never written.
std::u32string row(PtyRun& pty, int r) {
  std::u32string text;
  for (int c = 1; c <= platform::kCols; ++c) {
    const char32_t ch = pty.screen().cell(r, c).ch;
    text += ch == 0 ? U' ' : ch;
  }
  return text;
}

class OptionsOnATerminal : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(ColourModes, OptionsOnATerminal, testing::Values(false, true),
                         [](const auto& p) { return p.param ? "truecolor" : "ansi16"; });

TEST_P(OptionsOnATerminal, DrawTheTypedRunsScreensAndEndTheSame) {
  const bool truecolor = GetParam();
  const Scenario cases[] = {
      {"installed", {"x", "C:\\PCB\\BIN\r", "C:\\PCB\\TEXT\r", "C:\\PCB\\PPE\r"}},
      // Refused: too long a command, the abort box and status 1.
      {"too long",
       {"x", "C:\\" + std::string(40, 'A') + "\r", "C:\\" + std::string(30, 'B') + "\r",
        "C:\\PPE\r"}},
      // The utility reports failure: the abort box after the redraw.
      {"failed",
       {"x", "C:\\PCB\r", "C:\\PCB\\GEN\r", "C:\\PPE\r"},
       "/bin/false",
       std::nullopt,
       platform::LaunchReport{platform::LaunchResult::failed, 0, 1, 0, 0}},
  };
  for (const Scenario& s : cases) {
    SCOPED_TRACE(s.name);
    const ModelRun model = run_model(s, cursor_after(kEarlier));
    PtyOptions options = options_for(s, truecolor, kEarlier);
    options.args = as_options(answers_of(s));
    PtyRun pty(options);
    // No key is typed: the answers are the run's.
    EXPECT_TRUE(await_end(pty, model, truecolor, kEarlier));
    EXPECT_EQ(mode_differences(pty.mode_at_start(), pty.mode()), "");
  }
}

// A terminal too small to draw on, or one without cursor addressing, is
// refused to an operator; given its answers, the run goes on without it.
TEST(OptionsOnATerminal, AnUnusableTerminalIsLeftAloneAndTheRunGoesOn) {
  const Scenario s{"small", {"x", "C:\\PCB\r", "C:\\PCB\\GEN\r", "C:\\PPE\r"}};
  struct Case {
    int rows;
    std::optional<std::string> term;
  };
  for (const Case& c : {Case{24, "xterm-256color"}, Case{25, "dumb"}}) {
    SCOPED_TRACE(c.rows);
    PtyOptions options = options_for(s, false, "");
    options.rows = c.rows;
    options.environment.emplace_back("TERM", c.term);
    options.args = as_options(answers_of(s));
    PtyRun pty(options);
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    ASSERT_TRUE(WIFEXITED(*pty.status()));
    EXPECT_EQ(WEXITSTATUS(*pty.status()), 0);
    // Nothing drawn: the outcome line alone, the rest of its row cleared.
    const std::string& bytes = pty.transcript();
    EXPECT_EQ(bytes.rfind("\rivra-install: installed", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find('\x1b'), bytes.find("\x1b[K\r\n")) << bytes;
    EXPECT_EQ(bytes.find("\x1b[K\r\n") + 5, bytes.size()) << bytes;
  }
}

// Quiet, a terminal that could be drawn on is left alone: no screen, no
// query, its mode untouched; the outcome line is all it gets.
TEST(OptionsOnATerminal, QuietDrawsNothingAndLeavesTheTerminalAsItWas) {
  const Scenario s{"quiet", {"x", "C:\\PCB\r", "C:\\PCB\\GEN\r", "C:\\PPE\r"}};
  for (const char* quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    PtyOptions options = options_for(s, false, "");
    options.args = as_options(answers_of(s));
    options.args.insert(options.args.begin(), quiet);
    PtyRun pty(options);
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    ASSERT_TRUE(WIFEXITED(*pty.status()));
    EXPECT_EQ(WEXITSTATUS(*pty.status()), 0);
    const std::string& bytes = pty.transcript();
    EXPECT_EQ(bytes.rfind("\rivra-install: installed", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find('\x1b'), bytes.find("\x1b[K\r\n")) << bytes;
    EXPECT_EQ(bytes.find("\x1b[K\r\n") + 5, bytes.size()) << bytes;
    EXPECT_EQ(mode_differences(pty.mode_at_start(), pty.mode()), "");
  }
}

// The drive variables the command interpreter was given, told on row 23
// when they are why the utility was not found or a drive failed.
TEST(OptionsOnATerminal, TheDriveMappingIsToldWhenItIsTheCause) {
  const struct {
    const char* name;
    std::string utility_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::u32string told;
  } cases[] = {
      {"C: without a folder", "C:\\PCB", {{"IVRA_DRIVE_C", std::nullopt}}, U"no IVRA_DRIVE_C"},
      {"an empty current drive",
       "C:\\PCB",
       {{"IVRA_CURRENT_DRIVE", ""}},
       U"IVRA_CURRENT_DRIVE is empty"},
      {"D: without a folder",
       "D:\\PCB",
       {{"IVRA_DRIVE_C", "/nonexistent-board"}},
       U"D: has no IVRA_DRIVE_D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Scenario s{
        c.name, {"x", c.utility_dir + "\r", "C:\\PCB\\GEN\r", "C:\\PPE\r"}, IVRA_COMMAND_PATH};
    PtyOptions options = options_for(s, false, kEarlier);
    options.args = as_options(answers_of(s));
    options.environment.emplace_back("IVRA_CURRENT_DRIVE", std::nullopt);
    options.environment.emplace_back("IVRA_DRIVE_D", std::nullopt);
    for (const auto& variable : c.environment) options.environment.push_back(variable);
    PtyRun pty(options);
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    EXPECT_TRUE(WIFEXITED(*pty.status()) && WEXITSTATUS(*pty.status()) == 1);
    const bool told =
        pty.wait_until([&] { return row(pty, 23).find(c.told) != std::u32string::npos; });
    std::string shown;
    for (const char32_t ch : row(pty, 23)) shown += ch < 128 ? static_cast<char>(ch) : '?';
    EXPECT_TRUE(told) << "row 23: " << shown;
  }
}

TEST(DryRunOnATerminal, ShowsTheHookScreenThenWhatTheCommandWouldDo) {
  // A demo board, which the dry run's checks find as the run would.
  char folder[] = "/tmp/ivra-dry-run-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string board = std::string(folder) + "/board";
  ASSERT_EQ(std::system(
                (std::string(MAKE_DEMO_BOARD_PATH) + " " + board + " " MKPCBTXT_PATH " >/dev/null")
                    .c_str()),
            0);
  Scenario s{"dry run", {"x", "C:\\PCB\r", "C:\\PCB\\GEN\r", "C:\\PPE\r"}};
  s.interpreter = IVRA_COMMAND_PATH;
  PtyOptions options = options_for(s, false, kEarlier);
  options.args = as_options(answers_of(s));
  options.args.insert(options.args.begin(), "--dry-run");
  options.environment.emplace_back("IVRA_DRIVE_C", board);
  options.environment.emplace_back("IVRA_CURRENT_DRIVE", std::nullopt);
  PtyRun pty(options);
  ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
  ASSERT_TRUE(WIFEXITED(*pty.status()));
  EXPECT_EQ(WEXITSTATUS(*pty.status()), 0);
  // The hook screen stays, and the preview follows its echo line.
  const std::u32string echo =
      U" ■ Runing C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\"";
  EXPECT_EQ(row(pty, 3).substr(0, echo.size()), echo);
  EXPECT_EQ(row(pty, 4).substr(0, 21), U"Command interpreter: ");
  EXPECT_EQ(row(pty, 5).substr(0, 21), U"Command:             ");
  std::u32string rest;
  for (int r = 6; r <= platform::kRows; ++r) rest += row(pty, r);
  // The hook screen's second bar gave way to the preview.
  EXPECT_EQ(rest.find(U"▄▄▄"), std::u32string::npos);
  EXPECT_NE(rest.find(U"Entry 418 of C:\\PCB\\GEN\\pcbtext now:   Press (Enter) to continue"),
            std::u32string::npos);
  EXPECT_NE(rest.find(U"after: !C:\\PPE\\ivra.ppe"), std::u32string::npos);
  EXPECT_NE(rest.find(U"ivra-install: dry run, would install: the command would be run  "),
            std::u32string::npos);
  (void)std::system((std::string("rm -rf ") + folder).c_str());
}

}  // namespace
}  // namespace ivra::test
