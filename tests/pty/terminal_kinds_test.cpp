// The program in terminals of the kinds users run it in, each answering as
// it does: Alt with a letter typed in an answer as each sends it (the bell,
// the text kept, where the terminal has an encoding that tells Alt from
// Esc; Esc and the letter where it has none), the screens as the model
// draws them, and at the end the terminal as it was found: its modes, its
// cursor's style and colour, its palette, its keyboard protocol.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "pty/pty_run.hpp"
#include "pty/scenario.hpp"
#include "support/terminal_profile.hpp"

namespace ivra::test {
namespace {

using Kind = TerminalProfile::Kind;

const std::string kEarlier = "user@board:~$ ivra-install\r\n";

struct Case {
  const char* name;
  Kind kind;
  // Alt+a as the terminal sends it once the program has asked for what it
  // can have.
  const char* alt_a;
};

// "C:\PCB", Alt+a, "\BIN": the bell and "C:\PCB\BIN" where Alt is told from
// Esc; elsewhere Esc empties the field and "a\BIN" is the answer.
Scenario with_alt_a(const std::string& alt_a) {
  return Scenario{"Alt+a in the first answer",
                  {"x", "C:\\PCB" + alt_a + "\\BIN\r", "C:\\PCB\\TEXT\r", "C:\\PCB\\PPE\r"}};
}

TEST(TerminalKinds, AltWithALetterAndTheTerminalAsFoundAtTheEnd) {
  const Case cases[] = {
      {"xterm: modifyOtherKeys", Kind::xterm, "\x1b[27;3;97~"},
      {"VTE: none to be had", Kind::vte,
       "\x1b"
       "a"},
      {"kitty: its keyboard protocol", Kind::kitty, "\x1b[97;3u"},
      {"urxvt: none to be had", Kind::urxvt,
       "\x1b"
       "a"},
      {"a terminal that answers nothing", Kind::silent,
       "\x1b"
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scenario scenario = with_alt_a(c.alt_a);
    const ModelRun expected = run_model(scenario, cursor_after(kEarlier));
    PtyOptions options = options_for(scenario, false, kEarlier);
    options.answer_as = c.kind;
    const TerminalProfile profile(c.kind);
    for (auto& [name, value] : options.environment)
      if (name == "TERM") value = profile.term();
    PtyRun pty(options);
    for (std::size_t i = 0; i < scenario.typed.size(); ++i) {
      ASSERT_TRUE(await_screen(pty, expected.waits[i], false, kEarlier)) << "wait " << i + 1;
      // The terminal sends what it has been asked for by the first answer.
      if (i == 1) {
        ASSERT_TRUE(pty.wait_until([&] { return pty.profile()->alt('a') == c.alt_a; }))
            << pty.profile()->alt('a');
      }
      pty.type(scenario.typed[i]);
    }
    ASSERT_TRUE(await_end(pty, expected, false, kEarlier));
    EXPECT_EQ(pty.profile()->differences(), "");
  }
}

PtyOptions options_as(Kind kind, const Scenario& scenario) {
  PtyOptions options = options_for(scenario, false, kEarlier);
  options.answer_as = kind;
  for (auto& [name, value] : options.environment)
    if (name == "TERM") value = TerminalProfile(kind).term();
  return options;
}

// The signal handlers send the hand-back prepared from the answers: a stop
// gives the shell the terminal as found (the keyboard protocol popped, the
// palette and the cursor's style back), the return takes it again, and an
// end by SIGTERM leaves it as found.
TEST(TerminalKinds, TheSignalPathsPutBackWhatWasAnswered) {
  const Scenario scenario = with_alt_a("\x1b[97;3u");
  const ModelRun expected = run_model(scenario, cursor_after(kEarlier));
  for (const Kind kind : {Kind::kitty, Kind::xterm}) {
    SCOPED_TRACE(TerminalProfile(kind).term());
    PtyRun pty(options_as(kind, scenario));
    ASSERT_TRUE(await_wait(pty, expected.waits[0], false, kEarlier));
    pty.type(scenario.typed[0]);
    ASSERT_TRUE(await_wait(pty, expected.waits[1], false, kEarlier));
    // The answers are taken while the first answer is waited for.
    ASSERT_TRUE(pty.wait_until([&] {
      return pty.profile()->alt('a') !=
             "\x1b"
             "a";
    }));
    pty.signal(SIGTSTP);
    ASSERT_TRUE(pty.wait_until([&] { return pty.stopped(); }));
    EXPECT_TRUE(pty.wait_until([&] { return pty.profile()->differences() == ""; }))
        << pty.profile()->differences();
    pty.signal(SIGCONT);
    // The VGA palette again (its entry 1 is the PC's red).
    EXPECT_TRUE(
        pty.wait_until([&] { return pty.profile()->now().palette[1] == "rgb:aaaa/0000/0000"; }));
    if (kind == Kind::kitty) {
      EXPECT_TRUE(pty.wait_until([&] { return pty.profile()->alt('a') == "\x1b[97;3u"; }))
          << "the keyboard protocol is pushed again";
    }
    pty.signal(SIGTERM);
    ASSERT_TRUE(pty.wait_until([&] { return pty.exited(); }));
    EXPECT_EQ(pty.profile()->differences(), "");
  }
}

}  // namespace
}  // namespace ivra::test
