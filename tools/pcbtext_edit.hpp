#pragma once
// Changing one record of a PCBTEXT file on disk, as mkpcbtxt does.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/atomic_file.hpp"

namespace ivra::tools {

// Sets the text of `record` in the PCBTEXT file at host path `path` (`name`
// is how the user wrote it, for messages), keeping the record's colour.
// Under the file's lock: the file is read and checked, the previous content
// is kept as FILE.BAK, and the new content replaces the file atomically.
// Throws ToolError with the file untouched when anything is wrong.
void set_record_text(const std::string& path, std::string_view name, std::size_t record,
                     std::string_view text, const WriteFunction& write);

// The host path of the backup of `path`: an existing FILE.BAK in any case of
// letters, or FILE.BAK.
std::string backup_path(const std::string& path);

}  // namespace ivra::tools
