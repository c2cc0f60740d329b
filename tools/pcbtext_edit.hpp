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

// Sets the text of `record` in the PCBTEXT file at host path `path` (`name`
// is how the user wrote it, for messages), keeping the record's colour.
// Under the file's lock: the file is read and checked, the previous content
// is kept as FILE.BAK, and the new content replaces the file atomically;
// both keep the file's owner, group and mode. Temporary files that killed
// runs left of FILE and FILE.BAK are removed first. A file that the runner
// has no write permission for is read-only and refused. Throws ToolError with
// the file untouched when anything is wrong.
//
// `path` may be a link: the file it leads to is changed (the link stays),
// and FILE.BAK is kept next to that file, not next to the link.
void set_record_text(const std::string& path, std::string_view name, std::size_t record,
                     std::string_view text, const WriteFunction& write);

// The host path of the backup of `path`: an existing FILE.BAK in any case of
// letters, or FILE.BAK.
std::string backup_path(const std::string& path);

}  // namespace ivra::tools
