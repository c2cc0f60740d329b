#pragma once
// Changing one record of a PCBTEXT file on disk, as mkpcbtxt does.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/atomic_file.hpp"
#include "tools/pcbtext.hpp"

namespace ivra::tools {

// The PCBTEXT file held by `file`: its size and header are checked before
// the rest is read. Throws ToolError, naming `name`, for a file that is not
// one, and for one there is no memory to hold.
PcbText read_pcbtext(const LockedFile& file, std::string_view name);

struct EditResult {
  bool changed = false;    // false: the record already held it; nothing written
  std::string kept_in;     // for a record put back: the backup it came from
  std::string left_alone;  // an earlier tool's FILE.BAK, not replaced: the host path
};

// Sets the text of `record` in the PCBTEXT file at host path `path` (`name`
// is how the user wrote it, for messages), keeping the record's colour.
// Under the file's lock: the file is read and checked; when the record
// already holds the text nothing is written; otherwise the backups are kept
// (pcbtext_backup.hpp: FILE.ORG once, the file as it is now; then FILE.BAK
// when it is mkpcbtxt's own) and the new content replaces the file
// atomically; all keep the file's owner, group and mode. Whatever stands at
// FILE.ORG's name that is not a backup of the file (checked_backup, for its
// layout: the records changed since may differ) is refused, changing
// nothing, since the file's text now would then be kept nowhere.
// Temporary files that killed runs left of FILE and its backups are removed
// first. A file that the runner has no write permission for is read-only and
// refused. Throws ToolError with the file untouched when anything is wrong.
//
// `path` may be a link: the file it leads to is changed (the link stays),
// and the backups are kept next to that file, not next to the link.
// `wait` says how long the lock is waited for when another run holds it.
EditResult set_record_text(const std::string& path, std::string_view name, std::size_t record,
                           std::string_view text, const WriteFunction& write,
                           const LockWait& wait = {});

// Puts `record` back, colour and text byte for byte, as FILE.ORG keeps it
// (kept_record: a backup of this file, every other record as the file's),
// with the same lock, checks and backups as set_record_text. Throws
// ToolError when there is no FILE.ORG or it is not a backup of this file.
EditResult restore_record(const std::string& path, std::string_view name, std::size_t record,
                          const WriteFunction& write, const LockWait& wait = {});

}  // namespace ivra::tools
