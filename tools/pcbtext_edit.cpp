/*
 * Changes one record of a PCBTEXT file on disk while holding its lock. change_file is the shared
 * path: it resolves links, locks, reads, applies the caller's edit to a copy, then writes the
 * backups and last the file. set_record_text and restore_record differ only in the edit they pass,
 * and an edit refuses by throwing, which happens before any of the three files is written.
 */
#include "tools/pcbtext_edit.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <new>
#include <optional>

#include "tools/pcbtext.hpp"
#include "tools/pcbtext_backup.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

// As DOS will not write a read-only file. Root may write any file, so for
// root a file that nobody may write is the read-only one.
void refuse_read_only(const std::string& path, mode_t mode, std::string_view name) {
  // Access checks let root through whatever the mode says, so for root the write bits decide: 0444
  // is refused, 0644 is not. For others faccessat tests the effective user, not the real one.
  const bool writable = ::geteuid() == 0
                            ? (mode & 0222) != 0
                            : ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  if (!writable) {
    throw ToolError(std::string(name) + " is read-only (no write permission); it is left as it is");
  }
}

bool exists(const std::string& path) {
  struct stat info {};
  // A dangling link counts as existing, so it reaches checked_backup and is refused instead of
  // being taken for a free name.
  return ::lstat(path.c_str(), &info) == 0;
}

using Edit = std::function<void(PcbText& file, const std::string& file_path)>;

EditResult change_file(const std::string& path, std::string_view name, const Edit& edit,
                       const WriteFunction& write, const LockWait& wait) {
  // Everything below uses the resolved path, which puts the backups next to the real file and
  // keeps a link from being replaced by a regular file.
  const std::string file_path = real_path(path);
  const LockedFile file(file_path, name, wait);
  refuse_read_only(file_path, file.mode(), name);
  const std::string backup = backup_path(file_path, "BAK");
  const std::string original = backup_path(file_path, "ORG");
  for (const std::string& stale : {file_path, backup, original}) remove_stale_temporaries(stale);
  const PcbText before = read_pcbtext(file, name);
  try {
    PcbText edited = before;
    edit(edited, file_path);
    // Leaves before any backup is written; otherwise an edit that changes nothing would overwrite
    // FILE.BAK with the current text and lose the previous one.
    if (edited.bytes() == before.bytes()) return EditResult{};
    // Whatever stands at FILE.ORG's name must be the original of this file,
    // or the change would leave the original in no file at all.
    const bool first = !exists(original);
    if (!first) {
      try {
        checked_backup(original, before, std::nullopt);
      } catch (const BackupError& error) {
        throw ToolError(std::string(error.what()) + "; " + std::string(name) +
                        " is left as it is, since the text it holds now would be kept nowhere"
                        " (move that away and the file as it is now is kept there)");
      }
    }
    // Asked before FILE.ORG is written: on a first change, a FILE.BAK already there has no
    // FILE.ORG beside it and is left alone.
    const bool keep_previous = own_previous_backup(backup, original);
    // In this order, so that a failure at any point leaves the file as it
    // was and every text it ever held in one of the three files.
    if (first) write_file_atomically(original, before.bytes(), file.mode(), write, file.owner());
    if (keep_previous) {
      write_file_atomically(backup, before.bytes(), file.mode(), write, file.owner());
    }
    write_file_atomically(file_path, edited.bytes(), file.mode(), write, file.owner());
    EditResult result{true, {}, {}};
    if (!keep_previous) result.left_alone = backup;
    return result;
  } catch (const std::bad_alloc&) {
    throw ToolError("Not enough memory to change " + std::string(name));
  }
}

}  // namespace

PcbText read_pcbtext(const LockedFile& file, std::string_view name) {
  // Size and first record are tested on the open file, so a large file of another kind is refused
  // without being loaded. parse repeats both checks on the bytes actually read.
  PcbText::check_size(static_cast<std::uintmax_t>(file.size()), name);
  PcbText::check_header(file.read(0, kRecordSize), name);
  try {
    return PcbText::parse(file.read_all(), name);
  } catch (const std::bad_alloc&) {
    throw ToolError("Not enough memory to read " + std::string(name) + " (" +
                    std::to_string(file.size()) + " bytes)");
  }
}

EditResult set_record_text(const std::string& path, std::string_view name, std::size_t record,
                           std::string_view text, const WriteFunction& write,
                           const LockWait& wait) {
  return change_file(
      path, name, [&](PcbText& file, const std::string&) { file.set_text(record, text); }, write,
      wait);
}

EditResult restore_record(const std::string& path, std::string_view name, std::size_t record,
                          const WriteFunction& write, const LockWait& wait) {
  std::string kept_in;
  EditResult result = change_file(
      path, name,
      [&](PcbText& file, const std::string& file_path) {
        // kept_record returns nullopt before checking the number when there is no FILE.ORG, so
        // without this call a wrong number would be reported as a missing backup.
        file.check_record(record);
        // `file` is still the unedited copy here, so the other records are compared as they stand
        // on disk.
        const std::optional<KeptRecord> kept = kept_record(file_path, file, record);
        if (!kept) {
          throw ToolError("No backup of " + std::string(name) + " keeps entry " +
                          std::to_string(record) + "; it is left as it is");
        }
        file.set_kept_record(record, kept->colour, kept->text);
        // An edit returns nothing, so the backup's path leaves through this captured variable. It
        // is set even when the record already matched and `changed` stays false.
        kept_in = kept->file;
      },
      write, wait);
  result.kept_in = kept_in;
  return result;
}

}  // namespace ivra::tools
