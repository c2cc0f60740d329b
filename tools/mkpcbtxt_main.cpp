// mkpcbtxt: sets the text of one record of the board's PCBTEXT file.
//   mkpcbtxt FILE /I:N "TEXT"
// The board's own tool has an interactive editor when /I: is not given; this
// stand-in has none and only shows how it is used.

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/program_options.hpp"
#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::tools::ToolError;

bool is_record_option(std::string_view arg) {
  return arg.size() >= 3 && arg[0] == '/' && (arg[1] == 'I' || arg[1] == 'i') && arg[2] == ':';
}

std::size_t record_number(std::string_view digits) {
  std::size_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || end != digits.data() + digits.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    throw ToolError("\"" + std::string(digits) + "\" is not a record number");
  }
  if (error == std::errc::result_out_of_range) {
    throw ToolError("Record " + std::string(digits) + " is out of range");
  }
  return number;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr ivra::cli::Synopsis kSynopsis{
      .name = "mkpcbtxt",
      .usage = "FILE /I:N \"TEXT\"",
      .help =
          "Sets the text of record N of the PCBTEXT file FILE, keeping its colour.\n"
          "The previous file is kept as FILE.BAK. FILE is a DOS path; drives map to\n"
          "host folders through IVRA_DRIVE_C=/folder (any letter).\n",
      .min_operands = 0,
      .max_operands = ivra::cli::kAnyNumber};
  const auto arguments = ivra::cli::parse_arguments(kSynopsis, argc, argv);
  if (arguments.exit_status) return *arguments.exit_status;
  std::optional<std::string_view> option;
  std::vector<std::string_view> others;
  bool twice = false;
  for (std::string_view arg : arguments.operands) {
    if (is_record_option(arg)) {
      twice = twice || option.has_value();
      option = arg;
    } else {
      others.push_back(arg);
    }
  }
  // Which record was meant is anyone's guess; the second is not the text.
  if (twice) return ivra::cli::usage_error(kSynopsis, "/I: is given more than once");
  if (!option) return ivra::cli::usage_error(kSynopsis, "no record given with /I:N");
  if (others.size() > 2)
    return ivra::cli::usage_error(kSynopsis, "too many arguments; put the text in double quotes");
  if (others.size() < 2) return ivra::cli::usage_error(kSynopsis, "too few arguments");
  std::string_view name = others[0];
  std::string_view text = others[1];
  try {
    std::size_t record = record_number(option->substr(3));
    ivra::tools::DriveMap drives = ivra::tools::DriveMap::from_environment();
    std::string path = drives.resolve(name);
    ivra::tools::set_record_text(path, name, record, text, ivra::tools::system_write());
    std::printf("Record %zu of %.*s changed\n", record, static_cast<int>(name.size()), name.data());
    return 0;
  } catch (const ToolError& error) {
    std::fprintf(stderr, "mkpcbtxt: %s\n", error.what());
    return 1;
  }
}
