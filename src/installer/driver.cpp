#include "installer/driver.hpp"

#include <new>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "installer/credit_box.hpp"
#include "installer/ending.hpp"
#include "installer/error_route.hpp"
#include "installer/hook.hpp"
#include "installer/paths.hpp"
#include "installer/state.hpp"
#include "installer/title_step.hpp"

namespace ivra::installer {

namespace {

using console::Console;
using console::Failure;

void wait_any_key(Console& console) {
  while (console.poll_key().empty()) {
  }
}

// The driver's sequence. `step` tells the failure report where it was.
[[noreturn]] void run_steps(Console& console, InstallerState& state, ErrorRoute& route, int& step) {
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
  ask_paths(console, state);
  step = 7;
  run_hook(console, state);
}

// Sends failure `number` where the route says: the abort screen, or the
// report when the route is not armed, already handling, or cannot take it.
[[noreturn]] void route_failure(Console& console, ErrorRoute& route, int number, int& step) {
  if (route.take(number)) {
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

}  // namespace

int run_installer(platform::Platform& platform) {
  Console console(platform);
  InstallerState state;
  ErrorRoute route;
  int step = 0;
  try {
    try {
      run_steps(console, state, route, step);
    } catch (const Failure& failure) {
      route_failure(console, route, failure.number(), step);
    } catch (const std::bad_alloc&) {
      route_failure(console, route, console::failure::out_of_memory, step);
    }
  } catch (const ProgramEnded&) {
  } catch (const console::Stop& stop) {
    try {
      end_program(console, stop.reason() == console::StopReason::break_key);
    } catch (const ProgramEnded&) {
    }
  } catch (const Failure& failure) {
    // A failure while the abort screen drew: reported, never routed again.
    report_last(console, failure.number(), step);
  } catch (const std::bad_alloc&) {
    report_last(console, console::failure::out_of_memory, step);
  }
  return 0;
}

}  // namespace ivra::installer
