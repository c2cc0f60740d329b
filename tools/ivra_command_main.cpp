// ivra-command: the command interpreter that COMSPEC names on the host. It
// runs one DOS command line, `ivra-command /C TEXT`, by starting the program
// itself, or, for a DOS program, the DOS emulator; no host shell ever sees
// the text.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_options.hpp"
#include "message/escaped.hpp"
#include "platform/interpreter_status.hpp"
#include "platform/shared_screen.hpp"
#include "tools/command_error.hpp"
#include "tools/command_line.hpp"
#include "tools/dos_path.hpp"
#include "tools/dos_program.hpp"
#include "tools/launch.hpp"
#include "tools/program_lookup.hpp"
#include "tools/redirection.hpp"
#include "tools/start_check.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::platform::InterpreterStatus;
using ivra::tools::CommandError;
using ivra::tools::ToolError;

bool is_run_switch(std::string_view arg) {
  return arg == "/C" || arg == "/c";
}

// A refusal of a step, given the status that names what failed.
template <typename Step>
auto as(InterpreterStatus status, Step step) {
  try {
    return step();
  } catch (const CommandError&) {
    throw;
  } catch (const ToolError& error) {
    throw CommandError(status, error.what());
  }
}

// A command line taken apart and its program found and judged as it would
// be started: what a run and a check share before either touches a file.
struct FoundCommand {
  ivra::tools::DriveMap drives;
  ivra::tools::CommandLine line;
  std::optional<std::string> program;  // empty for a line with no words
};

FoundCommand found_command(const std::string& text) {
  FoundCommand found{
      as(InterpreterStatus::drive_error, [] { return ivra::tools::DriveMap::from_environment(); }),
      as(InterpreterStatus::syntax_error, [&] { return ivra::tools::parse_command_line(text); }),
      std::nullopt};
  if (found.line.words.empty()) return found;
  found.program = as(InterpreterStatus::drive_error, [&] {
    return ivra::tools::find_program(found.drives, found.line.words.front());
  });
  if (!found.program) throw CommandError(InterpreterStatus::not_found, "Bad command or file name");
  ivra::tools::check_can_start(*found.program);
  return found;
}

// In this order, so that nothing is touched for a command that cannot run:
// the text is taken apart, the program found and checked, and only then are
// the redirection targets opened.
int run(const std::string& text) {
  const FoundCommand found = found_command(text);
  if (!found.program) return 0;
  const auto& drives = found.drives;
  const auto& line = found.line;
  const auto& program = found.program;

  // A DOS program runs in the DOS emulator, and DOS carries out its
  // redirections, on the same drives.
  if (const std::optional<ivra::tools::DosForm> form = ivra::tools::dos_form(*program)) {
    return as(InterpreterStatus::cannot_start, [&] {
      return ivra::tools::run_dos_program(
          drives, {text, line.words.front(), *program, *form, line.redirections});
    });
  }

  const ivra::tools::HostRedirections redirections =
      ivra::tools::host_redirections(drives, line.redirections);
  const std::vector<std::string> args(line.words.begin() + 1, line.words.end());
  // What is left to go wrong there is the start itself.
  return as(InterpreterStatus::cannot_start,
            [&] { return ivra::tools::run_program(*program, args, redirections); });
}

// The descriptor on which the caller hears of this interpreter's own
// failures (see interpreter_status.hpp); -1 when it named none. Taken out
// of the environment and kept from the program, so that the program's
// statuses stay the program's, whatever it runs in turn.
int failure_channel() {
  const std::string variable(ivra::platform::kFailureChannelVariable);
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr) return -1;
  const std::string text = value;
  ::unsetenv(variable.c_str());
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int fd = std::stoi(text);
  const int flags = ::fcntl(fd, F_GETFD);
  if (fd <= STDERR_FILENO || flags < 0) return -1;
  ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return fd;
}

