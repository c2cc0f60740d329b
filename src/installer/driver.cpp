#include "installer/driver.hpp"

#include <new>
#include <optional>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "installer/credit_box.hpp"
#include "installer/ending.hpp"
#include "installer/error_route.hpp"
#include "installer/hook.hpp"
#include "installer/paths.hpp"
#include "installer/state.hpp"
#include "installer/title_step.hpp"
#include "installer/uninstall.hpp"
#include "message/escaped.hpp"

namespace ivra::installer {

namespace {

using console::Console;
using console::Failure;

// The driver's steps, in the order they run. The number of each is the one
// the failure report gives as the place of the failing step.
enum class Step : int {
  not_started = 0,
  clear_screen = 1,
  arm_route = 2,
  title = 3,
  key_wait = 4,
  opening_flash = 5,
  questions = 6,
  hook = 7,
  abort_screen = 8,
};

// One run of the installer: its console, its state and its route, and
// where it stands, which is what the outcome is told from.
class Run {
 public:
  Run(platform::Platform& platform, const Request& request)
      : console_(platform), request_(request) {}

  Outcome go() {
    std::optional<Outcome> outcome;
    try {
      try {
        steps();
      } catch (const Failure& failure) {
        route(failure.number(), outcome);
      } catch (const std::bad_alloc&) {
        route(console::failure::out_of_memory, outcome);
      }
    } catch (const ProgramEnded&) {
    } catch (const console::Stop& stop) {
      outcome = stopped(stop.reason());
      // Told to end while the command ran: the program dies of the signal
      // with nothing more drawn, as it would have at any other moment.
      if (stop.reason() != console::StopReason::ending_signal) {
        try {
          end_program(console_, stop.reason() == console::StopReason::break_key);
        } catch (const ProgramEnded&) {
        }
      }
    } catch (const Failure& failure) {
      // A failure while the abort screen drew: reported, never routed again.
      report_last(failure.number());
    } catch (const std::bad_alloc&) {
      report_last(console::failure::out_of_memory);
    }
    Outcome result = outcome ? *outcome : ended();
    result.job = request_.job;
    // Once the text file is known, the end can name it and what it would hold.
    if (!state_.pcbtext_dir.empty()) {
      result.text_file = text_file(state_).str();
      if (request_.job == Job::install || restore_text_) result.new_text = new_text().str();
    }
    // Before its answers are all taken there is no command to name.
    if (!command_built_) result.command.clear();
    return result;
  }

 private:
  int step_number() const { return static_cast<int>(step_); }

  [[noreturn]] void steps() {
    step_ = Step::clear_screen;
    console_.clear_screen();
    step_ = Step::arm_route;
    route_.arm();
    step_ = Step::title;
    title_step(console_, state_);
    step_ = Step::key_wait;
    wait_any_key();
    step_ = Step::opening_flash;
    opening_flash(console_, state_);
    step_ = Step::questions;
    if (request_.job == Job::uninstall) {
      ask_board_paths(console_, state_, [this](int question) { question_ = question; });
      step_ = Step::hook;
      const console::CpString& text = earlier_text();
      check_board();
      tell_command();
      run_restore(console_, state_, text);
    }
    ask_paths(console_, state_, [this](int question) { question_ = question; });
    step_ = Step::hook;
    command_built_ = true;
    // An answer refused or a command too long is told as such by the
    // command's own screens; the board is looked at only for a command that
    // can be run.
    if (!refused_answer(state_)) check_board();
    tell_command();
    run_hook(console_, state_);
  }

  // The host's checks of the board for the command about to run.
  void check_board() {
    command_built_ = true;
    const console::CpString whole = run_command_text() + ">nul";
    if (request_.checks == nullptr || whole.size() > console::kMaxCommand) return;
    PlannedCommand planned;
    planned.utility = state_.mkt_dir.str() + "mkpcbtxt";
    planned.text_file = text_file(state_).str();
    planned.ppe_file = state_.ppe_dir.str() + "ivra.ppe";
    planned.new_text = new_text().str();
    planned.shown = run_command_text().str();
    planned.whole = whole.str();
    if (auto refusal = request_.checks->before_command(request_.job, planned)) {
      refusal_ = std::move(refusal->problem);
      refusal_reason_ = std::move(refusal->reason);
      throw Failure(console::failure::illegal_function_call);
    }
  }

