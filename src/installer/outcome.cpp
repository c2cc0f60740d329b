#include "installer/outcome.hpp"

#include <cstring>

#include "console/failure.hpp"

namespace ivra::installer {

namespace {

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

std::string what_happened(const Outcome& o) {
  switch (o.kind) {
    case OutcomeKind::installed:
      if (o.job == Job::uninstall)
        return "entry 418 of " + o.text_file + " holds \"" + o.new_text + "\" again";
      return o.command + " ended with status 0";
    case OutcomeKind::refused:
      return o.refusal;
    case OutcomeKind::utility_failed:
      return "the board's text utility ended with status " + std::to_string(o.status) + ": " +
             o.command;
    case OutcomeKind::command_killed:
      return "the command interpreter " + o.interpreter + " was ended by " +
             signal_words(o.signal) + " while it ran " + o.command;
    case OutcomeKind::command_too_long:
      return "the command line would be " + std::to_string(o.command_size) +
             " bytes, the limit is " + std::to_string(kCommandLimit);
    case OutcomeKind::interpreter_refused:
      return "the command interpreter " + o.interpreter +
             " could not be started: " + std::strerror(o.error) + " (set COMSPEC)";
    case OutcomeKind::no_resources:
      return "the command interpreter " + o.interpreter +
             " could not be started: " + std::strerror(o.error);
    case OutcomeKind::break_key:
      return "stopped by Ctrl+C " + at_question(o.question);
    case OutcomeKind::answers_ended:
      if (o.question == 0) return "standard input ended before the key that starts the questions";
      return "the answers on standard input ended before the " + ordinal(o.question) +
             " question was answered";
    case OutcomeKind::terminal_gone:
      return "the terminal went away " + at_question(o.question);
    case OutcomeKind::ending_signal:
      return "ended by " + signal_words(o.signal) +
             " while the command ran; the command interpreter was sent it too";
    case OutcomeKind::killed:
      return "ended by " + signal_words(o.signal);
    case OutcomeKind::killed_after_install:
      return "the command had ended with status 0 when the installer was ended by " +
             signal_words(o.signal);
    case OutcomeKind::dry_run:
      return "the command would be run";
    case OutcomeKind::failed:
    case OutcomeKind::failure_report:
      return "the installer failed: " + std::string(console::failure_message(o.failure)) +
             " (failure " + std::to_string(o.failure) + ")";
  }
  return {};
}

}  // namespace

int exit_status(const Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::installed:
    case OutcomeKind::dry_run:
      return 0;
    case OutcomeKind::ending_signal:
    case OutcomeKind::killed:
    case OutcomeKind::killed_after_install:
      return 128 + outcome.signal;
    default:
      return 1;
  }
}

std::string outcome_line(const Outcome& outcome) {
  const bool done =
      outcome.kind == OutcomeKind::installed || outcome.kind == OutcomeKind::killed_after_install;
  const bool uninstall = outcome.job == Job::uninstall;
  const char* verdict = done ? (uninstall ? "uninstalled: " : "installed: ")
                             : (uninstall ? "not uninstalled: " : "not installed: ");
  if (outcome.kind == OutcomeKind::dry_run) verdict = "dry run, nothing started: ";
  return std::string("ivra-install: ") + verdict + what_happened(outcome);
}

}  // namespace ivra::installer
