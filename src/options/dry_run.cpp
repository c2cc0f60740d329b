/*
 * Holds back the launch in a dry run and words the preview shown in its place. run() reports
 * held_back and uses neither its arguments nor the inner launcher. dry_run_preview() turns code
 * page 437 text into UTF-8 with utf8() and passes host text through escaped_for_message(), so each
 * input must reach it in its own encoding.
 */
#include "options/dry_run.hpp"

#include <cstdint>

#include "message/escaped.hpp"
#include "platform/posix/cp437.hpp"

namespace ivra::options {

std::string utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += platform::posix::cp437_utf8(static_cast<std::uint8_t>(c));
  return out;
}

platform::LaunchReport DryRunLauncher::run(const std::string& /*program*/,
                                           const std::vector<std::string>& /*args*/) {
  platform::LaunchReport report;
  report.result = platform::LaunchResult::held_back;
  return report;
}

std::string dry_run_preview(const std::string& interpreter, const std::string& command,
                            const std::string& text_file, const EntryNow& now,
                            const std::string& new_text) {
  // COMSPEC and why the file cannot be read are the host's text.
  std::string preview = "Command interpreter: " + message::escaped_for_message(interpreter) + "\n";
  preview += "Command:             " + utf8(command) + "\n";
  const std::string entry = "Entry 418 of " + utf8(text_file);
  if (now.read) {
    preview += entry + " now:   " + utf8(now.text) + "\n";
    // The comparison is made on the code page 437 bytes, before conversion, so a difference in
    // case alone counts as a change.
    preview += entry + " after: " + utf8(new_text) +
               (now.text == new_text ? " (as now: the command would change nothing)\n" : "\n");
  } else {
    preview += entry + " cannot be read here: " + message::escaped_for_message(now.problem) + "\n";
    preview += entry + " would become: " + utf8(new_text) + "\n";
  }
  return preview;
}

}  // namespace ivra::options
