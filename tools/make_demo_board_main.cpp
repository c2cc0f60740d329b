// make-demo-board: lays out a small board in a host folder, for the demo run
// and the end-to-end test.
//   make-demo-board FOLDER MKPCBTXT
// FOLDER becomes drive C:, with C:\PCB\MKPCBTXT (a copy of MKPCBTXT),
// C:\PCB\GEN\PCBTEXT and C:\PPE\IVRA.PPE. Only an empty or missing
// folder is laid out: anything in it may be a real board's.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/program_options.hpp"
#include "message/escaped.hpp"
#include "tools/atomic_file.hpp"
#include "tools/pcbtext.hpp"
#include "tools/tool_error.hpp"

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

// Makes `board` when it is missing; refuses one that is not an empty
// folder, naming what is in it as it is named there, in whatever case.
void claim(const fs::path& board) {
  if (fs::exists(fs::symlink_status(board)) && !fs::is_directory(board))
    throw ivra::tools::ToolError(board.string() + " is not a folder");
  fs::create_directories(board);
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(board)) {
    found.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  if (found.empty()) return;
  std::sort(found.begin(), found.end());
  constexpr std::size_t kShown = 6;
  std::string named;
  for (std::size_t i = 0; i < found.size() && i < kShown; ++i)
    named += (i > 0 ? ", " : "") + found[i];
  if (found.size() > kShown) named += ", ... (" + std::to_string(found.size()) + " in all)";
  throw ivra::tools::ToolError(board.string() + " is not empty (it holds " + named +
                               "); a demo board is laid out only in an empty or missing folder, "
                               "so that no board's files are replaced");
}

void lay_out(const fs::path& board, const fs::path& mkpcbtxt) {
  if (!fs::is_regular_file(mkpcbtxt))
    throw ivra::tools::ToolError(mkpcbtxt.string() + " is not a file");
  claim(board);
  fs::create_directories(board / "PCB" / "GEN");
  fs::create_directories(board / "PPE");
  fs::copy_file(mkpcbtxt, board / "PCB" / "MKPCBTXT");
  fs::permissions(board / "PCB" / "MKPCBTXT", fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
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
          "C:\\PCB\\GEN\\PCBTEXT with 780 entries, and C:\\PPE\\IVRA.PPE. FOLDER must be\n"
          "empty or missing; anything else is refused and left as it is.\n",
      .min_operands = 2,
      .max_operands = 2};
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  try {
    lay_out(arguments.operands[0], arguments.operands[1]);
    return 0;
  } catch (const std::exception& error) {
    // The folders' names and what is in them, as they are on the host.
    std::fprintf(stderr, "make-demo-board: %s\n",
                 ivra::message::escaped_for_message(error.what()).c_str());
    return 1;
  }
}
