// ivra-command run as the installer runs it: `ivra-command /C TEXT`, with
// drive C: mapped to a scratch folder that holds the show-args program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/interpreter_status.hpp"
#include "support/leftover_processes.hpp"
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
    test::adopt_orphans();
    std::filesystem::create_directories(c_ / "BIN");
    std::filesystem::copy_file(testing::kShowArgs, c_ / "BIN/SHOWARGS");
  }
  void TearDown() override {
    EXPECT_EQ(test::processes_left_behind(), "") << "left running after the test";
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

// ivra-command tells its own failures on the descriptor the caller names,
// and nothing when the status is the program's; the program gets neither
// the variable nor the descriptor, so its own 127 stays its own.
TEST_F(IvraCommandTest, ItsOwnFailuresAreToldOnTheChannelItIsGiven) {
  constexpr int kChannel = 40;
  write_file(c_ / "BIN/ENDS",
             "#!/bin/sh\n"
             "[ -z \"${IVRA_COMMAND_FAILURE_FD+set}\" ] || exit 1\n"
             "[ -e /proc/self/fd/" +
                 std::to_string(kChannel) +
                 " ] && exit 2\n"
                 "exit 127\n",
             0755);
  struct Case {
    std::string text;
    int status;
    std::string told;
  };
  const Case cases[] = {
      {"C:\\BIN\\ENDS", 127, ""},
      {"C:\\BIN\\NOPE", 127, "127\n"},
      {"C:\\BIN\\ENDS >C:\\NOPE\\OUT.TXT", 122, "122\n"},
      {"E:\\ENDS", 123, "123\n"},
  };
  for (const Case& c : cases) {
    const std::string channel = work_ / "told";
    const int fd = ::open(channel.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, kChannel), kChannel);
    ::close(fd);
    const ToolResult run =
        command({"/C", c.text}, "", {{"IVRA_COMMAND_FAILURE_FD", std::to_string(kChannel)}});
    ::close(kChannel);
    EXPECT_EQ(run.status, c.status) << c.text << ": " << run.err;
    EXPECT_EQ(read_file(channel), c.told) << c.text;
    std::filesystem::remove(channel);
  }
}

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

// The interpreter's own failures end it with statuses of its own, never
// with one its program could have ended with, so that the caller can tell
// "not found" from "the program said no".
TEST_F(IvraCommandTest, RefusesWithAMessageAndAStatusOfItsOwn) {
  using platform::InterpreterStatus;
  struct Case {
    std::vector<std::string> args;
    std::string message;
    InterpreterStatus status;
  };
  // Only an MKPCBTXT.EXE is there that is neither a host program nor a DOS
  // one (no MZ header). A DOS one runs in DOSBox: dos_program_test.cpp.
  write_file(c_ / "PCB/MKPCBTXT.EXE", "not a program", 0755);
  const Case cases[] = {
      {{"/C", "C:\\BIN\\NOSUCH x"}, "Bad command or file name\n", InterpreterStatus::not_found},
      {{"/C", "C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\">nul"},
       "Bad command or file name\n",
       InterpreterStatus::not_found},
      {{"/C", "C:\\BIN x"}, "Bad command or file name\n", InterpreterStatus::not_found},
      {{"/C", "echo hello"}, "Bad command or file name\n", InterpreterStatus::not_found},
      {{"/C", "CON"}, "Bad command or file name\n", InterpreterStatus::not_found},
      {{"/C", "D:\\BIN\\SHOWARGS"}, "Invalid drive\n", InterpreterStatus::drive_error},
      {{"/C", "C:\\BIN\\SHOWARGS >D:\\OUT"}, "Invalid drive\n", InterpreterStatus::drive_error},
      {{"/C", "C:\\BIN\\SHOWARGS <C:\\MISSING.TXT"},
       "File not found\n",
       InterpreterStatus::redirection_failed},
      {{"/C", "C:\\BIN\\SHOWARGS >C:\\NO\\SUCH\\FOLDER\\OUT"},
       "File creation error\n",
       InterpreterStatus::redirection_failed},
      {{"/C", "C:\\BIN\\SHOWARGS >C:\\BIN"},
       "File creation error\n",
       InterpreterStatus::redirection_failed},
      {{"/C", "C:\\BIN\\SHOWARGS >"}, "Syntax error\n", InterpreterStatus::syntax_error},
      {{"/C", "C:\\BIN\\SHOWARGS | C:\\BIN\\SHOWARGS"},
       "Pipes are not supported by this command interpreter\n",
       InterpreterStatus::syntax_error},
  };
  for (const Case& c : cases) {
    ToolResult run = command(c.args);
    EXPECT_EQ(run.status, platform::status_of(c.status)) << c.args.back();
    EXPECT_EQ(run.out, "") << c.args.back();
    EXPECT_EQ(run.err, c.message) << c.args.back();
    // A check meets the same refusal, by the same lookup and with the same
    // words, without running anything.
    std::vector<std::string> check{"--check"};
    check.insert(check.end(), c.args.begin(), c.args.end());
    run = command(check);
    EXPECT_EQ(run.status, platform::status_of(c.status)) << "--check " << c.args.back();
    EXPECT_EQ(run.out, "") << "--check " << c.args.back();
    EXPECT_EQ(run.err, c.message) << "--check " << c.args.back();
  }
  EXPECT_EQ(testing::snapshot(c_.path()).size(), 2u);  // only SHOWARGS and MKPCBTXT.EXE
  for (const char* drive : {"IVRA_DRIVE_C", "IVRA_CURRENT_DRIVE"}) {
    ToolResult run = run_tool(
        {testing::kIvraCommand, {"/C", "C:\\BIN\\SHOWARGS"}, {{drive, ""}}, work_.path(), ""});
    EXPECT_EQ(run.status, platform::status_of(InterpreterStatus::drive_error)) << drive;
    EXPECT_NE(run.err, "") << drive;
  }
}

