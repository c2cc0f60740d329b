#pragma once
// The console: the text screen, the keyboard, line input and the launching of
// a command, over whatever platform it is given. Every operation has taken
// effect on the display when it returns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp_string.hpp"
#include "console/keys.hpp"
#include "console/screen.hpp"
#include "platform/platform.hpp"

namespace ivra::console {

// What the last run_command did, so that the end of the run can tell it.
struct CommandRun {
  std::string interpreter;        // the program started, as COMSPEC gave it
  std::size_t command_size = 0;   // bytes of the command
  bool too_long = false;          // refused before anything ran
  platform::LaunchReport report;  // when it was not too long
};

// The longest command the interpreter takes; a longer one is refused.
inline constexpr std::size_t kMaxCommand = 124;

struct InputOptions {
  bool suppress_question_mark = false;  // no "? " after the prompt
  bool stay_on_line = false;            // no line advance after the accepted line
};

class Console {
 public:
  // Takes the display over as it stands: its cursor becomes the writer's.
  explicit Console(platform::Platform& platform);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The text screen.
  void clear_screen();
  void set_colour(int fg, std::optional<int> bg = std::nullopt);
  void move_cursor(int row, std::optional<int> col = std::nullopt);
  void put_text(const CpString& text);
  void put_line(const CpString& text);
  void put_char(std::uint8_t byte);
  void line_advance();

  // The keyboard: one usable keystroke as one or two characters, or "" when
  // none is waiting. Never waits. Redirected input: one byte, and its end
  // stops the program.
  CpString poll_key();

  // Redirected input: a line end (CR, LF or CR LF) that comes next is taken
  // as it comes and dropped; anything else is read as usual.
  void drop_line_end() { line_end_to_drop_ = LineEndDrop::any; }

  // Line input into `target`, which changes only when a line is accepted.
  void read_field(const CpString& prompt, InputOptions options, CpString& target);

  // Runs `command` through the command interpreter and waits for it. True
  // when the interpreter reported success (an interpreter that passes on its
  // command's exit status tells whether the command did its work).
  // An ending signal that came meanwhile stops the program (Stop) once the
  // child has ended and the screen is taken back.
  bool run_command(const CpString& command);
  const std::optional<CommandRun>& last_command() const { return last_command_; }

  // The operating system's plain console output: to the screen at the cursor
  // without the text attribute, or to standard output when that is
  // redirected. The failure report, "*Break*", the key prompt and the bell go
  // this way.
  void direct_output(std::string_view bytes);
  // Empties the type-ahead buffer.
  void discard_keys();
  // Waits for one keystroke and drops it, echoing nothing (the end-of-program
  // key prompt). Returns at once when no keystroke can come any more.
  void wait_key_no_echo();

  bool input_redirected() const { return platform_.streams.input_redirected(); }
  bool output_redirected() const { return platform_.streams.output_redirected(); }
  platform::BusyCost& busy() { return platform_.busy; }

  const ScreenModel& screen() const { return model_; }

  // --- For the line editor, which works on the screen state directly. ---
  ScreenModel& model() { return model_; }
  // Makes the display show the model with the cursor mark in `mark`.
  void present(platform::CursorMark mark = platform::CursorMark::hidden);
  // Is a keystroke waiting? Always false for redirected input.
  bool key_waiting();
  // Shows the screen with the cursor mark in `mark`, waits for a usable
  // keystroke (discarded extended keys are skipped), hides the mark again.
  // Redirected input: the screen, then the next byte as a character. Empty
  // when no keystroke can come any more.
  std::optional<KeyEvent> wait_key(platform::CursorMark mark);
  // The bell, as the bell byte through the plain console output.
  void bell() { direct_output("\a"); }
  bool function_key_row() const { return function_key_row_; }
  void set_function_key_row(bool on);

 private:
  void write_redirected(std::string_view bytes);
  std::optional<std::uint8_t> read_redirected_byte();
  void direct_to_screen(std::uint8_t byte);

  platform::Platform& platform_;
  ScreenModel model_;
  bool function_key_row_ = false;
  // Characters of redirected output on its current line since the last line
  // break, past 80 counted again from the wrap; for the line-fit test.
  int redirected_written_ = 0;
  // The byte read before, from redirected input: a line feed not after a
  // carriage return ends a line as one does.
  std::uint8_t last_input_byte_ = 0;
  // What drop_line_end still takes: any line end, or the LF after a CR.
  enum class LineEndDrop { none, any, line_feed };
  LineEndDrop line_end_to_drop_ = LineEndDrop::none;
  std::optional<CommandRun> last_command_;
};

// The labels of the function-key row on row 25.
std::string_view function_key_labels();

}  // namespace ivra::console
