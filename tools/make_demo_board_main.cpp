// make-demo-board: lays out a small board in a host folder, for the demo run
// and the end-to-end test.
//   make-demo-board FOLDER MKPCBTXT
// FOLDER becomes drive C:, with C:\PCB\MKPCBTXT (a copy of MKPCBTXT),
// C:\PCB\GEN\PCBTEXT and C:\PPE\IVRA.PPE.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "cli/program_options.hpp"
#include "tools/atomic_file.hpp"
#include "tools/pcbtext.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = 780;
constexpr std::size_t kHookRecord = 418;

ivra::tools::PcbText demo_text() {
  auto file =
      ivra::tools::PcbText::blank("PCBoard version text file of the demo board", kRecords, '7');
  for (std::size_t record = 1; record <= kRecords; ++record) {
    file.set_text(record, "Demo board text entry " + std::to_string(record));
  }
  file.set_text(kHookRecord, "Press (Enter) to continue");
  file.set_colour(kHookRecord, '2');
  return file;
}

void lay_out(const fs::path& board, const fs::path& mkpcbtxt) {
  fs::create_directories(board / "PCB" / "GEN");
  fs::create_directories(board / "PPE");
  fs::copy_file(mkpcbtxt, board / "PCB" / "MKPCBTXT", fs::copy_options::overwrite_existing);
  fs::permissions(board / "PCB" / "MKPCBTXT", fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
  fs::remove(board / "PCB" / "GEN" / "PCBTEXT.BAK");
  ivra::tools::write_file_atomically((board / "PCB" / "GEN" / "PCBTEXT").string(),
                                     demo_text().bytes(), 0644, ivra::tools::system_write());
  ivra::tools::write_file_atomically((board / "PPE" / "IVRA.PPE").string(),
                                     "IVRA PPE placeholder of the demo board\r\n", 0644,
                                     ivra::tools::system_write());
}

}  // namespace

int main(int argc, char** argv) {
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "make-demo-board",
      .usage = "FOLDER MKPCBTXT",
      .help =
          "Lays out a small demo board in FOLDER, to be used as drive C:\n"
          "(IVRA_DRIVE_C=FOLDER): C:\\PCB\\MKPCBTXT (a copy of the program MKPCBTXT),\n"
          "C:\\PCB\\GEN\\PCBTEXT with 780 records, and C:\\PPE\\IVRA.PPE.\n",
      .min_operands = 2,
      .max_operands = 2};
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  try {
    lay_out(arguments.operands[0], arguments.operands[1]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-demo-board: %s\n", error.what());
    return 1;
  }
}
