/*
 * Turns a finished run's Outcome into what can be told about it: a full sentence, a line fitted to
 * a terminal's width, a short reason code and an exit status. board_change sorts the kinds into
 * changed, unchanged and failed, and the opening words and the exit status build on that sorting.
 * The wording exists twice, long in what_happened and short in short_reason, so a new kind needs a
 * case in both. fitted_line starts from the long form and falls back on the short one. Nothing
 * here prints or alters the outcome.
 */
#include "installer/outcome.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/failure.hpp"
#include "message/escaped.hpp"
#include "platform/interpreter_status.hpp"

namespace ivra::installer {

namespace {

using platform::InterpreterStatus;
using platform::status_of;

// Only the two wordings of command_too_long use this; changing it changes what they say, not which
// commands are turned down.
constexpr std::size_t kCommandLimit = 124;

// Every number but 1 and 2 reads as "third", so a question of 0 (none reached yet) has to be dealt
// with before the call, as at_question and the answers_ended cases do.
std::string ordinal(int question) {
  switch (question) {
    case 1:
      return "first";
    case 2:
      return "second";
    default:
      return "third";
  }
}

// Where the run was when the keys stopped.
std::string at_question(int question) {
  return question == 0 ? "before the questions" : "at the " + ordinal(question) + " question";
}

// Skips a drive such as "C:" and looks at the next character; either slash counts. "C:\PCB" is
// rooted, "C:PCB" is not, and neither is a bare "C:" or an empty path, where nothing is left to
// look at.
bool rooted(const std::string& path) {
  const std::size_t at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  return at < path.size() && (path[at] == '\\' || path[at] == '/');
}

std::string signal_words(int signal) {
  // strsignal may give null on some systems, so the number always stands and the name is an extra
  // in brackets.
  const char* name = ::strsignal(signal);
  return "signal " + std::to_string(signal) +
         (name != nullptr ? " (" + std::string(name) + ")" : "");
}

// An empty COMSPEC would otherwise read as a blank between two words.
std::string interpreter_words(const Outcome& o) {
  if (o.interpreter.empty()) return "the command interpreter (COMSPEC is empty)";
  return "the command interpreter " + o.interpreter;
}

// A program not found on a drive with no folder of its own: the drive is
// the host's own folders, which may not be what was meant.
std::string drive_note(const Outcome& o) {
  // Zero means there is no drive to explain. The empty result lets the caller append the note
  // without a test of its own.
  if (o.unmapped_drive == 0) return {};
  const std::string drive(1, o.unmapped_drive);
  // A rooted path on such a drive starts at the host's root, any other at the working folder: for
  // drive C, "C:\PCB\X" gets "C: is the host's /" and "C:X" gets "C: is the host's working
  // folder".
  return " (IVRA_DRIVE_" + drive + " is not set: " + drive + ": is the host's " +
         (rooted(o.utility) ? "/" : "working folder") + ")";
}

// The command interpreter's own failures, told as what they were when it
// told them as its own; any other status is the utility's, 122 to 127 too.
std::string status_words(const Outcome& o) {
  // This test has to come before the switch: the utility may end with the same numbers, and only
  // the flag tells whose status it is.
  if (!o.interpreter_failed)
    return "the board's text utility ended with status " + std::to_string(o.status);
  switch (o.status) {
    case status_of(InterpreterStatus::not_found):
      return "the command interpreter found no " + o.utility + drive_note(o);
    case status_of(InterpreterStatus::cannot_start):
      return "the command interpreter could not start " + o.utility;
    case status_of(InterpreterStatus::syntax_error):
      return "the command interpreter could not take the command apart";
    case status_of(InterpreterStatus::timed_out):
      return "the command interpreter ended " + o.utility +
             " when it ran past its time (IVRA_DOS_TIMEOUT sets it)";
    case status_of(InterpreterStatus::drive_error):
      // The specific problem is quoted when there is one; otherwise the words fall back on naming
      // the variables that map drives.
      if (!o.drive_problem.empty())
        return "the command interpreter met a drive with no folder mapped to it (" +
               o.drive_problem + ")";
      return "the command interpreter met a drive with no folder mapped to it "
             "(IVRA_DRIVE_<letter> and IVRA_CURRENT_DRIVE map them)";
    case status_of(InterpreterStatus::redirection_failed):
      return "the command interpreter could not open the command's redirection";
    // A number outside the known set is put down to the utility even when the flag is set, so the
    // status is still told.
    default:
      return "the board's text utility ended with status " + std::to_string(o.status);
  }
}

// What entry 418 was found to hold, read back after an end by a signal that
// nothing in the program could hear.
std::string read_back_words(const Outcome& o) {
  // An entry that was read and is empty still counts as read and shows as "". The leading "; "
  // lets the result follow the signal's words directly, and with neither an entry nor a problem
  // nothing is added.
  if (o.entry_now) {
    return "; entry 418 of " + o.text_file + " holds \"" + message::escaped_controls(*o.entry_now) +
           "\"";
  }
  if (!o.entry_problem.empty())
    return "; entry 418 of " + o.text_file + " could not be read back: " + o.entry_problem;
  return {};
}

// The full wording of each kind. Where the command is quoted it must stay last, after ": ",
// because fitted_line looks for exactly that ending to cut or drop it. The switch has no default,
// so a compiler that checks enum switches can point out a kind without words.
std::string what_happened(const Outcome& o) {
  switch (o.kind) {
    case OutcomeKind::installed:
      if (o.job == Job::uninstall)
        return "entry 418 of " + o.text_file + " holds \"" + o.new_text + "\" again";
      return "the command ended with status 0: " + o.command;
    case OutcomeKind::refused:
    case OutcomeKind::nothing_to_do:
      return o.refusal;
    case OutcomeKind::entry_not_set:
      // A missing entry_now reads as an empty text here, so the sentence always sets what was
      // found against what was wanted.
      return "the command ended with status 0, but entry 418 of " + o.text_file + " holds \"" +
             message::escaped_controls(o.entry_now.value_or("")) + "\", not \"" + o.new_text +
             "\": " + o.command;
    case OutcomeKind::dry_run:
      return "the command would be run";
    case OutcomeKind::utility_failed:
      return status_words(o) + ": " + o.command;
    case OutcomeKind::command_killed:
      return interpreter_words(o) + " was ended by " + signal_words(o.signal) +
             (o.leftovers > 0 ? ", and what it had started was killed," : "") +
             " while it ran the command: " + o.command;
    case OutcomeKind::command_too_long:
      return "the command line would be " + std::to_string(o.command_size) +
             " bytes, the limit is " + std::to_string(kCommandLimit);
    case OutcomeKind::answer_refused:
      // A quotation mark is told apart from the other characters because it is refused for its
      // count, not for being there: an even number across the answers passes.
      if (o.refused == '"')
        return "the " + ordinal(o.question) +
               " answer holds a '\"' that leaves the command's quotes unbalanced: " + o.answer;
      return "the " + ordinal(o.question) + " answer holds '" + std::string(1, o.refused) +
             "', which no DOS folder name holds: " + o.answer;
    case OutcomeKind::interpreter_refused:
      if (o.interpreter.empty())
        return "the command interpreter could not be started: COMSPEC is empty (set COMSPEC)";
      // The error is an errno value, put into words by strerror. The hint to set COMSPEC belongs
      // to this kind only; no_resources leaves it out, since another interpreter would not help
      // there.
      return interpreter_words(o) + " could not be started: " + std::strerror(o.error) +
             " (set COMSPEC)";
    case OutcomeKind::no_resources:
      return interpreter_words(o) + " could not be started: " + std::strerror(o.error);
    case OutcomeKind::break_key:
      return "stopped by Ctrl+C " + at_question(o.question);
    case OutcomeKind::answers_ended:
      // Question 0 means that input ran out before the first question, so there is no ordinal to
      // name.
      if (o.question == 0) return "standard input ended before the key that starts the questions";
      return "the answers on standard input ended before the " + ordinal(o.question) +
             " question was answered";
    case OutcomeKind::terminal_gone:
      return "the terminal went away " + at_question(o.question);
    case OutcomeKind::ending_signal:
      return "ended by " + signal_words(o.signal) + ", and the command with it";
    case OutcomeKind::killed:
      return "ended by " + signal_words(o.signal) + read_back_words(o);
    case OutcomeKind::killed_after_install:
      // This kind counts as changed, so the line opens with "installed" and "then" carries on from
      // it: "installed: then ended by signal 15", with the signal's name after it.
      return "then ended by " + signal_words(o.signal) + read_back_words(o);
    case OutcomeKind::failed:
    case OutcomeKind::failure_report:
      return "the installer failed: " + std::string(console::failure_message(o.failure)) +
             " (failure " + std::to_string(o.failure) + ")";
  }
  return {};
}

// What the install left behind, when it is worth a word.
std::string install_note(const Outcome& o) {
  // The note opens with a comma because outcome_line puts it right after the first words and
  // before the colon. A file that was found, or never looked for, adds nothing.
  switch (o.ppe) {
    case PpeCheck::not_found:
      return ", but the PPE file " + o.ppe_file + " was not found";
    case PpeCheck::unknown:
      return ", but the PPE file " + o.ppe_file + " could not be looked for (" + o.ppe_check_error +
             ")";
    case PpeCheck::not_checked:
    case PpeCheck::found:
      break;
  }
  return {};
}

// The line's start, before what happened: the program and its first words.
std::string line_start(const Outcome& outcome) {
  return "ivra-install: " + first_words(outcome);
}

bool with_install_note(const Outcome& o) {
  // Only an install, real or dry, says something about the PPE file; an uninstall's line never
  // carries the note.
  return (o.kind == OutcomeKind::installed || o.kind == OutcomeKind::dry_run) &&
         o.job == Job::install;
}

// A part of a short line: fixed words, or a name from outside (a path, an
// answer, what COMSPEC says) that may lose its middle for the line to fit.
struct Piece {
  std::string text;
  // False unless asked for, so a piece written as plain text is fixed and short_line never
  // shortens it.
  bool name = false;
};
using Pieces = std::vector<Piece>;

// Marks a text as one that may lose its middle.
Piece name(std::string text) {
  return {std::move(text), true};
}

// The short form of each reason, for a terminal's row: the cause in fewer
// words, without the command; `terse`, a signal without its name too.
Pieces short_reason(const Outcome& o, bool terse) {
  // The first piece of each result brings its own ": " or ", ", since short_line sets it directly
  // behind the first words. With `terse`, signal 15 is just "signal 15".
  const std::string signal = terse ? "signal " + std::to_string(o.signal) : signal_words(o.signal);
  switch (o.kind) {
    case OutcomeKind::installed:
      if (o.job == Job::uninstall)
        return {{": entry 418 holds \""}, name(o.new_text), {"\" again"}};
      // A PPE file that is missing or could not be checked takes the place of the command's
      // status, as the row has room for one of them and the problem matters more.
      switch (o.ppe) {
        case PpeCheck::not_found:
          return {{", but the PPE file "}, name(o.ppe_file), {" was not found"}};
        case PpeCheck::unknown:
          return {{", but no PPE check: "}, name(o.ppe_check_error)};
        case PpeCheck::not_checked:
        case PpeCheck::found:
          break;
      }
      return {{": the command ended with status 0"}};
    case OutcomeKind::refused:
      return {{": "}, name(o.refusal)};
    case OutcomeKind::nothing_to_do:
      return {{": nothing to put back"}};
    case OutcomeKind::entry_not_set:
      return {{": status 0, but entry 418 holds \""},
              name(message::escaped_controls(o.entry_now.value_or(""))),
              {"\""}};
    case OutcomeKind::utility_failed:
      if (!o.interpreter_failed)
        return {{": the text utility ended with status " + std::to_string(o.status)}};
      switch (o.status) {
        case status_of(InterpreterStatus::not_found):
          // The drive note in small: with drive C unmapped and a rooted utility this reads ":
          // found no C:\PCB\X on / (no IVRA_DRIVE_C)". Only the utility's path can give way; the
          // variable's name stays whole.
          if (o.unmapped_drive != 0) {
            const std::string drive(1, o.unmapped_drive);
            return {{": found no "},
                    name(o.utility),
                    {std::string(rooted(o.utility) ? " on /" : " in ./") + " (no IVRA_DRIVE_" +
                     drive + ")"}};
          }
          return {{": the interpreter found no "}, name(o.utility)};
        case status_of(InterpreterStatus::cannot_start):
          return {{": could not start "}, name(o.utility)};
        case status_of(InterpreterStatus::syntax_error):
          return {{": the interpreter could not take the command apart"}};
        case status_of(InterpreterStatus::timed_out):
          return {{": "}, name(o.utility), {" ran past IVRA_DOS_TIMEOUT"}};
        case status_of(InterpreterStatus::drive_error):
          // The problem's text is a fixed piece, so if it is too long for the row, no shortening
          // helps and the caller falls back on a plain cut.
          if (!o.drive_problem.empty()) return {{": drive error: " + o.drive_problem}};
          return {{": unmapped drive (IVRA_DRIVE_x, IVRA_CURRENT_DRIVE)"}};
        case status_of(InterpreterStatus::redirection_failed):
          return {{": the interpreter could not open the redirection"}};
        default:
          return {{": the text utility ended with status " + std::to_string(o.status)}};
      }
    case OutcomeKind::command_killed:
      if (terse)
        return {
            {": interpreter ended by " + signal + (o.leftovers > 0 ? ", leftovers killed" : "")}};
      return {{": the command interpreter ended by " + signal +
               (o.leftovers > 0 ? ", and what it started killed" : "")}};
    case OutcomeKind::command_too_long:
      return {{": the command would be " + std::to_string(o.command_size) +
               " bytes; the limit is " + std::to_string(kCommandLimit)}};
    case OutcomeKind::answer_refused:
      if (o.refused == '"')
        return {{": unbalanced '\"' in the " + ordinal(o.question) + " answer: "}, name(o.answer)};
      return {{": '" + std::string(1, o.refused) + "' in the " + ordinal(o.question) + " answer: "},
              name(o.answer)};
    case OutcomeKind::interpreter_refused:
      if (o.interpreter.empty()) return {{": COMSPEC is empty (set COMSPEC)"}};
      return {{": COMSPEC "}, name(o.interpreter), {": " + std::string(std::strerror(o.error))}};
    case OutcomeKind::no_resources:
      if (o.interpreter.empty()) return {{": COMSPEC is empty (set COMSPEC)"}};
      return {{": "}, name(o.interpreter), {": " + std::string(std::strerror(o.error))}};
    case OutcomeKind::answers_ended:
      if (o.question == 0) return {{": standard input ended before the first key"}};
      return {{": standard input ended before the " + ordinal(o.question) + " answer"}};
    case OutcomeKind::ending_signal:
      return {{": ended by " + signal + ", and the command with it"}};
    case OutcomeKind::killed:
    // Both kinds share their pieces and differ only in "then". The entry's text is a name of its
    // own, so it can shrink while the signal stays whole.
    case OutcomeKind::killed_after_install: {
      Pieces pieces{
          {(o.kind == OutcomeKind::killed ? ": ended by " : ": then ended by ") + signal}};
      if (o.entry_now) {
        pieces.push_back({"; entry 418 holds \""});
        pieces.push_back(name(message::escaped_controls(*o.entry_now)));
        pieces.push_back({"\""});
      } else if (!o.entry_problem.empty()) {
        pieces.push_back({"; entry 418 unread"});
      }
      return pieces;
    }
    case OutcomeKind::failed:
    case OutcomeKind::failure_report:
      return {{": failure " + std::to_string(o.failure) + ", " +
               std::string(console::failure_message(o.failure))}};
    case OutcomeKind::dry_run:
    case OutcomeKind::break_key:
    case OutcomeKind::terminal_gone:
      break;
  }
  // The kinds that broke out of the switch have no shorter wording, so their full sentence goes in
  // as one fixed piece.
  return {{": " + what_happened(o)}};
}

// `text` in `size` characters, its middle given up: a path's start says
// where it begins and its end (a file's name) what it is; a message's start
// says the most.
std::string without_middle(const std::string& text, std::size_t size) {
  constexpr std::string_view kGap = "...";
  // With room for three characters or fewer the gap would take everything, so the start alone is
  // kept.
  if (text.size() <= size || size <= kGap.size()) return text.substr(0, size);
  const std::size_t keep = size - kGap.size();
  // A path keeps its last name whole where it can; words keep their start.
  const std::size_t last =
      text.find(' ') == std::string::npos ? text.find_last_of("\\/") : std::string::npos;
  // Words give a third of the room to their end, paths about two thirds. With a size of 20, 17
  // characters are kept: words split 12 and 5, a path 5 and 12.
  std::size_t tail = last == std::string::npos ? keep / 3 : keep - keep / 3;
  // The last name is counted with its slash, and two characters are held back for the start,
  // enough for a drive. "C:\BOARD\UTILS\LONGNAME.EXE" in 18 keeps 15: the name with its slash
  // takes 13, giving "C:...\LONGNAME.EXE".
  if (last != std::string::npos && text.size() - last + 2 <= keep)
    tail = std::max(tail, text.size() - last);
  // The tail never exceeds `keep`, so the subtraction cannot wrap, and the result is exactly
  // `size` characters long. short_line counts on that.
  return text.substr(0, keep - tail) + std::string(kGap) + text.substr(text.size() - tail);
}

// The short line in `columns` where its names can give way: the longest
// first, none below a length that still says something.
std::optional<std::string> short_line(const Outcome& o, std::size_t columns, bool terse) {
  constexpr std::size_t kLeastOfName = 10;
  Pieces pieces = short_reason(o, terse);
  // The opening words join as a fixed piece so that length() counts the whole line.
  pieces.insert(pieces.begin(), Piece{line_start(o)});
  auto length = [&] {
    std::size_t n = 0;
    for (const Piece& p : pieces) n += p.text.size();
    return n;
  };
  // The loop ends because each turn shortens a name that is over the least length. A turn either
  // removes the whole overrun or brings one name down to the least, after which it is not picked
  // again.
  while (length() > columns) {
    Piece* longest = nullptr;
    for (Piece& p : pieces)
      if (p.name && p.text.size() > kLeastOfName &&
          (!longest || p.text.size() > longest->text.size()))
        longest = &p;
    // No name has anything left to give. The empty result tells fitted_line to try the terse
    // wording, or to cut.
    if (longest == nullptr) return std::nullopt;
    const std::size_t over = length() - columns;
    const std::size_t size = longest->text.size();
    // With a line of 90 in 80 columns the overrun is 10: a name of 30 goes to 20 and the line
    // fits. A name of 15 would fall below the least, so it stops at 10 and the next turn finds the
    // other 5.
    longest->text =
        without_middle(longest->text, size > over + kLeastOfName ? size - over : kLeastOfName);
  }
  std::string line;
  for (const Piece& p : pieces) line += p.text;
  return line;
}

}  // namespace

// For a dry run the answer is what would happen. The default is failed, so a new kind counts as a
// failure, with exit status 1, until it is given a case here.
BoardChange board_change(const Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::installed:
    case OutcomeKind::dry_run:
      return outcome.already ? BoardChange::unchanged : BoardChange::changed;
    case OutcomeKind::nothing_to_do:
      return BoardChange::unchanged;
    case OutcomeKind::killed_after_install:
      // The install was done before the signal came, so the board did change, although exit_status
      // still reports the signal.
      return BoardChange::changed;
    default:
      return BoardChange::failed;
  }
}

