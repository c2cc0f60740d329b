/*
 * Checks the installer running in a pseudo-terminal against a model of it run in memory. run_model
 * drives the installer code over headless devices and keeps a snapshot at each wait for a key,
 * plus the last screen, the exit status and the outcome line. play then walks the real program
 * through those snapshots, typing the scenario's next input once the screen matches, and hands
 * over to await_end for the status and the final screen. The same `truecolor` and `earlier_output`
 * must go to options_for and to the checks, since cells the program did not draw are compared with
 * what the earlier output left there.
 */
#include "pty/scenario.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "installer/driver.hpp"
#include "installer/ending.hpp"
#include "platform/headless/headless.hpp"
#include "platform/posix/input_decoder.hpp"
#include "ppe_check.hpp"

namespace ivra::test {

namespace {

using platform::Keystroke;

// The keystrokes a terminal's bytes make, decoded as the program decodes them.
std::vector<Keystroke> keystrokes_of(const std::string& bytes) {
  platform::posix::InputDecoder decoder;
  decoder.feed(bytes, platform::posix::Millis(0));
  // Bytes that could still be the start of a longer sequence, such as a lone ESC, leave a deadline
  // pending. Expiring it at once settles them as keys without any real waiting, as if the terminal
  // had then gone quiet.
  if (auto deadline = decoder.deadline()) decoder.expire(*deadline);
  std::vector<Keystroke> keys;
  while (auto k = decoder.take_key()) keys.push_back(*k);
  return keys;
}

// A `ch` of 0 and a space count as different here, whereas line_differences takes either for a
// cleared cell.
bool same_cell(const TermCell& a, const TermCell& b) {
  return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink && a.bold == b.bold &&
         a.reverse == b.reverse && a.underline == b.underline;
}

// Takes a raw wait status as waitpid gives it, not an exit code: on Linux 256 reads as exit status
// 1, and 9 as killed by signal 9.
std::string describe_status(int status) {
  char text[64];
  if (WIFEXITED(status)) {
    std::snprintf(text, sizeof text, "ended with exit status %d", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    std::snprintf(text, sizeof text, "was killed by signal %d", WTERMSIG(status));
  } else {
    std::snprintf(text, sizeof text, "left wait status %#x", status);
  }
  return text;
}

}  // namespace

// Replays the output through the same kind of screen that PtyRun draws on, so the position found
// is the one the real program starts from.
platform::Position cursor_after(const std::string& earlier_output) {
  VtermScreen screen;
  screen.feed(earlier_output);
  return screen.cursor();
}

ModelRun run_model(const Scenario& scenario, platform::Position start) {
  platform::headless::HeadlessPlatform headless;
  headless.display = platform::headless::HeadlessDisplay(start);
  headless.launcher = platform::headless::RecordingLauncher({"COMSPEC=" + scenario.interpreter});
  // The report and the child cursor are set after the launcher and the display have been assigned,
  // because those assignments replace the whole objects and would discard earlier settings.
  headless.launcher.set_report(scenario.launch);
  headless.display.set_child_cursor(scenario.child_cursor);
  ModelRun run;
  std::size_t next = 0;
  // Runs when the model asks for a key and none is queued: it records the screen first, then
  // supplies the next input. It registers itself again only after supplying one, so with two
  // inputs the third wait is recorded but gets no keys. It is captured by reference and has to
  // outlive the installer's run.
  std::function<void(platform::headless::ScriptedKeyboard&)> at_wait =
      [&](platform::headless::ScriptedKeyboard& keyboard) {
        run.waits.push_back(Snapshot{headless.display.grid(),
                                     headless.display.cursor(),
                                     !headless.launcher.calls().empty(),
                                     {}});
        if (next < scenario.typed.size()) {
          keyboard.push(keystrokes_of(scenario.typed[next++]));
          keyboard.on_empty(at_wait);
        }
      };
  headless.keyboard.on_empty(at_wait);
  platform::Platform platform = headless.platform();
  installer::Outcome outcome = installer::run_installer(platform);
  look_for_ppe(outcome);
  run.exit_status = installer::exit_status(outcome);
  run.outcome_line = installer::fitted_line(outcome, installer::kTerminalLineColumns);
  // Taken before any outcome line is drawn; end_screen adds that line to the expected screen
  // later.
  run.end = Snapshot{
      headless.display.grid(), headless.display.cursor(), !headless.launcher.calls().empty(), {}};
  run.launches = static_cast<int>(headless.launcher.calls().size());
  return run;
}

PtyOptions options_for(const Scenario& scenario, bool truecolor,
                       const std::string& earlier_output) {
  PtyOptions options;
  options.program = IVRA_INSTALL_PATH;
  // An entry without a value removes the variable from the environment the test itself was started
  // in. Without that, a test run inside screen or tmux would pass STY or TMUX on to the program.
  options.environment = {
      {"TERM", "xterm-256color"},
      {"COLORTERM", truecolor ? std::optional<std::string>("truecolor") : std::nullopt},
      // A terminal that calls itself xterm takes a palette, and is drawn in
      // the 16 colours made the VGA ones; 24-bit colour is the user's choice.
      {"IVRA_COLOURS", truecolor ? std::optional<std::string>("24bit") : std::nullopt},
      {"STY", std::nullopt},
      {"TMUX", std::nullopt},
      {"COMSPEC", scenario.interpreter}};
  options.earlier_output = earlier_output;
  return options;
}

// Returns "" when the screen matches. Cells the model knows are compared with its grid, and the
// others must still look as the earlier output left them, which catches stray writes and clears.
std::string screen_differences(VtermScreen& screen, const Snapshot& snapshot, bool truecolor,
                               const std::string& earlier_output) {
  std::string out = grid_mismatches(screen, snapshot.grid, truecolor);
  // Once a child has been launched, the earlier output no longer tells what the undrawn cells
  // should hold.
  if (snapshot.after_child) return out;
  VtermScreen before;
  before.feed(earlier_output);
  int shown = 0;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int col = 1; col <= platform::kCols; ++col) {
      if (snapshot.grid[row - 1][col - 1].known) continue;
      if (std::find(snapshot.checked_apart.begin(), snapshot.checked_apart.end(),
                    platform::Position{row, col}) != snapshot.checked_apart.end())
        continue;
      const TermCell was = before.cell(row, col);
      const TermCell is = screen.cell(row, col);
      if (same_cell(was, is)) continue;
      // Five cells are described in full; the sixth ends the report with "...".
      if (++shown > 5) return out + "...\n";
      char where[64];
      std::snprintf(where, sizeof where, "row %d col %d, not drawn by the program: ", row, col);
      out += where + describe(was) + " before, " + describe(is) + " now\n";
    }
  }
  return out;
}

