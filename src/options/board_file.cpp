#include "options/board_file.hpp"

#include <new>

#include "message/escaped.hpp"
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
      now.problem = "it has entries 1 to " + std::to_string(text.last_record()) + " only";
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
  using installer::NoEarlierText;
  installer::EarlierText earlier;
  const auto refuse = [&](NoEarlierText kind, const std::string& problem) {
    earlier.kind = kind;
    earlier.problem = problem;
    return earlier;
  };
  std::string problem;
  const auto path = host_path(text_file, problem);
  if (!path) return refuse(NoEarlierText::unreadable_file, problem);
  const std::string file_path = tools::real_path(*path);
  const std::string whose = "entry 418 of " + text_file;
  try {
    // The file and its original are read under the file's lock, so that
    // they are compared as one change left them.
    const tools::LockedFile file(file_path, text_file);
    const tools::PcbText now = tools::read_pcbtext(file, text_file);
    if (now.last_record() < kHookEntry) {
      return refuse(NoEarlierText::unreadable_file,
                    whose + " cannot be read: it has entries 1 to " +
                        std::to_string(now.last_record()) + " only");
    }
    std::optional<tools::KeptRecord> kept;
    try {
      kept = tools::kept_record(file_path, now, kHookEntry);
    } catch (const tools::ToolError& error) {
      return refuse(NoEarlierText::untrusted_backup,
                    "the earlier text of entry 418 cannot be trusted: " +
                        std::string(error.what()) + "; " + text_file + " is left as it is");
    }
    const std::string text_now(now.text(kHookEntry));
    // Nothing kept that differs from the file now: an entry that calls no
    // PPE is where an uninstall would bring it (never installed, or put
    // back already), and there is nothing to do; one that calls a PPE
    // cannot be put back from here.
    const bool hooked = !text_now.empty() && text_now.front() == '!';
    const auto as_asked = [&](NoEarlierText kind, const std::string& backups) {
      earlier.nothing_to_do = true;
      return refuse(kind, whose + " holds \"" + message::escaped_controls(text_now) +
                              "\", and no backup " + backups);
    };
    if (!kept) {
      if (!hooked) return as_asked(NoEarlierText::no_backup, "of it is kept");
      return refuse(NoEarlierText::no_backup,
                    "no backup of " + text_file + " holds an earlier text of entry 418");
    }
    if (kept->colour != now.colour(kHookEntry)) {
      // The command sets the text and keeps the colour: it could not put the
      // entry back byte for byte.
      return refuse(NoEarlierText::colour_differs,
                    "the earlier colour of entry 418, " +
                        message::escaped_controls({&kept->colour, 1}) +
                        ", is not its colour now, " +
                        message::escaped_controls(std::string(1, now.colour(kHookEntry))) +
                        ", and the command keeps the colour");
    }
    if (kept->text == text_now) {
      if (!hooked) return as_asked(NoEarlierText::nothing_to_put_back, "holds another text of it");
      return refuse(NoEarlierText::nothing_to_put_back,
                    "no backup of " + text_file +
                        " holds an earlier text of entry 418 (it holds \"" +
                        message::escaped_controls(text_now) + "\", as the file does)");
    }
    earlier.text = kept->text;
  } catch (const tools::ToolError& error) {
    return refuse(NoEarlierText::unreadable_file, whose + " cannot be read: " + error.what());
  } catch (const std::bad_alloc&) {
    return refuse(NoEarlierText::unreadable_file,
                  "not enough memory to read " + text_file + " and its backups");
  }
  return earlier;
}

}  // namespace ivra::options
