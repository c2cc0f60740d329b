/*
 * Notices which host files were replaced during a run by comparing inode and device numbers. The
 * constructor takes the snapshot and restore() lists the same folders again, so the object must be
 * made before the run and restore() called after it. A failed step is noted and the loop goes on,
 * so one file's trouble does not keep the others from being put back.
 */
#include "tools/kept_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace ivra::tools {
namespace {

// Folds ASCII letters only, whatever the locale: pcbtext matches PCBTEXT, but bytes above 127 must
// be equal.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

struct Entry {
  std::string name;
  struct stat info {};
};

// A folder that cannot be opened gives the same empty list as one without files.
std::vector<Entry> regular_files(const std::string& folder) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    Entry found{entry->d_name, {}};
    if (::fstatat(::dirfd(dir), entry->d_name, &found.info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(found.info.st_mode))
      entries.push_back(std::move(found));
  }
  ::closedir(dir);
  return entries;
}

}  // namespace

KeptFiles::KeptFiles(const std::vector<std::string>& folders) {
  for (const std::string& path : folders) {
    // Paths are compared as spelled, so /a and /a/ count as two folders.
    if (path.empty() || std::any_of(folders_.begin(), folders_.end(),
                                    [&path](const Folder& f) { return f.path == path; }))
      continue;
    Folder folder{path, {}};
    for (const Entry& entry : regular_files(path))
      folder.files.push_back({entry.name, entry.info.st_ino, entry.info.st_dev, entry.info.st_uid,
                              entry.info.st_gid, entry.info.st_mode});
    folders_.push_back(std::move(folder));
  }
}

std::vector<std::string> KeptFiles::restore() const {
  std::vector<std::string> problems;
  for (const Folder& folder : folders_) {
    const std::vector<Entry> now = regular_files(folder.path);
    // Keeps a file that was there before from being taken for a replacement: with pcbtext and
    // PCBTEXT both recorded and pcbtext removed, PCBTEXT keeps its name.
    const auto recorded = [&folder](const Entry& entry) {
      return std::any_of(folder.files.begin(), folder.files.end(), [&entry](const File& f) {
        return f.name == entry.name && f.inode == entry.info.st_ino &&
               f.device == entry.info.st_dev;
      });
    };
    for (const File& file : folder.files) {
      const auto same = std::find_if(now.begin(), now.end(),
                                     [&file](const Entry& e) { return e.name == file.name; });
      const std::string path = folder.path + "/" + file.name;
      std::optional<Entry> replaced;
      if (same != now.end()) {
        // A file rewritten in place keeps its inode, so its present owner and mode stand.
        if (same->info.st_ino == file.inode && same->info.st_dev == file.device) continue;
        replaced = *same;
      } else {
        // Gone under its name: the new file DOS made in its place, in capitals.
        std::vector<Entry> twins;
        for (const Entry& entry : now) {
          if (same_name(entry.name, file.name) && !recorded(entry)) twins.push_back(entry);
        }
        // None means removed for good; with two, such as PCBTEXT and Pcbtext, nothing tells which
        // is meant, so neither is touched.
        if (twins.size() != 1) continue;
        const std::string from = folder.path + "/" + twins.front().name;
        // Should the old name have come into use since the listing, this fails instead of
        // overwriting that file.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
          problems.push_back(from + " could not be given its name " + file.name +
                             " back: " + std::strerror(errno));
          continue;
        }
        replaced = twins.front();
      }
      const struct stat& info = replaced->info;
      if ((info.st_uid != file.owner || info.st_gid != file.group) &&
          ::lchown(path.c_str(), file.owner, file.group) != 0)
        problems.push_back(path + " could not be given its owner back: " + std::strerror(errno));
      // After the owner: a change of owner may clear the set-id bits.
      if (::chmod(path.c_str(), file.mode & 07777) != 0)
        problems.push_back(path + " could not be given its mode back: " + std::strerror(errno));
    }
  }
  return problems;
}

}  // namespace ivra::tools