// A file marked executable that is not a program is refused; it is never
// handed to a host shell to be read as a script.
TEST_F(IvraCommandTest, NeverFallsBackToAHostShell) {
  write_file(c_ / "BIN/SCRIPT", "touch MARK\n", 0755);
  ToolResult run = command({"/C", "C:\\BIN\\SCRIPT"});
  EXPECT_EQ(run.status, 127);
  EXPECT_EQ(run.err, "Bad command or file name\n");
  EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
  EXPECT_FALSE(std::filesystem::exists(c_ / "MARK"));
}

// Whether the program can start is known before any redirection target is
// touched: an .EXE without the MZ header is neither a host program nor a DOS
// one, and the file its output was sent to keeps what it held.
TEST_F(IvraCommandTest, AProgramThatIsNotFoundLeavesTheRedirectionTargetAlone) {
  write_file(c_ / "BIN/RUN.EXE", "@ECHO OFF\r\nECHO hello\r\n", 0755);
  write_file(c_ / "DATA/keep.txt", "kept\n");
  for (const char* text :
       {"C:\\BIN\\RUN >C:\\DATA\\keep.txt", "C:\\BIN\\RUN.EXE >C:\\DATA\\keep.txt",
        "C:\\BIN\\RUN >C:\\DATA\\NEW.TXT"}) {
    ToolResult run = command({"/C", text});
    EXPECT_EQ(run.status, 127) << text;
    EXPECT_EQ(run.err, "Bad command or file name\n") << text;
  }
  EXPECT_EQ(read_file(c_ / "DATA/keep.txt"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(c_ / "DATA/NEW.TXT"));
}

// Programs that look like programs but that exec would refuse, or that would
// die before their first instruction: each is known for what it is before
// the file its output goes to is emptied.
TEST_F(IvraCommandTest, AProgramThatCannotStartLeavesTheRedirectionTargetAlone) {
  const std::string elf = read_file(testing::kShowArgs);
  std::string foreign = elf;
  foreign[18] = static_cast<char>(foreign[18] == '\x3E' ? '\xB7' : '\x3E');  // e_machine
  foreign[19] = '\0';
  write_file(c_ / "BIN/NOINTERP", "#!/no/such/interpreter\necho hi\n", 0755);
  write_file(c_ / "BIN/PASSWD", "#!/etc/passwd\n", 0755);
  write_file(c_ / "BIN/DATAINTERP", "#!" + (c_ / "BIN/DATA") + "\n", 0755);
  write_file(c_ / "BIN/DATA", "not a program\n", 0755);
  write_file(c_ / "BIN/FOREIGN", foreign, 0755);
  write_file(c_ / "BIN/SHORT", elf.substr(0, 40), 0755);
  // Whole headers, cut short in its first loaded segment: exec takes it and
  // the program dies before its first instruction.
  ASSERT_EQ(elf[4], '\x02') << "the cut below reads a 64-bit ELF's header";
  std::uint64_t table = 0;
  std::uint16_t entries = 0;
  std::memcpy(&table, elf.data() + 32, sizeof table);  // e_phoff of a 64-bit ELF
  std::memcpy(&entries, elf.data() + 56, sizeof entries);
  write_file(c_ / "BIN/HALF", elf.substr(0, table + std::uint64_t{entries} * 56 + 16), 0755);
  write_file(c_ / "BIN/LOOP", "#!" + (c_ / "BIN/LOOP") + "\n", 0755);
  // Six scripts each naming the next: one more than the system follows.
  write_file(c_ / "BIN/S0", "#!/bin/sh\necho deep\n", 0755);
  for (int i = 1; i <= 5; ++i) {
    write_file(c_ / ("BIN/S" + std::to_string(i)),
               "#!" + (c_ / ("BIN/S" + std::to_string(i - 1))) + "\n", 0755);
  }
  write_file(c_ / "DATA/keep.txt", "kept\n");
  struct Case {
    const char* program;
    const char* reason;
  };
  const Case cases[] = {
      {"NOINTERP", "its interpreter /no/such/interpreter does not exist"},
      {"PASSWD", "its interpreter /etc/passwd may not be run"},
      {"DATAINTERP", "is not a program"},
      {"FOREIGN", "it is an ELF program for another kind of machine"},
      {"SHORT", "it is a truncated"},
      {"HALF", "it is a truncated"},
      {"LOOP", "more than 4 deep"},
      {"S5", "more than 4 deep"},
  };
  for (const Case& c : cases) {
    for (const char* redirect : {" >C:\\DATA\\keep.txt", " >C:\\DATA\\NEW.TXT"}) {
      const std::string text = std::string("C:\\BIN\\") + c.program + redirect;
      ToolResult run = command({"/C", text});
      EXPECT_EQ(run.status, 126) << text << ": " << run.err;
      EXPECT_EQ(run.err.rfind("Cannot execute " + (c_ / "BIN/") + c.program + ": ", 0), 0u)
          << text << ": " << run.err;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << text << ": " << run.err;
    }
  }
  EXPECT_EQ(read_file(c_ / "DATA/keep.txt"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(c_ / "DATA/NEW.TXT"));

  // Not too strict: a script whose interpreter is a script within the
  // system's depth runs.
  ToolResult run = command({"/C", "C:\\BIN\\S4 >C:\\DATA\\keep.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(c_ / "DATA/keep.txt"), "deep\n");
}

// The DOS devices are devices, never files; a pipe or another special file
// is refused rather than waited on.
TEST_F(IvraCommandTest, DevicesAndSpecialFilesAsRedirections) {
  std::filesystem::create_directories(c_ / "TEMP");
  ASSERT_EQ(::mkfifo((c_ / "TEMP/PIPE").c_str(), 0644), 0);
  ToolResult run = command({"/C", "C:\\BIN\\SHOWARGS shown >CON"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "[shown]\n");
  run = command({"/C", "C:\\BIN\\SHOWARGS <con: >>c:\\temp\\con.txt"}, "typed\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "typed\n");

  struct Case {
    const char* redirect;
    const char* message;
  };
  const Case cases[] = {
      {">PRN", "Not ready error writing device PRN\n"},
      {">>aux", "Not ready error writing device AUX\n"},
      {">C:\\TEMP\\LPT1.TXT", "Not ready error writing device LPT1\n"},
      {">lpt3:", "Not ready error writing device LPT3\n"},
      {">COM4", "Not ready error writing device COM4\n"},
      {"<COM1", "Not ready error reading device COM1\n"},
      {"<prn", "Not ready error reading device PRN\n"},
      {">C:\\TEMP\\PIPE", "Access denied\n"},
      {"<C:\\TEMP\\PIPE", "Access denied\n"},
      {"<C:\\TEMP", "Access denied\n"},
  };
  for (const Case& c : cases) {
    run = command({"/C", std::string("C:\\BIN\\SHOWARGS x ") + c.redirect}, "typed\n");
    EXPECT_EQ(run.status, 122) << c.redirect;
    EXPECT_EQ(run.out, "") << c.redirect;
    EXPECT_EQ(run.err, c.message) << c.redirect;
  }
  // Names that are like devices but are not: ordinary files.
  for (const char* name : {"LPT4", "COM5", "CONSOLE", "PRNT.TXT"}) {
    run = command({"/C", std::string("C:\\BIN\\SHOWARGS x >C:\\TEMP\\") + name});
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(read_file(c_ / (std::string("TEMP/") + name)), "[x]\n") << name;
  }
  auto files = testing::snapshot(c_ / "TEMP");
  EXPECT_EQ(files.size(), 4u);
  EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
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
  EXPECT_EQ(run.status, 122);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Access denied\n");

  // A drive's variable set but empty is a mistake, not the host's root.
  run = run_tool({testing::kIvraCommand,
                  {"/C", "C:\\BIN\\SHOWARGS"},
                  {{"IVRA_DRIVE_C", ""}},
                  work_.path(),
                  ""});
  EXPECT_EQ(run.status, 123);
  EXPECT_EQ(run.err, "IVRA_DRIVE_C is set but empty; set it to a host folder or unset it\n");
}

// Told to end while its program runs, the interpreter passes the signal on
// and waits for the program. A program that ends of itself then has its
// status told (whoever ran the command learns whether the work was done);
// one that dies of the signal leaves the interpreter to die of it too.
// Either way nothing it started runs on after it.
TEST_F(IvraCommandTest, AnEndingSignalGoesOnToTheProgram) {
  write_file(c_ / "BIN/WAITER",
             "#!/bin/sh\n"
             "trap 'kill $s; echo passed > \"$MARK\"; exit 3' TERM HUP\n"
             // "running" once the background program says it runs: until
             // then the trap could not end it.
             "sh -c 'echo > \"$1.bg\"; exec sleep 60' sh \"$MARK\" \\\n"
             "  < /dev/null > /dev/null 2>&1 & s=$!\n"
             "until [ -e \"$MARK.bg\" ]; do :; done\n"
             "echo running > \"$MARK.run\"\n"
             "wait $s\n",
             0755);
  write_file(c_ / "BIN/DIER",
             "#!/bin/sh\n"
             "echo running > \"$MARK.run\"\n"
             "sleep 60\n",
             0755);
  struct Case {
    const char* program;
    int signo;
    int status;
  };
  for (const Case& c : {Case{"WAITER", SIGTERM, 3}, Case{"WAITER", SIGHUP, 3},
                        Case{"DIER", SIGTERM, 128 + SIGTERM}, Case{"DIER", SIGHUP, 128 + SIGHUP}}) {
    SCOPED_TRACE(std::string(c.program) + " " + sigabbrev_np(c.signo));
    const std::string mark = c_ / (std::string(c.program) + std::to_string(c.signo));
    testing::RunningTool run({testing::kIvraCommand,
                              {"/C", std::string("C:\\BIN\\") + c.program},
                              {{"IVRA_DRIVE_C", c_.path()}, {"MARK", mark}},
                              work_.path(),
                              ""});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(mark + ".run") && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ASSERT_TRUE(std::filesystem::exists(mark + ".run")) << "the program did not start";
    ASSERT_EQ(::kill(run.pid(), c.signo), 0);
    const ToolResult result = run.wait();
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.status == 3) {
      EXPECT_EQ(read_file(mark), "passed\n");
    }
  }
}

// An interrupt while the program runs is taken as a command interpreter
// takes it: the program ends first (a Ctrl+C typed at the terminal has
// reached it already; a SIGINT for the interpreter alone is passed on to
// everything the program started), and the interpreter then ends as the
// program did: of the interrupt, or with the status of a program that
// caught it and ended of itself. Nothing the program started runs on.
TEST_F(IvraCommandTest, AnInterruptEndsTheProgramFirst) {
  // The sleep is the program itself, and a process of its own below it.
  write_file(c_ / "BIN/DIER",
             "#!/bin/sh\n"
             "sh -c 'echo > \"$1.bg\"; exec sleep 60' sh \"$MARK\" < /dev/null &\n"
             "until [ -e \"$MARK.bg\" ]; do :; done\n"
             "echo running > \"$MARK.run\"\n"
             "exec sleep 60\n",
             0755);
  // Tidies up on the interrupt only, and says so.
  write_file(c_ / "BIN/TIDIER",
             "#!/bin/sh\n"
             "trap 'echo tidied > \"$MARK\"; exit 3' INT\n"
             "echo running > \"$MARK.run\"\n"
             "while :; do sleep 1; done\n",
             0755);
  enum class Sent { to_the_interpreter, to_its_group, typed };
  struct Case {
    const char* program;
    Sent sent;
    int status;
  };
  const Case cases[] = {
      {"DIER", Sent::to_the_interpreter, 128 + SIGINT},
      {"DIER", Sent::to_its_group, 128 + SIGINT},
      {"DIER", Sent::typed, 128 + SIGINT},
      {"TIDIER", Sent::to_the_interpreter, 3},
      {"TIDIER", Sent::typed, 3},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " case " + std::to_string(n));
    const std::string mark = c_ / ("MARK" + std::to_string(n++));
    const std::vector<std::string> args{"/C", std::string("C:\\BIN\\") + c.program};
    const std::vector<std::pair<std::string, std::string>> env{{"IVRA_DRIVE_C", c_.path()},
                                                               {"MARK", mark}};
    const auto started = [&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!std::filesystem::exists(mark + ".run") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return std::filesystem::exists(mark + ".run");
    };
    int status = -1;
    if (c.sent == Sent::typed) {
      const testing::OnTerminal run(testing::kIvraCommand, args, env, work_.path());
      ASSERT_TRUE(started()) << "the program did not start";
      run.type("\x03");
      status = run.wait();
    } else {
      testing::ToolCall call{testing::kIvraCommand, args, env, work_.path(), ""};
      call.new_session = c.sent == Sent::to_its_group;
      testing::RunningTool run(call);
      ASSERT_TRUE(started()) << "the program did not start";
      ASSERT_EQ(::kill(c.sent == Sent::to_its_group ? -run.pid() : run.pid(), SIGINT), 0);
      status = run.wait().status;
    }
    EXPECT_EQ(status, c.status);
    if (c.status == 3) {
      EXPECT_EQ(read_file(mark), "tidied\n");
    }
    EXPECT_EQ(test::processes_left_behind(std::chrono::milliseconds(0)), "")
        << "left running after the interpreter ended";
  }
}

// A Ctrl+C typed at the terminal is the program's to answer: ivra-command
// does not pass it on a second time, nor kill a program that takes longer
// than the grace to finish after it.
TEST_F(IvraCommandTest, ATypedCtrlCLeavesTheProgramItsTime) {
  const std::string mark = c_ / "MARK";
  // A second longer than the 5 s grace of ivra-command(1).
  const int seconds = 6;
  // From the Ctrl+C on, deaf to interrupts, and slower than the grace.
  write_file(c_ / "BIN/SLOW",
             "#!/bin/sh\n"
             "trap 'trap \"\" INT; t=1' INT\n"
             "echo running > \"$MARK.run\"\n"
             "while [ -z \"$t\" ]; do sleep 0.05; done\n"
             "sleep " +
                 std::to_string(seconds) +
                 "\n"
                 "echo done > \"$MARK\"\n"
                 "exit 4\n",
             0755);
  const testing::OnTerminal run(testing::kIvraCommand, {"/C", "C:\\BIN\\SLOW"},
                                {{"IVRA_DRIVE_C", c_.path()}, {"MARK", mark}}, work_.path());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(mark + ".run") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(std::filesystem::exists(mark + ".run")) << "the program did not start";
  run.type("\x03");
  EXPECT_EQ(run.wait(), 4) << "the program was ended";
  EXPECT_EQ(read_file(mark), "done\n");
}

// A check names the file a run would start, and runs nothing: no output
// of the program, no redirection target made or emptied.
TEST_F(IvraCommandTest, ACheckNamesTheProgramAndRunsNothing) {
  write_file(c_ / "OLD.TXT", "kept\n", 0644);
  const std::string showargs = (std::filesystem::path(c_.path()) / "BIN/SHOWARGS").string();
  for (const std::string text :
       {"c:\\bin\\showargs one two", "C:\\BIN\\SHOWARGS >C:\\NEW.TXT",
        "C:\\BIN\\SHOWARGS >C:\\OLD.TXT <C:\\OLD.TXT", "C:\\BIN\\SHOWARGS >nul"}) {
    ToolResult run = command({"--check", "/C", text});
    EXPECT_EQ(run.status, 0) << text << "\n" << run.err;
    EXPECT_EQ(run.out, showargs + "\n") << text;
    EXPECT_EQ(run.err, "") << text;
  }
  EXPECT_FALSE(std::filesystem::exists(c_ / "NEW.TXT"));
  EXPECT_EQ(read_file(c_ / "OLD.TXT"), "kept\n");
  EXPECT_TRUE(std::filesystem::is_empty(work_.path()));
}

TEST_F(IvraCommandTest, WithoutRunSwitchShowsUsage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"C:\\BIN\\SHOWARGS"}, {"/K", "C:\\BIN\\SHOWARGS"}, {"/Cx"}}) {
    ToolResult run = command(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: ivra-command [--check] /C TEXT"), std::string::npos);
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
