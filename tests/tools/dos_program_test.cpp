// DOS programs run through ivra-command in the real DOS emulator, headless:
// the tests' own small programs (tests/tools/dos), assembled with nasm.
// Each run costs the emulator's start, about a second.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tool_test_support.hpp"
#include "tools/private_folder.hpp"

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

// 122 to 127 are also the interpreter's own statuses: the program's are told
// all the same.
INSTANTIATE_TEST_SUITE_P(Levels, DosErrorlevelTest,
                         ::testing::Values(0, 1, 3, 122, 123, 124, 125, 126, 127, 255));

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

// The batch file's errorlevel is its last program's, also when it ends
// with EXIT, which ends it there; what it writes is its standard output.
TEST_F(DosProgramTest, ABatchFileCallsADosProgramAndEndsAtExit) {
  write_file(c_ / "DOS/RUN.BAT",
             "@ECHO OFF\r\nECHO before %1\r\nC:\\DOS\\TAIL3 from the batch file\r\nEXIT\r\n"
             "ECHO after\r\nC:\\DOS\\TAIL0 after EXIT\r\n");
  ToolResult run = command("C:\\DOS\\RUN 50%");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "before 50%\r\n");
  EXPECT_EQ(read_file(c_ / "TAIL.OUT"), recorded(" from the batch file"));
}

// No shell reads the command: a slash, a folder named as one of the
// emulator's own commands and a tail of 126 bytes, DOS's most, reach the
// program as written.
TEST_F(DosProgramTest, TheProgramRunsAsNamedWithItsWholeTail) {
  fs::create_directories(c_ / "TYPE");
  fs::copy_file(c_ / "DOS/TAIL3.COM", c_ / "TYPE/TAIL3.COM");
  const std::string longest = " " + std::string(120, 'x') + "/i:41";
  ASSERT_EQ(longest.size(), 126U);
  struct Case {
    std::string text;
    std::string tail;
  };
  for (const Case& c : {Case{"C:/DOS/TAIL3 a/b", " a/b"}, Case{"TYPE\\TAIL3 x", " x"},
                        Case{"C:\\DOS\\TAIL3" + longest, longest}}) {
    ToolResult run = command(c.text);
    EXPECT_EQ(run.status, 3) << c.text << ": " << run.err;
    EXPECT_EQ(read_file(c_ / "TAIL.OUT"), recorded(c.tail)) << c.text;
    fs::remove(c_ / "TAIL.OUT");
  }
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

// What a program shows through the video BIOS and in video memory is seen,
// and, with no terminal, standard input's bytes are its keys: the final
// screen follows its standard output as text.
TEST_F(DosProgramTest, TheScreenIsSeenAndStandardInputIsTheKeys) {
  ToolCall banner = call("C:\\DOS\\BANNER");
  banner.input = "A";
  ToolResult run = run_tool(banner);
  EXPECT_EQ(run.status, 'A') << run.err;
  EXPECT_EQ(run.out, "HELLO\n          VIDEO\nA\n");
  EXPECT_EQ(run.err, "");

  // A graphics mode is said, once, and the run goes on.
  ToolCall graphics = call("C:\\DOS\\GRAPHICS");
  graphics.input = "k";
  run = run_tool(graphics);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "(The DOS program switched to graphics mode 13h, which is not shown here.)\nBACK\n");

  // Handle 2 is DOS's screen, also with standard output sent to NUL.
  run = command("C:\\DOS\\STDERR >nul");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "to standard error\n");
}

