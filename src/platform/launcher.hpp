#pragma once
// Running a child program, the command interpreter, with the terminal handed
// over to it for the duration.

#include <optional>
#include <string>
#include <vector>

#include "platform/shared_screen.hpp"

namespace ivra::platform {

enum class LaunchResult {
  started,       // the child ran and ended reporting success (exit status 0)
  failed,        // the child ran and ended reporting failure (another status, a signal)
  refused,       // not found, not executable, not a program, access denied
  no_resources,  // no memory or no process slot
  held_back,     // nothing was started: a dry run, which shows the command instead
};

// What became of one run, in enough detail to tell the operator.
struct LaunchReport {
  LaunchResult result = LaunchResult::started;
  int error = 0;        // refused, no_resources: the system's reason (an errno value)
  int exit_status = 0;  // started, failed: the child's exit status, when it exited
  int signal = 0;       // failed: the signal that ended the child
  // A signal that asked this program to end while the child ran: the
  // child and everything it started were asked to end too and have been
  // waited for; the program is to die of it once the terminal is handed
  // back.
  int ending_signal = 0;
  // Processes the child left running when it ended: they were killed.
  int leftovers = 0;
  // failed: the exit status is the command interpreter's own failure, as it
  // told on its channel (interpreter_status.hpp), not the program's.
  bool interpreter_failed = false;
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // The program's environment, entry by entry ("NAME=value"), in order.
  virtual std::vector<std::string> environment() const = 0;
  // Runs `program` with `args` (not including the program name) and a copy
  // of the environment, and waits until it has ended. The terminal mode found
  // at start is the child's while it runs.
  virtual LaunchReport run(const std::string& program, const std::vector<std::string>& args) = 0;
  // The screen the next run's child starts on, for a child that shares it
  // (see shared_screen.hpp); a launcher that cannot hand one over ignores it.
  virtual void share_screen(const SharedScreen& /*screen*/) {}
  // The screen the last run's child handed back, if it handed one back.
  virtual std::optional<SharedScreen> take_shared_screen() { return std::nullopt; }
};

}  // namespace ivra::platform
