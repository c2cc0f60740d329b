#pragma once
// A DOS command line as the command interpreter takes it apart: the
// redirections outside double quotes come out first, then what is left is
// split into words as the DOS C runtime splits a command tail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ivra::tools {

struct Redirections {
  std::optional<std::string> input;   // <FILE
  std::optional<std::string> output;  // >FILE, or >>FILE when `append`
  bool append = false;
};

struct CommandLine {
  std::vector<std::string> words;  // the program first; empty for a blank line
  Redirections redirections;       // file names as written (DOS paths)
};

// Blanks (space, tab) separate words; double quotes group blanks into a word
// and are removed, and an unclosed quote runs to the end. Backslashes are
// ordinary bytes everywhere, so "C:\PPE\" keeps its closing quote. Every
// other byte is plain text.
std::vector<std::string> split_arguments(std::string_view tail);

// `<`, `>` and `>>` outside double quotes take the next word as a file name
// (blanks may come between) and leave a blank where they stood; a later
// redirection of the same stream replaces an earlier one. Throws ToolError
// "Syntax error" for a redirection without a file name, and refuses a pipe,
// which this interpreter does not run.
CommandLine parse_command_line(std::string_view text);

}  // namespace ivra::tools
