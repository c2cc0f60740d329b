#pragma once
// DOS drives and paths on the host. Each drive letter may name a host folder
// (IVRA_DRIVE_C=/srv/board); the current drive is C: unless
// IVRA_CURRENT_DRIVE says otherwise. A mapped drive's current folder is its
// root. A current drive with no mapping is the host's own file system with
// the host's working folder as its current folder, so that with no setting at
// all host paths work as they stand.
//
// A mapping maps names, it is no sandbox: ".." stops at a drive's root, but a
// symbolic link inside a drive is followed wherever it leads, outside the
// drive's folder too.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ivra::tools {

class DriveMap {
 public:
  // Looks a variable up by name; nullopt when it is not set.
  using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

  // Throws ToolError when IVRA_CURRENT_DRIVE is not a drive letter, and
  // when a drive's variable is set but empty.
  static DriveMap from_variables(const Lookup& lookup, std::string working_folder);
  static DriveMap from_environment();

  // The host path of a DOS path. Backslashes and slashes both separate; names
  // are found case-insensitively, component by component, and components
  // that do not exist are kept as written; ".." stops at the drive's root.
  // "NUL" (any case, with or without a colon) is the null device. Throws
  // ToolError "Invalid drive" for a drive with no mapping.
  std::string resolve(std::string_view dos_path) const;

 private:
  DriveMap(std::array<std::string, 26> roots, char current, std::string working_folder)
      : roots_(std::move(roots)), current_(current), working_folder_(std::move(working_folder)) {}

  std::array<std::string, 26> roots_;  // empty: no mapping
  char current_;                       // 'A' to 'Z'
  std::string working_folder_;         // host folder, absolute
};

// The DOS devices that a file name can stand for. As in DOS, a device is
// there in every folder and under every extension, in any letter case, with
// or without a colon: C:\TEMP\NUL, nul.txt and CON: are devices too.
enum class DosDevice { nul, con, prn, aux, lpt, com };

// The device that `name` stands for, by its last component; nullopt for a
// file name. LPT1 to LPT3 and COM1 to COM4 are the numbered ones.
std::optional<DosDevice> dos_device(std::string_view name);

// Whether `name` is the DOS null device NUL.
bool is_null_device(std::string_view name);

// The entry of host folder `folder` whose name equals `name` ignoring ASCII
// case: the exact name when it exists, otherwise the first such entry in
// byte order; nullopt when there is none.
std::optional<std::string> find_entry(const std::string& folder, std::string_view name);

}  // namespace ivra::tools
