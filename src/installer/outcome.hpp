#pragma once
// How a run ended, told to the operator in one line on standard error once
// the terminal is handed back, and the exit status that goes with it: 0 when
// the board ends as asked (changed, or already so), so that a script can
// tell; and, for scripts, the same as a stable reason code and one of
// changed / unchanged / failed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "installer/request.hpp"

namespace ivra::installer {

enum class OutcomeKind {
  installed,             // the success box: the command ran and reported success
  utility_failed,        // the command ran and ended with a status other than 0
  command_killed,        // the command interpreter was ended by a signal
  command_too_long,      // the command line is longer than the interpreter takes
  answer_refused,        // an answer holds a character that would change the command
  interpreter_refused,   // the command interpreter could not be started
  no_resources,          // ... for want of memory or a process slot
  break_key,             // Ctrl+C (Ctrl+Break) at a question
  answers_ended,         // redirected standard input ended
  terminal_gone,         // the terminal went away: no key could come any more
  ending_signal,         // a signal while the command ran, before it had done its work
  killed,                // a signal at any other moment, before the command had done its work
  killed_after_install,  // ... after the command had done it: entry 418 is set
  failed,                // another failure, shown by the abort box
  failure_report,        // a failure the abort box does not take: the failure report
  dry_run,               // a dry run reached the command: shown, not run
  refused,               // a check before the command refused it (see Outcome::reason)
  nothing_to_do,         // an uninstall found entry 418 at its earlier text already
  entry_not_set,         // the command reported success, but entry 418 reads otherwise
};

// Whether the PPE file that entry 418 now names is there; looked for after
// a successful command, through the drive mapping the command used.
enum class PpeCheck {
  not_checked,
  found,
  not_found,
  unknown,  // it could not be looked for: see ppe_check_error
};

struct Outcome {
  OutcomeKind kind = OutcomeKind::failed;
  Job job = Job::install;
  std::string command;              // the command as echoed, without its redirection (a dry
                                    // run's: the whole command)
  std::string utility;              // the board's text utility as the command names it
  std::string ppe_file;             // the PPE file as the command names it
  std::string interpreter;          // what COMSPEC named
  std::size_t command_size = 0;     // bytes of the command handed to the interpreter
  int status = 0;                   // the command's exit status
  bool interpreter_failed = false;  // ... is the interpreter's own failure, as it told
  int error = 0;                    // why the interpreter could not start (errno)
  int signal = 0;                   // the signal that ended the child, or this program
  int leftovers = 0;                // processes the interpreter left running, killed after it
  int question = 0;                 // the question under way: 1 to 3, 0 before them
  int failure = 0;                  // the failure number
  std::string answer;               // answer_refused: the answer (of `question`) as completed
  char refused = 0;                 // ... and the character in it
  PpeCheck ppe = PpeCheck::not_checked;
  std::string ppe_check_error;  // PpeCheck::unknown: why
  // The board's text file as the command names it, and the text the
  // command sets entry 418 to, once they are known.
  std::string text_file;
  std::string new_text;
  std::string refusal;  // why the command was refused, or had nothing to do
  NoEarlierText refusal_kind = NoEarlierText::none;  // an uninstall's refusal
  // OutcomeKind::refused by a check: the reason code of the check.
  std::string reason;
  bool dry_run = false;
  // Entry 418 held new_text before the command already: nothing changed.
  bool already = false;
  // Killed outright once the command had started: entry 418 as read back
  // after its tree was ended, or why it could not be read; entry_not_set:
  // what it holds at the end.
  std::optional<std::string> entry_now;
  std::string entry_problem;
  // The utility not found on a drive that has no folder of its own (no
  // IVRA_DRIVE_ variable for it): that drive's letter.
  char unmapped_drive = 0;
  // The interpreter's drive error: what in the drive variables it was given
  // stops it ("IVRA_CURRENT_DRIVE is empty"), when that can be told.
  std::string drive_problem;
};

// What became of the board, for a script: the run changed it as asked,
// found it so already, or did not bring it there. A dry run's is what the
// run would do.
enum class BoardChange { changed, unchanged, failed };
BoardChange board_change(const Outcome& outcome);
std::string_view board_change_name(BoardChange change);

// The stable code of why a run failed or was stopped, as ivra-install(1)
// lists them; empty when it did not.
std::string reason_code(const Outcome& outcome);
// The same for a failure the command interpreter told as its own, by its
// exit status `status` (122 to 127; any other is the utility's).
std::string_view status_reason(int status);

// 0 when the board ends as asked (and a dry run that would bring it there);
// 128 + n for a death by signal n; 1 otherwise.
int exit_status(const Outcome& outcome);

// Whether the program is to die of outcome.signal once the line is written.
bool dies_of_signal(const Outcome& outcome);

// The line, without its line end: "ivra-install: ", first_words, then
// what happened first and the command last. The command's bytes are code
// page 437, one column each.
std::string outcome_line(const Outcome& outcome);

// The line's first words, one of a short list a script may match:
// "installed", "already installed", "not installed", "uninstalled",
// "already uninstalled", "not uninstalled", and in a dry run "dry run,
// would install", "dry run, already installed", "dry run, would not
// install" and their uninstall forms.
std::string first_words(const Outcome& outcome);

// On a terminal the line stays on the row it is written on: the screen is
// 80 columns, and 79 keep the cursor out of column 80's pending wrap.
inline constexpr std::size_t kTerminalLineColumns = 79;

// outcome_line in at most `columns`: when it is longer, the command at its
// end is cut (its end replaced by "...") or left out; when that is not
// enough, the reason is told in its short form, the names in it (a path,
// an answer, what COMSPEC says) shortened in their middle, so that the
// cause is never cut. The full line is what standard error gets when it is
// not a terminal, where a script reads it.
std::string fitted_line(const Outcome& outcome, std::size_t columns);

}  // namespace ivra::installer
