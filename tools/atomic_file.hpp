#pragma once
// Replacing a file so that its name always stands for a whole file, the old
// one or the new one, and holding a file against other writers meanwhile.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ivra::tools {

// The shape of ::write. Tests pass one that fails part-way to show what an
// interrupted write leaves behind.
using WriteFunction = std::function<long(int fd, const char* data, std::size_t size)>;
WriteFunction system_write();

// Who a file belongs to, kept when it is replaced.
struct FileOwner {
  uid_t uid = 0;
  gid_t gid = 0;
};

// Writes `bytes` to a temporary file in the folder of `path` (a host path),
// flushes it to disk, gives it `owner` (when given) and `mode` and renames it
// over `path`. On a failure the temporary file is removed, `path` is as it
// was, and ToolError is thrown; a crash can leave only the temporary file
// behind, named `path` + ".tmp-" and six letters or digits.
void write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode,
                           const WriteFunction& write,
                           const std::optional<FileOwner>& owner = std::nullopt);

// Removes what runs killed mid-write left of `path`: regular files named
// `path` + ".tmp-" and six letters or digits. Only for a caller that holds
// the lock on `path`, under which every writer of those files works.
void remove_stale_temporaries(const std::string& path);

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

  // The size as the file was opened, for checking before anything is read.
  off_t size() const { return size_; }
  // `size` bytes from `offset`, fewer at the end; read in bounded pieces.
  std::string read(off_t offset, std::size_t size) const;
  // Everything, in bounded pieces into one buffer of the file's size.
  // Throws std::bad_alloc when there is no memory for it.
  std::string read_all() const;
  mode_t mode() const { return mode_; }
  FileOwner owner() const { return owner_; }

 private:
  int fd_ = -1;
  mode_t mode_ = 0;
  off_t size_ = 0;
  FileOwner owner_;
  std::string name_;
};

}  // namespace ivra::tools
