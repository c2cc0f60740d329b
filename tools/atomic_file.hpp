#pragma once
// Replacing a file so that its name always stands for a whole file, the old
// one or the new one, and holding a file against other writers meanwhile.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ivra::tools {

// The shape of ::write. Tests pass one that fails part-way to show what an
// interrupted write leaves behind.
using WriteFunction = std::function<long(int fd, const char* data, std::size_t size)>;
WriteFunction system_write();

// Writes `bytes` to a temporary file in the folder of `path` (a host path),
// flushes it to disk, gives it `mode` and renames it over `path`. On a
// failure the temporary file is removed, `path` is as it was, and ToolError
// is thrown; a crash can leave only the temporary file behind.
void write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode,
                           const WriteFunction& write);

// A file opened for reading and held under an exclusive lock for this
// object's lifetime. A writer replaces the file by renaming, so the lock is
// taken again until it is held on the file that the path names.
class LockedFile {
 public:
  // Throws ToolError, naming `name`, when the file cannot be opened or read.
  LockedFile(const std::string& path, std::string_view name);
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile();

  std::string read_all() const;
  mode_t mode() const { return mode_; }

 private:
  int fd_ = -1;
  mode_t mode_ = 0;
  std::string name_;
};

}  // namespace ivra::tools
