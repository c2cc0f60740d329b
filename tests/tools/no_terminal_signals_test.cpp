// ivra-install with no controlling terminal (as under cron or setsid, the
// answers coming down a pipe), ended by a signal: at a question, or while
// the command runs. Each way it writes its outcome line, dies of the
// signal, and leaves nothing of the command running to change the board
// behind the line's back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tool_test_support.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::RunningTool;
using testing::TempFolder;
using testing::ToolResult;
using testing::write_file;

constexpr std::size_t kRecord = 80;
const std::string kHooked = "!C:\\PPE\\ivra.ppe";

// Polls `done` for up to a minute: a loaded machine is slow, never this slow.
bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

bool gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The process's state letter from /proc (S: asleep, waiting for something).
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

// The process doing the installer's work: the child of the same name that
// the process started watches over.
pid_t worker_of(pid_t pid) {
  const auto name = [](pid_t p) {
    std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
    std::string text;
    std::getline(comm, text);
    return text;
  };
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  while (children >> child)
    if (name(child) == name(pid)) return child;
  return pid;
}

// The answers' pipe: the installer reads one end, the test writes the other
// and keeps it open, so that the installer waits at its next question.
class AnswerPipe {
 public:
  AnswerPipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  AnswerPipe(const AnswerPipe&) = delete;
  AnswerPipe& operator=(const AnswerPipe&) = delete;
  ~AnswerPipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int read_end() const { return fds_[0]; }
  void write(const std::string& bytes) const {
    if (::write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write to the answers' pipe");
  }
  // Everything written has been read.
  bool drained() const {
    int left = 0;
    return ::ioctl(fds_[0], FIONREAD, &left) == 0 && left == 0;
  }

 private:
  int fds_[2] = {-1, -1};
};

class WithoutTerminalBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::make_demo_board(board_.path());
    original_ = record_418();
  }

  // The board's utility made a slow one: it says it has started, waits 3 s
  // (ignoring SIGTERM when asked to), then does the real work.
  // The board's utility made one that does the real work first, says so,
  // and then runs on for a minute.
  void lingering_utility() {
    write_file(board_ / "PCB/MKPCBTXT",
               "#!/bin/sh\n" + std::string(testing::kMkpcbtxt) + " \"$@\" || exit\necho $$ > " +
                   started() + ".new && mv " + started() + ".new " + started() +
                   "\nexec sleep 60\n",
               0755);
  }

  // The board's utility made one that, once asked to end, needs all but
  // half a second of the command interpreter's grace to finish its work.
  void patient_utility() {
    write_file(board_ / "PCB/MKPCBTXT",
               "#!/bin/sh\nexec 2>/dev/null\ntrap 'asked=1' TERM\necho $$ > " + started() +
                   ".new && mv " + started() + ".new " + started() +
                   "\nuntil [ -n \"$asked\" ]; do sleep 0.05; done\nsleep 4.5\nexec " +
                   testing::kMkpcbtxt + " \"$@\"\n",
               0755);
  }

  void slow_utility(bool ignores_termination) {
    write_file(board_ / "PCB/MKPCBTXT",
               "#!/bin/sh\n" + std::string(ignores_termination ? "trap '' TERM\n" : "") +
                   "echo $$ > " + started() + ".new && mv " + started() + ".new " + started() +
                   "\nsleep 3\nexec " + testing::kMkpcbtxt + " \"$@\"\n",
               0755);
  }

  RunningTool start(const AnswerPipe& answers) const {
    testing::ToolCall call{IVRA_INSTALL_PATH,
                           {},
                           {{"COMSPEC", testing::kIvraCommand}, {"IVRA_DRIVE_C", board_.path()}},
                           board_.path(),
                           {}};
    call.input_fd = answers.read_end();
    call.new_session = true;
    return RunningTool(call);
  }

  // The utility's pid once it has started, or 0.
  pid_t utility() const {
    if (!wait_until([&] { return ::access(started().c_str(), R_OK) == 0; })) return 0;
    pid_t pid = 0;
    std::istringstream(read_file(started())) >> pid;
    return pid;
  }

  std::string record_418() const {
    return read_file(board_ / "PCB/GEN/PCBTEXT").substr(418 * kRecord, kRecord);
  }
  bool installed() const { return record_418().find(kHooked) != std::string::npos; }

  std::string started() const { return board_ / "started"; }

  void signal_at_a_question(int signo);

  TempFolder board_;
  std::string original_;
};

class WithoutTerminal : public WithoutTerminalBoard, public ::testing::WithParamInterface<int> {};

std::string line_for(int signo, const std::string& words) {
  return "ivra-install: " + words + std::to_string(signo) + " (" + ::strsignal(signo) + ")";
}

// At the second question, the first answer given, the rest not yet come.
void WithoutTerminalBoard::signal_at_a_question(int signo) {
  const AnswerPipe answers;
  RunningTool installer = start(answers);
  answers.write("x\nC:\\PCB\n");
  ASSERT_TRUE(wait_until([&] {
    return answers.drained() && state_of(worker_of(installer.pid())) == 'S';
  })) << "the installer did not come to wait for the second answer";
  ASSERT_EQ(::kill(installer.pid(), signo), 0);
  const ToolResult result = installer.wait();
  EXPECT_EQ(result.status, 128 + signo) << result.err;
  EXPECT_EQ(result.err, line_for(signo, "not installed: ended by signal ") + "\n");
  EXPECT_EQ(record_418(), original_);
}

