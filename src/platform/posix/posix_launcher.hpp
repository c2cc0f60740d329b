#pragma once
// Runs a child program directly (never through a shell), waiting for it
// with the terminal lent to it when there is a terminal session.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/launcher.hpp"
#include "platform/posix/child_wait.hpp"

namespace ivra::platform::posix {

class TerminalSession;

// Whether a key can send the program a signal while the child runs: so
// unless the program has no controlling terminal at all.
enum class SignalKeys { may_be_typed, none };

class PosixLauncher final : public Launcher {
 public:
  // `session`: the terminal to hand over for the child's run; null when the
  // program has no terminal session.
  // `grace`: how long the child's process tree has to end, once it was
  // passed an ending signal, before it is killed.
  // `keys`: with none, a SIGQUIT is not a Ctrl+\ meant for the child but an
  // end like any other (SIGINT is ignored while the child runs either way).
  explicit PosixLauncher(TerminalSession* session = nullptr,
                         std::chrono::milliseconds grace = kChildGrace,
                         SignalKeys keys = SignalKeys::may_be_typed)
      : session_(session), grace_(grace), keys_(keys) {}

  std::vector<std::string> environment() const override;
  // A signal that would end this program, while the child runs, ends the
  // child's whole process tree first (see ChildWait); the report's
  // ending_signal names it. Returns once nothing of the tree runs.
  LaunchReport run(const std::string& program, const std::vector<std::string>& args) override;
  // Handed over in a memory file on descriptor 3, which the environment
  // names; read back after the run.
  void share_screen(const SharedScreen& screen) override { shared_ = screen; }
  std::optional<SharedScreen> take_shared_screen() override { return std::exchange(back_, {}); }

 private:
  std::optional<SharedScreen> shared_;
  std::optional<SharedScreen> back_;
  TerminalSession* session_;
  std::chrono::milliseconds grace_;
  SignalKeys keys_;
};

// How the system's refusal to start a program reads to the console.
LaunchResult launch_result_of(int spawn_error);

}  // namespace ivra::platform::posix
