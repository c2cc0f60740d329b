/*
 * Replaces files whole and keeps cooperating writers apart with flock. A writer holds a LockedFile
 * or LockedFolder, may clear out leftovers of killed runs, and then calls write_file_atomically,
 * which fills a temporary file beside the target and renames it into place. The rename gives the
 * name a new inode while the lock stays on the old one, which is why LockedFile compares the two
 * after locking. The locks are advisory: they hold back only programs that take them too. Failures
 * are thrown as ToolError with the system's reason, except in clean-up and folder flushing, which
 * are best effort.
 */
#include "tools/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

// "list" gives ".", "/list" gives "/" and "/a/list" gives "/a".
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Reads errno, so it must run before any other call that could change it.
std::string reason() {
  return std::strerror(errno);
}

void flush_folder(const std::string& folder) {
  // The rename is done; a folder that cannot be flushed (some file systems
  // refuse) does not undo it.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The process holding a flock on the file open as `fd`, as /proc/locks
// shows it: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the device's
// numbers in hexadecimal. nullopt where there is no such list or no entry.
std::optional<long> lock_holder(int fd) {
  struct stat held {};
  if (::fstat(fd, &held) != 0) return std::nullopt;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    fields >> number >> kind;
    // A waiter's line has "->" where the holder's has the lock kind, which shifts the later fields
    // by one.
    if (kind == "->") continue;  // a waiter, not the holder
    fields >> mode >> access >> pid >> file;
    // A pid of 0 or less names no process that the user could look for.
    if (!fields || kind != "FLOCK" || pid <= 0) continue;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    // "08:01:5678" gives major 8, minor 1 and inode 5678; the inode is decimal. All three must
    // match, as inode numbers repeat across devices.
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major_number, &minor_number, &inode) != 3)
      continue;
    if (major_number == major(held.st_dev) && minor_number == minor(held.st_dev) &&
        inode == held.st_ino)
      return pid;
  }
  return std::nullopt;
}

// The holder may let go between the failed lock and this lookup, so having no entry is a normal
// case with a text of its own.
std::string holder_text(int fd) {
  const std::optional<long> pid = lock_holder(fd);
  return pid ? "process " + std::to_string(*pid) : std::string("another process");
}

