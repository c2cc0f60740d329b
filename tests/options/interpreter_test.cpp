// Which program runs the command, found before the first question.

#include "options/interpreter.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/headless.hpp"

namespace ivra::options {
namespace {

namespace fs = std::filesystem;

// Checks how the interpreter is chosen, against a small temporary tree: bin and other each hold an
// ivra-command, other also holds a second program and a plain file, and empty holds nothing.
// COMSPEC, PATH and the installer's own folder go to find_interpreter as arguments, so the lookup
// cases leave the process environment alone. The last test needs no folders and looks at the
// environment that FoundInterpreter presents over a launcher's.
class Folders : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/ivra-interpreter-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    for (const char* dir : {"bin", "other", "empty"}) fs::create_directory(root_ / dir);
    program(root_ / "bin" / "ivra-command");
    program(root_ / "other" / "ivra-command");
    program(root_ / "other" / "shell");
    std::ofstream(root_ / "other" / "plain") << "not a program\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A stream creates its file without execute permission, so it is the added owner permissions
  // that make this a program; the file named plain goes without them.
  static void program(const fs::path& p) {
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string at(const char* rel) const { return (root_ / rel).string(); }

  fs::path root_;
};

TEST_F(Folders, FindsTheInterpreterOrSaysWhyThereIsNone) {
  struct Case {
    // Unset and empty are different inputs: nullopt lets the search go on to the installer's
    // folder and PATH, while an empty string is refused even with an ivra-command in both.
    std::optional<std::string> comspec;
    std::optional<std::string> path;
    std::string own;
    std::string program;  // found, or ""
    std::string problem;  // a piece of the reason, when not found
  };
  const std::string bin = at("bin");
  const std::string other = at("other");
  const std::string empty = at("empty");
  const Case cases[] = {
      // Unset: the one beside the installer comes before PATH's.
      {std::nullopt, other, bin, bin + "/ivra-command", ""},
      {std::nullopt, empty + ":" + other, empty, other + "/ivra-command", ""},
      {std::nullopt, empty, empty, "", "COMSPEC is not set, and there is no ivra-command beside"},
      {std::nullopt, empty, "", "", "beside ivra-install or on PATH"},
      // A bare name is looked up on PATH, in its order; a plain file is no program.
      {"ivra-command", bin + ":" + other, empty, bin + "/ivra-command", ""},
      {"shell", bin + ":" + other, empty, other + "/shell", ""},
      {"plain", other, empty, "",
       "COMSPEC names plain, and there is no program of that name on PATH"},
      {"ivra-command", empty, bin, "", "no program of that name on PATH"},
      // A path is taken as it is, and must be a program.
      {other + "/shell", empty, empty, other + "/shell", ""},
      {other + "/plain", empty, bin, "", "which cannot run the command: Permission denied"},
      {other + "/none", empty, bin, "", "which cannot run the command: No such file or directory"},
      {other, empty, bin, "", "which cannot run the command: Permission denied"},
      {"", bin, bin, "", "COMSPEC is set but empty"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.comspec.value_or("(unset)") + " PATH=" + c.path.value_or("");
    const InterpreterChoice got = find_interpreter(c.comspec, c.path, c.own);
    if (c.problem.empty()) {
      EXPECT_EQ(got.program, c.program) << shown << ": " << got.problem.value_or("");
      EXPECT_FALSE(got.problem) << shown;
    } else {
      // Has to stop the test here, because the next line dereferences the problem.
      ASSERT_TRUE(got.problem) << shown << " found " << got.program;
      EXPECT_NE(got.problem->find(c.problem), std::string::npos) << shown << ": " << *got.problem;
    }
  }
}

// The colon at the end of PATH leaves an empty last entry. bin has no shell, so the search gets
// that far and finds the one in other, named relative to the current folder.
TEST_F(Folders, AnEmptyPathEntryIsTheCurrentFolder) {
  const fs::path here = fs::current_path();
  fs::current_path(root_ / "other");
  const InterpreterChoice got = find_interpreter(std::string("shell"), at("bin") + ":", "");
  // The current folder belongs to the whole process, so it is set back before the check and before
  // TearDown deletes the tree.
  fs::current_path(here);
  EXPECT_EQ(got.program, "./shell") << got.problem.value_or("");
}

// The old COMSPEC entry is dropped, not kept as a duplicate, and the new one goes first with the
// others in their order. With none set before, it is simply added.
TEST(FoundInterpreter, NamesTheProgramFoundAsCOMSPECToTheConsoleOnly) {
  platform::headless::RecordingLauncher system({"HOME=/root", "COMSPEC=ivra-command", "TERM=x"});
  FoundInterpreter found(system, "/usr/bin/ivra-command");
  EXPECT_EQ(found.environment(),
            (std::vector<std::string>{"COMSPEC=/usr/bin/ivra-command", "HOME=/root", "TERM=x"}));
  platform::headless::RecordingLauncher unset({"HOME=/root"});
  EXPECT_EQ(FoundInterpreter(unset, "/x").environment(),
            (std::vector<std::string>{"COMSPEC=/x", "HOME=/root"}));
}

}  // namespace
}  // namespace ivra::options
