// DOS programs run through ivra-command in the real DOS emulator, headless:
// the tests' own small programs (tests/tools/dos), assembled with nasm.
// Each run costs the emulator's start, about a second.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_test_support.hpp"

namespace ivra::tools {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_tool;
using testing::RunningTool;
using testing::TempFolder;
using testing::ToolCall;
using testing::ToolResult;
using testing::write_file;

constexpr const char* kDosPrograms = DOS_PROGRAMS_DIR;

// What TAILn.COM writes down: the count byte, the tail, the carriage return.
std::string recorded(const std::string& tail) {
  return std::string(1, static_cast<char>(tail.size())) + tail + "\r";
}

bool emulator_installed() {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (::access((std::string(folder) + "/dosbox").c_str(), X_OK) == 0) return true;
  return false;
}

// Drive C: holds the DOS programs in C:\DOS. The emulator's private folder
// is made in a TMPDIR of the test's own and its HOME is another one: both
// must be empty after every run, as must the working folder.
class DosProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(kDosPrograms).empty())
      GTEST_SKIP() << "nasm was not found when the tests were built, so there are no DOS "
                      "programs to run (scripts/setup.sh test installs nasm and dosbox)";
    if (!emulator_installed())
      GTEST_SKIP() << "dosbox is not installed (scripts/setup.sh test installs it)";
    fs::create_directories(c_ / "DOS");
    for (const auto& entry : fs::directory_iterator(kDosPrograms))
      fs::copy_file(entry.path(), c_ / ("DOS/" + entry.path().filename().string()));
  }

  void TearDown() override {
    if (IsSkipped()) return;
    EXPECT_TRUE(fs::is_empty(tmp_.path())) << "the emulator's private folder was left behind";
    EXPECT_TRUE(fs::is_empty(home_.path())) << "the emulator wrote to the home folder";
    EXPECT_TRUE(fs::is_empty(work_.path())) << "something appeared in the working folder";
  }

  ToolCall call(const std::string& text,
                std::vector<std::pair<std::string, std::string>> env = {}) {
    env.emplace_back("IVRA_DRIVE_C", c_.path());
    env.emplace_back("TMPDIR", tmp_.path());
    env.emplace_back("HOME", home_.path());
    return {testing::kIvraCommand, {"/C", text}, std::move(env), work_.path(), ""};
  }
  ToolResult command(const std::string& text,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    return run_tool(call(text, std::move(env)));
  }

  TempFolder c_;
  TempFolder tmp_;
  TempFolder home_;
  TempFolder work_;
};

TEST_F(DosProgramTest, TheCommandTailArrivesByteForByte) {
  // Quotes, runs of blanks, what a batch file would expand (%), a slash
  // switch and a code page 437 byte, as the installer's command has them.
  const std::string tail = " C:\\PCB\\GEN\\pcbtext /i:418  \"!C:\\PPE\\ivra.ppe\" %PATH% 50% \x82";
  ToolResult run = command("C:\\DOS\\TAIL0" + tail);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file(c_ / "TAIL.OUT"), recorded(tail));
}

class DosErrorlevelTest : public DosProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(DosErrorlevelTest, TheErrorlevelIsTheExitStatus) {
  const std::string text = "dos\\tail" + std::to_string(GetParam()) + " level";
  ToolResult run = command(text);
  EXPECT_EQ(run.status, GetParam()) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(c_ / "TAIL.OUT"), recorded(" level"));
}

INSTANTIATE_TEST_SUITE_P(Levels, DosErrorlevelTest, ::testing::Values(0, 1, 3, 255));