  // Entry 418's earlier text, or a refusal (the abort box, as for a command
  // that cannot be run) when there is none the command line can carry.
  const console::CpString& earlier_text() {
    EarlierText earlier = request_.backups->earliest_entry(text_file(state_).str());
    if (!earlier.text && earlier.nothing_to_do) {
      // The board is as asked already: nothing is run, and that is a success.
      nothing_to_do_ = earlier.problem;
      success_screen(console_);
    }
    if (!earlier.text) {
      refusal_ = earlier.problem;
      refusal_kind_ = earlier.kind;
      throw Failure(console::failure::illegal_function_call);
    }
    const console::CpString text(*earlier.text);
    if (const auto c = uncarried_character(text)) {
      refusal_ = "the earlier text of entry 418, \"" + message::escaped_controls(*earlier.text) +
                 "\", holds " + message::escaped_controls(std::string(1, *c)) +
                 ", which the command line cannot carry; mkpcbtxt FILE /R:418 puts it back";
      refusal_kind_ = NoEarlierText::uncarried_text;
      throw Failure(console::failure::illegal_function_call);
    }
    restore_text_ = text;
    return *restore_text_;
  }

  void tell_command() const {
    if (request_.before_command) request_.before_command(text_file(state_).str(), new_text().str());
  }

  // The command the run ran or would have run, without its redirection,
  // and the text it sets entry 418 to.
  console::CpString run_command_text() const {
    return restore_text_ ? restore_command_text(state_, *restore_text_) : command_text(state_);
  }
  console::CpString new_text() const {
    return restore_text_ ? *restore_text_ : "!" + state_.ppe_dir + "ivra.ppe";
  }

  void wait_any_key() {
    console::CpString key;
    while ((key = console_.poll_key()).empty()) {
    }
    // Answers kept in a file have the key on a line of its own: the line
    // end after it is the key's, and the first answer starts after it.
    if (console_.input_redirected() && key.bytes() != "\r") console_.drop_line_end();
  }

  // Failure `number`, sent where the route says: the abort screen, or the
  // report when the route is not armed, already handling, or cannot take
  // it. `outcome` is set before either draws; a failure while the abort
  // screen draws goes to the caller.
  [[noreturn]] void route(int number, std::optional<Outcome>& outcome) {
    const bool routed = route_.take(number);
    outcome = failed(number, !routed);
    if (routed) {
      step_ = Step::abort_screen;
      abort_screen(console_);
    }
    failure_report(console_, number, step_number());
  }

  void report_last(int number) {
    try {
      failure_report(console_, number, step_number());
    } catch (const ProgramEnded&) {
    }
  }

  // The question under way, while the questions are asked.
  int question() const { return step_ == Step::questions ? question_ : 0; }

  Outcome base() const {
    Outcome outcome;
    outcome.command = run_command_text().str();
    outcome.utility = state_.mkt_dir.str() + "mkpcbtxt";
    outcome.ppe_file = state_.ppe_dir.str() + "ivra.ppe";
    outcome.question = question();
    if (const auto& run = console_.last_command()) {
      outcome.interpreter = run->interpreter;
      outcome.command_size = run->command_size;
      outcome.status = run->report.exit_status;
      outcome.interpreter_failed = run->report.interpreter_failed;
      outcome.signal = run->report.signal;
      outcome.error = run->report.error;
      outcome.leftovers = run->report.leftovers;
    }
    return outcome;
  }

