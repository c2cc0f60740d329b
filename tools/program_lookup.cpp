#include "tools/program_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace ivra::tools {
namespace {

// Whether the host can start the file: a binary, or a script naming its
// interpreter. A DOS batch file or DOS program, even marked executable, is
// no program here. One that cannot be read is left to the system to judge.
bool host_format(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;
  char head[4] = {};
  ssize_t got = 0;
  do {
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  const std::string_view start(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  return start.substr(0, 2) == "#!" || start ==
                                           "\x7F"
                                           "ELF";
}

bool is_program(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0 && host_format(path);
}

bool has_extension(std::string_view word) {
  std::size_t name_start = word.find_last_of("\\/:");
  std::string_view name = name_start == std::string_view::npos ? word : word.substr(name_start + 1);
  return name.find('.') != std::string_view::npos;
}

}  // namespace

std::optional<std::string> find_program(const DriveMap& drives, std::string_view word) {
  // A folder, a bare drive or a device is never a program.
  if (word.empty() || dos_device(word)) return std::nullopt;
  char last = word.back();
  if (last == '\\' || last == '/' || last == ':') return std::nullopt;
  static constexpr std::array<std::string_view, 4> kForms = {"", ".COM", ".EXE", ".BAT"};
  std::size_t forms = has_extension(word) ? 1 : kForms.size();
  for (std::size_t i = 0; i < forms; ++i) {
    std::string candidate = drives.resolve(std::string(word) + std::string(kForms[i]));
    if (is_program(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace ivra::tools
