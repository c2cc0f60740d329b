#include "tools/redirection.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "tools/command_error.hpp"

namespace ivra::tools {
namespace {

using platform::InterpreterStatus;

[[noreturn]] void refuse(const std::string& message) {
  throw CommandError(InterpreterStatus::redirection_failed, message);
}

// The device's name as DOS spells it in its messages: the last component,
// without an extension or a colon, in capitals.
std::string device_name(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  const std::size_t start = name.find_last_of("\\/:");
  if (start != std::string_view::npos) name.remove_prefix(start + 1);
  name = name.substr(0, name.find('.'));
  std::string shown(name);
  for (char& c : shown) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return shown;
}

std::string resolve(const DriveMap& drives, std::string_view name) {
  try {
    return drives.resolve(name);
  } catch (const ToolError& error) {
    throw CommandError(InterpreterStatus::drive_error, error.what());
  }
}

// nullopt: the interpreter's own stream (CON).
std::optional<std::string> input_file(const DriveMap& drives, std::string_view name) {
  if (const auto device = dos_device(name)) {
    if (*device == DosDevice::nul) return std::string("/dev/null");
    if (*device == DosDevice::con) return std::nullopt;
    refuse("Not ready error reading device " + device_name(name));
  }
  const std::string path = resolve(drives, name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    refuse(errno == ENOENT ? "File not found" : "Access denied");
  if (!S_ISREG(info.st_mode)) refuse("Access denied");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) refuse("Access denied");
  ::close(fd);
  return path;
}

// `make`: the file is made when missing; otherwise only its folder is
// checked, so that a check leaves no file behind.
std::optional<std::string> output_file(const DriveMap& drives, std::string_view name, bool make) {
  if (const auto device = dos_device(name)) {
    if (*device == DosDevice::nul) return std::string("/dev/null");
    if (*device == DosDevice::con) return std::nullopt;
    refuse("Not ready error writing device " + device_name(name));
  }
  const std::string path = resolve(drives, name);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) refuse("File creation error");
    if (!S_ISREG(info.st_mode)) refuse("Access denied");
  }
  if (!make && errno == ENOENT) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::access(folder.c_str(), W_OK) != 0)
      refuse("File creation error");
    return path;
  }
  // Opened without truncating: the program's start empties it, not this try.
  // O_NONBLOCK, in case a pipe took the name meanwhile.
  const int fd =
      ::open(path.c_str(), O_WRONLY | (make ? O_CREAT : 0) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) refuse("File creation error");
  ::close(fd);
  return path;
}

}  // namespace

HostRedirections host_redirections(const DriveMap& drives, const Redirections& redirections) {
  HostRedirections host;
  if (redirections.input) host.input = input_file(drives, *redirections.input);
  if (redirections.output) host.output = output_file(drives, *redirections.output, true);
  host.append = redirections.append;
  return host;
}

void check_redirections(const DriveMap& drives, const Redirections& redirections) {
  if (redirections.input) (void)input_file(drives, *redirections.input);
  if (redirections.output) (void)output_file(drives, *redirections.output, false);
}

}  // namespace ivra::tools