std::string_view board_change_name(BoardChange change) {
  switch (change) {
    case BoardChange::changed:
      return "changed";
    case BoardChange::unchanged:
      return "unchanged";
    case BoardChange::failed:
      break;
  }
  // Reached for failed, and for a value outside the enum, which is thus never told as a success.
  return "failed";
}

// The numbers mean this only when the interpreter reported them as its own, so a caller must check
// interpreter_failed first, as reason_code does.
std::string_view status_reason(int status) {
  switch (status) {
    case status_of(InterpreterStatus::not_found):
      return "utility-not-found";
    case status_of(InterpreterStatus::cannot_start):
      return "utility-cannot-start";
    case status_of(InterpreterStatus::syntax_error):
      return "command-syntax";
    case status_of(InterpreterStatus::timed_out):
      return "timeout";
    case status_of(InterpreterStatus::drive_error):
      return "drive-unmapped";
    case status_of(InterpreterStatus::redirection_failed):
      return "redirection-failed";
    default:
      return "utility-failed";
  }
}

// An uninstall's refusal, by its kind.
std::string_view refusal_reason(NoEarlierText kind) {
  // Kinds that come down to having no earlier text to restore share one code, given after the
  // switch.
  switch (kind) {
    case NoEarlierText::unreadable_file:
      return "text-file-unreadable";
    case NoEarlierText::untrusted_backup:
      return "backup-untrusted";
    case NoEarlierText::colour_differs:
      return "colour-differs";
    case NoEarlierText::uncarried_text:
      return "earlier-text-uncarried";
    case NoEarlierText::none:
    case NoEarlierText::no_backup:
    case NoEarlierText::nothing_to_put_back:
      break;
  }
  return "no-earlier-text";
}

