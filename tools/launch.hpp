#pragma once
// Starting a program directly, with no shell in between, its standard input
// and output redirected as asked.

#include <optional>
#include <string>
#include <vector>

namespace ivra::tools {

struct HostRedirections {
  std::optional<std::string> input;   // host path
  std::optional<std::string> output;  // host path
  bool append = false;
};

// Runs `program` (a host path) with `args` and the inherited environment and
// waits for it. Returns its exit status, or 128 plus the signal that ended it.
// Throws ToolError when a redirection file cannot be opened or the program
// cannot be started; nothing has run then. A signal that would end this
// process meanwhile, SIGINT included, is passed on to the program and
// everything it started (SIGHUP and SIGINT as they came, any other as
// SIGTERM), which get 5 seconds to end and are then killed; a Ctrl+C typed
// at the terminal has reached the program already and is left to it. Then
// this process dies of the signal, unless the program exited of itself: its
// status is returned then. Whatever the program leaves running when it ends
// is killed. Returns only when none of it runs.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const HostRedirections& redirections);

}  // namespace ivra::tools