bool await_screen(PtyRun& pty, const Snapshot& snapshot, bool truecolor,
                  const std::string& earlier_output) {
  return pty.wait_until([&] {
    return screen_differences(pty.screen(), snapshot, truecolor, earlier_output).empty();
  });
}

// Stricter than await_screen: the program must also be blocked in a system call other than a
// write, so a matching screen it is still working behind does not count.
bool await_wait(PtyRun& pty, const Snapshot& snapshot, bool truecolor,
                const std::string& earlier_output) {
  return pty.wait_until([&] {
    return pty.waiting() &&
           screen_differences(pty.screen(), snapshot, truecolor, earlier_output).empty();
  });
}

bool await_text(PtyRun& pty, int row, int col, std::u32string_view text) {
  return pty.wait_until([&] {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Text that would run past the right edge can't match: five characters starting at column
      // kCols - 3 need a column kCols + 1. The wait then lasts its full patience and returns
      // false.
      if (col + static_cast<int>(i) > platform::kCols) return false;
      if (pty.screen().cell(row, col + static_cast<int>(i)).ch != text[i]) return false;
    }
    return true;
  });
}

// The model's last screen with the outcome line written after it, from the
// cursor on, in the terminal's own colours: the line comes once the
// terminal is handed back. Its cells are checked on their own.
struct EndScreen {
  // The line's whole row is marked unknown and listed in `checked_apart`, so screen_differences
  // compares it neither with the model nor with the earlier output; line_differences checks it
  // instead.
  Snapshot screen;
  std::vector<std::pair<platform::Position, char>> line;
  // The rest of the line's last row, which it clears.
  std::vector<platform::Position> erased;
};

// Splits the prompt row in two: for "abc", columns 1 to 3 go into `line` and columns 4 to kCols
// into `erased`. Each char takes one cell, so the line has to be plain ASCII.
EndScreen end_screen(const Snapshot& last, const std::string& outcome_line) {
  EndScreen end{last, {}, {}};
  // From the first column of the row left for the prompt, and never past
  // its end.
  platform::Position at{installer::kPromptRow, 1};
  for (char c : outcome_line) {
    if (at.col > platform::kCols) break;
    end.line.emplace_back(at, c);
    end.screen.grid[at.row - 1][at.col - 1].known = false;
    end.screen.checked_apart.push_back(at);
    ++at.col;
  }
  for (int col = at.col; col <= platform::kCols; ++col) {
    end.erased.push_back({at.row, col});
    end.screen.grid[at.row - 1][col - 1].known = false;
    end.screen.checked_apart.push_back({at.row, col});
  }
  // The cursor is expected at the start of the next row, or of the last row if there is none
  // below. This replaces the cursor the model ended with.
  end.screen.cursor = {std::min(at.row + 1, platform::kRows), 1};
  return end;
}

