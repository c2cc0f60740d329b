// The installer's own options: which combinations are a run, and which a
// usage error, and how an option's value becomes the answer typed.

#include "options/install_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ivra::options {
namespace {

SplitCommandLine split(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"ivra-install"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return split_command_line(static_cast<int>(argv.size()), argv.data());
}

const std::string kPcb = "C:\\PCB";
const std::string kGen = "C:\\PCB\\GEN";
const std::string kPpe = "C:\\PPE";
// The euro sign, which code page 437 has not.
const std::string kEuro = std::string("C:\\PP\xE2\x82\xAC") + "E";

TEST(InstallOptions, CombinationsAndTheirEnds) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;  // "" for a run
    Job job = Job::install;
    bool dry_run = false;
    std::vector<std::string> answers = {};
  };
  const std::vector<std::string> none;
  const std::vector<std::string> three{kPcb, kGen, kPpe};
  const std::vector<std::string> two{kPcb, kGen};
  const Case cases[] = {
      {{}, "", Job::install, false, none},
      {{"--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", kPpe},
       "",
       Job::install,
       false,
       three},
      // Any order, and the value after "=".
      {{"--ppe-dir=" + kPpe, "--utility-dir=" + kPcb, "--text-dir", kGen},
       "",
       Job::install,
       false,
       three},
      {{"--dry-run"}, "", Job::install, true, none},
      {{"--dry-run", "--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", kPpe},
       "",
       Job::install,
       true,
       three},
      {{"--uninstall"}, "", Job::uninstall, false, none},
      {{"--uninstall", "--utility-dir", kPcb, "--text-dir", kGen}, "", Job::uninstall, false, two},
      {{"--text-dir", kGen, "--uninstall", "--dry-run", "--utility-dir", kPcb},
       "",
       Job::uninstall,
       true,
       two},
      // An empty answer is Enter alone at the question.
      {{"--utility-dir=", "--text-dir=", "--ppe-dir="}, "", Job::install, false, {"", "", ""}},
      // A folder whose name starts with "-" is given after "=".
      {{"--utility-dir=--help", "--text-dir", kGen, "--ppe-dir=-x"},
       "",
       Job::install,
       false,
       {"--help", kGen, "-x"}},
      // Quotes keep a comma, as at the question.
      {{"--utility-dir", "\"C:\\MY,BOARD\"", "--text-dir", kGen, "--ppe-dir", kPpe},
       "",
       Job::install,
       false,
       {"\"C:\\MY,BOARD\"", kGen, kPpe}},

      {{"--utility-dir", kPcb},
       "--utility-dir, --text-dir and --ppe-dir go together; missing: --text-dir and --ppe-dir"},
      {{"--utility-dir", kPcb, "--text-dir", kGen},
       "--utility-dir, --text-dir and --ppe-dir go together; missing: --ppe-dir"},
      {{"--ppe-dir", kPpe, "--dry-run"},
       "--utility-dir, --text-dir and --ppe-dir go together; missing: --utility-dir and "
       "--text-dir"},
      {{"--uninstall", "--text-dir", kGen},
       "--utility-dir and --text-dir go together with --uninstall; missing: --utility-dir"},
      {{"--uninstall", "--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", kPpe},
       "--ppe-dir has no use with --uninstall"},
      {{"--utility-dir", kPcb, "--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", kPpe},
       "--utility-dir is given more than once"},
      {{"--text-dir"}, "--text-dir needs a folder"},
      // A folder left out: the next option is not taken for it, and an
      // empty argument is not Enter alone.
      {{"--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", "--dry-run"},
       "--ppe-dir needs a folder, not --dry-run (a folder whose name starts with \"-\" is "
       "given as --ppe-dir=--dry-run)"},
      {{"--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", "--uninstall"},
       "--ppe-dir needs a folder, not --uninstall (a folder whose name starts with \"-\" is "
       "given as --ppe-dir=--uninstall)"},
      {{"--utility-dir", "--help", "--text-dir", kGen, "--ppe-dir", kPpe},
       "--utility-dir needs a folder, not --help (a folder whose name starts with \"-\" is "
       "given as --utility-dir=--help)"},
      {{"--utility-dir", kPcb, "--text-dir", "-", "--ppe-dir", kPpe},
       "--text-dir needs a folder, not - (a folder whose name starts with \"-\" is given as "
       "--text-dir=-)"},
      {{"--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", ""},
       "--ppe-dir needs a folder, not an empty argument (an empty answer is --ppe-dir=)"},
      {{"--dry-run=yes"}, "--dry-run takes no value"},
      {{"--utility-dir", "C:\\MY,BOARD", "--text-dir", kGen, "--ppe-dir", kPpe},
       "--utility-dir C:\\MY,BOARD is not one answer: a comma goes between double quotes, and "
       "nothing after them"},
      {{"--utility-dir", kPcb, "--text-dir", "C:\\PCB\tGEN", "--ppe-dir", kPpe},
       "--text-dir C:\\PCB\tGEN holds a control character"},
      {{"--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", "C:\\PPE\x7f"},
       "--ppe-dir C:\\PPE\x7f holds a control character"},
      {{"--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", kEuro},
       "--ppe-dir " + kEuro + " holds a character that code page 437 has not"},
      {{"--utility-dir", kPcb, "--text-dir", kGen, "--ppe-dir", "C:\\PP\xE9"},
       "--ppe-dir C:\\PP\xE9 is not UTF-8 text"},
      {{"--utility-dir", std::string(256, 'A'), "--text-dir", kGen, "--ppe-dir", kPpe},
       "--utility-dir " + std::string(256, 'A') +
           " is longer than the 255 characters an answer holds"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    const SplitCommandLine got = split(c.args);
    if (c.problem.empty()) {
      EXPECT_FALSE(got.problem) << shown << ": " << got.problem.value_or("");
      EXPECT_EQ(got.options.job, c.job) << shown;
      EXPECT_EQ(got.options.dry_run, c.dry_run) << shown;
      EXPECT_EQ(got.options.answers, c.answers) << shown;
    } else {
      EXPECT_EQ(got.problem.value_or("(none)"), c.problem) << shown;
      EXPECT_TRUE(got.options.answers.empty()) << shown;
    }
    EXPECT_EQ(got.rest.size(), 1u) << shown;
  }
}

