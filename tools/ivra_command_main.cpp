// ivra-command: the command interpreter that COMSPEC names on the host. It
// runs one DOS command line, `ivra-command /C TEXT`, by starting the program
// itself; no host shell ever sees the text.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/command_line.hpp"
#include "tools/dos_path.hpp"
#include "tools/launch.hpp"
#include "tools/program_lookup.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::tools::ToolError;

bool is_run_switch(const char* arg) {
  return arg[0] == '/' && (arg[1] == 'C' || arg[1] == 'c') && arg[2] == '\0';
}

int run(const std::string& text) {
  ivra::tools::DriveMap drives = ivra::tools::DriveMap::from_environment();
  ivra::tools::CommandLine line = ivra::tools::parse_command_line(text);
  if (line.words.empty()) return 0;

  std::optional<std::string> program = ivra::tools::find_program(drives, line.words.front());
  if (!program) throw ToolError("Bad command or file name");

  ivra::tools::HostRedirections redirections;
  if (line.redirections.input) redirections.input = drives.resolve(*line.redirections.input);
  if (line.redirections.output) redirections.output = drives.resolve(*line.redirections.output);
  redirections.append = line.redirections.append;

  std::vector<std::string> args(line.words.begin() + 1, line.words.end());
  return ivra::tools::run_program(*program, args, redirections);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !is_run_switch(argv[1])) {
    std::fputs(
        "Usage: ivra-command /C TEXT\n"
        "Runs the DOS command line TEXT and ends with the program's exit status.\n"
        "Drives map to host folders through IVRA_DRIVE_C=/folder (any letter);\n"
        "IVRA_CURRENT_DRIVE names the current drive (C: when unset).\n",
        stderr);
    return 1;
  }
  std::string text;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) text += ' ';
    text += argv[i];
  }
  try {
    return run(text);
  } catch (const ToolError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
