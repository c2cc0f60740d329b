// ivra-install's options as an operator's script uses them: the built
// installer on a demo board, with no terminal, each combination of options
// with its end (exit status, the outcome line, standard output, the board).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tool_test_support.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::snapshot;
using testing::TempFolder;
using testing::ToolResult;

constexpr std::size_t kRecord = 80;
const std::string kOriginal = "Press (Enter) to continue";
const std::string kHooked = "!C:\\PPE\\ivra.ppe";

std::vector<std::string> answers(const std::string& utility, const std::string& text,
                                 const std::string& ppe) {
  return {"--utility-dir", utility, "--text-dir", text, "--ppe-dir", ppe};
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string folder_of(const std::string& program) {
  return std::filesystem::path(program).parent_path().string();
}

class InstallOptions : public ::testing::Test {
 protected:
  void SetUp() override { fresh_board(); }
  // A demo board as laid out, in a folder of its own.
  void fresh_board() {
    board_.reset();
    board_.emplace();
    testing::make_demo_board(board_->path());
  }

  // The installer through env(1), which sets exactly what a case says:
  // COMSPEC only when given, PATH as given.
  ToolResult install(const std::vector<std::string>& args, const std::vector<std::string>& settings,
                     const std::string& input = "",
                     const std::string& program = IVRA_INSTALL_PATH) {
    std::vector<std::string> env_args{"-u", "COMSPEC", "IVRA_DRIVE_C=" + board_->path()};
    env_args.insert(env_args.end(), settings.begin(), settings.end());
    env_args.push_back(program);
    env_args.insert(env_args.end(), args.begin(), args.end());
    testing::ToolCall call{"/usr/bin/env", env_args, {}, board_->path(), input};
    call.new_session = true;
    return run_tool(call);
  }
  std::string entry(const char* file = "PCB/GEN/PCBTEXT") const {
    std::string record = read_file(*board_ / file).substr(418 * kRecord + 1, kRecord - 1);
    return record.substr(0, record.find_last_not_of(' ') + 1);
  }

  std::optional<TempFolder> board_;
};

TEST_F(InstallOptions, EachCombinationEndsAsItShould) {
  const std::string comspec = std::string("COMSPEC=") + testing::kIvraCommand;
  const std::string path = "PATH=/usr/bin:/bin";
  const std::string long_dir = "C:\\" + std::string(80, 'L');
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> settings;
    int status;
    std::string err;  // the start of standard error's last line
    std::string out;  // a piece of standard output; "" for none at all
    std::string entry_after;
    std::string input = "";
    bool alone = false;  // ivra-install copied to a folder of its own
  };
  const std::vector<Case> cases = {
      {"the three answers",
       answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"),
       {comspec},
       0,
       "ivra-install: installed: the command ended with status 0: C:\\PCB\\mkpcbtxt "
       "C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\"\n",
       "",
       kHooked},
      {"in lower case, the folders found whatever their case",
       answers("c:\\pcb\\", "c:\\pcb\\gen\\", "c:\\ppe\\"),
       {comspec},
       0,
       "ivra-install: installed: ",
       "",
       "!c:\\ppe\\ivra.ppe"},
      {"a wrong utility folder: the same end as typed",
       answers("C:\\NOPE", "C:\\PCB\\GEN", "C:\\PPE"),
       {comspec},
       1,
       "ivra-install: not installed: the command interpreter found no C:\\NOPE\\mkpcbtxt: ",
       "",
       kOriginal},
      {"a command too long",
       answers(long_dir, "C:\\PCB\\GEN", "C:\\PPE"),
       {comspec},
       1,
       "ivra-install: not installed: the command line would be 141 bytes, the limit is 124\n",
       "",
       kOriginal},
      {"one answer without the others",
       {"--utility-dir", "C:\\PCB"},
       {comspec},
       2,
       "ivra-install: --utility-dir, --text-dir and --ppe-dir go together; missing: --text-dir "
       "and --ppe-dir. ",
       "",
       kOriginal},
      // A folder left out takes no option for one: nothing runs.
      {"the PPE's folder left out before --dry-run",
       answers("C:\\PCB", "C:\\PCB\\GEN", "--dry-run"),
       {comspec},
       2,
       "ivra-install: --ppe-dir needs a folder, not --dry-run (a folder whose name starts with "
       "\"-\" is given as --ppe-dir=--dry-run). ",
       "",
       kOriginal},
      {"the PPE's folder left out before --uninstall",
       answers("C:\\PCB", "C:\\PCB\\GEN", "--uninstall"),
       {comspec},
       2,
       "ivra-install: --ppe-dir needs a folder, not --uninstall ",
       "",
       kOriginal},
      {"the PPE's folder an empty argument",
       answers("C:\\PCB", "C:\\PCB\\GEN", ""),
       {comspec},
       2,
       "ivra-install: --ppe-dir needs a folder, not an empty argument (an empty answer is "
       "--ppe-dir=). ",
       "",
       kOriginal},
      {"a folder whose name starts with a dash, after \"=\"",
       {"--dry-run", "--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN", "--ppe-dir=-x"},
       {comspec},
       0,
       "ivra-install: dry run, would install, but the PPE file -x\\ivra.ppe was not found: ",
       "after: !-x\\ivra.ppe\n",
       kOriginal},
      {"two answers and a dry run",
       {"--dry-run", "--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN"},
       {comspec},
       2,
       "ivra-install: --utility-dir, --text-dir and --ppe-dir go together; missing: --ppe-dir. ",
       "",
       kOriginal},
      {"a dry run",
       plus({"--dry-run"}, answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE")),
       {comspec},
       0,
       "ivra-install: dry run, would install: the command would be run\n",
       "Entry 418 of C:\\PCB\\GEN\\pcbtext now:   " + kOriginal +
           "\nEntry 418 of C:\\PCB\\GEN\\pcbtext after: " + kHooked + "\n",
       kOriginal},
      {"a dry run of a command too long",
       plus({"--dry-run"}, answers(long_dir, "C:\\PCB\\GEN", "C:\\PPE")),
       {comspec},
       1,
       "ivra-install: dry run, would not install: the command line would be 141 bytes",
       "",
       kOriginal},
      // The run would fail there: so does the dry run, saying why.
      {"a dry run where the text file cannot be read",
       plus({"--dry-run"}, answers("C:\\PCB", "C:\\GEN", "C:\\PPE")),
       {comspec},
       1,
       "ivra-install: dry run, would not install: entry 418 of C:\\GEN\\pcbtext cannot be read: "
       "Cannot open C:\\GEN\\pcbtext",
       "",
       kOriginal},
      {"a dry run with the answers typed",
       {"--dry-run"},
       {comspec},
       0,
       "ivra-install: dry run, would install: ",
       "after: " + kHooked + "\n",
       kOriginal,
       "x C:\\PCB\rC:\\PCB\\GEN\rC:\\PPE\r"},
      {"no COMSPEC and no ivra-command to be found",
       answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"),
       {path},
       1,
       "ivra-install: COMSPEC is not set, and there is no ivra-command beside ivra-install",
       "",
       kOriginal,
       "",
       true},
      // In the build tree as installed, the five programs stand side by side.
      {"no COMSPEC, the ivra-command beside ivra-install",
       answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"),
       {path},
       0,
       "ivra-install: installed: ",
       "",
       kHooked},
      {"no COMSPEC, ivra-command on PATH",
       answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"),
       {"PATH=" + folder_of(testing::kIvraCommand) + ":/usr/bin:/bin"},
       0,
       "ivra-install: installed: ",
       "",
       kHooked},
      {"COMSPEC a bare name, found on PATH",
       answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"),
       {"COMSPEC=ivra-command", "PATH=/usr/bin:" + folder_of(testing::kIvraCommand)},
       0,
       "ivra-install: installed: ",
       "",
       kHooked},
      {"COMSPEC a bare name not on PATH, typed answers never asked",
       {},
       {"COMSPEC=ivra-command", path},
       1,
       "ivra-install: COMSPEC names ivra-command, and there is no program of that name on PATH",
       "",
       kOriginal,
       "x C:\\PCB\rC:\\PCB\\GEN\rC:\\PPE\r"},
      {"COMSPEC empty",
       answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"),
       {"COMSPEC="},
       1,
       "ivra-install: COMSPEC is set but empty",
       "",
       kOriginal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = snapshot(board_->path());
    std::optional<TempFolder> alone;
    std::string program = IVRA_INSTALL_PATH;
    if (c.alone) {
      alone.emplace();
      program = (std::filesystem::path(alone->path()) / "ivra-install").string();
      std::filesystem::copy_file(IVRA_INSTALL_PATH, program);
    }
    const ToolResult run = install(c.args, c.settings, c.input, program);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The interpreter's own messages may come before the installer's line.
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), '\n');
    std::string err = run.err;
    if (c.status == 2) {
      // A usage error ends with the way to the help, below the line that says what was wrong.
      const std::string help = "Try 'ivra-install --help'.\n";
      ASSERT_TRUE(err.ends_with(help)) << err;
      err.resize(err.size() - help.size());
      ASSERT_FALSE(err.empty());
    }
    const std::size_t last = err.rfind('\n', err.size() - 2);
    const std::string line = err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(line.substr(0, c.err.size()), c.err);
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");  // nothing drawn
    } else {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
    EXPECT_EQ(entry(), c.entry_after);
    if (c.entry_after == kOriginal) {
      EXPECT_EQ(snapshot(board_->path()), before) << "the board changed";
    }
    // Each case starts from the demo board as laid out.
    fresh_board();
  }
}

