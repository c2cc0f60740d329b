#pragma once
// The DOS emulator's private folder: its configuration, its log, the links
// its drives are mounted through and what DOS hands back. The folder's name
// says whose it is, the process number and start time of the ivra-command
// that made it, so that a later run can remove one whose maker is gone
// (killed with SIGKILL, say), and a process number used again is not taken
// for the maker still alive.

#include <string>
#include <string_view>

namespace ivra::tools {

// What names the folders: the prefix, then PID-START-XXXXXX.
inline constexpr std::string_view kPrivateFolderPrefix = "ivra-command-dos-";

// A folder of this process's own under `parent` (TMPDIR, or /tmp), gone
// with everything in it, whatever the emulator left there, when this goes
// out of scope. Throws ToolError when it cannot be made.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& parent);
  ~PrivateFolder() { remove(); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  void remove();
  const std::string& path() const { return path_; }
  // A file of ours inside; DOS names its new files in capitals.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The folder private folders are made in: TMPDIR when set and not empty,
// /tmp otherwise.
std::string private_folder_parent();

// Removes each private folder in `parent` that belongs to this user and
// whose maker no longer runs. Folders of a live maker, of another user and
// whatever does not carry the stamp are left alone; a folder that cannot be
// removed is left too, for a later run.
void sweep_private_folders(const std::string& parent);

// The start time of process `pid` as the system counts it (clock ticks
// since boot); 0 when it is not running or cannot be told.
unsigned long long process_start_time(long pid);

}  // namespace ivra::tools
