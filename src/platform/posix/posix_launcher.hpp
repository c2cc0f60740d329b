#pragma once
// Runs a child program directly (never through a shell), waiting for it
// with the terminal lent to it when there is a terminal session.

#include <string>
#include <vector>

#include "platform/launcher.hpp"

namespace ivra::platform::posix {

class TerminalSession;

class PosixLauncher final : public Launcher {
 public:
  // `session`: the terminal to hand over for the child's run; null when the
  // program has no terminal.
  explicit PosixLauncher(TerminalSession* session = nullptr) : session_(session) {}

  std::vector<std::string> environment() const override;
  LaunchResult run(const std::string& program, const std::vector<std::string>& args) override;

 private:
  TerminalSession* session_;
};

// How the system's refusal to start a program reads to the console.
LaunchResult launch_result_of(int spawn_error);

}  // namespace ivra::platform::posix
