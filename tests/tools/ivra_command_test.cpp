// ivra-command run as the installer runs it: `ivra-command /C TEXT`, with
// drive C: mapped to a scratch folder that holds the show-args program.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_test_support.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::TempFolder;
using testing::ToolResult;
using testing::write_file;

class IvraCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(c_ / "BIN");
    std::filesystem::copy_file(testing::kShowArgs, c_ / "BIN/SHOWARGS");
  }

  ToolResult command(std::vector<std::string> args, std::string input = "",
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    env.emplace_back("IVRA_DRIVE_C", c_.path());
    return run_tool(
        {testing::kIvraCommand, std::move(args), std::move(env), work_.path(), std::move(input)});
  }

  TempFolder c_;
  TempFolder work_;  // the working folder, where nothing should appear
};

TEST_F(IvraCommandTest, ProgramGetsTheWordsAsText) {
  struct Case {
    std::string text;
    std::string out;
  };
  const Case cases[] = {
      {"C:\\BIN\\SHOWARGS", ""},
      {"c:\\bin\\showargs one  two", "[one]\n[two]\n"},
      {"\\BIN\\SHOWARGS \"a  b\" c\"d e\"", "[a  b]\n[cd e]\n"},
      {"/bin/showargs C:\\PPE\\ \"C:\\PPE\\\"", "[C:\\PPE\\]\n[C:\\PPE\\]\n"},
      {"C:\\BIN\\SHOWARGS a; touch MARK && touch MARK",
       "[a;]\n[touch]\n[MARK]\n[&&]\n[touch]\n[MARK]\n"},
      {"C:\\BIN\\SHOWARGS $(touch MARK) `touch MARK` $HOME %PATH% *",
       "[$(touch]\n[MARK)]\n[`touch]\n[MARK`]\n[$HOME]\n[%PATH%]\n[*]\n"},
      {"C:\\BIN\\SHOWARGS \"'; touch MARK; '\"", "['; touch MARK; ']\n"},
      {"C:\\BIN\\SHOWARGS \"x|y\" \"a>b\"", "[x|y]\n[a>b]\n"},
  };
  for (const Case& c : cases) {
    ToolResult run = command({"/C", c.text});
    EXPECT_EQ(run.status, 0) << c.text << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.text;
    EXPECT_EQ(run.err, "") << c.text;
  }
  EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
  EXPECT_FALSE(std::filesystem::exists(c_ / "MARK"));
}

