#pragma once
// The backups that mkpcbtxt keeps of a PCBTEXT file, side by side with it:
//   FILE.BAK  the file as it was before the latest change; replaced by each
//             change.
//   FILE.ORG  the oldest copy at hand when mkpcbtxt first changed the file:
//             the FILE.BAK found then (an earlier tool's backup), else the
//             file itself. Written once and never replaced, so what a record
//             held before its first change is never lost.
// Both are PCBTEXT files in the file's own layout, under the file's name with
// the extension added (PCBTEXT.BAK, PCBTEXT.ORG), found in any letter case.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ivra::tools {

// The host path of the backup of host path `path` with `extension` ("BAK",
// "ORG"): an existing one in any case of letters, or FILE.EXTENSION, the
// extension in small letters when the file's name has only small ones.
std::string backup_path(const std::string& path, std::string_view extension);

// A record as a backup keeps it.
struct KeptRecord {
  char colour = '0';
  std::string text;  // without its trailing blanks
  std::string file;  // the host path of the backup that holds it
};

// The earliest text of record `record` that the backups of the PCBTEXT file
// at host path `path` keep: FILE.ORG's, or FILE.BAK's when FILE.ORG is
// missing or too short to hold the record; nullopt when neither holds it.
// `path` may be a link, as for mkpcbtxt: the backups are next to the file it
// leads to. Throws ToolError for a backup that is there but is not a PCBTEXT
// file, rather than pass over what it holds.
std::optional<KeptRecord> earliest_kept_record(const std::string& path, std::size_t record);

// The file itself rather than a link to it.
std::string real_path(const std::string& path);

}  // namespace ivra::tools
