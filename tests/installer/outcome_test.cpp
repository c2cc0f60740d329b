// The outcome line and the exit status of every way a run ends.
#include "installer/outcome.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace ivra::installer {
namespace {

const std::string kCommand = R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe")";

Outcome make(OutcomeKind kind) {
  Outcome o;
  o.kind = kind;
  o.command = kCommand;
  o.interpreter = "/COMMAND.COM";
  return o;
}

TEST(Outcome, EveryWayOutHasItsWordsAndItsStatus) {
  struct Case {
    Outcome outcome;
    int status;
    std::string line;
  };
  std::vector<Case> cases;
  auto add = [&](OutcomeKind kind, auto&& fill, int status, std::string line) {
    Outcome o = make(kind);
    fill(o);
    cases.push_back({o, status, "ivra-install: " + std::move(line)});
  };
  auto none = [](Outcome&) {};
  add(OutcomeKind::installed, none, 0, "installed: " + kCommand + " ended with status 0");
  add(
      OutcomeKind::utility_failed, [](Outcome& o) { o.status = 1; }, 1,
      "not installed: the board's text utility ended with status 1: " + kCommand);
  add(
      OutcomeKind::command_killed, [](Outcome& o) { o.signal = SIGKILL; }, 1,
      "not installed: the command interpreter /COMMAND.COM was ended by signal 9 (Killed) while it "
      "ran " +
          kCommand);
  add(
      OutcomeKind::command_too_long, [](Outcome& o) { o.command_size = 136; }, 1,
      "not installed: the command line would be 136 bytes, the limit is 124");
  add(
      OutcomeKind::interpreter_refused, [](Outcome& o) { o.error = ENOENT; }, 1,
      "not installed: the command interpreter /COMMAND.COM could not be started: No such file or "
      "directory (set COMSPEC)");
  add(
      OutcomeKind::interpreter_refused, [](Outcome& o) { o.error = ENOEXEC; }, 1,
      "not installed: the command interpreter /COMMAND.COM could not be started: Exec format "
      "error (set COMSPEC)");
  add(
      OutcomeKind::no_resources, [](Outcome& o) { o.error = ENOMEM; }, 1,
      "not installed: the command interpreter /COMMAND.COM could not be started: Cannot allocate "
      "memory");
  add(
      OutcomeKind::break_key, [](Outcome& o) { o.question = 2; }, 1,
      "not installed: stopped by Ctrl+C at the second question");
  add(
      OutcomeKind::answers_ended, [](Outcome& o) { o.question = 3; }, 1,
      "not installed: the answers on standard input ended before the third question was "
      "answered");
  add(OutcomeKind::answers_ended, none, 1,
      "not installed: standard input ended before the key that starts the questions");
  add(OutcomeKind::terminal_gone, none, 1,
      "not installed: the terminal went away before the questions");
  add(
      OutcomeKind::terminal_gone, [](Outcome& o) { o.question = 1; }, 1,
      "not installed: the terminal went away at the first question");
  add(
      OutcomeKind::ending_signal, [](Outcome& o) { o.signal = SIGTERM; }, 128 + SIGTERM,
      "not installed: ended by signal 15 (Terminated) while the command ran; the command "
      "interpreter was sent it too");
  add(
      OutcomeKind::ending_signal, [](Outcome& o) { o.signal = SIGHUP; }, 128 + SIGHUP,
      "not installed: ended by signal 1 (Hangup) while the command ran; the command interpreter "
      "was sent it too");
  add(
      OutcomeKind::killed, [](Outcome& o) { o.signal = SIGTERM; }, 128 + SIGTERM,
      "not installed: ended by signal 15 (Terminated)");
  add(
      OutcomeKind::killed_after_install, [](Outcome& o) { o.signal = SIGHUP; }, 128 + SIGHUP,
      "installed: the command had ended with status 0 when the installer was ended by signal 1 "
      "(Hangup)");
  add(
      OutcomeKind::failed, [](Outcome& o) { o.failure = 14; }, 1,
      "not installed: the installer failed: Out of string space (failure 14)");
  add(
      OutcomeKind::failure_report, [](Outcome& o) { o.failure = 256; }, 1,
      "not installed: the installer failed: Out of stack space (failure 256)");

  for (const Case& c : cases) {
    EXPECT_EQ(outcome_line(c.outcome), c.line);
    EXPECT_EQ(exit_status(c.outcome), c.status) << c.line;
  }
}

}  // namespace
}  // namespace ivra::installer
