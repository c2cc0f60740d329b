/*
 * Turns argv into either operands or an exit status, printing help, version or a misuse report on
 * the way. Nothing here ends the process: parse_arguments stores the status, so a caller must look
 * at exit_status before it uses the operands. Help and misuse reports share usage_line, which
 * keeps their wording the same.
 */
#include "cli/program_options.hpp"

#include <cstdio>
#include <string>

#include "message/escaped.hpp"

namespace ivra::cli {

namespace {

// Writes by length, as a string_view need not end in a null. A failed write is not reported here
// but stays in the stream's error flag, which finish_output reads for stdout.
void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string usage_line(const Synopsis& synopsis) {
  std::string line = "Usage: ";
  line += synopsis.name;
  if (!synopsis.usage.empty()) {
    line += ' ';
    line += synopsis.usage;
  }
  return line;
}

// Help and version go to standard output; a reader that has gone away or a
// full disk is a failure the caller's script must be able to see.
int finish_output(const Synopsis& synopsis) {
  // The flush brings out errors still hidden by buffering; ferror catches an earlier failed write
  // that a successful flush would not report.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  put(stderr, synopsis.name);
  put(stderr, ": write error on standard output\n");
  return 1;
}

int show_help(const Synopsis& synopsis) {
  put(stdout, usage_line(synopsis));
  put(stdout, "\n       ");
  put(stdout, synopsis.name);
  put(stdout, " -h | --help | -V | --version\n\n");
  put(stdout, synopsis.help);
  put(stdout,
      "\nOptions:\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and exit\n");
  return finish_output(synopsis);
}

int show_version(const Synopsis& synopsis) {
  // The tools say which package they come with.
  constexpr std::string_view package = "ivra-install";
  put(stdout, synopsis.name);
  // A tool named rdpcbtxt prints "rdpcbtxt (ivra-install) " and the version; ivra-install itself
  // skips the brackets.
  if (synopsis.name != package) {
    put(stdout, " (");
    put(stdout, package);
    put(stdout, ")");
  }
  put(stdout, " " IVRA_VERSION "\n");
  return finish_output(synopsis);
}

}  // namespace

int usage_error(const Synopsis& synopsis, std::string_view problem) {
  std::string line(synopsis.name);
  line += ": ";
  // The problem names what was given: an option, a value, an argument.
  line += message::escaped_for_message(problem);
  line += ". ";
  line += usage_line(synopsis);
  line += "\nTry '";
  line += synopsis.name;
  line += " --help'.\n";
  put(stderr, line);
  return kUsageStatus;
}

Arguments parse_arguments(const Synopsis& synopsis, int argc, const char* const* argv) {
  Arguments result;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // An empty argument is an operand too, and the size test keeps arg[0] off an empty view.
    if (arg.size() < 2 || arg[0] != '-') break;  // the first operand; "-" is one
    if (arg == "--help" || arg == "-h") {
      result.exit_status = show_help(synopsis);
    } else if (arg == "--version" || arg == "-V") {
      result.exit_status = show_version(synopsis);
    } else {
      result.exit_status = usage_error(synopsis, "unknown option " + std::string(arg));
    }
    // The first option decides: "--help --bogus" shows help, and operands are neither collected
    // nor counted.
    return result;
  }
  // The operands are views into argv, which must outlive the result.
  for (; i < argc; ++i) result.operands.emplace_back(argv[i]);

  const std::size_t n = result.operands.size();
  if (n < synopsis.min_operands) {
    result.exit_status = usage_error(synopsis, n == 0 ? "no arguments" : "too few arguments");
  } else if (n > synopsis.max_operands) {
    // With a maximum of 0 the index is 0, the first operand, which exists because n > 0.
    result.exit_status = usage_error(
        synopsis, synopsis.max_operands == 0
                      ? "unexpected argument " + std::string(result.operands[synopsis.max_operands])
                      : "too many arguments");
  }
  return result;
}

}  // namespace ivra::cli
