// rdpcbtxt: reads the board's PCBTEXT file.
//   rdpcbtxt FILE     writes the listing PCBTEXT.LST in the current folder
//   rdpcbtxt FILE N   prints the text of record N alone, for scripts

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/listing.hpp"
#include "tools/pcbtext.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::tools::ToolError;

constexpr const char* kUsage =
    "Usage: rdpcbtxt FILE      writes the listing PCBTEXT.LST in the current folder\n"
    "       rdpcbtxt FILE N    prints the text of record N\n";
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

void write_listing(const ivra::tools::DriveMap& drives, const ivra::tools::PcbText& file) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  ivra::tools::write_file_atomically(drives.resolve(kListingName), ivra::tools::listing(file),
                                     0666 & ~mask, ivra::tools::system_write());
  std::printf("Listing of %zu records written to %.*s\n", file.last_record() + 1,
              static_cast<int>(kListingName.size()), kListingName.data());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  try {
    ivra::tools::DriveMap drives = ivra::tools::DriveMap::from_environment();
    ivra::tools::PcbText file = read_pcbtext(drives, argv[1]);
    if (argc == 3) {
      print_record(file, argv[2]);
    } else {
      write_listing(drives, file);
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
