/*
 * Turns DOS paths into host paths through a table of 26 drive roots. from_environment() hands the
 * process's variables and working folder to from_variables(), which checks them and builds the
 * map. resolve() then picks a root, reduces the path to a stack of names and matches each against
 * the host folder without regard to ASCII letter case. The null device is settled before any of
 * that, so it needs no mapped drive.
 */
#include "tools/dos_path.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_letter(char c) {
  return upper(c) >= 'A' && upper(c) <= 'Z';
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Applies the components of `path` to `folder`, a stack of names below a
// root; "." stays, ".." goes up but never above the root.
void walk(std::string_view path, std::vector<std::string>& folder) {
  // Names already in `folder` count too: with `srv` and `data` there, `..\X` leaves `srv` and `X`.
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (!folder.empty()) folder.pop_back();
    } else if (!name.empty() && name != ".") {
      folder.emplace_back(name);
    }
    start = end + 1;
  }
}

std::string without_trailing_slashes(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

std::optional<DosDevice> dos_device(std::string_view name) {
  // The closing colon of `LPT1:` must go first, or the search below would take it for the end of a
  // drive and leave an empty name.
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  const std::size_t start = name.find_last_of("\\/:");
  if (start != std::string_view::npos) name.remove_prefix(start + 1);
  // DOS ignores an extension on a device name: `C:\TMP\nul.txt` is cut to `nul.txt`, then to
  // `nul`, and is the null device.
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  if (same_name(name, "NUL")) return DosDevice::nul;
  if (same_name(name, "CON")) return DosDevice::con;
  if (same_name(name, "PRN")) return DosDevice::prn;
  if (same_name(name, "AUX")) return DosDevice::aux;
  if (name.size() == 4) {
    const char digit = name[3];
    if (same_name(name.substr(0, 3), "LPT") && digit >= '1' && digit <= '3') return DosDevice::lpt;
    if (same_name(name.substr(0, 3), "COM") && digit >= '1' && digit <= '4') return DosDevice::com;
  }
  return std::nullopt;
}

bool is_null_device(std::string_view name) {
  return dos_device(name) == DosDevice::nul;
}

std::optional<std::string> find_entry(const std::string& folder, std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string exact = folder + "/" + std::string(name);
  struct stat info {};
  // An exact spelling wins without listing the folder. lstat() does not follow links, so a link
  // whose target is gone still counts as an entry.
  if (::lstat(exact.c_str(), &info) == 0) return std::string(name);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate = entry->d_name;
    // The smallest name in byte order is taken, whatever order readdir() gives: for `bbs`, the
    // entries `Bbs` and `BBS` yield `BBS`.
    if (same_name(candidate, name) && (!found || candidate < *found))
      found = std::string(candidate);
  }
  ::closedir(dir);
  return found;
}

DriveMap DriveMap::from_variables(const Lookup& lookup, std::string working_folder) {
  std::array<std::string, 26> roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = "IVRA_DRIVE_";
    name += letter;
    // An unset variable leaves its root empty, which is how the table marks a drive without a
    // mapping.
    if (auto root = lookup(name)) {
      // Empty would map the drive to the host's root, which nobody means.
      if (root->empty())
        throw ToolError(name + " is set but empty; set it to a host folder or unset it");
      roots[static_cast<std::size_t>(letter - 'A')] = *root;
    }
  }
  char current = 'C';
  if (auto value = lookup("IVRA_CURRENT_DRIVE")) {
    std::string_view drive = *value;
    if (drive.empty())
      throw ToolError("IVRA_CURRENT_DRIVE is set but empty; set it to a drive letter or unset it");
    // `d` and `d:` both give D; anything longer is refused below.
    if (drive.size() == 2 && drive[1] == ':') drive.remove_suffix(1);
    if (drive.size() != 1 || !is_letter(drive[0])) throw ToolError("Invalid drive");
    current = upper(drive[0]);
  }
  return DriveMap(std::move(roots), current, std::move(working_folder));
}

DriveMap DriveMap::from_environment() {
  std::string working_folder = "/";
  // Given a null buffer, getcwd() allocates one, which is freed here; if it fails, the working
  // folder stays "/".
  if (char* here = ::getcwd(nullptr, 0)) {
    working_folder = here;
    std::free(here);
  }
  return from_variables(
      [](std::string_view name) -> std::optional<std::string> {
        // getenv() needs a terminating zero, which a string_view does not promise, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      std::move(working_folder));
}

std::string DriveMap::resolve(std::string_view dos_path) const {
  if (is_null_device(dos_path)) return "/dev/null";

  char drive = current_;
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_letter(dos_path[0])) {
    drive = upper(dos_path[0]);
    dos_path.remove_prefix(2);
  }
  // `drive` is a capital from A to Z on both ways here, so the index stays within 0 to 25.
  const std::string& mapped = roots_[static_cast<std::size_t>(drive - 'A')];
  // Only the current drive may lack a mapping; it then stands for the host's root.
  if (mapped.empty() && drive != current_) throw ToolError("Invalid drive");
  std::string root = mapped.empty() ? std::string("/") : without_trailing_slashes(mapped);

  std::vector<std::string> names;
  bool rooted = !dos_path.empty() && is_separator(dos_path.front());
  // The working folder matters only on an unmapped current drive: from /srv/bbs, `gen\x` becomes
  // /srv/bbs/gen/x. On a mapped drive a relative path starts at the drive's root.
  if (mapped.empty() && !rooted) walk(working_folder_, names);
  walk(dos_path, names);

  // Once a component is missing nothing below it can exist, so the rest is
  // kept as written.
  std::string host = root == "/" ? std::string() : root;
  bool looking = true;
  for (const std::string& name : names) {
    // `host` is empty for the root "/", so that the joins below do not begin with two slashes; the
    // lookup still needs a real folder name.
    std::string folder = host.empty() ? std::string("/") : host;
    std::optional<std::string> entry = looking ? find_entry(folder, name) : std::nullopt;
    looking = entry.has_value();
    host += "/";
    host += entry.value_or(name);
  }
  // `host` is empty only when the root is "/" and no names are left.
  return host.empty() ? root : host;
}

}  // namespace ivra::tools