// Reports the first wrong cell only, or "" when the row is right. A space within the line must
// really have been written, while the cleared remainder may hold either nothing or spaces, on the
// default background.
std::string line_differences(VtermScreen& screen, const EndScreen& end) {
  for (const auto& [at, c] : end.line) {
    const TermCell cell = screen.cell(at.row, at.col);
    if (cell.ch != static_cast<char32_t>(c) || cell.fg != TermColour{} || cell.bg != TermColour{} ||
        cell.blink || cell.reverse) {
      char where[80];
      std::snprintf(where, sizeof where, "outcome line at row %d col %d: '%c' expected, ", at.row,
                    at.col, c);
      return where + describe(cell) + " shown\n";
    }
  }
  for (const platform::Position& at : end.erased) {
    const TermCell cell = screen.cell(at.row, at.col);
    if ((cell.ch != 0 && cell.ch != U' ') || cell.bg != TermColour{}) {
      char where[80];
      std::snprintf(where, sizeof where, "after the outcome line, row %d col %d: ", at.row, at.col);
      return where + describe(cell) + " shown, not cleared\n";
    }
  }
  return {};
}

testing::AssertionResult await_end(PtyRun& pty, const ModelRun& model, bool truecolor,
                                   const std::string& earlier_output) {
  if (!pty.wait_until([&] { return pty.exited(); }))
    return testing::AssertionFailure() << "the program did not end";
  const int expected_status = model.exit_status;
  // The status is compared before the screen, so a crash or a wrong exit code is reported as such
  // instead of as a screen that never matched.
  if (!WIFEXITED(*pty.status()) || WEXITSTATUS(*pty.status()) != expected_status)
    return testing::AssertionFailure() << "the program " << describe_status(*pty.status())
                                       << ", the model's status is " << expected_status;
  return await_last_screen(pty, model.end, model.outcome_line, truecolor, earlier_output);
}

testing::AssertionResult await_last_screen(PtyRun& pty, const Snapshot& last,
                                           const std::string& outcome_line, bool truecolor,
                                           const std::string& earlier_output) {
  const EndScreen end = end_screen(last, outcome_line);
  // The last bytes may still be on their way through the pty.
  const auto differences = [&] {
    return screen_differences(pty.screen(), end.screen, truecolor, earlier_output) +
           line_differences(pty.screen(), end);
  };
  // Output can still be unread although the end is known, since PtyRun::pump reads the terminal
  // before the parent's reports. PtyRun keeps the slave side open, so those bytes stay readable
  // after the program has gone.
  const bool shown = pty.wait_until([&] {
    return differences().empty() && pty.screen().cursor() == end.screen.cursor &&
           pty.screen().cursor_visible();
  });
  if (!shown) {
    const auto at = pty.screen().cursor();
    return testing::AssertionFailure()
           << "the last screen differs from the model's:\n"
           << differences() << "cursor at " << at.row << "," << at.col
           << (pty.screen().cursor_visible() ? "" : " hidden") << ", the model's at "
           << end.screen.cursor.row << "," << end.screen.cursor.col;
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult play(PtyRun& pty, const Scenario& scenario, const ModelRun& model,
                              bool truecolor, const std::string& earlier_output) {
  // Stops at the shorter list. With three waits and two inputs, the third wait is not compared;
  // with fewer waits than inputs, the surplus inputs are not typed. Either way await_end then
  // decides.
  for (std::size_t i = 0; i < model.waits.size() && i < scenario.typed.size(); ++i) {
    if (!await_screen(pty, model.waits[i], truecolor, earlier_output)) {
      return testing::AssertionFailure()
             << "wait " << i + 1 << " of \"" << scenario.name << "\": the screen differs"
             << (pty.exited() ? " (the program " + describe_status(*pty.status()) + ")" : "")
             << ":\n"
             << screen_differences(pty.screen(), model.waits[i], truecolor, earlier_output);
    }
    // Typed only after the screen matched, so that each input meets the same screen as in the
    // model.
    pty.type(scenario.typed[i]);
  }
  return await_end(pty, model, truecolor, earlier_output);
}

}  // namespace ivra::test