// The processes that run in a folder under `folder`, or name it in their
// command line: the emulator, which runs in its private folder.
std::vector<std::string> processes_in(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
    std::string cmdline;
    try {
      cmdline = read_file(entry.path().string() + "/cmdline");
    } catch (...) {
      continue;
    }
    // ivra-command itself names the folder only in its TMPDIR.
    if ((!error && cwd.string().starts_with(folder + "/")) ||
        cmdline.find(folder + "/") != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

bool process_running_with(const std::string& folder) {
  return !processes_in(folder).empty();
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

// Whether the emulator running in a folder under `folder` catches SIGINT
// by now (SDL's handler, set early in its start).
bool catches_interrupt(const std::string& folder) {
  for (const std::string& process : processes_in(folder)) {
    try {
      const std::string status = read_file(process + "/status");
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

// Each name reaches, in DOS, the very file the host lookup finds, or the
// command is refused with nothing run: on a board with a long name beside
// its 8.3 twin, a name DOS would cut to another's, a long file name and
// names that differ only in letter case.
TEST_F(DosProgramTest, NamesReachTheFileTheHostFindsOrAreRefused) {
  write_file(c_ / "PCB/GEN/PCBTEXT.ORG", "the original\r\n");
  write_file(c_ / "BOARDDATA/PCB/GEN/pcbtext", "the named board\r\n");
  write_file(c_ / "BOARDDAT/PCB/GEN/pcbtext", "the other board\r\n");
  write_file(c_ / "verylongfilename1.txt", "a long name\r\n");
  write_file(c_ / "readme.txt", "lower\r\n");
  write_file(c_ / "README.TXT", "upper\r\n");
  fs::copy_file(c_ / "DOS/TAIL3.COM", c_ / "BOARDDATA/PCB/tail3.com");
  // The board's files, without the programs.
  const auto texts = [this] {
    auto files = testing::snapshot(c_.path());
    std::erase_if(files, [](const auto& file) {
      return file.first.ends_with(".COM") || file.first.ends_with(".com") ||
             file.first.ends_with(".EXE");
    });
    return files;
  };
  const auto before = texts();
  struct Case {
    std::string text;
    int status;
    std::string out;
    std::string err;
    std::string file;   // the one file changed, below drive C:; empty: none
    std::string bytes;  // what it holds then
  };
  const std::string hello = "Hello from DOS\r\n";
  const Case cases[] = {
      {"C:\\DOS\\PRINT >C:\\PCB\\GEN\\PCBTEXT.ORGX", 0, "", "", "PCB/GEN/PCBTEXT.ORGX", hello},
      {"C:\\DOS\\PRINT >C:\\BOARDDATA\\PCB\\GEN\\pcbtext", 0, "", "", "BOARDDATA/PCB/GEN/pcbtext",
       hello},
      {"C:\\DOS\\TAIL0 C:\\BOARDDATA\\PCB\\GEN\\pcbtext /i:418", 126, "",
       "DOS cannot reach C:\\BOARDDATA\\PCB\\GEN\\pcbtext, which the command names: BOARDDATA "
       "is not a DOS name (8 characters, a dot and 3 more, at most)\n",
       "", ""},
      {"C:\\DOS\\CAT <C:\\verylongfilename1.txt", 0, "a long name\r\n", "", "", ""},
      {"C:\\DOS\\PRINT >C:\\verylongfilename1.txt", 0, "", "", "verylongfilename1.txt", hello},
      {"C:\\DOS\\CAT <C:\\readme.txt", 122, "",
       "DOS cannot tell which file C:\\readme.txt is: README.TXT and readme.txt in C:\\ are one "
       "name to DOS\n",
       "", ""},
      {"C:\\DOS\\PRINT >c:\\Readme.txt", 122, "",
       "DOS cannot tell which file c:\\Readme.txt is: README.TXT and readme.txt in C:\\ are one "
       "name to DOS\n",
       "", ""},
      // The program in a long folder runs from a drive of its own.
      {"C:\\BOARDDATA\\PCB\\tail3 x", 3, "", "", "TAIL.OUT", recorded(" x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ToolResult run = command(c.text, {{"IVRA_DOS_TIMEOUT", "20"}});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    auto expected = before;
    if (!c.file.empty()) expected[c.file] = c.bytes;
    EXPECT_EQ(texts(), expected);
    if (!c.file.empty()) write_file(c_ / c.file, before.count(c.file) ? before.at(c.file) : "");
    fs::remove(c_ / "TAIL.OUT");
    fs::remove(c_ / "PCB/GEN/PCBTEXT.ORGX");
  }
}

TEST_F(DosProgramTest, ATailIsWholeOrRefused) {
  // 126 bytes, DOS's whole tail, blank first, arrive as they are.
  const std::string longest = " " + std::string(125, 'x');
  ToolResult run = command("C:\\DOS\\TAIL0" + longest);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(c_ / "TAIL.OUT"), recorded(longest));
  fs::remove(c_ / "TAIL.OUT");

  run = command("C:\\DOS\\TAIL0" + longest + "y");
  EXPECT_EQ(run.status, 125);
  EXPECT_EQ(run.err, "The command tail is 127 bytes; DOS carries 126 at most\n");
  EXPECT_FALSE(fs::exists(c_ / "TAIL.OUT"));

  // An escape and a Ctrl+Z arrive: no shell reads the tail. A batch file's
  // tail, which goes through a line of DOSBox's shell, which drops a Ctrl+Z,
  // is refused with one.
  for (const char* control : {"\x1B", "\x1A"}) {
    run = command(std::string("C:\\DOS\\TAIL0 a") + control + "b");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(c_ / "TAIL.OUT"), recorded(std::string(" a") + control + "b"));
    fs::remove(c_ / "TAIL.OUT");
  }
  write_file(c_ / "DOS/RUN.BAT", "@C:\\DOS\\TAIL0 %1\r\n");
  run = command(
      "C:\\DOS\\RUN a\x1A"
      "b");
  EXPECT_EQ(run.status, 125);
  EXPECT_EQ(run.err,
            "The command tail holds a Ctrl+Z, which DOS's shell drops from a batch file's line\n");
  EXPECT_FALSE(fs::exists(c_ / "TAIL.OUT"));
}

// Drive folders whose host paths DOSBox's mount line would expand (%),
// split (a blank) or overflow on (over 236 bytes), mounted through links.
TEST_F(DosProgramTest, AnyHostFolderIsADrive) {
  const std::string odd =
      c_ / ("50%PATH% and more/" + std::string(120, 'l') + "/" + std::string(120, 'm') + "/board");
  fs::create_directories(odd);
  fs::copy(c_ / "DOS", odd + "/DOS");
  ToolResult run = command("C:\\DOS\\TAIL3 odd", {{"IVRA_DRIVE_C", odd}});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(read_file(odd + "/TAIL.OUT"), recorded(" odd"));
  fs::remove_all(c_ / "50%PATH% and more");
}

// A file that DOS removes and makes anew keeps its host name, owner and
// mode; the owner only when this runs as root, which can give it another.
TEST_F(DosProgramTest, AFileDosRewritesKeepsItsNameOwnerAndMode) {
  write_file(c_ / "pcbtext", "the old text\r\n", 0660);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((c_ / "pcbtext").c_str(), 65534, 65534), 0);
  }
  const ToolResult run = command("C:\\DOS\\REWRITE");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(c_ / "PCBTEXT"));
  EXPECT_EQ(read_file(c_ / "pcbtext"), "rewritten by DOS\r\n");
  struct stat info {};
  ASSERT_EQ(::stat((c_ / "pcbtext").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660U);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534U);
    EXPECT_EQ(info.st_gid, 65534U);
  }
}

// kill -9 of ivra-command while the program waits: the emulator dies with
// it, and the private folder it could not remove is removed by the next run.
TEST_F(DosProgramTest, NothingIsLeftAfterAKill) {
  RunningTool tool(call("C:\\DOS\\HANG", {{"IVRA_DOS_TIMEOUT", "3600"}}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!catches_interrupt(tmp_.path()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(catches_interrupt(tmp_.path())) << "the emulator did not start";
  ASSERT_EQ(::kill(tool.pid(), SIGKILL), 0);
  EXPECT_EQ(tool.wait().status, 128 + SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  while (process_running_with(tmp_.path()) &&
         std::chrono::steady_clock::now() < killed + std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(1))
      << "the emulator outlived ivra-command by a second";
  for (const std::string& left : processes_in(tmp_.path()))  // not to leave it running
    ::kill(std::stoi(fs::path(left).filename().string()), SIGKILL);
  EXPECT_FALSE(fs::is_empty(tmp_.path()));

  // Another run's live folder beside it is left alone; one whose maker's
  // number now runs another process (started at another time) is not.
  const auto stamped = [this](unsigned long long start) {
    return tmp_ / (std::string(kPrivateFolderPrefix) + std::to_string(::getpid()) + "-" +
                   std::to_string(start) + "-abcdef");
  };
  const std::string live = stamped(process_start_time(::getpid()));
  fs::create_directories(live);
  fs::create_directories(stamped(process_start_time(::getpid()) - 1) + "/DRIVES");
  const ToolResult run = command("C:\\DOS\\PRINT");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(tmp_.path()), {}),
            std::vector<fs::path>{live});
  fs::remove(live);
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
