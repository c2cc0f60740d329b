#include "options/board_file.hpp"

#include <new>

#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace ivra::options {

EntryNow read_entry_now(const std::string& text_file) {
  EntryNow now;
  try {
    const tools::DriveMap drives = tools::DriveMap::from_environment();
    // The lock only makes the read wait for a change under way.
    const tools::LockedFile file(drives.resolve(text_file), text_file);
    const tools::PcbText text = tools::read_pcbtext(file, text_file);
    if (text.last_record() < kHookEntry) {
      now.problem = "it has records 1 to " + std::to_string(text.last_record()) + " only";
      return now;
    }
    now.text = std::string(text.text(kHookEntry));
    now.read = true;
  } catch (const tools::ToolError& error) {
    now.problem = error.what();
  } catch (const std::bad_alloc&) {
    now.problem = "not enough memory to read it";
  }
  return now;
}

}  // namespace ivra::options
