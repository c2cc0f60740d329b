#pragma once
// What the host side looks at on the board before the command runs: entry
// 418 as it stands (so that the end can tell "changed" from "already so"),
// the PPE file, and in a dry run every check the real run would make or
// meet before it writes: the utility found by the command interpreter's own
// lookup (`ivra-command --check`), the drive mapping, the text file readable
// and whole with its record 418. Read through the interpreter's drive
// mapping; nothing is opened for writing and nothing is started but the
// check.

#include <optional>
#include <string>

#include "installer/outcome.hpp"
#include "installer/request.hpp"
#include "options/dry_run.hpp"
#include "options/outcome_json.hpp"

namespace ivra::options {

struct BoardCheckOptions {
  bool dry_run = false;
  bool require_ppe = false;
  std::string interpreter;  // the program COMSPEC names, as found
};

class BoardChecksOnDisk final : public installer::BoardChecks {
 public:
  explicit BoardChecksOnDisk(BoardCheckOptions options) : options_(std::move(options)) {}

  std::optional<installer::CheckRefusal> before_command(
      installer::Job job, const installer::PlannedCommand& planned) override;

  // Entry 418 right before the command, once it was about to run.
  const std::optional<EntryNow>& before() const { return before_; }
  // An install's PPE file: there or not; nullopt when not looked for, or
  // when it could not be.
  std::optional<bool> ppe_found() const { return ppe_found_; }

 private:
  BoardCheckOptions options_;
  std::optional<EntryNow> before_;
  std::optional<bool> ppe_found_;
};

// What the end reads back of the board, and what the outcome becomes by
// it: a command that reported success changed entry 418, found it so
// already, or did not set it at all. Before the command the checks read
// it; a run that never came to the command left it as it is now.
Observed observe_end(installer::Outcome& outcome, const BoardChecksOnDisk& checks);

// What `interpreter --check /C command` says of `command`: nothing when it
// would run, else the refusal the run would meet. A command interpreter
// that cannot check (not ivra-command) is a refusal too: a dry run that
// cannot look does not claim the command would run.
std::optional<installer::CheckRefusal> check_command(const std::string& interpreter,
                                                     const std::string& whole,
                                                     const std::string& shown);

}  // namespace ivra::options
