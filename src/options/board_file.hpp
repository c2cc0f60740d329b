#pragma once
// The board's text file read through the same drive mapping as the command
// interpreter and the board's tools use (IVRA_DRIVE_x, IVRA_CURRENT_DRIVE).

#include <cstddef>
#include <string>

#include "installer/request.hpp"
#include "options/dry_run.hpp"

namespace ivra::options {

inline constexpr std::size_t kHookEntry = 418;

// Entry 418 of the text file `text_file`, a DOS path as the command names
// it (code page 437 bytes, the same bytes the interpreter is given).
EntryNow read_entry_now(const std::string& text_file);

// The backups the board's tools keep of the text file, read the same way.
class BackupsOnDisk final : public installer::BoardBackups {
 public:
  // The earliest text of entry 418 that a backup keeps, when it differs
  // from the text now: the text entry 418 held before the install.
  installer::EarlierText earliest_entry(const std::string& text_file) override;
};

}  // namespace ivra::options
