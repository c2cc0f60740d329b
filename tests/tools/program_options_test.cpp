// --help, --version and misuse, the same way in all five programs: run as
// processes, in an empty working folder that must stay empty.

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

TEST(ProgramOptions, HelpAndVersionGoToStandardOutputAndDoNothingElse) {
  for (const Program& p : kPrograms) {
    TempFolder work;
    const std::string name = p.name;
    ToolResult help = run_in(work, name, {"--help"});
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.err, "") << name;
    EXPECT_EQ(help.out.rfind("Usage: " + name, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\n       " + name + " --help | --version\n"), std::string::npos)
        << help.out;
    EXPECT_TRUE(ends_with(help.out, "  --version  show the version and exit\n")) << help.out;
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << name;

    ToolResult version = run_in(work, name, {"--version", "ignored"});
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.err, "") << name;
    const std::string expected = name == "ivra-install"
                                     ? "ivra-install " IVRA_VERSION "\n"
                                     : name + " (ivra-install) " IVRA_VERSION "\n";
    EXPECT_EQ(version.out, expected);
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << name;
  }
}

TEST(ProgramOptions, MisuseIsOneLineOfUsageAndStatus2) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string problem;
  };
  const Case cases[] = {
      {"ivra-install", {"--bogus"}, "unknown option --bogus"},
      {"ivra-install", {"-h"}, "unknown option -h"},
      {"ivra-install", {"C:\\PCB"}, "unexpected argument C:\\PCB"},
      {"ivra-install", {"--", "--help"}, "unexpected argument --help"},
      {"ivra-command", {"--bogus", "/C", "x"}, "unknown option --bogus"},
      {"ivra-command", {}, "no arguments"},
      {"ivra-command", {"/K", "x"}, "the first argument must be /C"},
      {"ivra-command", {"/Cx"}, "the first argument must be /C"},
      {"mkpcbtxt", {"--bogus"}, "unknown option --bogus"},
      {"mkpcbtxt", {}, "no record given with /I:N or /R:N"},
      {"mkpcbtxt", {"F", "418", "x"}, "no record given with /I:N or /R:N"},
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
      {"rdpcbtxt", {}, "no arguments"},
      {"rdpcbtxt", {"F", "1", "2"}, "too many arguments"},
      {"rdpcbtxt", {"F", "1", "/O", "2"}, "too many arguments"},
      {"rdpcbtxt", {"F", "/O"}, "/O needs a record number N"},
      {"make-demo-board", {"--bogus"}, "unknown option --bogus"},
      {"make-demo-board", {"board"}, "too few arguments"},
      {"make-demo-board", {"board", "mkpcbtxt", "more"}, "too many arguments"},
  };
  for (const Case& c : cases) {
    TempFolder work;
    const std::string name = c.program;
    const std::string shown = name + " " + (c.args.empty() ? "" : c.args.front());
    ToolResult run = run_in(work, name, c.args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err.rfind(name + ": " + c.problem + ". Usage: " + name, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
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

  ToolResult shown = run(testing::kIvraCommand, {"/C", "C:\\SHOWARGS", "--help", "-x"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "[--help]\n[-x]\n");
  shown = run(testing::kIvraCommand, {"--", "/C", "C:\\SHOWARGS --version"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "[--version]\n");

  ToolResult set = run(testing::kMkpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "/I:418", "--help"});
  EXPECT_EQ(set.status, 0) << set.err;
  ToolResult read = run(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "418"});
  EXPECT_EQ(read.out, "--help\n");

  ToolResult missing = run(testing::kRdpcbtxt, {"--", "-x", "418"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open -x"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace ivra::tools
