/*
 * Takes a command line apart in two passes: parse_command_line lifts the redirections out and
 * copies the rest, quotes included, and split_arguments breaks that copy into words and drops the
 * quotes. Each pass keeps its own quote flag, so a blank or a `>` inside quotes stays plain text
 * in both.
 */
#include "tools/command_line.hpp"

#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool ends_file_name(char c) {
  return is_blank(c) || c == '<' || c == '>' || c == '|';
}

// Reads the file name that starts at `pos` (after any blanks); quotes group
// and are removed as in a word. Moves `pos` past it.
std::string take_file_name(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  std::string name;
  bool quoted = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && ends_file_name(c)) {
      break;
    } else {
      name += c;
    }
  }
  // Also reached by `>""`, as the quotes add no byte to the name.
  if (name.empty()) throw ToolError("Syntax error");
  return name;
}

}  // namespace

std::vector<std::string> split_arguments(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : tail) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone opens a word, so `""` gives an empty argument rather than none.
      in_word = true;
    } else if (!quoted && is_blank(c)) {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

CommandLine parse_command_line(std::string_view text) {
  CommandLine line;
  std::string rest;
  bool quoted = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>' && c != '|')) {
      rest += c;
      ++pos;
      continue;
    }
    if (c == '|') throw ToolError("Pipes are not supported by this command interpreter");
    if (c == '<') {
      ++pos;
      line.redirections.input = take_file_name(text, pos);
    } else {
      // `PROG a>>OUT b` skips both signs, takes OUT with append true and leaves the words PROG, a
      // and b.
      bool append = pos + 1 < text.size() && text[pos + 1] == '>';
      pos += append ? 2 : 1;
      line.redirections.output = take_file_name(text, pos);
      // Set with each output, so `>>A >B` ends as B with append false.
      line.redirections.append = append;
    }
    rest += ' ';
  }
  line.words = split_arguments(rest);
  return line;
}

}  // namespace ivra::tools