TEST_F(IvraCommandTest, SeveralArgumentsAreJoinedByBlanks) {
  ToolResult run = command({"/c", "C:\\BIN\\SHOWARGS", "\"a", "b\"", "c"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "[a b]\n[c]\n");
}

TEST_F(IvraCommandTest, RedirectsStandardInputAndOutput) {
  write_file(c_ / "IN.TXT", "from the file\n");
  ToolResult run = command({"/C", "C:\\BIN\\SHOWARGS first >C:\\OUT.TXT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  run = command({"/C", "C:\\BIN\\SHOWARGS second>>c:\\out.txt <c:\\in.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file(c_ / "OUT.TXT"), "[first]\n[second]\nfrom the file\n");
  EXPECT_FALSE(std::filesystem::exists(c_ / "out.txt"));

  for (const char* nul : {">nul", ">NUL:", "> Nul", ">nul:"}) {
    run = command({"/C", std::string("C:\\BIN\\SHOWARGS hidden ") + nul}, "typed\n");
    EXPECT_EQ(run.status, 0) << nul;
    EXPECT_EQ(run.out, "") << nul;
  }
  run = command({"/C", "C:\\BIN\\SHOWARGS <nul"}, "typed\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
}

TEST_F(IvraCommandTest, EndsWithTheProgramsExitStatus) {
  ToolResult run = command({"/C", "C:\\BIN\\SHOWARGS"}, "", {{"SHOW_ARGS_EXIT", "7"}});
  EXPECT_EQ(run.status, 7);
  run = command({"/C", ""});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

TEST_F(IvraCommandTest, RefusesWithAMessageAndRunsNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"/C", "C:\\BIN\\NOSUCH x"}, "Bad command or file name\n"},
      {{"/C", "C:\\BIN x"}, "Bad command or file name\n"},
      {{"/C", "echo hello"}, "Bad command or file name\n"},
      {{"/C", "D:\\BIN\\SHOWARGS"}, "Invalid drive\n"},
      {{"/C", "C:\\BIN\\SHOWARGS >D:\\OUT"}, "Invalid drive\n"},
      {{"/C", "C:\\BIN\\SHOWARGS <C:\\MISSING.TXT"}, "File not found\n"},
      {{"/C", "C:\\BIN\\SHOWARGS >C:\\NO\\SUCH\\FOLDER\\OUT"}, "File creation error\n"},
      {{"/C", "C:\\BIN\\SHOWARGS >"}, "Syntax error\n"},
      {{"/C", "C:\\BIN\\SHOWARGS | C:\\BIN\\SHOWARGS"},
       "Pipes are not supported by this command interpreter\n"},
  };
  for (const Case& c : cases) {
    ToolResult run = command(c.args);
    EXPECT_EQ(run.status, 1) << c.args.back();
    EXPECT_EQ(run.out, "") << c.args.back();
    EXPECT_EQ(run.err, c.message) << c.args.back();
  }
}

// A file marked executable that is not a program is refused; it is never
// handed to a host shell to be read as a script.
TEST_F(IvraCommandTest, NeverFallsBackToAHostShell) {
  write_file(c_ / "BIN/SCRIPT", "touch MARK\n", 0755);
  ToolResult run = command({"/C", "C:\\BIN\\SCRIPT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Bad command or file name\n");
  EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
  EXPECT_FALSE(std::filesystem::exists(c_ / "MARK"));
}

// Whether the program can start is known before any redirection target is
// touched: a DOS batch file is no program here, and the file its output was
// sent to keeps what it held.
TEST_F(IvraCommandTest, AProgramThatCannotStartLeavesTheRedirectionTargetAlone) {
  // Neither a host program nor a DOS one: an .EXE without the MZ header.
  write_file(c_ / "BIN/RUN.EXE", "@ECHO OFF\r\nECHO hello\r\n", 0755);
  write_file(c_ / "DATA/keep.txt", "kept\n");
  for (const char* text :
       {"C:\\BIN\\RUN >C:\\DATA\\keep.txt", "C:\\BIN\\RUN.EXE >C:\\DATA\\keep.txt",
        "C:\\BIN\\RUN >C:\\DATA\\NEW.TXT"}) {
    ToolResult run = command({"/C", text});
    EXPECT_EQ(run.status, 1) << text;
    EXPECT_EQ(run.err, "Bad command or file name\n") << text;
  }
  EXPECT_EQ(read_file(c_ / "DATA/keep.txt"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(c_ / "DATA/NEW.TXT"));
}

TEST_F(IvraCommandTest, TheDosDeviceAndPathRules) {
  std::filesystem::create_directories(c_ / "TEMP");
  // NUL in any folder, under any extension: nothing is written anywhere.
  for (const char* nul : {">C:\\TEMP\\NUL", ">NUL.TXT", ">c:\\temp\\nul.lst", "<C:\\TEMP\\NUL"}) {
    ToolResult run = command({"/C", std::string("C:\\BIN\\SHOWARGS hidden ") + nul}, "typed\n");
    EXPECT_EQ(run.status, 0) << nul << run.err;
    EXPECT_EQ(run.out, nul[0] == '>' ? "" : "[hidden]\n") << nul;
  }
  EXPECT_TRUE(std::filesystem::is_empty(c_ / "TEMP"));
  EXPECT_EQ(testing::snapshot(c_.path()).size(), 1u);  // only SHOWARGS

  // Input from a folder is refused before anything runs.
  ToolResult run = command({"/C", "C:\\BIN\\SHOWARGS x <C:\\TEMP"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Access denied\n");

  // A drive's variable set but empty is a mistake, not the host's root.
  run = run_tool({testing::kIvraCommand,
                  {"/C", "C:\\BIN\\SHOWARGS"},
                  {{"IVRA_DRIVE_C", ""}},
                  work_.path(),
                  ""});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "IVRA_DRIVE_C is set but empty; set it to a host folder or unset it\n");
}

// Told to end while its program runs, the interpreter passes the signal on,
// waits for the program and only then dies of it: nothing it started runs
// on after it.
TEST_F(IvraCommandTest, AnEndingSignalGoesOnToTheProgram) {
  write_file(c_ / "BIN/WAITER",
             "#!/bin/sh\n"
             "trap 'kill $s; echo passed > \"$MARK\"; exit 3' TERM HUP\n"
             "sleep 60 & s=$!\n"
             "echo running > \"$MARK.run\"\n"
             "wait $s\n",
             0755);
  for (int signo : {SIGTERM, SIGHUP}) {
    const std::string mark = c_ / ("MARK" + std::to_string(signo));
    testing::RunningTool run({testing::kIvraCommand,
                              {"/C", "C:\\BIN\\WAITER"},
                              {{"IVRA_DRIVE_C", c_.path()}, {"MARK", mark}},
                              work_.path(),
                              ""});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(mark + ".run") && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ASSERT_TRUE(std::filesystem::exists(mark + ".run")) << "the program did not start";
    ASSERT_EQ(::kill(run.pid(), signo), 0);
    const ToolResult result = run.wait();
    EXPECT_EQ(result.status, 128 + signo) << result.err;
    EXPECT_EQ(read_file(mark), "passed\n");
  }
}

TEST_F(IvraCommandTest, WithoutRunSwitchShowsUsage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"C:\\BIN\\SHOWARGS"}, {"/K", "C:\\BIN\\SHOWARGS"}, {"/Cx"}}) {
    ToolResult run = command(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: ivra-command /C TEXT"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
  }
}

// The installer's own command, lower-case names against the board's
// upper-case files, without the installer.
TEST(HookCommandTest, SetsRecord418OnTheDemoBoard) {
  TempFolder board;
  testing::make_demo_board(board.path());
  std::vector<std::pair<std::string, std::string>> env{{"IVRA_DRIVE_C", board.path()}};
  ToolResult run =
      run_tool({testing::kIvraCommand,
                {"/C", "C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\">nul"},
                env,
                board.path(),
                ""});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  ToolResult read =
      run_tool({testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "418"}, env, board.path(), ""});
  EXPECT_EQ(read.out, "!C:\\PPE\\ivra.ppe\n");
}

}  // namespace
}  // namespace ivra::tools