TEST_F(DosProgramTest, StandardOutputAndRedirectionsGoThroughDos) {
  // PRINT.EXE is an MZ program, found by the search as C:\DOS\PRINT.EXE.
  ToolResult run = command("C:\\DOS\\PRINT");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Hello from DOS\r\n");

  run = command("C:\\DOS\\PRINT >nul");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");

  // CON is this interpreter's own standard output, not DOS's unseen screen.
  run = command("C:\\DOS\\PRINT >CON");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Hello from DOS\r\n");

  // Refused as for a host program, before DOS runs.
  run = command("C:\\DOS\\PRINT >PRN");
  EXPECT_EQ(run.status, 122);
  EXPECT_EQ(run.err, "Not ready error writing device PRN\n");

  fs::create_directories(c_ / "OUT");
  write_file(c_ / "OUT/old.txt", "an older and longer text\r\n");
  run = command("C:\\DOS\\PRINT >c:\\out\\old.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file(c_ / "OUT/old.txt"), "Hello from DOS\r\n");

  write_file(c_ / "IN.TXT", "typed into DOS\r\nsecond line\r\n");
  run = command("C:\\DOS\\CAT <C:\\IN.TXT");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "typed into DOS\r\nsecond line\r\n");
}

TEST_F(DosProgramTest, ABatchFileCallsADosProgram) {
  write_file(c_ / "DOS/RUN.BAT", "@ECHO OFF\r\nC:\\DOS\\TAIL3 from the batch file\r\n");
  ToolResult run = command("C:\\DOS\\RUN");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(read_file(c_ / "TAIL.OUT"), recorded(" from the batch file"));
}

TEST_F(DosProgramTest, AProgramThatNeverEndsIsEndedAtTheBound) {
  const auto start = std::chrono::steady_clock::now();
  ToolResult run = command("C:\\DOS\\HANG", {{"IVRA_DOS_TIMEOUT", "2"}});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.err,
            "C:\\DOS\\HANG did not end within 2 s and was ended (IVRA_DOS_TIMEOUT sets the "
            "bound)\n");
  // Ended at the bound, not by the test's own time-out.
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_LT(took, std::chrono::seconds(60));

  run = command("C:\\DOS\\HANG", {{"IVRA_DOS_TIMEOUT", "soon"}});
  EXPECT_EQ(run.status, 126);
  EXPECT_EQ(run.err,
            "IVRA_DOS_TIMEOUT must be a whole number of seconds from 1 to 86400, not \"soon\"\n");
}

// Whether any process still runs with `needle` in its command line.
bool process_running_with(const std::string& needle) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline;
    try {
      cmdline = read_file(entry.path().string() + "/cmdline");
    } catch (...) {
      continue;
    }
    if (cmdline.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST_F(DosProgramTest, AnEndingSignalReachesTheEmulator) {
  // Any signal that would end ivra-command ends the emulator first.
  for (int signo : {SIGTERM, SIGHUP, SIGUSR1}) {
    RunningTool tool(call("C:\\DOS\\HANG"));
    // The emulator runs once its private folder is there; give it time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::is_empty(tmp_.path()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(fs::is_empty(tmp_.path()));
    ::kill(tool.pid(), signo);
    ToolResult run = tool.wait();
    EXPECT_EQ(run.status, 128 + signo);
    EXPECT_FALSE(process_running_with(tmp_.path())) << "the emulator outlived ivra-command";
  }
}

// An interrupt, for ivra-command alone (kill -INT) or for its whole process
// group (as a Ctrl+C at a shell's prompt sends it): the emulator is ended
// first, the private folder removed, and ivra-command dies of the interrupt.
TEST_F(DosProgramTest, AnInterruptEndsTheEmulatorAndLeavesNothingBehind) {
  for (const bool group : {false, true}) {
    SCOPED_TRACE(group ? "to the process group" : "to ivra-command alone");
    ToolCall hang = call("C:\\DOS\\HANG");
    hang.new_session = group;
    RunningTool tool(hang);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!process_running_with(tmp_.path()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(process_running_with(tmp_.path())) << "the emulator did not start";
    ASSERT_EQ(::kill(group ? -tool.pid() : tool.pid(), SIGINT), 0);
    const ToolResult run = tool.wait();
    EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
    EXPECT_FALSE(process_running_with(tmp_.path())) << "the emulator outlived ivra-command";
    EXPECT_TRUE(fs::is_empty(tmp_.path())) << "the private folder was left behind";
  }
}

// Whether the emulator running with `needle` in its command line catches
// SIGINT by now (SDL's handler, set early in its start).
bool catches_interrupt(const std::string& needle) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    try {
      if (read_file(entry.path().string() + "/cmdline").find(needle) == std::string::npos) continue;
      const std::string status = read_file(entry.path().string() + "/status");
      const std::size_t at = status.find("SigCgt:");
      if (at == std::string::npos) continue;
      return (std::stoull(status.substr(at + 7), nullptr, 16) & (1ULL << (SIGINT - 1))) != 0;
    } catch (...) {
      continue;
    }
  }
  return false;
}

