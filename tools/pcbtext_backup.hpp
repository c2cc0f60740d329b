#pragma once
// The backups that mkpcbtxt keeps of a PCBTEXT file, side by side with it:
//   FILE.ORG  the file exactly as it stood right before mkpcbtxt first
//             changed it. Written once and never replaced, so what a record
//             held before its first change is never lost.
//   FILE.BAK  the file as it was before the latest change; replaced by each
//             change, but only when it is mkpcbtxt's own (own_previous_backup):
//             an earlier tool's FILE.BAK is left as it is, and never taken
//             for the original.
// Both are PCBTEXT files in the file's own layout, under the file's name with
// the extension added (PCBTEXT.BAK, PCBTEXT.ORG), found in any letter case.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/atomic_file.hpp"
#include "tools/pcbtext.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {

// The host path of the backup of host path `path` with `extension` ("BAK",
// "ORG"): an existing one in any case of letters, or FILE.EXTENSION, the
// extension in small letters when the file's name has only small ones.
std::string backup_path(const std::string& path, std::string_view extension);

// Why what stands at a backup's name is not a backup of the file. Each is
// its own kind, so that a caller can tell them apart without the words.
enum class BackupFault {
  link,           // a symbolic link, dangling or not: mkpcbtxt never writes one
  not_a_file,     // a folder, a device...
  unreadable,     // cannot be opened or read
  not_pcbtext,    // empty, or not a PCBTEXT file at all
  other_layout,   // another header record or another number of records
  other_records,  // a record other than the one asked for differs from the file's
};

class BackupError : public ToolError {
 public:
  BackupError(BackupFault fault, const std::string& message) : ToolError(message), fault_(fault) {}
  BackupFault fault() const { return fault_; }

 private:
  BackupFault fault_;
};

// The bytes of the backup at host path `backup`, checked to be a backup of
// the file that holds `now`: a regular file (not a link), readable, a
// PCBTEXT file with the same header record and the same size as `now` and,
// with `record`, every record but that one equal to `now`'s. Throws
// BackupError otherwise, naming the backup by its file name.
std::string checked_backup(const std::string& backup, const PcbText& now,
                           std::optional<std::size_t> record);

// Whether FILE.BAK at host path `bak` may be replaced with the file before
// a change: when nothing stands there, or when it is a regular file that
// mkpcbtxt wrote, which it tells by FILE.ORG at host path `org`: mkpcbtxt
// writes FILE.ORG before any FILE.BAK of its own, so one that is there
// while FILE.ORG is not, or that was last written before FILE.ORG was, is
// an earlier tool's.
bool own_previous_backup(const std::string& bak, const std::string& org);

// A record as a backup keeps it.
struct KeptRecord {
  char colour = '0';
  std::string text;  // without its trailing blanks, every other byte as kept
  std::string file;  // the host path of the backup that holds it
};

// What record `record` held before the first change of the PCBTEXT file at
// host path `file_path`, which holds `now`: FILE.ORG's record, checked with
// checked_backup for that record. nullopt when there is no FILE.ORG (the
// file was never changed by mkpcbtxt; a FILE.BAK alone is never taken for
// the original). Throws BackupError for a FILE.ORG that is not a backup of
// this file, rather than put back what it holds.
std::optional<KeptRecord> kept_record(const std::string& file_path, const PcbText& now,
                                      std::size_t record);

// The same for the PCBTEXT file at host path `path` (`name` as the user
// wrote it), read here under its lock. `path` may be a link, as for
// mkpcbtxt: the backups are next to the file it leads to. Throws ToolError
// when the file cannot be read; `wait` as for LockedFile.
std::optional<KeptRecord> earliest_kept_record(const std::string& path, std::string_view name,
                                               std::size_t record, const LockWait& wait = {});

// The file itself rather than a link to it.
std::string real_path(const std::string& path);

}  // namespace ivra::tools
