#pragma once
// The outcome as one JSON object, for scripts: a contract, listed in
// ivra-install(1), that stays as it is.
//   action          "install" or "uninstall"
//   outcome         "changed", "unchanged" or "failed" (a dry run: what the
//                   run would do)
//   dry_run         true or false
//   reason          null, or a reason code (installer/outcome.hpp)
//   status          the exit status
//   entry           {"before": ..., "after": ...}: entry 418 in UTF-8, as read
//                   before the command and at the end (a dry run: what it
//                   would hold); null where it was not read
//   ppe_found       an install's PPE file there: true, false, or null when
//                   not looked for
//   command         the command as shown, without its >nul; null before the
//                   answers are all taken
//   utility_status  the exit status of the command interpreter when it ran
//                   the command, else null

#include <optional>
#include <string>

#include "installer/outcome.hpp"

namespace ivra::options {

// What the host side saw of the board, in code page 437.
struct Observed {
  std::optional<std::string> before;
  std::optional<std::string> after;
  std::optional<bool> ppe_found;
};

// The object on one line, without its line end.
std::string outcome_json(const installer::Outcome& outcome, const Observed& observed, int status);

}  // namespace ivra::options
