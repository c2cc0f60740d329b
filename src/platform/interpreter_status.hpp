#pragma once
// The exit statuses the host's command interpreter (ivra-command) ends with
// when it, not the program it was asked to run, is what failed. The numbers
// follow the usual shell conventions where there is one (126, 127), and stay
// below 128, which means a signal. A program may end with any of them too:
// which it was is told on a channel of the interpreter's own, a descriptor
// that the environment variable kFailureChannelVariable names, on which the
// interpreter writes its failure's status in decimal and a line end, and
// nothing when the status is the program's.

#include <optional>
#include <string_view>

namespace ivra::platform {

inline constexpr std::string_view kFailureChannelVariable = "IVRA_COMMAND_FAILURE_FD";

enum class InterpreterStatus : int {
  redirection_failed = 122,  // a < or > target could not be opened, or names a device refused
  drive_error = 123,         // a drive with no mapping, or a drive variable set but empty
  timed_out = 124,           // a DOS program ran past its bound and was ended
  syntax_error = 125,        // the command text cannot be taken apart
  cannot_start = 126,        // found, but cannot be run here (not a program, bad interpreter, ...)
  not_found = 127,           // "Bad command or file name"
};

constexpr int status_of(InterpreterStatus status) {
  return static_cast<int>(status);
}

// The failure that `told`, what the interpreter wrote on its channel, names;
// nullopt for anything else (nothing, above all).
constexpr std::optional<InterpreterStatus> told_failure(std::string_view told) {
  if (told.size() != 4 || told[3] != '\n') return std::nullopt;
  int status = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (told[i] < '0' || told[i] > '9') return std::nullopt;
    status = status * 10 + (told[i] - '0');
  }
  if (status < status_of(InterpreterStatus::redirection_failed) ||
      status > status_of(InterpreterStatus::not_found))
    return std::nullopt;
  return static_cast<InterpreterStatus>(status);
}

}  // namespace ivra::platform
