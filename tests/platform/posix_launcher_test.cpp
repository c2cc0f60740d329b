#include "platform/posix/posix_launcher.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/leftover_processes.hpp"

namespace ivra::platform::posix {
namespace {

class Launching : public testing::Test {
 protected:
  void SetUp() override {
    test::adopt_orphans();
    char pattern[] = "/tmp/ivra-launch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    EXPECT_EQ(test::processes_left_behind(), "") << "left running after the test";
    std::system(("rm -rf " + dir_).c_str());
  }

  std::string file(const std::string& name, const std::string& text, mode_t mode) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  PosixLauncher launcher_;
};

TEST(LaunchResults, TheSystemsRefusalsReadAsTheConsoleNeedsThem) {
  struct Case {
    int error;
    LaunchResult result;
  };
  for (const Case& c :
       {Case{0, LaunchResult::started}, Case{ENOENT, LaunchResult::refused},
        Case{EACCES, LaunchResult::refused}, Case{ENOEXEC, LaunchResult::refused},
        Case{ENOTDIR, LaunchResult::refused}, Case{ELOOP, LaunchResult::refused},
        Case{E2BIG, LaunchResult::refused}, Case{ENOMEM, LaunchResult::no_resources},
        Case{EAGAIN, LaunchResult::no_resources}}) {
    EXPECT_EQ(launch_result_of(c.error), c.result) << "errno " << c.error;
  }
}

TEST_F(Launching, ProgramsThatCannotBeStartedAreRefused) {
  const std::string no_exec = file("plain", "#!/bin/sh\nexit 0\n", 0644);
  const std::string not_a_program = file("junk", "not a program\n", 0755);
  for (const std::string& path :
       {dir_ + "/missing", dir_, no_exec, not_a_program, no_exec + "/below"}) {
    const LaunchReport report = launcher_.run(path, {});
    EXPECT_EQ(report.result, LaunchResult::refused) << path;
    EXPECT_NE(report.error, 0) << path;
  }
}

TEST_F(Launching, TheProgramItselfGetsTheArgumentsUnchangedAndTheEnvironment) {
  // Straight to the program: argv[0] is its path, each argument one word as
  // given, spaces and shell characters included; no shell parses them.
  const std::string show = file("show",
                                "#!/bin/sh\n"
                                "printf '%s|' \"$0\" \"$@\" > \"$OUT\"\n"
                                "printf '%s' \"$IVRA_MARK\" >> \"$OUT\"\n",
                                0755);
  setenv("OUT", (dir_ + "/args").c_str(), 1);
  setenv("IVRA_MARK", "marked", 1);
  EXPECT_EQ(launcher_.run(show, {"/C", "MKPCBTXT 418 \"!C:\\PPE\" > NUL"}).result,
            LaunchResult::started);
  EXPECT_EQ(read("args"), show + "|/C|MKPCBTXT 418 \"!C:\\PPE\" > NUL|marked");
  unsetenv("IVRA_MARK");
  unsetenv("OUT");
}

TEST_F(Launching, EnvironmentIsTheProcessEnvironmentInOrder) {
  setenv("IVRA_LAUNCH_TEST", "1", 1);
  std::vector<std::string> expected;
  for (char** e = environ; *e != nullptr; ++e) expected.emplace_back(*e);
  EXPECT_EQ(launcher_.environment(), expected);
  unsetenv("IVRA_LAUNCH_TEST");
}

TEST_F(Launching, AChildThatEndsBadlyHasFailed) {
  const struct {
    const char* script;
    LaunchResult result;
    int exit_status;
    int signal;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", LaunchResult::started, 0, 0},
      {"#!/bin/sh\nexit 1\n", LaunchResult::failed, 1, 0},
      {"#!/bin/sh\nexit 255\n", LaunchResult::failed, 255, 0},
      {"#!/bin/sh\nkill -KILL $$\n", LaunchResult::failed, 0, SIGKILL},
  };
  for (const auto& c : cases) {
    const LaunchReport report = launcher_.run(file("ends", c.script, 0755), {});
    EXPECT_EQ(report.result, c.result) << c.script;
    EXPECT_EQ(report.exit_status, c.exit_status) << c.script;
    EXPECT_EQ(report.signal, c.signal) << c.script;
    EXPECT_EQ(report.ending_signal, 0) << c.script;
  }
}

// The command interpreter tells its own failures on a channel of its own:
// a status is its failure only when it said so, and said that very status.
TEST_F(Launching, TheInterpretersOwnFailureIsWhatItToldOnItsChannel) {
  const struct {
    const char* script;
    bool interpreter_failed;
  } cases[] = {
      {"#!/bin/sh\nprintf '127\\n' >&$IVRA_COMMAND_FAILURE_FD\nexit 127\n", true},
      {"#!/bin/sh\nprintf '122\\n' >&$IVRA_COMMAND_FAILURE_FD\nexit 122\n", true},
      // The program's own 127, untold.
      {"#!/bin/sh\nexit 127\n", false},
      // Told, but another status, or not a failure status, or not the form.
      {"#!/bin/sh\nprintf '126\\n' >&$IVRA_COMMAND_FAILURE_FD\nexit 127\n", false},
      {"#!/bin/sh\nprintf '121\\n' >&$IVRA_COMMAND_FAILURE_FD\nexit 121\n", false},
      {"#!/bin/sh\nprintf '127' >&$IVRA_COMMAND_FAILURE_FD\nexit 127\n", false},
      {"#!/bin/sh\nprintf '127\\n' >&$IVRA_COMMAND_FAILURE_FD\nkill -KILL $$\n", false},
  };
  for (const auto& c : cases) {
    const LaunchReport report = launcher_.run(file("tells", c.script, 0755), {});
    EXPECT_EQ(report.interpreter_failed, c.interpreter_failed) << c.script;
  }
  // The variable names the channel for the child only, and a channel of
  // its own is made for each run.
  EXPECT_EQ(std::getenv("IVRA_COMMAND_FAILURE_FD"), nullptr);
}

// The signals ignored by a process, from the SigIgn line of its status.
unsigned long ignored_signals(const std::string& line) {
  return std::stoul(line.substr(line.find(':') + 1), nullptr, 16);
}

constexpr unsigned long bit(int signo) {
  return 1ul << (signo - 1);
}

TEST_F(Launching, CtrlCIsTheChildsWhileItRuns) {
  // The child interrupts its parent and records its own disposition: the
  // parent must survive (it ignores SIGINT meanwhile), the child must have
  // SIGINT at its default, and afterwards the parent's disposition is back.
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  const std::string child = file("child",
                                 "#!/bin/sh\n"
                                 "kill -INT $PPID\n"
                                 "grep SigIgn /proc/$$/status > \"$1\"\n",
                                 0755);
  EXPECT_EQ(launcher_.run(child, {dir_ + "/ignored"}).result, LaunchResult::started);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  const std::string line = read("ignored");
  ASSERT_GT(line.size(), 9u) << line;
  const unsigned long ignored = ignored_signals(line);
  EXPECT_EQ(ignored & bit(SIGINT), 0u) << line;
  EXPECT_EQ(ignored & bit(SIGQUIT), 0u) << line;
}

// With no controlling terminal no key can send SIGQUIT: it is an end like
// the others then, taken while the child runs, and only SIGINT is ignored.
TEST_F(Launching, TheParentIgnoresCtrlCAndCtrlBackslashOnlyWhileTheChildRuns) {
  for (const SignalKeys keys : {SignalKeys::may_be_typed, SignalKeys::none}) {
    SCOPED_TRACE(keys == SignalKeys::none ? "no keys" : "keys");
    // Both at their default first, whatever the test runner left them at;
    // the child records what its parent ignores meanwhile.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    struct sigaction old_int {
    }, old_quit{};
    sigaction(SIGINT, &defaults, &old_int);
    sigaction(SIGQUIT, &defaults, &old_quit);
    const std::string child = file("child",
                                   "#!/bin/sh\n"
                                   "grep SigIgn /proc/$PPID/status > \"$1\"\n",
                                   0755);
    PosixLauncher launcher(nullptr, kChildGrace, keys);
    EXPECT_EQ(launcher.run(child, {dir_ + "/parent"}).result, LaunchResult::started);
    struct sigaction int_after {
    }, quit_after{};
    sigaction(SIGINT, &old_int, &int_after);
    sigaction(SIGQUIT, &old_quit, &quit_after);

    const std::string line = read("parent");
    ASSERT_GT(line.size(), 9u) << line;
    EXPECT_NE(ignored_signals(line) & bit(SIGINT), 0u) << line;
    EXPECT_EQ((ignored_signals(line) & bit(SIGQUIT)) != 0, keys == SignalKeys::may_be_typed)
        << line;
    EXPECT_EQ(int_after.sa_handler, SIG_DFL);
    EXPECT_EQ(quit_after.sa_handler, SIG_DFL);
  }
}

// Killed while the command runs, the installer takes the child with it: the
// signal goes on to the child, which is waited for; the installer itself is
// left to die of it afterwards (here the test process lives on).
TEST_F(Launching, AnEndingSignalGoesOnToTheChildWhichIsWaitedFor) {
  for (int signo : {SIGTERM, SIGHUP}) {
    // The signal comes once the background program runs (it marks that
    // itself, so the shell's trap cannot reach it half started), and that
    // program's output is kept away from the test's.
    const std::string child = file("child",
                                   "#!/bin/sh\n"
                                   "trap 'kill $s; echo passed > \"$1\"; exit 3' TERM HUP\n"
                                   "rm -f \"$1.run\"\n"
                                   "sh -c 'echo running > \"$1.run\"; exec sleep 60' sh \"$1\" \\\n"
                                   "  < /dev/null > /dev/null 2>&1 & s=$!\n"
                                   "until [ -e \"$1.run\" ]; do :; done\n"
                                   "kill -" +
                                       std::to_string(signo) +
                                       " $PPID\n"
                                       "wait $s\n",
                                   0755);
    const LaunchReport report = launcher_.run(child, {dir_ + "/passed"});
    EXPECT_EQ(report.ending_signal, signo);
    EXPECT_EQ(report.result, LaunchResult::failed);
    EXPECT_EQ(report.exit_status, 3);
    EXPECT_EQ(read("passed"), "passed\n");
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, signo)) << "taken by the wait, not left to kill us";
  }
}

