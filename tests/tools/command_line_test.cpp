/*
 * Pins down how a command tail is cut into words and how redirections are lifted out of a whole
 * command line. Each test runs a table of inputs through split_arguments() or parse_command_line()
 * and prints the input with a failure, so one bad row can be told from the rest. Refusals are
 * checked by the text of the ToolError.
 */
#include "tools/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using Words = std::vector<std::string>;

TEST(SplitArgumentsTest, BlanksSeparateAndQuotesGroup) {
  struct Case {
    std::string tail;
    Words words;
  };
  // A quote switches grouping on or off without ending the word, so pre"mid dle"post is one word.
  // A pair with nothing inside still makes an empty word, and an unclosed quote runs to the end
  // with its blanks kept.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"  lead\tand trail  ", {"lead", "and", "trail"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"mid dle\"post", {"premid dlepost"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"unclosed tail  ", {"unclosed tail  "}},
      // Backslashes are plain bytes, also before a quote.
      {"C:\\PPE\\ \"C:\\PPE\\\" x", {"C:\\PPE\\", "C:\\PPE\\", "x"}},
      {"a\\\"b c\"", {"a\\b c"}},
      // Nothing a host shell would act on means anything here.
      {"x;y && $(touch z) `id` $HOME %PATH% 'q r' * ~ a|b",
       {"x;y", "&&", "$(touch", "z)", "`id`", "$HOME", "%PATH%", "'q", "r'", "*", "~", "a|b"}},
      {"\"$(touch z); rm -rf /\"", {"$(touch z); rm -rf /"}},
      // Code page 437 bytes pass as they are.
      {"\xB0\xDB \"\xE1 \x80\"", {"\xB0\xDB", "\xE1 \x80"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_arguments(c.tail), c.words) << c.tail;
}

TEST(ParseCommandLineTest, RedirectionsComeOutOutsideQuotes) {
  struct Case {
    std::string text;
    Words words;
    std::optional<std::string> input;
    std::optional<std::string> output;
    // True only if the output that counts was given with >>.
    bool append;
  };
  // An operator outside quotes ends the word before it, and the file name follows the same quoting
  // rules as a word: >a"b c"d names "ab cd". Of several outputs the last wins along with its mode,
  // so ">one >>two" appends to two. Digits and & have no special meaning: "2>err" leaves the word
  // 2, and ">&2" names a file &2.
  const Case cases[] = {
      {"C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\">nul",
       {"C:\\PCB\\mkpcbtxt", "C:\\PCB\\GEN\\pcbtext", "/i:418", "!C:\\PPE\\ivra.ppe"},
       std::nullopt,
       "nul",
       false},
      {"prog >NUL:", {"prog"}, std::nullopt, "NUL:", false},
      {"prog>>log.txt arg", {"prog", "arg"}, std::nullopt, "log.txt", true},
      {"prog <in.txt", {"prog"}, "in.txt", std::nullopt, false},
      {"prog < in.txt  >  out.txt tail", {"prog", "tail"}, "in.txt", "out.txt", false},
      {"prog<in>out", {"prog"}, "in", "out", false},
      {"a>x b", {"a", "b"}, std::nullopt, "x", false},
      {"prog >one >>two", {"prog"}, std::nullopt, "two", true},
      {"prog >\"my file\" x", {"prog", "x"}, std::nullopt, "my file", false},
      {"prog 2>err", {"prog", "2"}, std::nullopt, "err", false},
      {"prog \"a>b\" \"<c\" \">>d\" \"x|y\"", {"prog", "a>b", "<c", ">>d", "x|y"}, {}, {}, false},
      {"prog \"x\">nul \"y\"", {"prog", "x", "y"}, std::nullopt, "nul", false},
      {"prog >a\"b c\"d e", {"prog", "e"}, std::nullopt, "ab cd", false},
      {"prog ; echo >&2", {"prog", ";", "echo"}, std::nullopt, "&2", false},
      {"", {}, std::nullopt, std::nullopt, false},
      {">out", {}, std::nullopt, "out", false},
  };
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(c.text);
    EXPECT_EQ(line.words, c.words) << c.text;
    EXPECT_EQ(line.redirections.input, c.input) << c.text;
    EXPECT_EQ(line.redirections.output, c.output) << c.text;
    EXPECT_EQ(line.redirections.append, c.append) << c.text;
  }
}

TEST(ParseCommandLineTest, RefusesRedirectionWithoutFileAndPipes) {
  struct Case {
    std::string text;
    std::string message;
  };
  // A file name is missing at the end of the text, after blanks alone, as an empty pair of quotes,
  // or where another operator stands in its place. In ">>|x" the missing name is what gets
  // reported, not the pipe.
  const Case cases[] = {
      {"prog >", "Syntax error"},
      {"prog >>   ", "Syntax error"},
      {"prog <", "Syntax error"},
      {"prog > \"\" x", "Syntax error"},
      {"prog >>|x", "Syntax error"},
      {"prog <>out", "Syntax error"},
      {"prog | other", "Pipes are not supported by this command interpreter"},
  };
  for (const Case& c : cases) {
    try {
      parse_command_line(c.text);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ToolError& error) {
      // The expected message is a std::string, so this compares the texts and not two pointers.
      EXPECT_EQ(error.what(), c.message) << c.text;
    }
  }
}

}  // namespace
}  // namespace ivra::tools
