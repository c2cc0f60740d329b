#include "tools/pcbtext_backup.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/pcbtext.hpp"

namespace ivra::tools {

std::string real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  std::free(real);
  return result;
}

std::string backup_path(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A new backup of a file named in small letters gets a small extension,
  // as the rest of such a board is named.
  const bool small = base.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos &&
                     base.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  std::string wanted = base + ".";
  for (char c : extension)
    wanted += small && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  const std::string backup = find_entry(folder, wanted).value_or(wanted);
  return slash == std::string::npos ? backup : path.substr(0, slash + 1) + backup;
}

std::optional<KeptRecord> earliest_kept_record(const std::string& path, std::size_t record) {
  const std::string file = real_path(path);
  for (const char* extension : {"ORG", "BAK"}) {
    const std::string backup = backup_path(file, extension);
    struct stat info {};
    if (::stat(backup.c_str(), &info) != 0) continue;
    // Only the header and the one record are read.
    const LockedFile kept(backup, backup);
    PcbText::check_size(static_cast<std::uintmax_t>(kept.size()), backup);
    PcbText::check_header(kept.read(0, kRecordSize), backup);
    if (static_cast<std::uintmax_t>(kept.size()) / kRecordSize <= record) continue;
    const std::string bytes = kept.read(static_cast<off_t>(record * kRecordSize), kRecordSize);
    if (bytes.size() != kRecordSize) continue;  // cut short since it was opened
    return KeptRecord{bytes[0], std::string(strip_trailing_blanks(bytes.substr(1))), backup};
  }
  return std::nullopt;
}

}  // namespace ivra::tools
