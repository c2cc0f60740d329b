/*
 * Finds the backups beside a PCBTEXT file, decides whether one belongs to that file, and takes a
 * single record out of it. kept_record joins the steps: backup_path gives the name, checked_backup
 * compares the contents with the file as it is now, and only then is the record cut out.
 * earliest_kept_record does the same from a user's path, resolving links and locking the file
 * first. Nothing here writes to the disk.
 */
#include "tools/pcbtext_backup.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "message/escaped.hpp"
#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/pcbtext_edit.hpp"

namespace ivra::tools {

std::string real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  // A path that cannot be resolved is passed on unchanged, which leaves the failure to whoever
  // opens it.
  if (real == nullptr) return path;
  std::string result(real);
  // realpath allocates the buffer when its second argument is null, so it has to be freed here
  // after the copy.
  std::free(real);
  return result;
}

std::string backup_path(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  // For a file directly under the root the slash is at 0, and one character is kept so that the
  // folder is "/" and not empty.
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A new backup of a file named in small letters gets a small extension,
  // as the rest of such a board is named.
  const bool small = base.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos &&
                     base.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  // "pcbtext" with BAK becomes "pcbtext.bak"; "PCBTEXT" and "PcbText" keep the capitals and get
  // ".BAK".
  std::string wanted = base + ".";
  for (char c : extension)
    wanted += small && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  const std::string backup = find_entry(folder, wanted).value_or(wanted);
  return slash == std::string::npos ? backup : path.substr(0, slash + 1) + backup;
}

namespace {

std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return message::escaped_for_message(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string checked_backup(const std::string& backup, const PcbText& now,
                           std::optional<std::size_t> record) {
  const std::string name = file_name(backup);
  const auto fault = [&](BackupFault kind, const std::string& why) {
    return BackupError(kind, name + " is not a backup of this file: " + why);
  };
  struct stat info {};
  // lstat looks at the name itself. With stat a link would pass as the file it leads to, and a
  // dangling one would seem absent.
  if (::lstat(backup.c_str(), &info) != 0) throw fault(BackupFault::unreadable, "it is not there");
  if (S_ISLNK(info.st_mode)) throw fault(BackupFault::link, "it is a symbolic link");
  if (!S_ISREG(info.st_mode)) throw fault(BackupFault::not_a_file, "it is not a regular file");
  std::string bytes;
  try {
    const LockedFile kept(backup, name);
    bytes = read_pcbtext(kept, name).bytes();
  } catch (const ToolError& error) {
    // read_pcbtext says what is not a PCBTEXT file; the rest is the opening.
    const std::string why = error.what();
    // Must match the wording of not_pcbtext in pcbtext.cpp: if the two drift apart, a file of the
    // wrong kind is reported as unreadable instead of not_pcbtext.
    constexpr std::string_view kNot = " is not a PCBTEXT file: ";
    const std::size_t at = why.find(kNot);
    if (at == std::string::npos) throw BackupError(BackupFault::unreadable, why);
    throw fault(BackupFault::not_pcbtext,
                "it is not a PCBTEXT file: " + why.substr(at + kNot.size()));
  }
  const std::string& file = now.bytes();
  if (bytes.compare(0, kRecordSize, file, 0, kRecordSize) != 0) {
    throw fault(BackupFault::other_layout, "its header entry differs from the file's");
  }
  // The record loop below depends on equal sizes: compare throws std::out_of_range when it starts
  // past the end of the shorter string.
  if (bytes.size() != file.size()) {
    throw fault(BackupFault::other_layout,
                "it has entries 1 to " + std::to_string(bytes.size() / kRecordSize - 1) +
                    ", the file 1 to " + std::to_string(now.last_record()));
  }
  // Without `record` only the layout counts, as change_file needs: FILE.ORG may differ from the
  // file in every record changed since.
  if (record) {
    for (std::size_t other = 1; other <= now.last_record(); ++other) {
      if (other == *record) continue;
      if (bytes.compare(other * kRecordSize, kRecordSize, file, other * kRecordSize, kRecordSize) !=
          0) {
        throw fault(BackupFault::other_records,
                    "its entry " + std::to_string(other) + " differs from the file's");
      }
    }
  }
  return bytes;
}

bool own_previous_backup(const std::string& bak, const std::string& org) {
  struct stat bak_info {};
  if (::lstat(bak.c_str(), &bak_info) != 0) return true;  // nothing there to lose
  if (!S_ISREG(bak_info.st_mode)) return false;
  struct stat org_info {};
  if (::lstat(org.c_str(), &org_info) != 0) return false;
  const auto& b = bak_info.st_mtim;
  const auto& o = org_info.st_mtim;
  // Equal times count as our own, because two files written in quick succession can get the same
  // timestamp. With FILE.ORG at 100 s and 5 ns, a FILE.BAK at 100 s and 5 ns passes and one at 100
  // s and 4 ns does not.
  return b.tv_sec > o.tv_sec || (b.tv_sec == o.tv_sec && b.tv_nsec >= o.tv_nsec);
}

std::optional<KeptRecord> kept_record(const std::string& file_path, const PcbText& now,
                                      std::size_t record) {
  const std::string original = backup_path(file_path, "ORG");
  struct stat info {};
  if (::lstat(original.c_str(), &info) != 0) return std::nullopt;
  // Comes before the comparison, where a number out of range would match no record and any earlier
  // change would be blamed on the backup.
  now.check_record(record);
  const std::string bytes = checked_backup(original, now, record);
  const std::string kept = bytes.substr(record * kRecordSize, kRecordSize);
  return KeptRecord{kept[0], std::string(strip_trailing_blanks(kept.substr(1))), original};
}

std::optional<KeptRecord> earliest_kept_record(const std::string& path, std::string_view name,
                                               std::size_t record, const LockWait& wait) {
  const std::string file = real_path(path);
  try {
    const LockedFile opened(file, name, wait);
    // `opened` lives until the return, so the file stays locked while its backup is compared with
    // it.
    return kept_record(file, read_pcbtext(opened, name), record);
  } catch (const std::bad_alloc&) {
    throw ToolError("Not enough memory to read " + std::string(name));
  }
}

}  // namespace ivra::tools
