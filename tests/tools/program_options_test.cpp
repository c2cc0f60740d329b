// -h, --help, -V, --version and misuse, the same way in all five programs:
// run as processes, in an empty working folder that must stay empty.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tool_test_support.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::TempFolder;
using testing::ToolResult;

struct Program {
  const char* name;
  const char* path;
};

const Program kPrograms[] = {
    {"ivra-install", IVRA_INSTALL_PATH},
    {"ivra-command", testing::kIvraCommand},
    {"mkpcbtxt", testing::kMkpcbtxt},
    {"rdpcbtxt", testing::kRdpcbtxt},
    {"make-demo-board", testing::kMakeDemoBoard},
};

const char* path_of(std::string_view name) {
  for (const Program& p : kPrograms)
    if (p.name == name) return p.path;
  throw std::invalid_argument("no program " + std::string(name));
}

// Keys on standard input too: an installer that started after all would
// show its screens on standard output.
ToolResult run_in(const TempFolder& work, std::string_view name, std::vector<std::string> args) {
  return run_tool({path_of(name), std::move(args), {}, work.path(), "x\r\r\r\r"});
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The spellings of --help and --version, and what the first option decides
// when more follow.
enum class Answer { help, version };

struct OptionCase {
  std::vector<std::string> args;
  Answer answer;
};

const OptionCase kOptionCases[] = {
    {{"--help"}, Answer::help},
    {{"-h"}, Answer::help},
    {{"--version"}, Answer::version},
    {{"-V"}, Answer::version},
    // The first option answers; nothing after it is read.
    {{"-h", "--bogus"}, Answer::help},
    {{"-V", "--help"}, Answer::version},
    {{"--version", "ignored"}, Answer::version},
};

std::string joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

TEST(ProgramOptions, HelpAndVersionGoToStandardOutputAndDoNothingElse) {
  for (const Program& p : kPrograms) {
    const std::string name = p.name;
    TempFolder work;
    const std::string help = run_in(work, name, {"--help"}).out;
    EXPECT_EQ(help.rfind("Usage: " + name, 0), 0u) << help;
    EXPECT_NE(help.find("\n       " + name + " -h | --help | -V | --version\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  -h, --help     show this help and exit\n"), std::string::npos) << help;
    EXPECT_TRUE(ends_with(help, "\n  -V, --version  show the version and exit\n")) << help;
    EXPECT_EQ(help.find('\x1b'), std::string::npos) << name;
    const std::string version = name == "ivra-install"
                                    ? "ivra-install " IVRA_VERSION "\n"
                                    : name + " (ivra-install) " IVRA_VERSION "\n";

    for (const OptionCase& c : kOptionCases) {
      const std::string shown = name + joined(c.args);
      ToolResult run = run_in(work, name, c.args);
      EXPECT_EQ(run.status, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_EQ(run.out, c.answer == Answer::help ? help : version) << shown;
      EXPECT_TRUE(std::filesystem::is_empty(work.path())) << shown;
    }
  }
}

TEST(ProgramOptions, MisuseIsALineOfUsageThenTheWayToHelpAndStatus2) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {"ivra-install", {"--bogus"}, "unknown option --bogus"},
      // Short options are single letters in one case: these are not -h and -V.
      {"ivra-install", {"-H"}, "unknown option -H"},
      {"ivra-install", {"-v"}, "unknown option -v"},
      {"ivra-install", {"-hV"}, "unknown option -hV"},
      {"ivra-install", {"C:\\PCB"}, "unexpected argument C:\\PCB"},
      {"ivra-install", {"--", "--help"}, "unexpected argument --help"},
      {"ivra-install", {"--", "-h"}, "unexpected argument -h"},
      {"ivra-command", {"--bogus", "/C", "x"}, "unknown option --bogus"},
      {"ivra-command", {"-x", "/C", "x"}, "unknown option -x"},
      {"ivra-command", {}, "no arguments"},
      {"ivra-command", {"/K", "x"}, "the first argument must be /C"},
      {"ivra-command", {"/Cx"}, "the first argument must be /C"},
      {"ivra-command", {"--", "-h"}, "the first argument must be /C"},
      {"mkpcbtxt", {"--bogus"}, "unknown option --bogus"},
      {"mkpcbtxt", {"-v", "F", "/I:418", "x"}, "unknown option -v"},
      {"mkpcbtxt", {}, "no entry given with /I:N or /R:N"},
      {"mkpcbtxt", {"F", "418", "x"}, "no entry given with /I:N or /R:N"},
      {"mkpcbtxt", {"F", "/I:418"}, "too few arguments"},
      // Which record was meant is anyone's guess, and the second is not the text.
      {"mkpcbtxt", {"F", "/I:418", "/I:419", "x"}, "/I: or /R: is given more than once"},
      {"mkpcbtxt", {"F", "/r:418", "/I:418", "x"}, "/I: or /R: is given more than once"},
      {"mkpcbtxt", {"F", "/R:418", "x"}, "too many arguments; /R:N takes no text"},
      {"mkpcbtxt", {"/R:418"}, "too few arguments"},
      {"mkpcbtxt",
       {"F", "/I:418", "Press", "Enter"},
       "too many arguments; put the text in double quotes"},
      {"rdpcbtxt", {"--bogus", "F"}, "unknown option --bogus"},
      {"rdpcbtxt", {"-x", "F"}, "unknown option -x"},
      {"rdpcbtxt", {}, "no arguments"},
      {"rdpcbtxt", {"F", "1", "2"}, "too many arguments"},
      {"rdpcbtxt", {"F", "1", "/O", "2"}, "too many arguments"},
      {"rdpcbtxt", {"F", "/O"}, "/O needs an entry number N"},
      {"make-demo-board", {"--bogus"}, "unknown option --bogus"},
      {"make-demo-board", {"-H", "board", "mkpcbtxt"}, "unknown option -H"},
      {"make-demo-board", {"board"}, "too few arguments"},
      {"make-demo-board", {"board", "mkpcbtxt", "more"}, "too many arguments"},
  };
  for (const Case& c : cases) {
    TempFolder work;
    const std::string name = c.program;
    const std::string shown = name + joined(c.args);
    ToolResult run = run_in(work, name, c.args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    // Two lines: what was wrong with the usage, then where to read more.
    const std::size_t first_end = run.err.find('\n');
    ASSERT_NE(first_end, std::string::npos) << shown << ": " << run.err;
    const std::string first = run.err.substr(0, first_end);
    EXPECT_EQ(first.rfind(name + ": " + c.problem + ". Usage: " + name, 0), 0u) << run.err;
    EXPECT_EQ(run.err.substr(first_end + 1), "Try '" + name + " --help'.\n") << shown;
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << shown;
  }
}

// After the first operand nothing is an option: a command line or a record's
// text may start with dashes; "--" lets the first operand start with one too.
TEST(ProgramOptions, ArgumentsAfterTheFirstAreNeverOptions) {
  TempFolder board;
  testing::make_demo_board(board.path());
  std::filesystem::copy_file(testing::kShowArgs, board / "SHOWARGS");
  auto run = [&](const char* program, std::vector<std::string> args) {
    return run_tool({program, std::move(args), {{"IVRA_DRIVE_C", board.path()}}, board.path(), ""});
  };

  // Everything after /C is the command line's, -h and -V included.
  struct CommandCase {
    std::vector<std::string> args;
    std::string shown;
  };
  const CommandCase commands[] = {
      {{"/C", "C:\\SHOWARGS", "--help", "-x"}, "[--help]\n[-x]\n"},
      {{"/C", "C:\\SHOWARGS", "-h", "-V"}, "[-h]\n[-V]\n"},
      {{"/C", "C:\\SHOWARGS -h"}, "[-h]\n"},
      {{"--", "/C", "C:\\SHOWARGS --version"}, "[--version]\n"},
  };
  for (const CommandCase& c : commands) {
    ToolResult shown = run(testing::kIvraCommand, c.args);
    EXPECT_EQ(shown.status, 0) << joined(c.args) << ": " << shown.err;
    EXPECT_EQ(shown.out, c.shown) << joined(c.args);
  }

  for (const char* text : {"--help", "-h", "-V"}) {
    ToolResult set = run(testing::kMkpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "/I:418", text});
    EXPECT_EQ(set.status, 0) << text << ": " << set.err;
    ToolResult read = run(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "418"});
    EXPECT_EQ(read.out, std::string(text) + "\n");
  }

  ToolResult missing = run(testing::kRdpcbtxt, {"--", "-x", "418"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open -x"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace ivra::tools
