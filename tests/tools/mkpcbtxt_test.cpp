// mkpcbtxt and rdpcbtxt run as programs on the demo board.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tool_test_support.hpp"
#include "tools/pcbtext.hpp"
#include "tools/pcbtext_backup.hpp"

namespace ivra::tools {
namespace {

using testing::read_file;
using testing::run_tool;
using testing::snapshot;
using testing::TempFolder;
using testing::ToolResult;
using testing::write_file;

constexpr std::size_t kRecord = 80;

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::make_demo_board(board_.path()); }

  ToolResult tool(const char* program, std::vector<std::string> args) const {
    return run_tool(
        {program, std::move(args), {{"IVRA_DRIVE_C", board_.path()}}, board_.path(), ""});
  }
  ToolResult mkpcbtxt(std::vector<std::string> args) const {
    return tool(testing::kMkpcbtxt, std::move(args));
  }
  std::string record(std::size_t number) const {
    return read_file(pcbtext()).substr(number * kRecord, kRecord);
  }
  std::string pcbtext() const { return board_ / "PCB/GEN/PCBTEXT"; }

  TempFolder board_;
};

TEST_F(BoardTest, SetsOneRecordKeepsItsColourAndKeepsABackup) {
  std::string before = read_file(pcbtext());
  ::chmod(pcbtext().c_str(), 0640);
  ToolResult run = mkpcbtxt({"c:\\pcb\\gen\\pcbtext", "/I:418", "!C:\\PPE\\ivra.ppe"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Entry 418 of c:\\pcb\\gen\\pcbtext changed\n");
  EXPECT_EQ(run.err, "");

  std::string after = read_file(pcbtext());
  std::string expected_record = "2!C:\\PPE\\ivra.ppe";
  expected_record.resize(kRecord, ' ');
  EXPECT_EQ(after.substr(418 * kRecord, kRecord), expected_record);
  EXPECT_EQ(after.substr(0, 418 * kRecord), before.substr(0, 418 * kRecord));
  EXPECT_EQ(after.substr(419 * kRecord), before.substr(419 * kRecord));
  EXPECT_EQ(read_file(board_ / "PCB/GEN/PCBTEXT.BAK"), before);
  EXPECT_EQ(read_file(board_ / "PCB/GEN/PCBTEXT.ORG"), before);
  EXPECT_EQ(std::filesystem::status(pcbtext()).permissions(),
            static_cast<std::filesystem::perms>(0640));
  EXPECT_EQ(snapshot(board_ / "PCB/GEN").size(), 3u);  // no temporary file left

  // A second run backs up the first run's result, found in any case, and
  // leaves the original alone.
  std::filesystem::rename(board_ / "PCB/GEN/PCBTEXT.BAK", board_ / "PCB/GEN/pcbtext.bak");
  std::filesystem::rename(board_ / "PCB/GEN/PCBTEXT.ORG", board_ / "PCB/GEN/pcbtext.org");
  run = mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/i:1", "Welcome"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(board_ / "PCB/GEN/pcbtext.bak"), after);
  EXPECT_EQ(read_file(board_ / "PCB/GEN/pcbtext.org"), before);
  EXPECT_EQ(snapshot(board_ / "PCB/GEN").size(), 3u);
}

// A re-run to mend a wrong answer, and any number of runs after it: what
// the record held before its first change stays in the backups, rdpcbtxt
// shows it, and /R: or the ordinary command puts it back.
TEST_F(BoardTest, TheFirstTextOfARecordSurvivesEveryLaterChange) {
  const std::string original = read_file(pcbtext());
  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  for (const char* text : {"!C:\\PPEX\\ivra.ppe", "!C:\\PPE\\ivra.ppe", "one", "two"}) {
    ToolResult run = mkpcbtxt({file, "/I:418", text});
    ASSERT_EQ(run.status, 0) << text << ": " << run.err;
  }
  const auto kept = earliest_kept_record(pcbtext(), "F", 418);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->text, "Press (Enter) to continue");
  EXPECT_EQ(kept->colour, '2');
  ToolResult read = tool(testing::kRdpcbtxt, {file, "418", "/O"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "Press (Enter) to continue\n");
  EXPECT_EQ(tool(testing::kRdpcbtxt, {file, "/o", "418"}).out, "Press (Enter) to continue\n");

  const std::string last = read_file(pcbtext());
  ToolResult run = mkpcbtxt({file, "/R:418"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Entry 418 of C:\\PCB\\GEN\\PCBTEXT put back from PCBTEXT.ORG\n");
  EXPECT_EQ(read_file(pcbtext()), original);
  EXPECT_EQ(read_file(board_ / "PCB/GEN/PCBTEXT.BAK"), last);  // the put-back is backed up
  EXPECT_EQ(read_file(board_ / "PCB/GEN/PCBTEXT.ORG"), original);
  EXPECT_EQ(snapshot(board_ / "PCB/GEN").size(), 3u);

  run = mkpcbtxt({file, "/r:418"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Entry 418 of C:\\PCB\\GEN\\PCBTEXT already holds what the backups keep; "
            "nothing written\n");
  EXPECT_EQ(read_file(board_ / "PCB/GEN/PCBTEXT.BAK"), last);

  // The way a later uninstall goes: the earliest text, set back with the
  // ordinary command.
  ASSERT_EQ(mkpcbtxt({file, "/I:418", "!C:\\PPE\\ivra.ppe"}).status, 0);
  ASSERT_EQ(mkpcbtxt({file, "/I:418", earliest_kept_record(pcbtext(), "F", 418)->text}).status, 0);
  EXPECT_EQ(read_file(pcbtext()), original);
}

// Run twice with the same answers, the second run finds the record as it
// wants it: nothing is written, and the backup still holds the file as it
// was before the first run.
TEST_F(BoardTest, AChangeThatChangesNothingWritesNothing) {
  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  ToolResult run = mkpcbtxt({file, "/I:418", "Press (Enter) to continue"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Entry 418 of C:\\PCB\\GEN\\PCBTEXT already holds that text; nothing written\n");
  EXPECT_EQ(snapshot(board_ / "PCB/GEN").size(), 1u);  // no backup made either

  ASSERT_EQ(mkpcbtxt({file, "/I:418", "!C:\\PPE\\ivra.ppe"}).status, 0);
  const auto before = snapshot(board_.path());
  struct stat held {};
  ASSERT_EQ(::stat(pcbtext().c_str(), &held), 0);
  for (const char* text : {"!C:\\PPE\\ivra.ppe", "!C:\\PPE\\ivra.ppe   "}) {
    run = mkpcbtxt({"c:\\pcb\\gen\\pcbtext", "/i:418", text});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Entry 418 of c:\\pcb\\gen\\pcbtext already holds that text; nothing written\n");
    EXPECT_EQ(snapshot(board_.path()), before);
    struct stat now {};
    ASSERT_EQ(::stat(pcbtext().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, held.st_ino);  // not even rewritten with the same bytes
  }
  EXPECT_EQ(snapshot(board_.path())["PCB/GEN/PCBTEXT.BAK"].substr(418 * kRecord, 26),
            "2Press (Enter) to continue");
}

// A lower-case board with an earlier tool's backup beside it, holding
// another text of entry 418: it is never replaced, never taken for the
// original, and the original is the file as it stood right before the
// first change, through a wrong answer and the run that mends it.
TEST_F(BoardTest, AnEarlierToolsBackupIsLeftAloneAndNeverTakenForTheOriginal) {
  std::filesystem::rename(board_ / "PCB/GEN", board_ / "PCB/gen");
  std::filesystem::rename(board_ / "PCB", board_ / "pcb");
  const std::string gen = board_ / "pcb/gen";
  std::filesystem::rename(gen + "/PCBTEXT", gen + "/pcbtext");
  const std::string original = read_file(gen + "/pcbtext");
  PcbText older = PcbText::parse(original, "F");
  older.set_text(418, "Stale text of an older tool");
  write_file(gen + "/pcbtext.bak", older.bytes());

  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  std::string left_alone =
      "pcbtext.bak is an earlier tool's backup: it is left as it is, and the file before this "
      "change is not kept\n";
  for (const char* text : {"!C:\\WRONG\\ivra.ppe", "!C:\\PPE\\ivra.ppe"}) {
    ToolResult run = mkpcbtxt({file, "/I:418", text});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Entry 418 of " + file + " changed\n" + left_alone);
  }
  auto files = snapshot(gen);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files["pcbtext.org"], original);
  EXPECT_EQ(files["pcbtext.bak"], older.bytes());
  EXPECT_EQ(tool(testing::kRdpcbtxt, {file, "418", "/O"}).out, "Press (Enter) to continue\n");
  ToolResult run = mkpcbtxt({file, "/R:418"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Entry 418 of " + file + " put back from pcbtext.org\n" + left_alone);
  EXPECT_EQ(read_file(gen + "/pcbtext"), original);
  EXPECT_EQ(read_file(gen + "/pcbtext.bak"), older.bytes());
}

// /R: puts the record back as FILE.ORG keeps it, byte for byte: its colour
// (changed since by hand) and a text that /I: could not set (a NUL, ESC).
TEST_F(BoardTest, PutsBackTheColourAndEveryByteOfTheText) {
  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  PcbText first = PcbText::parse(read_file(pcbtext()), "F");
  first.set_kept_record(418, '3', std::string("abc\0def\x1B[31m", 12));
  write_file(pcbtext(), first.bytes());
  ASSERT_EQ(mkpcbtxt({file, "/I:418", "!C:\\PPE\\ivra.ppe"}).status, 0);
  PcbText changed = PcbText::parse(read_file(pcbtext()), "F");
  changed.set_colour(418, '5');
  write_file(pcbtext(), changed.bytes());

  ToolResult run = mkpcbtxt({file, "/R:418"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(record(418).substr(0, 13), std::string("3abc\0def\x1B[31m", 13));
  EXPECT_EQ(read_file(pcbtext()), first.bytes());
}

// Whatever stands at FILE.ORG's name that is not this file's original: a
// change is refused with every file as it was, and says why, rather than
// leave the text the entry holds now in no file at all.
TEST_F(BoardTest, AChangeOverABrokenOriginalIsRefusedWithNothingChanged) {
  const std::string gen = board_ / "PCB/GEN";
  const std::string org = gen + "/PCBTEXT.ORG";
  const std::string now = read_file(pcbtext());
  write_file(gen + "/OTHER", now);
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* why;
  };
  const Case cases[] = {
      {"dangling link", [&] { std::filesystem::create_symlink("GONE", org); },
       "it is a symbolic link"},
      {"link to another file", [&] { std::filesystem::create_symlink("OTHER", org); },
       "it is a symbolic link"},
      {"empty", [&] { write_file(org, ""); }, "it is not a PCBTEXT file: it is empty"},
      {"truncated", [&] { write_file(org, now.substr(0, 400 * kRecord)); },
       "it has entries 1 to 399, the file 1 to 780"},
      {"folder", [&] { std::filesystem::create_directory(org); }, "it is not a regular file"},
      {"another version's",
       [&] { write_file(org, std::string(now).replace(1, 20, "PCBoard version 99.0")); },
       "its header entry differs from the file's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(org);
    c.make();
    const auto before = snapshot(board_.path());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"C:\\PCB\\GEN\\PCBTEXT", "/I:418", "!C:\\PPE\\ivra.ppe"},
          std::vector<std::string>{"C:\\PCB\\GEN\\PCBTEXT", "/R:418"}}) {
      ToolResult run = mkpcbtxt(args);
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("mkpcbtxt: PCBTEXT.ORG is not a backup of this file: ", 0), 0u)
          << run.err;
      EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
      EXPECT_EQ(snapshot(board_.path()), before);
    }
  }
}

// A board may keep its PCBTEXT elsewhere behind a link: the file changes,
// the link stays.
TEST_F(BoardTest, ChangesTheFileBehindALink) {
  std::filesystem::rename(pcbtext(), board_ / "PCB/REAL");
  std::filesystem::create_symlink("../REAL", pcbtext());
  ToolResult run = mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/I:418", "linked"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(pcbtext()));
  EXPECT_EQ(read_file(board_ / "PCB/REAL").substr(418 * kRecord, 7), "2linked");
  EXPECT_TRUE(std::filesystem::exists(board_ / "PCB/REAL.BAK"));
  EXPECT_TRUE(std::filesystem::exists(board_ / "PCB/REAL.ORG"));
}

TEST_F(BoardTest, TextOf79BytesFitsAnd80IsRefused) {
  std::string text79(79, '\xDB');
  text79.front() = '\xB0';
  text79.back() = '!';
  ToolResult run = mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/I:780", text79});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(record(780), "7" + text79);
  ToolResult read = tool(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "780"});
  EXPECT_EQ(read.out, text79 + "\n");

  auto before = snapshot(board_.path());
  run = mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/I:780", text79 + "x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("80 bytes long; an entry holds at most 79"), std::string::npos) << run.err;
  EXPECT_EQ(snapshot(board_.path()), before);
}

TEST_F(BoardTest, RefusesBadInputLeavingEveryFileUntouched) {
  write_file(board_ / "PCB/GEN/ODDSIZE", read_file(pcbtext()) + "x");
  write_file(board_ / "PCB/GEN/NOHEADER", std::string(800, ' '));
  write_file(board_ / "PCB/GEN/EMPTY", "");
  write_file(board_ / "PCB/GEN/HEADONLY", "0PCBoard version" + std::string(64, ' '));
  // Read-only: no write permission for anyone, root included.
  write_file(board_ / "PCB/GEN/READONLY", read_file(pcbtext()), 0444);
  ASSERT_EQ(::mkfifo((board_ / "PCB/GEN/PIPE").c_str(), 0644), 0);

  struct Case {
    std::vector<std::string> args;
    std::string message;  // a part of what standard error says
  };
  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  const Case cases[] = {
      {{"C:\\PCB\\GEN\\MISSING", "/I:418", "x"}, "Cannot open C:\\PCB\\GEN\\MISSING"},
      {{"C:\\PCB\\GEN", "/I:418", "x"}, "C:\\PCB\\GEN is not a file"},
      {{"C:\\PCB\\GEN\\ODDSIZE", "/I:418", "x"}, "is not a PCBTEXT file"},
      {{"C:\\PCB\\GEN\\NOHEADER", "/I:1", "x"}, "is not a PCBTEXT file"},
      {{"C:\\PCB\\GEN\\EMPTY", "/I:1", "x"}, "is not a PCBTEXT file"},
      {{"NUL", "/I:1", "x"}, "NUL is not a file"},
      {{"C:\\PCB\\GEN\\PIPE", "/I:1", "x"}, "C:\\PCB\\GEN\\PIPE is not a file"},
      {{"C:\\PCB\\GEN\\HEADONLY", "/I:1", "x"}, "no entries after its header"},
      {{file, "/I:0", "x"}, "Entry 0 is out of range: the file has entries 1 to 780"},
      {{file, "/I:781", "x"}, "Entry 781 is out of range"},
      {{file, "/I:99999999999999999999999", "x"}, "is out of range"},
      {{file, "/I:", "x"}, "is not an entry number"},
      {{file, "/I:-5", "x"}, "is not an entry number"},
      {{file, "/I:4x", "x"}, "is not an entry number"},
      {{file, "/I:418", std::string(80, 'x')}, "an entry holds at most 79"},
      {{"C:\\PCB\\GEN\\READONLY", "/I:418", "x"}, "C:\\PCB\\GEN\\READONLY is read-only"},
      {{file, "/I:418", "a\x1b[2Jb"}, "control byte 27 at position 2"},
      {{file, "/I:418", "line\r\nnext"}, "control byte 13 at position 5"},
      {{file, "/I:418", "tab\there"}, "control byte 9"},
      {{file, "/I:418", "unit\x1fsep"}, "control byte 31 at position 5"},
      {{"D:\\PCB\\GEN\\PCBTEXT", "/I:418", "x"}, "Invalid drive"},
      {{file, "/R:418"}, "No backup of C:\\PCB\\GEN\\PCBTEXT keeps entry 418"},
      {{file, "/R:781"}, "Entry 781 is out of range"},
      {{"C:\\PCB\\GEN\\READONLY", "/R:418"}, "C:\\PCB\\GEN\\READONLY is read-only"},
  };
  auto before = snapshot(board_.path());
  for (const Case& c : cases) {
    ToolResult run = mkpcbtxt(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << ": " << run.err;
    EXPECT_EQ(snapshot(board_.path()), before) << shown;
  }
}

// Run by root on the board user's file, the tool leaves the new file and
// the backup the user's, with the file's mode.
TEST_F(BoardTest, KeepsOwnerGroupAndModeOfTheFileAndItsBackup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(::chown(pcbtext().c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(pcbtext().c_str(), 0640), 0);
  ToolResult run = mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/I:418", "x"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& path :
       {pcbtext(), board_ / "PCB/GEN/PCBTEXT.BAK", board_ / "PCB/GEN/PCBTEXT.ORG"}) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, 1234u) << path;
    EXPECT_EQ(info.st_gid, 5678u) << path;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << path;
  }
}

// A size that cannot be a text file is refused before anything is read;
// one that could be but does not fit in memory is refused with a message.
TEST_F(BoardTest, AHugeFileIsCheckedBeforeItIsRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory does not fit under a limit";
#else
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit (util-linux)";
  const std::string header = read_file(pcbtext()).substr(0, kRecord);
  struct Case {
    const char* name;
    off_t size;
    const char* message;
  };
  const Case cases[] = {
      {"ODD", (off_t{1} << 31) + 1, "is not a whole number of 80-byte entries"},
      {"BIG", off_t{80} * (off_t{1} << 24), "Not enough memory to read C:\\PCB\\GEN\\BIG"},
  };
  for (const Case& c : cases) {
    const std::string path = board_ / (std::string("PCB/GEN/") + c.name);
    write_file(path, header);
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);  // sparse: no disk taken
    for (const char* program : {testing::kMkpcbtxt, testing::kRdpcbtxt}) {
      std::vector<std::string> args = {"--as=" + std::to_string(256 << 20), "--", program,
                                       std::string("C:\\PCB\\GEN\\") + c.name};
      if (program == testing::kMkpcbtxt) args.insert(args.end(), {"/I:1", "x"});
      ToolResult run = run_tool(
          {"/usr/bin/prlimit", args, {{"IVRA_DRIVE_C", board_.path()}}, board_.path(), ""});
      EXPECT_EQ(run.status, 1) << program << " " << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << program << ": " << run.err;
    }
  }
#endif
}

// What a kill mid-write left of the file and its backup goes at the next
// run; a temporary of another file and names of another form stay.
TEST_F(BoardTest, RemovesStaleTemporariesOfTheFile) {
  const std::string gen = board_ / "PCB/GEN";
  for (const char* name : {"PCBTEXT.tmp-a1B2c3", "PCBTEXT.BAK.tmp-ZZZ999", "PCBTEXT.ORG.tmp-000aaa",
                           "OTHER.tmp-a1B2c3", "PCBTEXT.tmp-toolong", "PCBTEXT.tmp-ab"})
    write_file(gen + "/" + name, "left by a killed run");
  std::filesystem::create_directories(gen + "/PCBTEXT.tmp-DIR123");
  ToolResult run = mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/I:418", "x"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name :
       {"PCBTEXT.tmp-a1B2c3", "PCBTEXT.BAK.tmp-ZZZ999", "PCBTEXT.ORG.tmp-000aaa"})
    EXPECT_FALSE(std::filesystem::exists(gen + "/" + name)) << name;
  for (const char* name :
       {"OTHER.tmp-a1B2c3", "PCBTEXT.tmp-toolong", "PCBTEXT.tmp-ab", "PCBTEXT.tmp-DIR123"})
    EXPECT_TRUE(std::filesystem::exists(gen + "/" + name)) << name;
}

TEST_F(BoardTest, RefusesAnUnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ::chmod(pcbtext().c_str(), 0);
  ToolResult run = mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/I:418", "x"});
  ::chmod(pcbtext().c_str(), 0644);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Cannot open"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(board_ / "PCB/GEN/PCBTEXT.BAK"));
  EXPECT_FALSE(std::filesystem::exists(board_ / "PCB/GEN/PCBTEXT.ORG"));
}

// Runs started together each change their own record; the lock keeps any
// of them from writing back a file read before another one's change.
TEST_F(BoardTest, ConcurrentRunsLoseNoChange) {
  constexpr int kRuns = 16;
  std::vector<std::unique_ptr<testing::RunningTool>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::make_unique<testing::RunningTool>(testing::ToolCall{
        testing::kMkpcbtxt,
        {"C:\\PCB\\GEN\\PCBTEXT", "/I:" + std::to_string(100 + i), "run " + std::to_string(i)},
        {{"IVRA_DRIVE_C", board_.path()}},
        board_.path(),
        ""}));
  }
  for (auto& run : runs) {
    ToolResult result = run->wait();
    EXPECT_EQ(result.status, 0) << result.err;
  }
  for (int i = 0; i < kRuns; ++i) {
    std::string expected = "7run " + std::to_string(i);
    expected.resize(kRecord, ' ');
    EXPECT_EQ(record(static_cast<std::size_t>(100 + i)), expected);
  }
  EXPECT_EQ(snapshot(board_ / "PCB/GEN").size(), 3u);
}