// The screen the installer shares is for a DOS program, which reads it by
// the number the environment names (dos_program.cpp); a host program, or
// anything else this interpreter starts, never gets the descriptor.
void keep_shared_screen_here() {
  const char* value = std::getenv(ivra::platform::kSharedScreenVariable);
  if (value == nullptr) return;
  const std::string text = value;
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return;
  const int fd = std::stoi(text);
  const int flags = ::fcntl(fd, F_GETFD);
  if (fd > STDERR_FILENO && flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void tell_failure(int channel, int status) {
  if (channel < 0) return;
  char told[8];
  const int size = std::snprintf(told, sizeof told, "%03d\n", status);
  ssize_t wrote = 0;
  do {
    wrote = ::write(channel, told, static_cast<std::size_t>(size));
  } while (wrote < 0 && errno == EINTR);
}

// `ivra-command --check /C TEXT`: the same steps as run() up to the start,
// and nothing done: the text taken apart, the program found by the same
// lookup and judged as it would be started, the redirections judged as they
// would be opened. No file is made or emptied and nothing is started. Says
// on standard output which host file would be started; a refusal is told as
// run() tells it, with the same status.
int check(const std::string& text) {
  const FoundCommand found = found_command(text);
  if (!found.program) return 0;
  const auto& drives = found.drives;
  const auto& line = found.line;
  const auto& program = found.program;
  if (const std::optional<ivra::tools::DosForm> form = ivra::tools::dos_form(*program)) {
    as(InterpreterStatus::cannot_start, [&] {
      return ivra::tools::check_dos_program(
          drives, {text, line.words.front(), *program, *form, line.redirections});
    });
  }
  ivra::tools::check_redirections(drives, line.redirections);
  std::printf("%s\n", program->c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "ivra-command",
      .usage = "[--check] /C TEXT",
      .help =
          "Runs the DOS command line TEXT and ends with the program's exit status,\n"
          "or with one of its own when it fails itself: 122 a redirection, 123 a\n"
          "drive, 125 the command's syntax, 126 the program cannot start, 127 no\n"
          "program found (\"Bad command or file name\").\n"
          "Drives map to host folders through IVRA_DRIVE_C=/folder (any letter);\n"
          "IVRA_CURRENT_DRIVE names the current drive (C: when unset).\n"
          "A DOS program (.COM, .EXE, .BAT) runs in DOSBox, ended after\n"
          "IVRA_DOS_TIMEOUT seconds (60 when unset) with status 124.\n"
          "IVRA_COMMAND_FAILURE_FD names a descriptor on which it writes its own\n"
          "failure's status (\"127\" and a line end), so that a program's own 127 is\n"
          "told apart.\n"
          "\n"
          "  --check        runs nothing: takes TEXT apart and finds and judges its\n"
          "                 program as a run would, opens no redirection, and prints\n"
          "                 the host file it would start; status 0, or the status a\n"
          "                 run would end with for its own failure\n",
      .min_operands = 1,
      .max_operands = ivra::cli::kAnyNumber};
  // Before /C only: the text after it is the command line's, whatever it
  // looks like.
  const bool checking = argc > 1 && std::string_view(argv[1]) == "--check";
  if (checking) {
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  if (!is_run_switch(arguments.operands.front()))
    return ivra::cli::usage_error(kSynopsis, "the first argument must be /C");
  std::string text;
  for (std::size_t i = 1; i < arguments.operands.size(); ++i) {
    if (i > 1) text += ' ';
    text += arguments.operands[i];
  }
  const int channel = failure_channel();
  keep_shared_screen_here();
  try {
    return checking ? check(text) : run(text);
  } catch (const CommandError& error) {
    // Program names and paths from the command line, as typed, line by
    // line: a message may say two things (the command line holds no line
    // end of its own).
    std::string shown;
    std::string_view rest = error.what();
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      shown += ivra::message::escaped_for_message(rest.substr(0, end)) + "\n";
      rest.remove_prefix(end + 1);
    }
    shown += ivra::message::escaped_for_message(rest);
    std::fprintf(stderr, "%s\n", shown.c_str());
    const int status = ivra::platform::status_of(error.status());
    tell_failure(channel, status);
    return status;
  }
}
