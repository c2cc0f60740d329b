#pragma once
// Running a child program, the command interpreter, with the terminal handed
// over to it for the duration.

#include <string>
#include <vector>

namespace ivra::platform {

enum class LaunchResult {
  started,       // the child ran and ended reporting success (exit status 0)
  failed,        // the child ran and ended reporting failure (another status, a signal)
  refused,       // not found, not executable, not a program, access denied
  no_resources,  // no memory or no process slot
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // The program's environment, entry by entry ("NAME=value"), in order.
  virtual std::vector<std::string> environment() const = 0;
  // Runs `program` with `args` (not including the program name) and a copy
  // of the environment, and waits until it has ended. The terminal mode found
  // at start is the child's while it runs.
  virtual LaunchResult run(const std::string& program, const std::vector<std::string>& args) = 0;
};

}  // namespace ivra::platform