TEST_P(WithoutTerminal, ASignalAtAQuestionLeavesTheLineAndIsDiedOf) {
  signal_at_a_question(GetParam());
}

// No line editor takes it as a break here: an interrupt at a question is an
// end like the others. (While the command runs it is the command's, as a
// command interpreter's is, and the installer ignores it.)
TEST_F(WithoutTerminalBoard, AnInterruptAtAQuestionLeavesTheLineAndIsDiedOf) {
  signal_at_a_question(SIGINT);
}

// While the command runs: its whole tree ended first, so that nothing
// writes entry 418 after the line has said it was not.
TEST_P(WithoutTerminal, ASignalWhileTheCommandRunsEndsItsTreeFirst) {
  slow_utility(false);
  const AnswerPipe answers;
  RunningTool installer = start(answers);
  answers.write("x\nC:\\PCB\nC:\\PCB\\GEN\nC:\\PPE\n");
  const pid_t pid = utility();
  ASSERT_GT(pid, 0) << "the utility did not start";
  ASSERT_EQ(::kill(installer.pid(), GetParam()), 0);
  const ToolResult result = installer.wait();
  EXPECT_EQ(result.status, 128 + GetParam()) << result.err;
  EXPECT_EQ(result.err, line_for(GetParam(), "not installed: ended by signal ") +
                            ", and the command with it\n");
  EXPECT_TRUE(gone(pid)) << "the utility runs on";
  EXPECT_EQ(record_418(), original_);
}

INSTANTIATE_TEST_SUITE_P(Signals, WithoutTerminal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGXCPU, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// A utility that finishes its work within the grace: the line says it was
// installed, and the installer still dies of the signal.
TEST_F(WithoutTerminalBoard, AUtilityThatFinishesWithinTheGraceIsAnInstall) {
  slow_utility(true);
  const AnswerPipe answers;
  RunningTool installer = start(answers);
  answers.write("x\nC:\\PCB\nC:\\PCB\\GEN\nC:\\PPE\n");
  ASSERT_GT(utility(), 0) << "the utility did not start";
  ASSERT_EQ(::kill(installer.pid(), SIGTERM), 0);
  const ToolResult result = installer.wait();
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
  EXPECT_EQ(result.err, line_for(SIGTERM, "installed: then ended by signal ") + "\n");
  EXPECT_TRUE(installed());
}

// The installer's work killed outright (kill -9, the OOM killer) while the
// command runs: the process that was started, which watches over it, ends
// what is left of the command, then reads entry 418 back and says what it
// holds, and dies of the same signal.
TEST_F(WithoutTerminalBoard, KilledOutrightTheLineSaysWhatEntry418Holds) {
  const struct {
    const char* name;
    bool work_done;  // the utility has written entry 418 when the kill comes
    std::string line;
  } cases[] = {
      {"before the utility's work", false,
       "ivra-install: not installed: ended by signal 9 (Killed); entry 418 of "
       "C:\\PCB\\GEN\\pcbtext holds \"Press (Enter) to continue\"\n"},
      {"after the utility's work", true,
       "ivra-install: installed: then ended by signal 9 (Killed); entry 418 of "
       "C:\\PCB\\GEN\\pcbtext holds \"!C:\\PPE\\ivra.ppe\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(board_.path()))
      std::filesystem::remove_all(entry.path());
    testing::make_demo_board(board_.path());
    if (c.work_done) {
      lingering_utility();
    } else {
      slow_utility(false);
    }
    const AnswerPipe answers;
    RunningTool installer = start(answers);
    answers.write("x\nC:\\PCB\nC:\\PCB\\GEN\nC:\\PPE\n");
    const pid_t pid = utility();
    ASSERT_GT(pid, 0) << "the utility did not start";
    const pid_t worker = worker_of(installer.pid());
    ASSERT_NE(worker, installer.pid()) << "no process of the installer's work apart";
    ASSERT_EQ(::kill(worker, SIGKILL), 0);
    const ToolResult result = installer.wait();
    EXPECT_EQ(result.status, 128 + SIGKILL) << result.err;
    EXPECT_EQ(result.err, c.line);
    EXPECT_TRUE(gone(pid)) << "the utility runs on";
    EXPECT_EQ(installed(), c.work_done);
  }
}

// The installer gives the command interpreter longer than the interpreter
// gives the utility: a utility that needs nearly all of the interpreter's
// grace still finishes its work, and the interpreter tells it.
TEST_F(WithoutTerminalBoard, AUtilityThatNeedsTheInterpretersWholeGraceIsAnInstall) {
  patient_utility();
  const AnswerPipe answers;
  RunningTool installer = start(answers);
  answers.write("x\nC:\\PCB\nC:\\PCB\\GEN\nC:\\PPE\n");
  ASSERT_GT(utility(), 0) << "the utility did not start";
  ASSERT_EQ(::kill(installer.pid(), SIGTERM), 0);
  const ToolResult result = installer.wait();
  EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
  EXPECT_EQ(result.err, line_for(SIGTERM, "installed: then ended by signal ") + "\n");
  EXPECT_TRUE(installed());
}

}  // namespace
}  // namespace ivra::tools
