#pragma once
// Runs a child program directly (never through a shell), waiting for it
// with the terminal lent to it when there is a terminal session.

#include <chrono>
#include <string>
#include <vector>

#include "platform/launcher.hpp"
#include "platform/posix/child_wait.hpp"

namespace ivra::platform::posix {

class TerminalSession;

class PosixLauncher final : public Launcher {
 public:
  // `session`: the terminal to hand over for the child's run; null when the
  // program has no terminal.
  // `grace`: how long the child's process tree has to end, once it was
  // passed an ending signal, before it is killed.
  explicit PosixLauncher(TerminalSession* session = nullptr,
                         std::chrono::milliseconds grace = kChildGrace)
      : session_(session), grace_(grace) {}

  std::vector<std::string> environment() const override;
  // A signal that would end this program, while the child runs, ends the
  // child's whole process tree first (see ChildWait); the report's
  // ending_signal names it. Returns once nothing of the tree runs.
  LaunchReport run(const std::string& program, const std::vector<std::string>& args) override;

 private:
  TerminalSession* session_;
  std::chrono::milliseconds grace_;
};

// How the system's refusal to start a program reads to the console.
LaunchResult launch_result_of(int spawn_error);

}  // namespace ivra::platform::posix
