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

namespace ivra::platform::posix {
namespace {

class Launching : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ivra-launch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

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
    EXPECT_EQ(launcher_.run(path, {}), LaunchResult::refused) << path;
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
  EXPECT_EQ(launcher_.run(show, {"/C", "MKPCBTXT 418 \"!C:\\PPE\" > NUL"}), LaunchResult::started);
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
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", LaunchResult::started},
      {"#!/bin/sh\nexit 1\n", LaunchResult::failed},
      {"#!/bin/sh\nexit 255\n", LaunchResult::failed},
      {"#!/bin/sh\nkill -KILL $$\n", LaunchResult::failed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher_.run(file("ends", c.script, 0755), {}), c.result) << c.script;
  }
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
  EXPECT_EQ(launcher_.run(child, {dir_ + "/ignored"}), LaunchResult::started);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  const std::string line = read("ignored");
  ASSERT_GT(line.size(), 9u) << line;
  const unsigned long ignored = std::stoul(line.substr(line.find(':') + 1), nullptr, 16);
  EXPECT_EQ(ignored & (1ul << (SIGINT - 1)), 0u) << line;
  EXPECT_EQ(ignored & (1ul << (SIGQUIT - 1)), 0u) << line;
}

}  // namespace
}  // namespace ivra::platform::posix
