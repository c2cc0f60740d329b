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

namespace ivra::installer {

namespace {

using console::Console;
using console::Failure;

void wait_any_key(Console& console) {
  while (console.poll_key().empty()) {
  }
}

// What an uninstall found out on its way, for its end to tell.
struct Restore {
  std::optional<console::CpString> text;  // the text entry 418 is set back to
  std::string refusal;                    // why it was refused before the command
};

// Entry 418's earlier text, or a refusal (the abort box, as for a command
// that cannot be run) when there is none the command line can carry.
const console::CpString& earlier_text(const InstallerState& state, const Request& request,
                                      Restore& restore) {
  EarlierText earlier = request.backups->earliest_entry(text_file(state).str());
  if (!earlier.text) {
    restore.refusal = earlier.problem;
    throw Failure(console::failure::illegal_function_call);
  }
  const console::CpString text(*earlier.text);
  if (const auto c = uncarried_character(text)) {
    restore.refusal = "the earlier text of entry 418, \"" + *earlier.text + "\", holds " +
                      std::string(1, *c) + ", which the command line cannot carry";
    throw Failure(console::failure::illegal_function_call);
  }
  restore.text = text;
  return *restore.text;
}

// The driver's sequence. `step` tells the failure report where it was.
[[noreturn]] void run_steps(Console& console, InstallerState& state, ErrorRoute& route, int& step,
                            const Request& request, Restore& restore) {
  step = 1;
  console.clear_screen();
  step = 2;
  route.arm();
  step = 3;
  title_step(console, state);
  step = 4;
  wait_any_key(console);
  step = 5;
  opening_flash(console, state);
  step = 6;
  if (request.job == Job::uninstall) {
    ask_board_paths(console, state);
    step = 7;
    run_restore(console, state, earlier_text(state, request, restore));
  }
  ask_paths(console, state);
  step = 7;
  run_hook(console, state);
}

// The command the run ran or would have run, without its redirection, and
// the text it sets entry 418 to.
console::CpString run_command_text(const InstallerState& state, const Restore& restore) {
  return restore.text ? restore_command_text(state, *restore.text) : command_text(state);
}
console::CpString new_text(const InstallerState& state, const Restore& restore) {
  return restore.text ? *restore.text : "!" + state.ppe_dir + "ivra.ppe";
}

// Sends failure `number` where the route says: the abort screen, or the
// report when the route is not armed, already handling, or cannot take it.
// `routed`: the route took it.
[[noreturn]] void route_failure(Console& console, bool routed, int number, int& step) {
  if (routed) {
    step = 8;
    abort_screen(console);
  }
  failure_report(console, number, step);
}

void report_last(Console& console, int number, int step) {
  try {
    failure_report(console, number, step);
  } catch (const ProgramEnded&) {
  }
}

// The question under way at driver step `step`: its answer is still empty.
int question_under_way(int step, const InstallerState& state) {
  if (step != 6) return 0;
  if (state.mkt_dir.empty()) return 1;
  return state.pcbtext_dir.empty() ? 2 : 3;
}

// The run reached its end without a failure: the command ran, and the
// success box or (the command reporting failure) the abort box was shown.
Outcome ended(const Console& console, const InstallerState& state, const Restore& restore) {
  Outcome outcome;
  outcome.command = run_command_text(state, restore).str();
  const auto& run = console.last_command();
  if (!run) return outcome;  // not reached: the steps end only in run_hook
  outcome.interpreter = run->interpreter;
  outcome.status = run->report.exit_status;
  outcome.signal = run->report.signal;
  if (run->report.result == platform::LaunchResult::started) {
    outcome.kind = OutcomeKind::installed;
  } else {
    outcome.kind =
        run->report.signal != 0 ? OutcomeKind::command_killed : OutcomeKind::utility_failed;
  }
  return outcome;
}

// Failure `number` at driver step `step`, shown by the abort box or, with
// `reported`, by the failure report.
Outcome failed(const Console& console, const InstallerState& state, int number, int step,
               bool reported, const Restore& restore) {
  Outcome outcome;
  outcome.failure = number;
  outcome.question = question_under_way(step, state);
  outcome.kind = reported ? OutcomeKind::failure_report : OutcomeKind::failed;
  if (!restore.refusal.empty() && !reported) {
    outcome.kind = OutcomeKind::refused;
    outcome.refusal = restore.refusal;
    return outcome;
  }
  if (number == console::failure::input_past_end) {
    outcome.kind =
        console.input_redirected() ? OutcomeKind::answers_ended : OutcomeKind::terminal_gone;
    return outcome;
  }
  const auto& run = console.last_command();
  if (reported || !run) return outcome;
  outcome.interpreter = run->interpreter;
  outcome.command_size = run->command_size;
  outcome.error = run->report.error;
  if (run->too_long) {
    outcome.kind = OutcomeKind::command_too_long;
  } else if (run->report.result == platform::LaunchResult::refused) {
    outcome.kind = OutcomeKind::interpreter_refused;
  } else if (run->report.result == platform::LaunchResult::no_resources) {
    outcome.kind = OutcomeKind::no_resources;
  }
  return outcome;
}

// The command a dry run held back, and what it would have done.
Outcome dry_run_outcome(const Console& console, const InstallerState& state,
                        const Restore& restore) {
  Outcome outcome;
  outcome.kind = OutcomeKind::dry_run;
  outcome.command = (run_command_text(state, restore) + ">nul").str();
  if (const auto& run = console.last_command()) outcome.interpreter = run->interpreter;
  return outcome;
}

Outcome stopped(const Console& console, const InstallerState& state, console::StopReason reason,
                int step, const Restore& restore) {
  Outcome outcome;
  outcome.question = question_under_way(step, state);
  switch (reason) {
    case console::StopReason::break_key:
      outcome.kind = OutcomeKind::break_key;
      break;
    case console::StopReason::input_ended:
      outcome.kind =
          console.input_redirected() ? OutcomeKind::answers_ended : OutcomeKind::terminal_gone;
      break;
    case console::StopReason::ending_signal:
      outcome.kind = OutcomeKind::ending_signal;
      if (const auto& run = console.last_command()) outcome.signal = run->report.ending_signal;
      break;
    case console::StopReason::dry_run:
      outcome = dry_run_outcome(console, state, restore);
      break;
  }
  return outcome;
}

}  // namespace

Outcome run_installer(platform::Platform& platform, const Request& request) {
  Console console(platform);
  InstallerState state;
  ErrorRoute route;
  Restore restore;
  int step = 0;
  std::optional<Outcome> outcome;
  try {
    try {
      run_steps(console, state, route, step, request, restore);
    } catch (const Failure& failure) {
      const bool routed = route.take(failure.number());
      outcome = failed(console, state, failure.number(), step, !routed, restore);
      route_failure(console, routed, failure.number(), step);
    } catch (const std::bad_alloc&) {
      constexpr int number = console::failure::out_of_memory;
      const bool routed = route.take(number);
      outcome = failed(console, state, number, step, !routed, restore);
      route_failure(console, routed, number, step);
    }
  } catch (const ProgramEnded&) {
  } catch (const console::Stop& stop) {
    outcome = stopped(console, state, stop.reason(), step, restore);
    // Told to end while the command ran: the program dies of the signal with
    // nothing more drawn, as it would have at any other moment.
    if (stop.reason() != console::StopReason::ending_signal) {
      try {
        end_program(console, stop.reason() == console::StopReason::break_key);
      } catch (const ProgramEnded&) {
      }
    }
  } catch (const Failure& failure) {
    // A failure while the abort screen drew: reported, never routed again.
    report_last(console, failure.number(), step);
  } catch (const std::bad_alloc&) {
    report_last(console, console::failure::out_of_memory, step);
  }
  Outcome result = outcome ? *outcome : ended(console, state, restore);
  result.job = request.job;
  // Once the text file is known, the end can name it and what it would hold.
  if (!state.pcbtext_dir.empty()) {
    result.text_file = text_file(state).str();
    if (request.job == Job::install || restore.text)
      result.new_text = new_text(state, restore).str();
  }
  return result;
}

}  // namespace ivra::installer