// A code for programs to test, empty when nothing went wrong. killed_after_install has one
// although the board changed, so an empty code and a changed board are separate questions.
std::string reason_code(const Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::installed:
    case OutcomeKind::dry_run:
    case OutcomeKind::nothing_to_do:
      return {};
    case OutcomeKind::utility_failed:
      // 122 to 127 are the interpreter's only when it told them as its own.
      return outcome.interpreter_failed ? std::string(status_reason(outcome.status))
                                        : "utility-failed";
    case OutcomeKind::command_killed:
      return "interpreter-killed";
    case OutcomeKind::command_too_long:
      return "command-too-long";
    case OutcomeKind::answer_refused:
      return "answer-refused";
    case OutcomeKind::interpreter_refused:
      return "interpreter-not-started";
    case OutcomeKind::no_resources:
      return "no-resources";
    case OutcomeKind::break_key:
      return "stopped";
    case OutcomeKind::answers_ended:
      return "input-ended";
    case OutcomeKind::terminal_gone:
      return "terminal-gone";
    case OutcomeKind::ending_signal:
    case OutcomeKind::killed:
    case OutcomeKind::killed_after_install:
      return "signal";
    case OutcomeKind::failed:
    case OutcomeKind::failure_report:
      return "installer-failed";
    case OutcomeKind::refused:
      // A reason already set on the outcome wins; the refusal's kind is only used to work one out
      // when it is empty.
      return outcome.reason.empty() ? std::string(refusal_reason(outcome.refusal_kind))
                                    : outcome.reason;
    case OutcomeKind::entry_not_set:
      return "entry-not-set";
  }
  return {};
}

