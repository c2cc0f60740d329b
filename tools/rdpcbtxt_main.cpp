// rdpcbtxt: reads the board's PCBTEXT file.
//   rdpcbtxt FILE     writes the listing PCBTEXT.LST in the current folder
//                     (the process's own, a host folder)
//   rdpcbtxt FILE N   prints the text of record N alone, for scripts

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "cli/program_options.hpp"
#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/listing.hpp"
#include "tools/pcbtext.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::tools::ToolError;

constexpr std::string_view kListingName = "PCBTEXT.LST";

ivra::tools::PcbText read_pcbtext(const ivra::tools::DriveMap& drives, std::string_view name) {
  // The lock only makes a read wait for a run of mkpcbtxt under way.
  ivra::tools::LockedFile file(drives.resolve(name), name);
  return ivra::tools::read_pcbtext(file, name);
}

void print_record(const ivra::tools::PcbText& file, std::string_view digits) {
  std::size_t record = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), record);
  if (digits.empty() || end != digits.data() + digits.size() || error != std::errc() ||
      record > file.last_record()) {
    throw ToolError("There is no record " + std::string(digits) + ": the file has records 0 to " +
                    std::to_string(file.last_record()));
  }
  std::string_view text = file.text(record);
  // A terminal gets readable text, never the record's bytes as control
  // sequences; a pipe or a file gets the bytes as they are.
  const std::string shown =
      ::isatty(STDOUT_FILENO) ? ivra::tools::terminal_text(text) : std::string(text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fputc('\n', stdout);
}

// The listing goes into the folder the user runs the tool from, a host
// folder, not onto one of the board's drives; the message names it in full.
void write_listing(const ivra::tools::PcbText& file) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  ivra::tools::write_file_atomically(std::string(kListingName), ivra::tools::listing(file),
                                     0666 & ~mask, ivra::tools::system_write());
  std::error_code unknown;
  const std::filesystem::path here = std::filesystem::current_path(unknown);
  const std::string written = unknown ? std::string(kListingName) : (here / kListingName).string();
  std::printf("Listing of %zu records written to %s\n", file.last_record() + 1, written.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "rdpcbtxt",
      .usage = "FILE [N]",
      .help =
          "Reads the PCBTEXT file FILE, a DOS path; drives map to host folders\n"
          "through IVRA_DRIVE_C=/folder (any letter).\n"
          "  rdpcbtxt FILE     writes the listing PCBTEXT.LST in the current folder\n"
          "  rdpcbtxt FILE N   prints the text of record N\n",
      .min_operands = 1,
      .max_operands = 2};
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  const auto& operands = arguments.operands;
  try {
    ivra::tools::DriveMap drives = ivra::tools::DriveMap::from_environment();
    ivra::tools::PcbText file = read_pcbtext(drives, operands[0]);
    if (operands.size() == 2) {
      print_record(file, operands[1]);
    } else {
      write_listing(file);
    }
    return 0;
  } catch (const ToolError& error) {
    std::fprintf(stderr, "rdpcbtxt: %s\n", error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("rdpcbtxt: Not enough memory for the listing\n", stderr);
    return 1;
  }
}