// With /O the record number is read before any file: one that is not a
// number says so, never a range worked out from nothing.
TEST_F(BoardTest, RdpcbtxtRefusesAnEarliestTextOfNoNumber) {
  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  for (const std::string digits : {"4x", "-1", "99999999999999999999999"}) {
    SCOPED_TRACE(digits);
    const ToolResult result = tool(testing::kRdpcbtxt, {file, digits, "/O"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "rdpcbtxt: \"" + digits + "\" is not an entry number\n");
  }
}

// Another process holds the file (a run that hangs, a board program): both
// tools say so after a second, naming it, and give up after 30 seconds
// with the file as it was.
TEST_F(BoardTest, ALockHeldByAnotherProcessIsWaitedForWithABound) {
  const int held = ::open(pcbtext().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto before = snapshot(board_.path());
  const auto start = std::chrono::steady_clock::now();
  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  std::vector<std::unique_ptr<testing::RunningTool>> runs;
  for (std::vector<std::string> call : std::vector<std::vector<std::string>>{
           {testing::kMkpcbtxt, file, "/I:418", "x"}, {testing::kRdpcbtxt, file, "418"}}) {
    runs.push_back(std::make_unique<testing::RunningTool>(
        testing::ToolCall{call[0],
                          std::vector<std::string>(call.begin() + 1, call.end()),
                          {{"IVRA_DRIVE_C", board_.path()}},
                          board_.path(),
                          ""}));
  }
  const std::string holder = "process " + std::to_string(::getpid());
  for (const char* program : {"mkpcbtxt", "rdpcbtxt"}) {
    const ToolResult result = runs.front()->wait();
    runs.erase(runs.begin());
    EXPECT_EQ(result.status, 1) << program;
    EXPECT_EQ(result.out, "") << program;
    EXPECT_EQ(result.err, std::string(program) + ": Waiting for " + file + ", which " + holder +
                              " holds locked\n" + program + ": " + file + " is still locked by " +
                              holder + " after 30 seconds; it is left as it is\n")
        << program;
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ::close(held);
  EXPECT_EQ(snapshot(board_.path()), before);
}

// The notice comes after a second of waiting: not for a lock let go
// sooner (a board program's short write), and not later than asked for.
TEST_F(BoardTest, TheLockNoticeComesAfterASecond) {
  const std::string file = "C:\\PCB\\GEN\\PCBTEXT";
  const std::string notice = "mkpcbtxt: Waiting for " + file + ", which process " +
                             std::to_string(::getpid()) + " holds locked\n";
  struct Case {
    std::chrono::milliseconds held;
    std::string err;
  };
  const Case cases[] = {{std::chrono::milliseconds(300), ""},
                        {std::chrono::milliseconds(2500), notice}};
  int turn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held.count());
    const int held = ::open(pcbtext().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::string text = "turn " + std::to_string(++turn);
    testing::RunningTool run(testing::ToolCall{testing::kMkpcbtxt,
                                               {file, "/I:418", text},
                                               {{"IVRA_DRIVE_C", board_.path()}},
                                               board_.path(),
                                               ""});
    std::this_thread::sleep_for(c.held);
    ::close(held);
    const ToolResult result = run.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(record(418).substr(1, text.size()), text);
  }
}

// A listing is up to 13 MB: what a killed rdpcbtxt left of one goes at the
// next run in that folder; other names stay.
TEST_F(BoardTest, RdpcbtxtRemovesWhatAKilledRunLeft) {
  TempFolder here;
  for (const char* name : {"PCBTEXT.LST.tmp-Ab12Cd", "PCBTEXT.LST.tmp-ZZZZZZ",
                           "PCBTEXT.LST.tmp-toolong", "OTHER.tmp-Ab12Cd"})
    write_file(here / name, std::string(100000, 'x'));
  ToolResult run = run_tool({testing::kRdpcbtxt,
                             {"C:\\PCB\\GEN\\PCBTEXT"},
                             {{"IVRA_DRIVE_C", board_.path()}},
                             here.path(),
                             ""});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto files = snapshot(here.path());
  EXPECT_EQ(files.size(), 3u);
  for (const char* name : {"PCBTEXT.LST", "PCBTEXT.LST.tmp-toolong", "OTHER.tmp-Ab12Cd"})
    EXPECT_EQ(files.count(name), 1u) << name;
}

TEST_F(BoardTest, RdpcbtxtListsEveryRecordAndPrintsOne) {
  // The listing lands in the folder the tool runs in, and says so; the
  // board's drive C: is elsewhere and gets nothing.
  TempFolder here;
  ToolResult run = run_tool({testing::kRdpcbtxt,
                             {"c:\\pcb\\gen\\pcbtext"},
                             {{"IVRA_DRIVE_C", board_.path()}},
                             here.path(),
                             ""});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string listing = (std::filesystem::canonical(here.path()) / "PCBTEXT.LST").string();
  EXPECT_EQ(run.out, "Listing of 781 entries written to " + listing + "\n");
  EXPECT_FALSE(std::filesystem::exists(board_ / "PCBTEXT.LST"));
  std::string list = read_file(here / "PCBTEXT.LST");
  EXPECT_EQ(list.rfind("    0 7 PCBoard version", 0), 0u);
  EXPECT_NE(list.find("\r\n  417 7 Demo board text entry 417\r\n"
                      "  418 2 Press (Enter) to continue\r\n"
                      "  419 7 Demo board text entry 419\r\n"),
            std::string::npos);
  const std::string last = "  780 7 Demo board text entry 780\r\n";
  EXPECT_EQ(list.substr(list.size() - last.size()), last);

  run = tool(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "418"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Press (Enter) to continue\n");

  // Not a terminal: the bytes as they are; the listing stays code page 437.
  ASSERT_EQ(mkpcbtxt({"C:\\PCB\\GEN\\PCBTEXT", "/I:5", "F\x83T\x83L"}).status, 0);
  run = tool(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", "5"});
  EXPECT_EQ(run.out, "F\x83T\x83L\n");
  ASSERT_EQ(tool(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT"}).status, 0);
  EXPECT_NE(read_file(board_ / "PCBTEXT.LST").find("\r\n    5 7 F\x83T\x83L\r\n"),
            std::string::npos);

  for (const char* bad : {"781", "x", "-1", ""}) {
    run = tool(testing::kRdpcbtxt, {"C:\\PCB\\GEN\\PCBTEXT", bad});
    EXPECT_EQ(run.status, 1) << bad;
    EXPECT_NE(run.err.find("entries 0 to 780"), std::string::npos) << run.err;
  }
  run = tool(testing::kRdpcbtxt, {"C:\\PPE\\IVRA.PPE", "1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is not a PCBTEXT file"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ivra::tools
