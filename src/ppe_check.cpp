#include "ppe_check.hpp"

#include <sys/stat.h>

#include <string>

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

}  // namespace ivra
