/*
 * Walks a DOS path name by name through the host folders and tells whether DOS would reach the
 * same file. dos_reach() takes the drive's root from DriveMap, splits the rest with components(),
 * looks each name up with same_to_dos() and judges it with is_plain_dos_name(). A name that is not
 * plain records a problem and the walk goes on; two entries that are one name to DOS end it. Only
 * ASCII letters are folded, so bytes above 127 match only themselves.
 */
#include "tools/dos_names.hpp"

#include <dirent.h>

#include <algorithm>
#include <vector>

namespace ivra::tools {
namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && upper(a) == upper(b);
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_name_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}").find(c) != std::string_view::npos;
}

// The components of `path` below a drive's root: "." stays, ".." goes up
// but never above the root, as DOS has it.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      // `\PCB\..\..\GEN` pushes PCB, pops it, ignores the second ".." at the root and leaves just
      // GEN.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return names;
}

// The entries of host folder `folder` that are `name` to DOS, in byte
// order; none when the folder cannot be read.
std::vector<std::string> same_to_dos(const std::string& folder, std::string_view name) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    if (same_name(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // readdir() promises no order; sorting makes the two names in an ambiguity message the same on
  // each run.
  std::sort(found.begin(), found.end());
  return found;
}

std::string name_text(std::string_view name) {
  return std::string(name);
}

std::string why_not_plain(std::string_view name) {
  if (name.find('~') != std::string_view::npos)
    return name_text(name) +
           " holds a '~', the form DOS gives long names, so DOS may take it for another";
  return name_text(name) + " is not a DOS name (8 characters, a dot and 3 more, at most)";
}

}  // namespace

bool is_plain_dos_name(std::string_view name) {
  // Split at the first dot: `A.B.C` has the extension `B.C`, which passes the length test but
  // fails below, as a dot is no name byte.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // Refuses a name that ends in its dot, such as `README.`.
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (const std::string_view part : {base, ext}) {
    for (char c : part)
      if (!is_name_byte(c)) return false;
  }
  return true;
}

// With a host folder Gen that holds PCBTEXT, `c:gen\pcbtext` gives dos `C:\GEN\PCBTEXT`, name
// PCBTEXT and a folder_host that ends in /Gen.
DosReach dos_reach(const DriveMap& drives, std::string_view dos_path) {
  DosReach reach;
  char drive = drives.current_drive();
  if (dos_path.size() >= 2 && dos_path[1] == ':' && upper(dos_path[0]) >= 'A' &&
      upper(dos_path[0]) <= 'Z') {
    drive = upper(dos_path[0]);
    dos_path.remove_prefix(2);
  }
  const std::string& root = drives.root(drive);
  // Comes before resolve(), which for an unmapped drive throws or, for the current one, falls back
  // to the host's root.
  if (root.empty()) {
    reach.problem = std::string(1, drive) + ": is no drive of DOS's (it has no mapping)";
    return reach;
  }
  // The added backslash roots a relative path, so that the host path starts where the walk below
  // does.
  reach.host = drives.resolve(std::string(1, drive) + ":\\" + std::string(dos_path));

  std::string folder = root;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string dos = std::string(1, drive) + ":";
  bool missing = false;  // from here on nothing exists on the host
  const std::vector<std::string> names = components(dos_path);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    if (last) reach.folder_host = folder;
    std::string name = names[i];
    if (!missing) {
      const std::vector<std::string> found = same_to_dos(folder, name);
      if (found.size() > 1) {
        // `dos` and `name` stay empty on this return.
        reach.ambiguous = true;
        reach.problem = name_text(found[0]) + " and " + name_text(found[1]) + " in " + dos +
                        "\\ are one name to DOS";
        return reach;
      }
      missing = found.empty();
      // The host's own spelling is needed to open the next folder; the DOS spelling is built
      // apart, in capitals.
      if (!missing) name = found.front();
    }
    const bool plain = is_plain_dos_name(name);
    if (last) {
      reach.name_plain = plain;
      reach.name = upper(name);
    }
    // The first name that is not plain keeps its message.
    if (!plain && reach.problem.empty()) reach.problem = why_not_plain(name);
    dos += "\\" + upper(name);
    folder += "/" + name;
  }
  // The path is the drive's root itself: there is no last component, so `name` stays empty and
  // name_plain false.
  if (names.empty()) {
    dos += "\\";
    reach.folder_host = folder;
  }
  if (reach.problem.empty()) reach.dos = dos;
  return reach;
}

}  // namespace ivra::tools
