// ivra-command: the command interpreter that COMSPEC names on the host. It
// runs one DOS command line, `ivra-command /C TEXT`, by starting the program
// itself, or, for a DOS program, the DOS emulator; no host shell ever sees
// the text.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_options.hpp"
#include "tools/command_line.hpp"
#include "tools/dos_path.hpp"
#include "tools/dos_program.hpp"
#include "tools/launch.hpp"
#include "tools/program_lookup.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::tools::ToolError;

bool is_run_switch(std::string_view arg) {
  return arg == "/C" || arg == "/c";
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

  // DOS carries out a DOS program's redirections itself, on the same drives.
  if (std::optional<ivra::tools::DosForm> form = ivra::tools::dos_form(*program))
    return ivra::tools::run_dos_program(
        drives, {text, line.words.front(), *program, *form, line.redirections.output.has_value()});

  std::vector<std::string> args(line.words.begin() + 1, line.words.end());
  return ivra::tools::run_program(*program, args, redirections);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "ivra-command",
      .usage = "/C TEXT",
      .help =
          "Runs the DOS command line TEXT and ends with the program's exit status.\n"
          "Drives map to host folders through IVRA_DRIVE_C=/folder (any letter);\n"
          "IVRA_CURRENT_DRIVE names the current drive (C: when unset).\n",
      .min_operands = 1,
      .max_operands = ivra::cli::kAnyNumber};
  // The text after /C is the command line's, whatever it looks like.
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  if (!is_run_switch(arguments.operands.front()))
    return ivra::cli::usage_error(kSynopsis, "the first argument must be /C");
  std::string text;
  for (std::size_t i = 1; i < arguments.operands.size(); ++i) {
    if (i > 1) text += ' ';
    text += arguments.operands[i];
  }
  try {
    return run(text);
  } catch (const ToolError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
