#include "options/board_file.hpp"

#include <new>

#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/pcbtext_backup.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace ivra::options {

namespace {

// Entry 418 of the file at host path `path`, `name` as the user wrote it.
EntryNow read_entry(const std::string& path, const std::string& name) {
  EntryNow now;
  try {
    // The lock only makes the read wait for a change under way.
    const tools::LockedFile file(path, name);
    const tools::PcbText text = tools::read_pcbtext(file, name);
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

std::optional<std::string> host_path(const std::string& text_file, std::string& problem) {
  try {
    return tools::DriveMap::from_environment().resolve(text_file);
  } catch (const tools::ToolError& error) {
    problem = error.what();
    return std::nullopt;
  }
}

}  // namespace

EntryNow read_entry_now(const std::string& text_file) {
  EntryNow now;
  const auto path = host_path(text_file, now.problem);
  return path ? read_entry(*path, text_file) : now;
}

installer::EarlierText BackupsOnDisk::earliest_entry(const std::string& text_file) {
  installer::EarlierText earlier;
  const std::string whose = "entry 418 of " + text_file;
  const auto path = host_path(text_file, earlier.problem);
  if (!path) {
    earlier.reason = "drive-unmapped";
    return earlier;
  }
  const EntryNow now = read_entry(*path, text_file);
  if (!now.read) {
    earlier.problem = whose + " cannot be read: " + now.problem;
    earlier.reason = "text-file-unreadable";
    return earlier;
  }
  std::optional<tools::KeptRecord> kept;
  try {
    kept = tools::earliest_kept_record(*path, kHookEntry);
  } catch (const tools::ToolError& error) {
    earlier.problem = "the backups of " + text_file + " cannot be read: " + error.what();
    earlier.reason = "backup-unreadable";
    return earlier;
  } catch (const std::bad_alloc&) {
    earlier.problem = "not enough memory to read the backups of " + text_file;
    return earlier;
  }
  // Nothing kept that differs from the file now: an entry that calls no
  // PPE is where an uninstall would bring it (never installed, or put back
  // already); one that calls a PPE cannot be put back from here.
  if (!kept || kept->text == now.text) {
    const bool hooked = !now.text.empty() && now.text.front() == '!';
    earlier.nothing_to_do = !hooked;
    if (earlier.nothing_to_do) {
      earlier.problem = "entry 418 of " + text_file + " holds \"" + now.text + "\", and no backup" +
                        (kept ? " holds another text of it" : " of it is kept");
    } else if (!kept) {
      earlier.problem = "no backup of " + text_file + " holds an earlier text of entry 418";
    } else {
      earlier.problem = "no backup of " + text_file +
                        " holds an earlier text of entry 418 (it holds \"" + now.text +
                        "\", as the file does)";
    }
    return earlier;
  }
  earlier.text = kept->text;
  return earlier;
}

}  // namespace ivra::options
