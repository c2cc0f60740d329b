// mkpcbtxt: sets the text of one record of the board's PCBTEXT file.
//   mkpcbtxt FILE /I:N "TEXT"   sets the text of record N
//   mkpcbtxt FILE /R:N          puts record N back as the backups first kept it
// The board's own tool has an interactive editor when /I: is not given; this
// stand-in has none and only shows how it is used.

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_options.hpp"
#include "message/escaped.hpp"
#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/pcbtext_backup.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::message::escaped_for_message;
using ivra::tools::ToolError;

// A line on standard error, whatever the names and numbers in it hold.
void complain(const std::string& message) {
  std::fprintf(stderr, "mkpcbtxt: %s\n", escaped_for_message(message).c_str());
}

// /I:N or /R:N, in either case: the letter, upper case; 0 for no option.
char record_option(std::string_view arg) {
  if (arg.size() < 3 || arg[0] != '/' || arg[2] != ':') return 0;
  if (arg[1] == 'I' || arg[1] == 'i') return 'I';
  if (arg[1] == 'R' || arg[1] == 'r') return 'R';
  return 0;
}

std::size_t record_number(std::string_view digits) {
  std::size_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || end != digits.data() + digits.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    throw ToolError("\"" + std::string(digits) + "\" is not an entry number");
  }
  if (error == std::errc::result_out_of_range) {
    throw ToolError("Entry " + std::string(digits) + " is out of range");
  }
  return number;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "mkpcbtxt",
      .usage = "FILE /I:N \"TEXT\" | FILE /R:N",
      .help =
          "/I:N sets the text of entry N of the PCBTEXT file FILE, keeping its colour;\n"
          "/R:N puts entry N back, colour and text, as FILE.ORG keeps it. The first\n"
          "change keeps the file as it was then as FILE.ORG, never replaced; each\n"
          "change keeps the previous file as FILE.BAK, unless that is an earlier\n"
          "tool's, which is left alone. An entry that already holds the text is left\n"
          "alone. FILE is a DOS path; drives map to host folders through\n"
          "IVRA_DRIVE_C=/folder (any letter).\n",
      .min_operands = 0,
      .max_operands = ivra::cli::kAnyNumber};
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  std::optional<std::string_view> option;
  std::vector<std::string_view> others;
  bool twice = false;
  for (std::string_view arg : arguments.operands) {
    if (record_option(arg) != 0) {
      twice = twice || option.has_value();
      option = arg;
    } else {
      others.push_back(arg);
    }
  }
  // Which record was meant is anyone's guess; the second is not the text.
  if (twice) return ivra::cli::usage_error(kSynopsis, "/I: or /R: is given more than once");
  if (!option) return ivra::cli::usage_error(kSynopsis, "no entry given with /I:N or /R:N");
  const bool restore = record_option(*option) == 'R';
  const std::size_t wanted = restore ? 1 : 2;
  if (others.size() > wanted) {
    return ivra::cli::usage_error(kSynopsis,
                                  restore ? "too many arguments; /R:N takes no text"
                                          : "too many arguments; put the text in double quotes");
  }
  if (others.size() < wanted) return ivra::cli::usage_error(kSynopsis, "too few arguments");
  const std::string_view name = others[0];
  try {
    const std::size_t record = record_number(option->substr(3));
    const ivra::tools::DriveMap drives = ivra::tools::DriveMap::from_environment();
    const std::string path = drives.resolve(name);
    ivra::tools::LockWait wait;
    wait.notice = complain;
    const ivra::tools::EditResult result =
        restore ? ivra::tools::restore_record(path, name, record, ivra::tools::system_write(), wait)
                : ivra::tools::set_record_text(path, name, record, others[1],
                                               ivra::tools::system_write(), wait);
    const std::string shown = escaped_for_message(name);
    if (!result.changed) {
      std::printf("Entry %zu of %s already holds %s; nothing written\n", record, shown.c_str(),
                  restore ? "what the backups keep" : "that text");
    } else if (restore) {
      const std::size_t slash = result.kept_in.rfind('/');
      std::printf(
          "Entry %zu of %s put back from %s\n", record, shown.c_str(),
          escaped_for_message(result.kept_in.substr(slash == std::string::npos ? 0 : slash + 1))
              .c_str());
    } else {
      std::printf("Entry %zu of %s changed\n", record, shown.c_str());
    }
    if (!result.left_alone.empty()) {
      const std::size_t slash = result.left_alone.rfind('/');
      std::printf(
          "%s is an earlier tool's backup: it is left as it is, and the file before"
          " this change is not kept\n",
          escaped_for_message(result.left_alone.substr(slash + 1)).c_str());
    }
    return 0;
  } catch (const ToolError& error) {
    complain(error.what());
    return 1;
  }
}
