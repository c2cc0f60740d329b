#pragma once
// The exit statuses the host's command interpreter (ivra-command) ends with
// when it, not the program it was asked to run, is what failed. Any other
// status is the program's own. The numbers follow the usual shell
// conventions where there is one (126, 127), and stay below 128, which
// means a signal.

namespace ivra::platform {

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

}  // namespace ivra::platform