// A signal's end follows the shell's convention, so signal 15 gives 143. It is looked at before
// board_change, which would turn killed_after_install into 0.
int exit_status(const Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::ending_signal:
    case OutcomeKind::killed:
    case OutcomeKind::killed_after_install:
      return 128 + outcome.signal;
    default:
      return board_change(outcome) == BoardChange::failed ? 1 : 0;
  }
}

// command_killed can carry a signal too, but that one ended the interpreter and not the installer,
// so it is left out. A signal of 0 is none at all.
bool dies_of_signal(const Outcome& outcome) {
  return outcome.signal != 0 &&
         (outcome.kind == OutcomeKind::ending_signal || outcome.kind == OutcomeKind::killed ||
          outcome.kind == OutcomeKind::killed_after_install);
}

// Both jobs take "ed", which lets one pattern serve all cases: "installed", "already uninstalled",
// "not installed", and for a dry run "dry run, would install" or "dry run, would not uninstall".
std::string first_words(const Outcome& outcome) {
  const std::string job = outcome.job == Job::uninstall ? "uninstall" : "install";
  switch (board_change(outcome)) {
    case BoardChange::changed:
      return outcome.dry_run ? "dry run, would " + job : job + "ed";
    case BoardChange::unchanged:
      return (outcome.dry_run ? "dry run, already " : "already ") + job + "ed";
    case BoardChange::failed:
      break;
  }
  return outcome.dry_run ? "dry run, would not " + job : "not " + job + "ed";
}

