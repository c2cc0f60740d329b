// rdpcbtxt: reads the board's PCBTEXT file.
//   rdpcbtxt FILE        writes the listing PCBTEXT.LST in the current folder
//                        (the process's own, a host folder)
//   rdpcbtxt FILE N      prints the text of record N alone, for scripts
//   rdpcbtxt FILE N /O   prints the earliest text of record N that
//                        mkpcbtxt's backups of FILE keep

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_options.hpp"
#include "message/escaped.hpp"
#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/listing.hpp"
#include "tools/pcbtext.hpp"
#include "tools/pcbtext_backup.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::message::escaped_for_message;
using ivra::tools::ToolError;

constexpr std::string_view kListingName = "PCBTEXT.LST";

// A line on standard error, whatever the names and numbers in it hold.
void complain(const std::string& message) {
  std::fprintf(stderr, "rdpcbtxt: %s\n", escaped_for_message(message).c_str());
}

ivra::tools::LockWait lock_wait() {
  ivra::tools::LockWait wait;
  wait.notice = complain;
  return wait;
}

ivra::tools::PcbText read_pcbtext(const ivra::tools::DriveMap& drives, std::string_view name) {
  // The lock only makes a read wait for a run of mkpcbtxt under way.
  const ivra::tools::LockedFile file(drives.resolve(name), name, lock_wait());
  return ivra::tools::read_pcbtext(file, name);
}

// A record number as typed: digits within the file's records. With /O the
// count is not known yet (the backup is checked against the file later), so
// only the digits are.
std::size_t record_number(std::string_view digits, std::optional<std::size_t> last) {
  std::size_t record = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), record);
  const bool number =
      !digits.empty() && end == digits.data() + digits.size() && error == std::errc();
  if (!last && !number) {
    throw ToolError("\"" + std::string(digits) + "\" is not an entry number");
  }
  if (last && (!number || record > *last)) {
    throw ToolError("There is no entry " + std::string(digits) + ": the file has entries 0 to " +
                    std::to_string(*last));
  }
  return record;
}

void print_text(std::string_view text) {
  // A terminal gets readable text, never the record's bytes as control
  // sequences; a pipe or a file gets the bytes as they are.
  const std::string shown =
      ::isatty(STDOUT_FILENO) ? ivra::tools::terminal_text(text) : std::string(text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fputc('\n', stdout);
}

// What the record held before mkpcbtxt first changed it. The file itself
// is read too, under its lock, to check that the backup is one of it.
void print_earliest(const ivra::tools::DriveMap& drives, std::string_view name,
                    std::string_view digits) {
  const std::size_t record = record_number(digits, std::nullopt);
  const auto kept =
      ivra::tools::earliest_kept_record(drives.resolve(name), name, record, lock_wait());
  if (!kept) {
    throw ToolError("No backup of " + std::string(name) + " keeps entry " + std::string(digits));
  }
  print_text(kept->text);
}

bool is_earliest_switch(std::string_view arg) {
  return arg == "/O" || arg == "/o";
}

// The listing goes into the folder the user runs the tool from, a host
// folder, not onto one of the board's drives; the message names it in full.
// Runs in the same folder take turns, so that each may remove what a killed
// one left (up to a listing's size) without taking another's file under way.
void write_listing(const ivra::tools::PcbText& file) {
  std::error_code unknown;
  const std::filesystem::path here = std::filesystem::current_path(unknown);
  const std::string written = unknown ? std::string(kListingName) : (here / kListingName).string();
  const ivra::tools::LockedFolder turn(".", written, lock_wait());
  ivra::tools::remove_stale_temporaries(std::string(kListingName));
  mode_t mask = ::umask(0);
  ::umask(mask);
  ivra::tools::write_file_atomically(std::string(kListingName), ivra::tools::listing(file),
                                     0666 & ~mask, ivra::tools::system_write());
  std::printf("Listing of %zu entries written to %s\n", file.last_record() + 1,
              escaped_for_message(written).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "rdpcbtxt",
      .usage = "FILE [N [/O]]",
      .help =
          "Reads the PCBTEXT file FILE, a DOS path; drives map to host folders\n"
          "through IVRA_DRIVE_C=/folder (any letter).\n"
          "  rdpcbtxt FILE        writes the listing PCBTEXT.LST in the current folder\n"
          "  rdpcbtxt FILE N      prints the text of entry N\n"
          "  rdpcbtxt FILE N /O   prints the earliest text of entry N that the backups\n"
          "                       of FILE keep (FILE.ORG, when it is a backup of FILE)\n",
      .min_operands = 1,
      .max_operands = 3};
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  std::vector<std::string_view> operands;
  bool earliest = false;
  for (std::string_view operand : arguments.operands) {
    if (is_earliest_switch(operand)) {
      earliest = true;
    } else {
      operands.push_back(operand);
    }
  }
  if (operands.size() > 2) return ivra::cli::usage_error(kSynopsis, "too many arguments");
  if (operands.empty()) return ivra::cli::usage_error(kSynopsis, "no file given");
  if (earliest && operands.size() != 2)
    return ivra::cli::usage_error(kSynopsis, "/O needs an entry number N");
  try {
    const ivra::tools::DriveMap drives = ivra::tools::DriveMap::from_environment();
    if (earliest) {
      print_earliest(drives, operands[0], operands[1]);
      return 0;
    }
    const ivra::tools::PcbText file = read_pcbtext(drives, operands[0]);
    if (operands.size() == 2) {
      print_text(file.text(record_number(operands[1], file.last_record())));
    } else {
      write_listing(file);
    }
    return 0;
  } catch (const ToolError& error) {
    complain(error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("rdpcbtxt: Not enough memory for the listing\n", stderr);
    return 1;
  }
}
