#pragma once
// ivra-install's own options, beside the --help and --version that every
// program of the package has:
//   --utility-dir DIR  --text-dir DIR  --ppe-dir DIR
//                 the three answers, typed at the questions as given
//   --dry-run     everything up to the command, which is shown, not run
//   --uninstall   entry 418 back to its text from before the install
//   --require-ppe a missing PPE file refuses the install
//   -q, --quiet   no screen and no key, even on a terminal: the outcome only
//   --json        the outcome as one JSON object on standard output too
// Each takes its value as the next argument or after "="; a value that is
// empty or starts with "-" only after "=" (--ppe-dir=-x), so that a folder
// left out never takes the next option for one. They are taken out of the
// command line here; what is left goes to the common parser.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/request.hpp"

namespace ivra::options {

using installer::Job;

struct InstallOptions {
  Job job = Job::install;
  bool dry_run = false;
  bool require_ppe = false;
  bool quiet = false;
  bool json = false;
  // The answers in the order of the questions, code page 437, exactly as
  // they are to be typed; empty when the questions are to be asked. An
  // uninstall has two: the utility's folder and the text file's.
  std::vector<std::string> answers;
};

// The option names, as the messages and the help spell them.
inline constexpr std::array<std::string_view, 3> kAnswerOptions = {"--utility-dir", "--text-dir",
                                                                   "--ppe-dir"};

struct SplitCommandLine {
  InstallOptions options;
  // What is not ours, for the common parser: argv[0] first.
  std::vector<const char*> rest;
  // A misuse of our options, worded for a usage error ("--text-dir is given
  // without --utility-dir"); the common parser's own come first.
  std::optional<std::string> problem;
};

SplitCommandLine split_command_line(int argc, const char* const* argv);

// An option's value as the line editor would have it typed: UTF-8 turned
// into code page 437. A problem when it cannot be typed as one answer (a
// character code page 437 lacks, a control character, more than the 255 an
// answer holds, a comma outside quotes ...).
struct TypedAnswer {
  std::string bytes;
  std::optional<std::string> problem;
};
TypedAnswer typed_answer(std::string_view utf8);

}  // namespace ivra::options
