#pragma once
// A dry run: the questions, the checks and the hook screen as in any run,
// and then, in place of the command, a preview of what it would do.

#include <string>
#include <string_view>
#include <vector>

#include "platform/launcher.hpp"

namespace ivra::options {

// Starts nothing: each run is held back, and the environment is `inner`'s,
// so that the command interpreter is found as it would be.
class DryRunLauncher final : public platform::Launcher {
 public:
  explicit DryRunLauncher(const platform::Launcher& inner) : inner_(inner) {}
  std::vector<std::string> environment() const override { return inner_.environment(); }
  platform::LaunchReport run(const std::string& program,
                             const std::vector<std::string>& args) override;

 private:
  const platform::Launcher& inner_;
};

// What the preview says of the board's text file: entry 418 now, or why it
// could not be read through the drive mapping.
struct EntryNow {
  bool read = false;
  std::string text;  // code page 437, trailing blanks dropped
  std::string problem;
};

// Code page 437 as its pictures in UTF-8, control bytes too, so that
// nothing of the board's bytes acts on a terminal.
std::string utf8(std::string_view cp437);

// The preview, for standard output: UTF-8, lines ended by line feeds.
// `command` and `new_text` are code page 437, as the installer built them.
std::string dry_run_preview(const std::string& interpreter, const std::string& command,
                            const std::string& text_file, const EntryNow& now,
                            const std::string& new_text);

}  // namespace ivra::options
