#pragma once
// The host's files as the DOS program found them: a DOS program that
// rewrites a file often removes it and makes a new one, which the emulator
// names in capitals and gives its own owner and mode (pcbtext, nobody's,
// 0660, becomes PCBTEXT, root's, 0644). The folders the command reaches
// into are looked at before the run, and each file there that DOS replaced
// gets its host name, owner and mode back after it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace ivra::tools {

class KeptFiles {
 public:
  // Records the regular files of each host folder of `folders` (missing and
  // unreadable ones, and repeats, are skipped).
  explicit KeptFiles(const std::vector<std::string>& folders);

  // For each recorded file that is no longer the same file: the one now
  // under its name, or, when its name is gone, the one new file whose name
  // differs from it only in letter case, renamed back to it; either gets
  // the recorded owner and mode. Returns what could not be put back, a line
  // each; a file DOS removed for good is left removed.
  std::vector<std::string> restore() const;

 private:
  struct File {
    std::string name;
    ino_t inode = 0;
    dev_t device = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
  };
  struct Folder {
    std::string path;
    std::vector<File> files;
  };
  std::vector<Folder> folders_;
};

}  // namespace ivra::tools
