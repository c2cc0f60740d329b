#include "installer/outcome.hpp"

#include <cstring>

#include "console/failure.hpp"
#include "message/escaped.hpp"
#include "platform/interpreter_status.hpp"

namespace ivra::installer {

namespace {

using platform::InterpreterStatus;
using platform::status_of;

constexpr std::size_t kCommandLimit = 124;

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

std::string signal_words(int signal) {
  const char* name = ::strsignal(signal);
  return "signal " + std::to_string(signal) +
         (name != nullptr ? " (" + std::string(name) + ")" : "");
}

// An empty COMSPEC would otherwise read as a blank between two words.
std::string interpreter_words(const Outcome& o) {
  if (o.interpreter.empty()) return "the command interpreter (COMSPEC is empty)";
  return "the command interpreter " + o.interpreter;
}

// The command interpreter's own failures, told as what they were when it
// told them as its own; any other status is the utility's, 122 to 127 too.
std::string status_words(const Outcome& o) {
  if (!o.interpreter_failed)
    return "the board's text utility ended with status " + std::to_string(o.status);
  switch (o.status) {
    case status_of(InterpreterStatus::not_found):
      return "the command interpreter found no " + o.utility;
    case status_of(InterpreterStatus::cannot_start):
      return "the command interpreter could not start " + o.utility;
    case status_of(InterpreterStatus::syntax_error):
      return "the command interpreter could not take the command apart";
    case status_of(InterpreterStatus::timed_out):
      return "the command interpreter ended " + o.utility + " when it ran past its time";
    case status_of(InterpreterStatus::drive_error):
      return "the command interpreter met a drive with no folder mapped to it";
    case status_of(InterpreterStatus::redirection_failed):
      return "the command interpreter could not open the command's redirection";
    default:
      return "the board's text utility ended with status " + std::to_string(o.status);
  }
}

// What entry 418 was found to hold, read back after an end by a signal that
// nothing in the program could hear.
std::string read_back_words(const Outcome& o) {
  if (o.entry_now) {
    return "; entry 418 of " + o.text_file + " holds \"" + message::escaped_controls(*o.entry_now) +
           "\"";
  }
  if (!o.entry_problem.empty())
    return "; entry 418 of " + o.text_file + " could not be read back: " + o.entry_problem;
  return {};
}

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
      if (o.refused == '"')
        return "the " + ordinal(o.question) +
               " answer holds a '\"' that leaves the command's quotes unbalanced: " + o.answer;
      return "the " + ordinal(o.question) + " answer holds '" + std::string(1, o.refused) +
             "', which no DOS folder name holds: " + o.answer;
    case OutcomeKind::interpreter_refused:
      if (o.interpreter.empty())
        return "the command interpreter could not be started: COMSPEC is empty (set COMSPEC)";
      return interpreter_words(o) + " could not be started: " + std::strerror(o.error) +
             " (set COMSPEC)";
    case OutcomeKind::no_resources:
      return interpreter_words(o) + " could not be started: " + std::strerror(o.error);
    case OutcomeKind::break_key:
      return "stopped by Ctrl+C " + at_question(o.question);
    case OutcomeKind::answers_ended:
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

}  // namespace

BoardChange board_change(const Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::installed:
    case OutcomeKind::dry_run:
      return outcome.already ? BoardChange::unchanged : BoardChange::changed;
    case OutcomeKind::nothing_to_do:
      return BoardChange::unchanged;
    case OutcomeKind::killed_after_install:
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
  return "failed";
}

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
      return outcome.reason.empty() ? std::string(refusal_reason(outcome.refusal_kind))
                                    : outcome.reason;
    case OutcomeKind::entry_not_set:
      return "entry-not-set";
  }
  return {};
}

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

bool dies_of_signal(const Outcome& outcome) {
  return outcome.signal != 0 &&
         (outcome.kind == OutcomeKind::ending_signal || outcome.kind == OutcomeKind::killed ||
          outcome.kind == OutcomeKind::killed_after_install);
}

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
  std::string line = "ivra-install: " + first_words(outcome);
  if (outcome.job == Job::install &&
      (outcome.kind == OutcomeKind::installed || outcome.kind == OutcomeKind::dry_run))
    line += install_note(outcome);
  return line + ": " + what_happened(outcome);
}

std::string fitted_line(const Outcome& outcome, std::size_t columns) {
  std::string line = outcome_line(outcome);
  if (line.size() <= columns) return line;
  constexpr std::string_view kCut = "...";
  constexpr std::size_t kLeastOfCommand = 12;  // less than this says nothing
  // The command comes last, after ": ", and gives way first: cut, or
  // left out when too little of it would show.
  const std::string tail = ": " + outcome.command;
  if (!outcome.command.empty() && line.size() > tail.size() &&
      line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
    const std::size_t head = line.size() - outcome.command.size();
    if (head + kLeastOfCommand + kCut.size() <= columns) {
      line.resize(columns - kCut.size());
      return line + std::string(kCut);
    }
    line.resize(head - 2);  // without ": "
    if (line.size() <= columns) return line;
  }
  if (columns <= kCut.size()) return line.substr(0, columns);
  line.resize(columns - kCut.size());
  return line + std::string(kCut);
}

}  // namespace ivra::installer
