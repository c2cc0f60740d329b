#include "ppe_check.hpp"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <string>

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

void note_unmapped_drive(installer::Outcome& outcome) {
  if (outcome.kind != installer::OutcomeKind::utility_failed ||
      outcome.status != platform::status_of(platform::InterpreterStatus::not_found))
    return;
  const std::string& utility = outcome.utility;
  char drive = 'C';
  if (utility.size() >= 2 && utility[1] == ':') {
    drive = utility[0];
  } else if (const char* current = std::getenv("IVRA_CURRENT_DRIVE");
             current != nullptr && current[0] != '\0') {
    drive = current[0];
  }
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  if (drive < 'A' || drive > 'Z') return;
  if (std::getenv((std::string("IVRA_DRIVE_") + drive).c_str()) == nullptr)
    outcome.unmapped_drive = drive;
}

}  // namespace ivra