std::string seconds_text(std::chrono::milliseconds time) {
  // The cast drops fractions: 1999 ms reads "1 second" and 500 ms reads "0 seconds".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Takes the exclusive lock on `fd`, waiting as `wait` says. Returns the
// reason when it cannot be had; empty when it is held.
std::string lock_exclusively(int fd, std::string_view name, const LockWait& wait) {
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps the limits right when the system time is changed during the wait.
  const Clock::time_point start = Clock::now();
  bool told = false;
  for (;;) {
    // A blocking flock has no time limit, so the lock is polled. The first try comes before any
    // limit is checked, so a free lock is taken even with give_up_after at zero.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return "Cannot lock " + std::string(name) + ": " + reason();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (waited >= wait.give_up_after) {
      return std::string(name) + " is still locked by " + holder_text(fd) + " after " +
             seconds_text(wait.give_up_after) + "; it is left as it is";
    }
    // Told once per call, on the first failed try past notice_after. With the defaults that is
    // after about 1 second, and the wait ends at about 30.
    if (!told && waited >= wait.notice_after) {
      told = true;
      if (wait.notice) {
        wait.notice("Waiting for " + std::string(name) + ", which " + holder_text(fd) +
                    " holds locked");
      }
    }
    // 20 million nanoseconds are 20 ms, about 50 tries a second. A signal that cuts the pause
    // short only brings the next try forward.
    const timespec pause{0, 20L * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

WriteFunction system_write() {
  return [](int fd, const char* data, std::size_t size) -> long { return ::write(fd, data, size); };
}

void write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode,
                           const WriteFunction& write, const std::optional<FileOwner>& owner) {
  std::string folder = folder_of(path);
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  // mkostemp creates it with mode 0600, so others cannot read it while it is being filled.
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw ToolError("Cannot create a file in " + folder + ": " + reason());
  std::string temporary(name.data());

  auto fail = [&](const std::string& what) {
    // The message is built before close and unlink, which may overwrite errno.
    std::string message = what + " " + temporary + ": " + reason();
    ::close(fd);
    ::unlink(temporary.c_str());
    throw ToolError(message);
  };
  // A write may take only part: if 4 of 10 bytes go out, the next round offers the other 6. Empty
  // input skips the loop and makes an empty file.
  while (!bytes.empty()) {
    long written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno. Treating it as an I/O error gives the message a reason and
    // keeps the loop from spinning.
    if (written == 0) errno = EIO;
    if (written <= 0) fail("Cannot write");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // The owner first: changing it may clear the set-id bits that the mode
  // then puts back.
  if (owner && ::fchown(fd, owner->uid, owner->gid) != 0)
    fail("Cannot keep the owner and group of");
  // Unlike a mode given at creation, fchmod is not cut down by the umask.
  if (::fchmod(fd, mode) != 0) fail("Cannot set the permissions of");
  // The data must be on disk before the rename, or a crash could leave the name on an incomplete
  // file.
  if (::fsync(fd) != 0) fail("Cannot flush");
  // This does not go through fail, which would close the descriptor a second time; by then another
  // thread could have been given the same number.
  if (::close(fd) != 0) {
    std::string message = "Cannot write " + temporary + ": " + reason();
    ::unlink(temporary.c_str());
    throw ToolError(message);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string message = "Cannot replace " + path + ": " + reason();
    ::unlink(temporary.c_str());
    throw ToolError(message);
  }
  // The rename is an entry in the folder, so the folder is flushed as well to make it last through
  // a crash.
  flush_folder(folder);
}

LockedFile::LockedFile(const std::string& path, std::string_view name, const LockWait& wait)
    : name_(name) {
  // A constructor that throws gets no destructor call, so the descriptor has to be closed here.
  // The caller has already built the message, with errno still intact.
  auto refuse = [this](const std::string& message) {
    ::close(fd_);
    fd_ = -1;
    throw ToolError(message);
  };
  for (;;) {
    // Non-blocking, so that a pipe or a device named by mistake is refused
    // instead of waited on; reads of a regular file are not affected.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw ToolError("Cannot open " + name_ + ": " + reason());
    struct stat held {};
    if (::fstat(fd_, &held) != 0) refuse("Cannot read " + name_ + ": " + reason());
    if (!S_ISREG(held.st_mode)) refuse(name_ + " is not a file");
    const std::string problem = lock_exclusively(fd_, name_, wait);
    if (!problem.empty()) refuse(problem);
    // Say this run waits on inode 10 while the holder renames inode 11 into place. The lock then
    // won is on 10, which no longer has the name, so the loop opens 11 and locks that. If the name
    // is gone altogether, the next open throws.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
      // becomes 0644.
      mode_ = held.st_mode & 07777;
      size_ = held.st_size;
      owner_ = FileOwner{held.st_uid, held.st_gid};
      return;
    }
    // Another run renamed a new file in while this one waited.
    ::close(fd_);
  }
}

LockedFile::~LockedFile() {
  // Closing the descriptor also gives up the lock.
  if (fd_ >= 0) ::close(fd_);
}

std::string LockedFile::read(off_t offset, std::size_t size) const {
  // Pieces are at most 1 MiB, so 2.5 MiB takes at least three calls. pread leaves the file
  // position alone, so reads can come in any order.
  constexpr std::size_t kPiece = 1 << 20;
  std::string bytes(size, '\0');
  std::size_t got_all = 0;
  while (got_all < size) {
    const std::size_t want = std::min(kPiece, size - got_all);
    const ssize_t got =
        ::pread(fd_, bytes.data() + got_all, want, offset + static_cast<off_t>(got_all));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError("Cannot read " + name_ + ": " + reason());
    // The file ended before `size` bytes; the resize below cuts off the unused zeros.
    if (got == 0) break;
    got_all += static_cast<std::size_t>(got);
  }
  bytes.resize(got_all);
  return bytes;
}

std::string LockedFile::read_all() const {
  return read(0, static_cast<std::size_t>(size_));
}

LockedFolder::LockedFolder(const std::string& folder, std::string_view name, const LockWait& wait) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw ToolError("Cannot open the folder " + folder + ": " + reason());
  // Renaming files inside a folder leaves the folder's own inode as it is, so no second look at
  // the path follows, unlike in LockedFile.
  const std::string problem = lock_exclusively(fd_, name, wait);
  if (!problem.empty()) {
    ::close(fd_);
    throw ToolError(problem);
  }
}

LockedFolder::~LockedFolder() {
  ::close(fd_);
}

void remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::size_t slash = path.rfind('/');
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // For "/a/list" the prefix is "list.tmp-": "list.tmp-a1B2c3" goes on to the check of its tail,
    // while "list.tmp-a1B2c3x" is too long and stays.
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view tail = name.substr(prefix.size());
    if (!std::all_of(tail.begin(), tail.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    stale.emplace_back(name);
  }
  ::closedir(dir);
  // Files are removed only after the listing is closed, so the folder does not change while it is
  // being read.
  for (const std::string& name : stale) {
    const std::string full = folder + "/" + name;
    struct stat info {};
    // Never through a link, and never anything but a plain file.
    if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(full.c_str());
  }
}

}  // namespace ivra::tools