// A Ctrl+C typed at the terminal while DOSBox starts up, which has its
// handler by then but does not act on it yet: passed on all the same, and
// the emulator killed after its grace, not left to run until the bound (an
// hour here).
TEST_F(DosProgramTest, ACtrlCTypedAsTheEmulatorStartsEndsIt) {
  const ToolCall hang = call("C:\\DOS\\HANG", {{"IVRA_DOS_TIMEOUT", "3600"}});
  const testing::OnTerminal tool(hang.program, hang.args, hang.env, hang.working_folder);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!catches_interrupt(tmp_.path()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(catches_interrupt(tmp_.path())) << "the emulator did not start";
  tool.type("\x03");
  EXPECT_EQ(tool.wait(), 128 + SIGINT);
  EXPECT_FALSE(process_running_with(tmp_.path())) << "the emulator outlived ivra-command";
}

TEST_F(DosProgramTest, TheCurrentDriveMustBeMapped) {
  for (const bool check : {false, true}) {
    ToolCall c = call("C:\\DOS\\PRINT", {{"IVRA_CURRENT_DRIVE", "D:"}});
    if (check) c.args.insert(c.args.begin(), "--check");
    ToolResult run = run_tool(c);
    EXPECT_EQ(run.status, 126) << check;
    EXPECT_EQ(run.err,
              "C:\\DOS\\PRINT is a DOS program, and DOS needs its current drive D: mapped to a "
              "folder (IVRA_DRIVE_D)\n");
  }
}

// A check finds the DOS program as a run would and starts no emulator (the
// private folder under TMPDIR is never made).
TEST_F(DosProgramTest, ACheckFindsTheDosProgramAndStartsNothing) {
  ToolCall c = call("c:\\dos\\print >C:\\OUT.TXT");
  c.args.insert(c.args.begin(), "--check");
  ToolResult run = run_tool(c);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, (c_ / "DOS/PRINT.EXE") + "\n");
  EXPECT_FALSE(fs::exists(c_ / "OUT.TXT"));
}

// Needs no emulator and no nasm: any file named .COM is a DOS program.
TEST(DosEmulatorMissingTest, SaysBadCommandAndNamesThePackage) {
  TempFolder c;
  TempFolder tmp;
  write_file(c / "PCB/MKPCBTXT.COM", "\xB4\x4C\xCD\x21");
  ToolResult run =
      run_tool({testing::kIvraCommand,
                {"/C", "C:\\PCB\\MKPCBTXT x >C:\\NEW.TXT"},
                {{"IVRA_DRIVE_C", c.path()}, {"PATH", tmp.path()}, {"TMPDIR", tmp.path()}},
                "",
                ""});
  EXPECT_EQ(run.status, 127);
  EXPECT_EQ(run.err,
            "Bad command or file name\n"
            "C:\\PCB\\MKPCBTXT is a DOS program; running it needs DOSBox, from the Debian "
            "package dosbox\n");
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  EXPECT_FALSE(fs::exists(c / "NEW.TXT"));
  // A check meets the same refusal.
  ToolResult check =
      run_tool({testing::kIvraCommand,
                {"--check", "/C", "C:\\PCB\\MKPCBTXT x >C:\\NEW.TXT"},
                {{"IVRA_DRIVE_C", c.path()}, {"PATH", tmp.path()}, {"TMPDIR", tmp.path()}},
                "",
                ""});
  EXPECT_EQ(check.status, 127);
  EXPECT_EQ(check.err, run.err);
}

}  // namespace
}  // namespace ivra::tools