TEST_F(Launching, AChildThatIgnoresTheEndingSignalIsKilledAfterTheGrace) {
  PosixLauncher hasty(nullptr, std::chrono::milliseconds(200));
  const std::string child = file("child",
                                 "#!/bin/sh\n"
                                 "trap '' TERM\n"
                                 "kill -TERM $PPID\n"
                                 "exec sleep 60\n",
                                 0755);
  const LaunchReport report = hasty.run(child, {});
  EXPECT_EQ(report.ending_signal, SIGTERM);
  EXPECT_EQ(report.signal, SIGKILL);
}

bool gone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// Any signal that would end the installer, taken while the child runs, goes
// to the child's whole tree: a hang-up or a termination as it came, anything
// else as SIGTERM. Here the child ignores it and waits for its own child,
// which (once it has its default back) ends of it: the child then ends of
// itself, well within the grace.
TEST_F(Launching, AnEndingSignalGoesToTheChildsWholeTree) {
  for (int signo : {SIGTERM, SIGHUP, SIGUSR1, SIGSEGV, SIGPIPE}) {
    SCOPED_TRACE(sigabbrev_np(signo));
    const std::string child = file("child",
                                   "#!/bin/sh\n"
                                   "trap '' TERM HUP\n"
                                   "rm -f \"$1.ready\"\n"
                                   "(trap - TERM HUP; : > \"$1.ready\"; exec sleep 60) &\n"
                                   "echo $! > \"$1\"\n"
                                   "until [ -e \"$1.ready\" ]; do :; done\n"
                                   "kill -$2 $PPID\n"
                                   "wait\n"
                                   "exit 7\n",
                                   0755);
    const LaunchReport report = launcher_.run(child, {dir_ + "/grandchild", sigabbrev_np(signo)});
    EXPECT_EQ(report.ending_signal, signo);
    EXPECT_EQ(report.signal, 0) << "the grandchild did not get the signal";
    EXPECT_EQ(report.exit_status, 7);
    EXPECT_TRUE(gone(std::stoi(read("grandchild"))));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, signo)) << "taken by the wait, not left to kill us";
  }
}

