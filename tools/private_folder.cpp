#include "tools/private_folder.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

// The owner stamp in a folder's name: PID-START-; false when there is none.
bool parse_stamp(std::string_view name, long& pid, unsigned long long& start) {
  if (!name.starts_with(kPrivateFolderPrefix)) return false;
  name.remove_prefix(kPrivateFolderPrefix.size());
  const auto number = [&name](unsigned long long& value) {
    std::size_t digits = 0;
    value = 0;
    while (digits < name.size() && digits < 19 && name[digits] >= '0' && name[digits] <= '9')
      value = value * 10 + static_cast<unsigned long long>(name[digits++] - '0');
    if (digits == 0 || digits >= name.size() || name[digits] != '-') return false;
    name.remove_prefix(digits + 1);
    return true;
  };
  unsigned long long pid_value = 0;
  if (!number(pid_value) || !number(start) || pid_value == 0) return false;
  pid = static_cast<long>(pid_value);
  return true;
}

}  // namespace

unsigned long long process_start_time(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return 0;
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name, in parentheses, may hold anything: count the fields
  // after its last ')'. The start time is field 22; the state, field 3,
  // comes first after the name.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::size_t pos = close + 1;
  for (int field = 3; field < 22; ++field) {
    pos = stat.find(' ', pos + 1);
    if (pos == std::string::npos) return 0;
  }
  return std::strtoull(stat.c_str() + pos + 1, nullptr, 10);
}

std::string private_folder_parent() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

PrivateFolder::PrivateFolder(const std::string& parent) {
  const long pid = ::getpid();
  std::string pattern = parent + "/" + std::string(kPrivateFolderPrefix) + std::to_string(pid) +
                        "-" + std::to_string(process_start_time(pid)) + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    throw ToolError("Cannot make a private folder for the DOS emulator: " +
                    std::string(std::strerror(errno)));
  path_ = std::filesystem::absolute(name.data()).string();
}

void PrivateFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

void sweep_private_folders(const std::string& parent) {
  // Without the system's process table nobody can be told gone.
  if (process_start_time(::getpid()) == 0) return;
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> gone;
  while (const dirent* entry = ::readdir(dir)) {
    long pid = 0;
    unsigned long long start = 0;
    if (!parse_stamp(entry->d_name, pid, start)) continue;
    const std::string path = parent + "/" + entry->d_name;
    struct stat info {};
    // A link or a file by that name, or another user's folder, is not ours.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    const unsigned long long now = process_start_time(pid);
    // Alive, and the same process: its start time is the stamp's. A maker
    // whose start time could not be told when it stamped (0) counts as
    // alive while its number runs.
    if (now != 0 && (start == 0 || now == start)) continue;
    gone.push_back(path);
  }
  ::closedir(dir);
  for (const std::string& path : gone) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

}  // namespace ivra::tools
