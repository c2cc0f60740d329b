#include "ppe_check.hpp"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/interpreter_status.hpp"
#include "tools/dos_path.hpp"
#include "tools/tool_error.hpp"

namespace ivra {

void look_for_ppe(installer::Outcome& outcome) {
  using installer::PpeCheck;
  // An uninstall points entry 418 at no PPE.
  if (outcome.kind != installer::OutcomeKind::installed || outcome.job == installer::Job::uninstall)
    return;
  try {
    const auto drives = tools::DriveMap::from_environment();
    const std::string host_path = drives.resolve(outcome.ppe_file);
    struct stat info {};
    const bool there = ::stat(host_path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    outcome.ppe = there ? PpeCheck::found : PpeCheck::not_found;
  } catch (const tools::ToolError& e) {
    outcome.ppe = PpeCheck::unknown;
    outcome.ppe_check_error = e.what();
  }
}

namespace {

bool set(const std::string& variable) {
  return std::getenv(variable.c_str()) != nullptr;
}

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool is_letter(char c) {
  return upper(c) >= 'A' && upper(c) <= 'Z';
}

// The current drive the interpreter takes, when the variable names one.
char current_drive() {
  const char* value = std::getenv("IVRA_CURRENT_DRIVE");
  if (value == nullptr) return 'C';
  const std::string_view drive = value;
  const bool one = drive.size() == 1 || (drive.size() == 2 && drive[1] == ':');
  return one && is_letter(drive[0]) ? upper(drive[0]) : '\0';
}

std::string drive_problem(const installer::Outcome& outcome) {
  if (const char* value = std::getenv("IVRA_CURRENT_DRIVE"); value != nullptr) {
    if (value[0] == '\0') return "IVRA_CURRENT_DRIVE is empty";
    if (current_drive() == '\0') return "IVRA_CURRENT_DRIVE names no drive";
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("IVRA_DRIVE_") + letter;
    const char* value = std::getenv(variable.c_str());
    if (value != nullptr && value[0] == '\0') return variable + " is empty";
  }
  // A drive other than the current one, with no folder of its own.
  for (const std::string* path : {&outcome.utility, &outcome.text_file, &outcome.ppe_file}) {
    if (path->size() < 2 || (*path)[1] != ':' || !is_letter((*path)[0])) continue;
    const char drive = upper((*path)[0]);
    if (drive != current_drive() && !set(std::string("IVRA_DRIVE_") + drive))
      return std::string(1, drive) + ": has no IVRA_DRIVE_" + drive;
  }
  return {};
}

}  // namespace

void note_drive_mapping(installer::Outcome& outcome) {
  if (outcome.kind != installer::OutcomeKind::utility_failed || !outcome.interpreter_failed) return;
  using platform::InterpreterStatus;
  if (outcome.status == platform::status_of(InterpreterStatus::drive_error)) {
    outcome.drive_problem = drive_problem(outcome);
    return;
  }
  if (outcome.status != platform::status_of(InterpreterStatus::not_found)) return;
  const std::string& utility = outcome.utility;
  const bool lettered = utility.size() >= 2 && utility[1] == ':' && is_letter(utility[0]);
  const char drive = lettered ? upper(utility[0]) : current_drive();
  if (drive != '\0' && !set(std::string("IVRA_DRIVE_") + drive)) outcome.unmapped_drive = drive;
}

}  // namespace ivra
