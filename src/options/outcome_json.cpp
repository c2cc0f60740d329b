/*
 * Turns an installer outcome and the observed entry texts into the script-facing JSON object.
 * Helpers convert code page 437 to UTF-8 and choose between a value and null, and outcome_json()
 * chains the members in the order they are printed.
 */
#include "options/outcome_json.hpp"

#include "options/dry_run.hpp"
#include "options/json.hpp"

namespace ivra::options {

namespace {

using installer::OutcomeKind;

// An entry that was read but is blank stays an empty string; null is kept for one that was not
// read.
std::optional<std::string> utf8_or_null(const std::optional<std::string>& cp437) {
  if (!cp437) return std::nullopt;
  return utf8(*cp437);
}

// The command as the outcome line shows it: a dry run keeps its >nul there.
std::optional<std::string> shown_command(const installer::Outcome& outcome) {
  if (outcome.command.empty()) return std::nullopt;
  std::string command = outcome.command;
  constexpr std::string_view kToNul = ">nul";
  // For a dry run "abc>nul" is cut to "abc". The match is case-sensitive and at the very end, and
  // other kinds keep their command whole.
  if (outcome.kind == OutcomeKind::dry_run && command.ends_with(kToNul))
    command.resize(command.size() - kToNul.size());
  return utf8(command);
}

// Whether the command interpreter ran the command and said how it ended.
bool command_ran(const installer::Outcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::installed:
    case OutcomeKind::utility_failed:
    case OutcomeKind::entry_not_set:
    case OutcomeKind::killed_after_install:
      return true;
    // A dry run lands here too, so its utility_status is null and outcome.status is not reported
    // as an exit status. A new kind that does run the command must be added above.
    default:
      return false;
  }
}

}  // namespace

std::string outcome_json(const installer::Outcome& outcome, const Observed& observed, int status) {
  const std::string reason = installer::reason_code(outcome);
  // The entry must be complete before object() is called, as that call copies its text.
  JsonObject entry;
  entry.text_or_null("before", utf8_or_null(observed.before))
      .text_or_null("after", utf8_or_null(observed.after));
  JsonObject object;
  object.text("action", outcome.job == installer::Job::uninstall ? "uninstall" : "install")
      .text("outcome", installer::board_change_name(installer::board_change(outcome)))
      .boolean("dry_run", outcome.dry_run)
      .text_or_null("reason", reason.empty() ? std::nullopt : std::optional<std::string>(reason))
      .number("status", status)
      .object("entry", entry)
      .boolean("ppe_found", observed.ppe_found)
      .text_or_null("command", shown_command(outcome))
      .number("utility_status",
              command_ran(outcome) ? std::optional<long long>(outcome.status) : std::nullopt);
  return object.str();
}

}  // namespace ivra::options