std::string outcome_line(const Outcome& outcome) {
  // The note goes before the reason, so a missing PPE file is read first and the command stays at
  // the line's end, where fitted_line expects it.
  if (with_install_note(outcome))
    return line_start(outcome) + install_note(outcome) + ": " + what_happened(outcome);
  return line_start(outcome) + ": " + what_happened(outcome);
}

// Gives way in steps, each tried only when the one before does not fit: the whole line, the
// command cut, the command left out, the short form with its names shortened, the same with a bare
// signal number, and last a plain cut. Width is counted in bytes.
std::string fitted_line(const Outcome& outcome, std::size_t columns) {
  std::string line = outcome_line(outcome);
  if (line.size() <= columns) return line;
  constexpr std::string_view kCut = "...";
  constexpr std::size_t kLeastOfCommand = 12;  // less than this says nothing
  // The command comes last, after ": ", and gives way first: cut, or
  // left out when too little of it would show.
  const std::string tail = ": " + outcome.command;
  // Only a line that really ends in the command is cut this way; other kinds may have a command
  // set without quoting it.
  if (!outcome.command.empty() && line.size() > tail.size() &&
      line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
    // The head includes the ": " before the command. In 80 columns a head of 60 leaves room, and
    // 17 characters of the command show before the dots; a head of 66 would need 81, so the
    // command is dropped.
    const std::size_t head = line.size() - outcome.command.size();
    if (head + kLeastOfCommand + kCut.size() <= columns) {
      line.resize(columns - kCut.size());
      return line + std::string(kCut);
    }
    line.resize(head - 2);  // without ": "
    if (line.size() <= columns) return line;
  }
  // Then the wording: the reason's short form, its names shortened in
  // their middle if need be, so that the cause stays whole.
  // A signal keeps its name where there is room for it.
  for (const bool terse : {false, true})
    if (auto fitted = short_line(outcome, columns, terse)) return *fitted;
  // No wording fitted. The line is still longer than `columns` here, even if it lost its command
  // above, so both cuts shorten it; three columns or fewer have no room for text beside the dots.
  if (columns <= kCut.size()) return line.substr(0, columns);
  line.resize(columns - kCut.size());
  return line + std::string(kCut);
}

}  // namespace ivra::installer
