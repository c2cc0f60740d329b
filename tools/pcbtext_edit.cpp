#include "tools/pcbtext_edit.hpp"

#include <cstdlib>

#include "tools/dos_path.hpp"
#include "tools/pcbtext.hpp"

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

}  // namespace

std::string backup_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string backup = find_entry(folder, base + ".BAK").value_or(base + ".BAK");
  return slash == std::string::npos ? backup : path.substr(0, slash + 1) + backup;
}

void set_record_text(const std::string& path, std::string_view name, std::size_t record,
                     std::string_view text, const WriteFunction& write) {
  std::string file_path = real_path(path);
  LockedFile file(file_path, name);
  std::string before = file.read_all();
  PcbText edited = PcbText::parse(before, name);
  edited.set_text(record, text);
  write_file_atomically(backup_path(file_path), before, file.mode(), write);
  write_file_atomically(file_path, edited.bytes(), file.mode(), write);
}

}  // namespace ivra::tools
