#pragma once
// End-to-end scenarios: what a user types at each of the installer's waits
// for keys, run twice, once in-process on the headless platform (the
// console's model of the screen) and once as the real program in a
// pseudo-terminal under libvterm, with the two screens compared at every
// wait and at the end.
//
//   Scenario s{"a key, three answers", {"x", "C:\\PCB\r", "C:\\PCB\r", "C:\\PPE\r"}};
//   ModelRun model = run_model(s, start);
//   PtyRun pty(options_for(s, truecolor));
//   for (size_t i = 0; i < s.typed.size(); ++i) {
//     ASSERT_TRUE(await_screen(pty, model.waits[i], truecolor)) << ...;
//     pty.type(s.typed[i]);
//   }

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.hpp"
#include "platform/launcher.hpp"
#include "pty/pty_run.hpp"

namespace ivra::test {

struct Scenario {
  std::string name;
  // The bytes typed at each wait for keys, in order, as a terminal sends
  // them (ESC sequences included).
  std::vector<std::string> typed;
  // The interpreter the run's command goes to (COMSPEC).
  std::string interpreter = "/bin/true";
  // Where the interpreter leaves the terminal's cursor, when it moves it.
  std::optional<platform::Position> child_cursor = std::nullopt;
  // What the model's launcher reports (the interpreter must agree).
  platform::LaunchReport launch{};
};

struct Snapshot {
  platform::Grid grid{};
  platform::Position cursor{};
  // Whether a child program had run by then: its cells are unknown to the
  // model, and the terminal shows whatever the child left.
  bool after_child = false;
  // Cells left to a check of their own (the outcome line after the end):
  // neither the model's cells nor what was there before.
  std::vector<platform::Position> checked_apart;
};

struct ModelRun {
  std::vector<Snapshot> waits;  // the screen as each wait for keys began
  Snapshot end;
  int exit_status = -1;
  // Written on standard error after the end, as a terminal shows it (cut to
  // fit its row), without its line end.
  std::string outcome_line;
  int launches = 0;
};

// Where the terminal's cursor stands after `earlier_output`, as the program
// will find it.
platform::Position cursor_after(const std::string& earlier_output);

// The installer in-process on the headless platform, starting with the
// display's cursor at `start`, typed at as `scenario` says.
ModelRun run_model(const Scenario& scenario, platform::Position start);

// The program's options for a run of the scenario in the given colour mode.
PtyOptions options_for(const Scenario& scenario, bool truecolor, const std::string& earlier_output);

// "" when the terminal shows `snapshot`: every cell the model knows in its
// picture and colours, and (before any child ran) every cell it does not know
// as it was before the program started; otherwise what differs.
std::string screen_differences(VtermScreen& screen, const Snapshot& snapshot, bool truecolor,
                               const std::string& earlier_output);

// Lets the program run until the terminal shows `snapshot`.
bool await_screen(PtyRun& pty, const Snapshot& snapshot, bool truecolor,
                  const std::string& earlier_output);

// As await_screen, and until the program waits there. Blanks drawn over a
// cleared screen look as they did before, so the cells of a screen can match
// while the program is still drawing its last rows: a test that signals,
// stops or resizes the program at a wait must know it is there.
bool await_wait(PtyRun& pty, const Snapshot& snapshot, bool truecolor,
                const std::string& earlier_output);

// Lets the program run until its screen shows `text` at `row`, `col`.
bool await_text(PtyRun& pty, int row, int col, std::u32string_view text);

// The whole scenario on `pty`: each wait's screen awaited before its keys
// are typed, then the end: exit status 0, the model's last screen, and the
// cursor shown where the model's cursor stands.
testing::AssertionResult play(PtyRun& pty, const Scenario& scenario, const ModelRun& model,
                              bool truecolor, const std::string& earlier_output);
// The end alone, for a test that drove the waits itself.
testing::AssertionResult await_end(PtyRun& pty, const ModelRun& model, bool truecolor,
                                   const std::string& earlier_output);
// The screen a run leaves: `last`, then `outcome_line` written from the
// first column of row 23 (the row the result screens leave for the prompt)
// in the terminal's own colours, the rest of that row cleared, and the
// cursor shown at the start of the row below.
testing::AssertionResult await_last_screen(PtyRun& pty, const Snapshot& last,
                                           const std::string& outcome_line, bool truecolor,
                                           const std::string& earlier_output);

}  // namespace ivra::test
