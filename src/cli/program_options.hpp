#pragma once
// The command line of every program of the package, in one style:
//   -h, --help     what the program does, on standard output; exit status 0
//   -V, --version  the program's name and version, on standard output; status 0
//   --             ends the options
// Options come before the other arguments (operands). Anything else that
// starts with "-" there is an unknown option, and a wrong number of operands
// is a misuse: either way a line of usage goes to standard error, then
// "Try 'NAME --help'.", the exit status is 2 and the program does nothing
// else. Once the first operand is met nothing more is read as an option, so
// a text or a command line given after it can hold anything.

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace ivra::cli {

inline constexpr int kUsageStatus = 2;
inline constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

// What a program says about its own command line.
struct Synopsis {
  std::string_view name;   // "rdpcbtxt"
  std::string_view usage;  // its operands, for the usage line: "FILE [N]"
  std::string_view help;   // what --help shows after the usage lines
  std::size_t min_operands = 0;
  std::size_t max_operands = 0;
};

struct Arguments {
  std::vector<std::string_view> operands;
  // Set when the program ends at once with this status: --help and --version
  // have been answered, or a misuse reported.
  std::optional<int> exit_status;
};

Arguments parse_arguments(const Synopsis& synopsis, int argc, const char* const* argv);

// A misuse that only the program itself can see, reported like the others:
// "NAME: PROBLEM. Usage: NAME USAGE", then "Try 'NAME --help'.", on
// standard error, PROBLEM's controls and stray bytes made visible
// (message/escaped.hpp). Gives kUsageStatus.
int usage_error(const Synopsis& synopsis, std::string_view problem);

}  // namespace ivra::cli