// What is not ours goes to the common parser as it came, in order: the
// help, an unknown option, "--" and whatever follows it, an operand.
TEST(InstallOptions, LeavesTheRestToTheCommonParser) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"--help"}, {"--help"}},
      {{"--dry-run", "--bogus=1", "--version"}, {"--bogus=1", "--version"}},
      {{"--dry-run", "--", "--uninstall"}, {"--", "--uninstall"}},
      {{"C:\\PCB", "--dry-run"}, {"C:\\PCB", "--dry-run"}},
      {{"-"}, {"-"}},
  };
  for (const Case& c : cases) {
    const SplitCommandLine got = split(c.args);
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < got.rest.size(); ++i) rest.emplace_back(got.rest[i]);
    EXPECT_EQ(rest, c.rest) << c.args.front();
    EXPECT_EQ(std::string(got.rest.front()), "ivra-install");
  }
  // Once "--" is met, nothing after it is ours.
  EXPECT_FALSE(split({"--dry-run", "--", "--uninstall"}).options.job == Job::uninstall);
}

TEST(InstallOptions, AValueIsTypedInCodePage437) {
  // é is byte 82h, ░ is B0h: the bytes the terminal's keys would have typed.
  const TypedAnswer answer = typed_answer("C:\\CAF\xC3\xA9\\\xE2\x96\x91");
  EXPECT_FALSE(answer.problem) << *answer.problem;
  EXPECT_EQ(answer.bytes, "C:\\CAF\x82\\\xB0");
  // An overlong form and a lone surrogate are no characters.
  EXPECT_TRUE(typed_answer("C:\\\xC0\xAF").problem);
  EXPECT_TRUE(typed_answer("C:\\\xED\xA0\x80").problem);
  EXPECT_TRUE(typed_answer("C:\\\xE2\x96").problem);
  EXPECT_FALSE(typed_answer(std::string(255, 'A')).problem);
}

}  // namespace
}  // namespace ivra::options
