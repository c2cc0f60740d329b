#include "tools/pcbtext_edit.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "tools/dos_path.hpp"
#include "tools/pcbtext.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

// The file itself rather than a link to it, so that the rename replaces the
// board's file and keeps the link.
std::string real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result(real);
  std::free(real);
  return result;
}

// As DOS will not write a read-only file. Root may write any file, so for
// root a file that nobody may write is the read-only one.
void refuse_read_only(const std::string& path, mode_t mode, std::string_view name) {
  const bool writable = ::geteuid() == 0
                            ? (mode & 0222) != 0
                            : ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  if (!writable) {
    throw ToolError(std::string(name) + " is read-only (no write permission); it is left as it is");
  }
}

}  // namespace

std::string backup_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string backup = find_entry(folder, base + ".BAK").value_or(base + ".BAK");
  return slash == std::string::npos ? backup : path.substr(0, slash + 1) + backup;
}

PcbText read_pcbtext(const LockedFile& file, std::string_view name) {
  PcbText::check_size(static_cast<std::uintmax_t>(file.size()), name);
  PcbText::check_header(file.read(0, kRecordSize), name);
  try {
    return PcbText::parse(file.read_all(), name);
  } catch (const std::bad_alloc&) {
    throw ToolError("Not enough memory to read " + std::string(name) + " (" +
                    std::to_string(file.size()) + " bytes)");
  }
}

void set_record_text(const std::string& path, std::string_view name, std::size_t record,
                     std::string_view text, const WriteFunction& write) {
  std::string file_path = real_path(path);
  LockedFile file(file_path, name);
  refuse_read_only(file_path, file.mode(), name);
  const std::string backup = backup_path(file_path);
  remove_stale_temporaries(file_path);
  remove_stale_temporaries(backup);
  const PcbText before = read_pcbtext(file, name);
  try {
    PcbText edited = before;
    edited.set_text(record, text);
    write_file_atomically(backup, before.bytes(), file.mode(), write, file.owner());
    write_file_atomically(file_path, edited.bytes(), file.mode(), write, file.owner());
  } catch (const std::bad_alloc&) {
    throw ToolError("Not enough memory to change " + std::string(name));
  }
}

}  // namespace ivra::tools