// What the child leaves running when it ends is killed before the run
// returns, not waited for: nobody is left to tell what it does.
TEST_F(Launching, WhatAnEndedChildLeavesRunningIsKilled) {
  // Ending of itself, and killed from outside.
  for (const char* end : {"exit 0", "kill -KILL $$"}) {
    SCOPED_TRACE(end);
    const std::string child = file("child",
                                   "#!/bin/sh\n"
                                   "(sleep 60; echo survived > \"$1.survived\") &\n"
                                   "echo $! > \"$1\"\n" +
                                       std::string(end) + "\n",
                                   0755);
    const LaunchReport report = launcher_.run(child, {dir_ + "/left"});
    EXPECT_GE(report.leftovers, 1);  // the subshell, and its sleep once started
    EXPECT_EQ(report.ending_signal, 0);
    EXPECT_TRUE(gone(std::stoi(read("left"))));
    EXPECT_EQ(read("left.survived"), "") << "waited for rather than killed";
  }
}

// A tree that ignores the signal: the child waits on, so the grace runs
// out, and the whole tree is killed.
TEST_F(Launching, ATreeThatIgnoresTheEndingSignalIsKilledAfterTheGrace) {
  PosixLauncher hasty(nullptr, std::chrono::milliseconds(200));
  const std::string child = file("child",
                                 "#!/bin/sh\n"
                                 "trap '' TERM\n"
                                 "sleep 60 &\n"
                                 "echo $! > \"$1\"\n"
                                 "kill -TERM $PPID\n"
                                 "wait\n",
                                 0755);
  const auto started = std::chrono::steady_clock::now();
  const LaunchReport report = hasty.run(child, {dir_ + "/grandchild"});
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  EXPECT_EQ(report.ending_signal, SIGTERM);
  EXPECT_EQ(report.signal, SIGKILL);
  EXPECT_TRUE(gone(std::stoi(read("grandchild"))));
}

}  // namespace
}  // namespace ivra::platform::posix
