#pragma once
// Replacing a file so that its name always stands for a whole file, the old
// one or the new one, and holding a file against other writers meanwhile.

#include <sys/types.h>

#include <chrono>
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

// How long to wait for a lock that another process holds: after
// `notice_after` the user is told what is waited for (with the holder's
// process id when the system shows it), and after `give_up_after` the wait
// ends with ToolError.
struct LockWait {
  std::chrono::milliseconds notice_after{1000};
  std::chrono::milliseconds give_up_after{30000};
  std::function<void(const std::string& message)> notice;  // none: nobody is told
};

// A file opened for reading and held under an exclusive lock for this
// object's lifetime. A writer replaces the file by renaming, so the lock is
// taken again until it is held on the file that the path names.
class LockedFile {
 public:
  // Throws ToolError, naming `name`, when the file cannot be opened or read,
  // or is still locked when `wait` gives up.
  LockedFile(const std::string& path, std::string_view name, const LockWait& wait = {});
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

// A folder held under an exclusive lock for this object's lifetime, by the
// writers of one kind of file in it that need not be locked itself (a
// listing), so that one of them may remove what killed ones left.
class LockedFolder {
 public:
  LockedFolder(const std::string& folder, std::string_view name, const LockWait& wait = {});
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;
  ~LockedFolder();

 private:
  int fd_ = -1;
};

}  // namespace ivra::tools
