#pragma once
// Which program runs the command: the one COMSPEC names, found before the
// first question so that an operator never answers three questions for a
// command that cannot run.
//   COMSPEC unset         the root's \COMMAND.COM of DOS, which on this host
//                         is ivra-command: the one beside ivra-install, or
//                         else the first on PATH
//   COMSPEC=NAME          (no slash) looked up on PATH
//   COMSPEC=PATH          that file

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/launcher.hpp"

namespace ivra::options {

inline constexpr std::string_view kHostInterpreter = "ivra-command";

struct InterpreterChoice {
  std::string program;  // a path to start, when found
  // Why there is none, in a sentence for the operator.
  std::optional<std::string> problem;
};

// `comspec`, `path`: the variables' values, nullopt when unset.
// `own_folder`: the folder ivra-install was started from; empty if unknown.
InterpreterChoice find_interpreter(std::optional<std::string_view> comspec,
                                   std::optional<std::string_view> path,
                                   std::string_view own_folder);

// The same from this process's environment and executable.
InterpreterChoice find_interpreter();

// `inner` with COMSPEC as found: the console starts that program and names
// it in the outcome line. The child's own environment is left as it is.
class FoundInterpreter final : public platform::Launcher {
 public:
  FoundInterpreter(platform::Launcher& inner, std::string program)
      : inner_(inner), program_(std::move(program)) {}
  std::vector<std::string> environment() const override;
  platform::LaunchReport run(const std::string& program,
                             const std::vector<std::string>& args) override {
    return inner_.run(program, args);
  }
  void share_screen(const platform::SharedScreen& screen) override { inner_.share_screen(screen); }
  std::optional<platform::SharedScreen> take_shared_screen() override {
    return inner_.take_shared_screen();
  }

 private:
  platform::Launcher& inner_;
  std::string program_;
};

}  // namespace ivra::options