  // The run reached its end without a failure: the command ran, and the
  // success box or (the command reporting failure) the abort box was shown.
  Outcome ended() const {
    Outcome outcome = base();
    if (!nothing_to_do_.empty()) {
      outcome.kind = OutcomeKind::nothing_to_do;
      outcome.refusal = nothing_to_do_;
      return outcome;
    }
    const auto& run = console_.last_command();
    if (!run) return outcome;  // not reached: the steps end only in run_hook
    if (run->report.result == platform::LaunchResult::started) {
      outcome.kind = OutcomeKind::installed;
    } else {
      outcome.kind =
          run->report.signal != 0 ? OutcomeKind::command_killed : OutcomeKind::utility_failed;
    }
    return outcome;
  }

  // Failure `number`, shown by the abort box or, with `reported`, by the
  // failure report.
  Outcome failed(int number, bool reported) const {
    Outcome outcome = base();
    outcome.failure = number;
    outcome.kind = reported ? OutcomeKind::failure_report : OutcomeKind::failed;
    if (number == console::failure::input_past_end) {
      outcome.kind =
          console_.input_redirected() ? OutcomeKind::answers_ended : OutcomeKind::terminal_gone;
      return outcome;
    }
    if (reported) return outcome;
    if (!refusal_.empty()) {
      outcome.kind = OutcomeKind::refused;
      outcome.refusal = refusal_;
      outcome.refusal_kind = refusal_kind_;
      outcome.reason = refusal_reason_;
      return outcome;
    }
    const auto& run = console_.last_command();
    if (step_ == Step::hook && !run) {
      if (const auto refused = refused_answer(state_)) {
        outcome.kind = OutcomeKind::answer_refused;
        outcome.question = refused->question;
        outcome.answer = answer(state_, refused->question).str();
        outcome.refused = refused->character;
      }
      return outcome;
    }
    if (!run) return outcome;
    if (run->too_long) {
      outcome.kind = OutcomeKind::command_too_long;
    } else if (run->report.result == platform::LaunchResult::refused) {
      outcome.kind = OutcomeKind::interpreter_refused;
    } else if (run->report.result == platform::LaunchResult::no_resources) {
      outcome.kind = OutcomeKind::no_resources;
    }
    return outcome;
  }

  Outcome stopped(console::StopReason reason) const {
    Outcome outcome = base();
    switch (reason) {
      case console::StopReason::break_key:
        outcome.kind = OutcomeKind::break_key;
        break;
      case console::StopReason::input_ended:
        outcome.kind =
            console_.input_redirected() ? OutcomeKind::answers_ended : OutcomeKind::terminal_gone;
        break;
      case console::StopReason::ending_signal: {
        // The command's whole tree has ended by now: it had done its work
        // exactly when the interpreter says so.
        const auto& run = console_.last_command();
        const bool done = run && run->report.result == platform::LaunchResult::started;
        outcome.kind = done ? OutcomeKind::killed_after_install : OutcomeKind::ending_signal;
        outcome.signal = run ? run->report.ending_signal : 0;
        break;
      }
      case console::StopReason::dry_run:
        // The command held back, shown whole.
        outcome.kind = OutcomeKind::dry_run;
        outcome.command = (run_command_text() + ">nul").str();
        break;
    }
    return outcome;
  }

  Console console_;
  InstallerState state_;
  ErrorRoute route_;
  const Request& request_;
  Step step_ = Step::not_started;
  int question_ = 0;  // the question asked last, 1 to 3
  // What an uninstall found out on its way, for its end to tell.
  std::optional<console::CpString> restore_text_;  // the text entry 418 is set back to
  std::string refusal_;                            // why it was refused before the command
  NoEarlierText refusal_kind_ = NoEarlierText::none;
  std::string refusal_reason_;  // a check's refusal, as a reason code
  std::string nothing_to_do_;   // why an uninstall had nothing to do
  bool command_built_ = false;  // all answers taken: the command is known
};

}  // namespace

Outcome run_installer(platform::Platform& platform, const Request& request) {
  Run run(platform, request);
  return run.go();
}

}  // namespace ivra::installer