// The uninstall reads the backups mkpcbtxt keeps, so its cases follow one
// another on one board: before any install, after one, after two, and
// again after it has done its work.
TEST_F(InstallOptions, AnUninstallPutsBackTheTextFromBeforeTheFirstInstall) {
  const std::vector<std::string> settings{std::string("COMSPEC=") + testing::kIvraCommand};
  const std::vector<std::string> board{"--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN"};
  const std::vector<std::string> uninstall = plus({"--uninstall"}, board);
  auto last_line = [](const std::string& err) {
    const std::size_t last = err.rfind('\n', err.size() - 2);
    return err.substr(last == std::string::npos ? 0 : last + 1);
  };

  // Nothing installed yet: no backup holds an earlier text, and entry 418
  // calls no PPE: the board is as an uninstall would leave it.
  ToolResult run = install(uninstall, settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(last_line(run.err),
            "ivra-install: already uninstalled: entry 418 of C:\\PCB\\GEN\\pcbtext holds \"" +
                kOriginal + "\", and no backup of it is kept\n");
  EXPECT_EQ(entry(), kOriginal);

  // Installed twice, the second time over a wrong PPE folder mended: the
  // text from before the first install is what comes back.
  ASSERT_EQ(install(answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\WRONG"), settings).status, 0);
  ASSERT_EQ(install(answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"), settings).status, 0);
  ASSERT_EQ(entry(), kHooked);

  // A dry run shows it and changes nothing.
  const auto before = snapshot(board_->path());
  run = install(plus({"--dry-run"}, uninstall), settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Command:             C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"" +
                         kOriginal + "\">nul\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("now:   " + kHooked + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("after: " + kOriginal + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(snapshot(board_->path()), before);

  run = install(uninstall, settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ivra-install: uninstalled: entry 418 of C:\\PCB\\GEN\\pcbtext holds \"" +
                         kOriginal + "\" again\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(entry(), kOriginal);

  // Done once, there is nothing left to put back: the same answers again
  // find the board as asked, and the file stays as it is.
  const auto after = snapshot(board_->path());
  run = install(uninstall, settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(last_line(run.err),
            "ivra-install: already uninstalled: entry 418 of C:\\PCB\\GEN\\pcbtext holds \"" +
                kOriginal + "\", and no backup holds another text of it\n");
  EXPECT_EQ(snapshot(board_->path()), after);

  // Asked rather than given: the first two questions only.
  ASSERT_EQ(install(answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"), settings).status, 0);
  run = install({"--uninstall"}, settings, "x C:\\PCB\rC:\\PCB\\GEN\r");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(entry(), kOriginal);
}

// A board as an operator has one: names in small letters and an older
// tool's backup beside the text file, holding another text of entry 418.
// After a wrong answer and the run that mends it, the uninstall puts back
// what entry 418 held before the first install, not the older tool's text,
// and leaves that tool's backup as it is.
TEST_F(InstallOptions, AnOlderToolsBackupIsNeverTakenForTheOriginal) {
  const std::string root = board_->path();
  std::filesystem::rename(root + "/PCB/GEN/PCBTEXT", root + "/PCB/GEN/pcbtext");
  std::filesystem::rename(root + "/PCB/GEN", root + "/PCB/gen");
  std::filesystem::rename(root + "/PCB", root + "/pcb");
  const std::string gen = root + "/pcb/gen";
  const std::string original = read_file(gen + "/pcbtext");
  std::string older = original;
  older.replace(418 * kRecord + 1, 16, "Stale older text");
  testing::write_file(gen + "/pcbtext.bak", older);

  const std::vector<std::string> settings{std::string("COMSPEC=") + testing::kIvraCommand};
  ASSERT_EQ(install(answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\WRONG"), settings).status, 0);
  ASSERT_EQ(install(answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"), settings).status, 0);
  EXPECT_EQ(read_file(gen + "/pcbtext.org"), original);
  ToolResult run =
      install({"--uninstall", "--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN"}, settings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ivra-install: uninstalled: entry 418 of C:\\PCB\\GEN\\pcbtext holds \"" +
                         kOriginal + "\" again\n");
  EXPECT_EQ(read_file(gen + "/pcbtext"), original);
  EXPECT_EQ(read_file(gen + "/pcbtext.bak"), older);
  EXPECT_EQ(snapshot(gen).size(), 3u);
}

// A backup is put back only when it is one of this very file, and only
// when the command can set it byte for byte; else the uninstall, and its
// dry run, refuse with every file as it was and say why.
TEST_F(InstallOptions, AnUninstallRefusesABackupItCannotTrustOrCarry) {
  const std::vector<std::string> settings{std::string("COMSPEC=") + testing::kIvraCommand};
  const std::vector<std::string> uninstall{"--uninstall", "--utility-dir", "C:\\PCB", "--text-dir",
                                           "C:\\PCB\\GEN"};
  const auto record_of = [](std::string bytes, std::size_t number, const std::string& record) {
    return bytes.replace(number * kRecord, record.size(), record);
  };
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> org;  // from the original
    std::string says;
  };
  const Case cases[] = {
      {"81-byte entries, padded to a whole number of 80s",
       [](const std::string& bytes) {
         std::string wide;
         for (std::size_t at = 0; at < bytes.size(); at += kRecord) {
           wide += bytes.substr(at, kRecord) + " ";
         }
         wide.resize((wide.size() + kRecord - 1) / kRecord * kRecord, ' ');
         return wide;
       },
       "the earlier text of entry 418 cannot be trusted: PCBTEXT.ORG is not a backup of this "
       "file: it has entries 1 to 790, the file 1 to 780; C:\\PCB\\GEN\\pcbtext is left as it "
       "is"},
      {"another board's",
       [&](const std::string& bytes) { return record_of(bytes, 100, "7Another board"); },
       "PCBTEXT.ORG is not a backup of this file: its entry 100 differs from the file's"},
      {"empty", [](const std::string&) { return std::string(); },
       "PCBTEXT.ORG is not a backup of this file: it is not a PCBTEXT file: it is empty"},
      {"a NUL and an ESC in the text",
       [&](const std::string& bytes) {
         std::string record("2abc\0def\x1B]2;x\a", 14);
         record.resize(kRecord, ' ');
         return record_of(bytes, 418, record);
       },
       "the earlier text of entry 418, \"abc<NUL>def<ESC>]2;x<BEL>\", holds <NUL>, which the "
       "command line cannot carry; mkpcbtxt FILE /R:418 puts it back"},
      {"another colour", [&](const std::string& bytes) { return record_of(bytes, 418, "5"); },
       "the earlier colour of entry 418, 5, is not its colour now, 2, and the command keeps the "
       "colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_board();
    const std::string org = board_->path() + "/PCB/GEN/PCBTEXT.ORG";
    ASSERT_EQ(install(answers("C:\\PCB", "C:\\PCB\\GEN", "C:\\PPE"), settings).status, 0);
    testing::write_file(org, c.org(read_file(org)));
    const auto before = snapshot(board_->path());
    for (const bool dry : {true, false}) {
      ToolResult run = install(dry ? plus({"--dry-run"}, uninstall) : uninstall, settings);
      EXPECT_EQ(run.status, 1) << run.err;
      const std::string words =
          dry ? "ivra-install: dry run, would not uninstall: " : "ivra-install: not uninstalled: ";
      EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      EXPECT_EQ(snapshot(board_->path()), before);
    }
  }
}

}  // namespace
}  // namespace ivra::tools
