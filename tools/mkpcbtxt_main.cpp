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

#include "tools/atomic_file.hpp"
#include "tools/dos_path.hpp"
#include "tools/pcbtext_edit.hpp"
#include "tools/tool_error.hpp"

namespace {

using ivra::tools::ToolError;

constexpr const char* kUsage =
    "Usage: mkpcbtxt FILE /I:N \"TEXT\"\n"
    "Sets the text of record N of the PCBTEXT file FILE, keeping its colour.\n"
    "The previous file is kept as FILE.BAK.\n";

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
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::optional<std::string_view> option;
  std::vector<std::string_view> others;
  bool twice = false;
  for (std::string_view arg : args) {
    if (is_record_option(arg)) {
      twice = twice || option.has_value();
      option = arg;
    } else {
      others.push_back(arg);
    }
  }
  if (twice) {
    // Which record was meant is anyone's guess; the second is not the text.
    std::fputs("mkpcbtxt: /I: is given more than once\n", stderr);
    std::fputs(kUsage, stderr);
    return 1;
  }
  if (!option || others.size() != 2) {
    if (option && others.size() > 2) {
      std::fputs("mkpcbtxt: too many arguments; put the text in double quotes\n", stderr);
    }
    std::fputs(kUsage, stderr);
    return 1;
  }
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
