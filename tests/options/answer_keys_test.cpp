// Answers given as options are typed at the installer: the run, its screens
// and its end are those of the same answers typed by an operator.

#include "options/answer_keys.hpp"

#include <gtest/gtest.h>

#include "installer/driver.hpp"
#include "platform/headless/headless.hpp"
#include "support/key_notation.hpp"
#include "support/screen_text.hpp"

namespace ivra::options {
namespace {

using platform::headless::HeadlessPlatform;

// Runs the installer on the headless platform twice for each case, once with keystrokes pushed
// into its keyboard and once with AnswerKeys supplying them, then compares what the two runs leave
// behind. An Ended keeps copies of the final screen, cursor and launcher calls beside the outcome,
// because the platform they come from is local to typed_run or answered_run and is gone once that
// returns. The last test reads AnswerKeys directly, with no installer behind it.
struct Ended {
  installer::Outcome outcome;
  platform::Grid grid{};
  platform::Position cursor{};
  std::vector<platform::headless::RecordingLauncher::Call> calls = {};
};

// The notation has to spell every key, the Enter for the title included; answered_run gets the
// answers alone and leaves that key to AnswerKeys.
Ended typed_run(const std::string& notation) {
  HeadlessPlatform hp;
  hp.launcher = platform::headless::RecordingLauncher({"COMSPEC=/bin/ivra-command"});
  hp.keyboard.push(test::keys(notation));
  auto p = hp.platform();
  Ended ended{installer::run_installer(p)};
  ended.grid = hp.display.grid();
  ended.cursor = hp.display.cursor();
  ended.calls = hp.launcher.calls();
  return ended;
}

// Assembles the Platform by hand instead of calling hp.platform(), so that keys and streams can be
// swapped while display, busy and launcher stay those of hp. COMSPEC is the same as in typed_run,
// so a difference cannot come from the environment.
Ended answered_run(const std::vector<std::string>& answers) {
  HeadlessPlatform hp;
  hp.launcher = platform::headless::RecordingLauncher({"COMSPEC=/bin/ivra-command"});
  AnswerKeys keys(answers);
  AnswerStreams streams(nullptr);
  platform::Platform p{hp.display, keys, streams, hp.busy, hp.launcher};
  Ended ended{installer::run_installer(p)};
  ended.grid = hp.display.grid();
  ended.cursor = hp.display.cursor();
  ended.calls = hp.launcher.calls();
  return ended;
}

std::string rows(const platform::Grid& grid) {
  std::string text;
  for (int r = 1; r <= platform::kRows; ++r) text += test::row_trimmed(grid, r) + "\n";
  return text;
}

TEST(AnswerKeys, ARunWithTheAnswersIsTheTypedRun) {
  struct Case {
    std::vector<std::string> answers;
    std::string typed;  // the same, typed
  };
  const Case cases[] = {
      {{"C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"},
       "<Enter>C:\\PCB<Enter>C:\\PCB\\GEN<Enter>C:\\PPE<Enter>"},
      // Blanks and quotes as at the question; Enter alone.
      {{"  C:\\PCB  ", "\"C:\\MY,BOARD\"", ""},
       "<Enter>  C:\\PCB  <Enter>\"C:\\MY,BOARD\"<Enter><Enter>"},
      // Longer than the field's row, and too long a command: the abort box.
      {{std::string(40, 'A'), std::string(30, 'B'), std::string(20, 'C')},
       "<Enter>" + std::string(40, 'A') + "<Enter>" + std::string(30, 'B') + "<Enter>" +
           std::string(20, 'C') + "<Enter>"},
  };
  for (const Case& c : cases) {
    const Ended typed = typed_run(c.typed);
    const Ended answered = answered_run(c.answers);
    // The rows as text come first because a mismatch then prints as readable lines.
    EXPECT_EQ(rows(answered.grid), rows(typed.grid)) << c.typed;
    EXPECT_EQ(answered.grid, typed.grid) << c.typed;  // colours too
    EXPECT_EQ(answered.cursor, typed.cursor) << c.typed;
    EXPECT_EQ(outcome_line(answered.outcome), outcome_line(typed.outcome)) << c.typed;
    EXPECT_EQ(exit_status(answered.outcome), exit_status(typed.outcome)) << c.typed;
    // An assertion, since calls[0] is read from both sides below; a run that ends in a refusal may
    // have launched nothing.
    ASSERT_EQ(answered.calls.size(), typed.calls.size()) << c.typed;
    if (!typed.calls.empty()) {
      EXPECT_EQ(answered.calls[0].args, typed.calls[0].args);
    }
  }
}

// Two answers give four keys: Enter for the title, then A and Enter, then a lone Enter for the
// empty answer.
TEST(AnswerKeys, TypesTheTitleKeyThenEachAnswerAndEnter) {
  AnswerKeys keys({"A", ""});
  std::vector<platform::Keystroke> got;
  while (keys.key_waiting()) got.push_back(*keys.next_key());
  ASSERT_EQ(got.size(), 4u);
  const platform::Keystroke enter = test::keys("<Enter>").front();
  EXPECT_EQ(got[0], enter);
  EXPECT_EQ(got[1].code, 'A');
  EXPECT_EQ(got[2], enter);
  EXPECT_EQ(got[3], enter);
  keys.discard_keys();
  EXPECT_FALSE(keys.next_key());  // nothing more comes: no wait for ever
}

}  // namespace
}  // namespace ivra::options
