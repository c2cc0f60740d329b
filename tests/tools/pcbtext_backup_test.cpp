#include "tools/pcbtext_backup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tool_test_support.hpp"
#include "tools/pcbtext.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using testing::TempFolder;
using testing::write_file;

// A PCBTEXT file whose records 1 to `count` read `text` followed by their
// number, in colour `colour`.
std::string board_text(const std::string& text, std::size_t count, char colour) {
  PcbText file = PcbText::blank("PCBoard version test", count, colour);
  for (std::size_t record = 1; record <= count; ++record) {
    file.set_text(record, text + " " + std::to_string(record));
  }
  return file.bytes();
}

std::optional<std::string> kept_text(const std::string& path, std::size_t record) {
  const auto kept = earliest_kept_record(path, record);
  if (!kept) return std::nullopt;
  return std::string(1, kept->colour) + kept->text;
}

TEST(PcbTextBackupTest, TheOriginalFirstThenThePreviousFile) {
  TempFolder gen;
  const std::string file = gen / "PCBTEXT";
  write_file(file, board_text("now", 5, '7'));
  EXPECT_EQ(kept_text(file, 3), std::nullopt);  // no backup at all

  write_file(gen / "PCBTEXT.BAK", board_text("previous", 5, '7'));
  EXPECT_EQ(kept_text(file, 3), "7previous 3");
  EXPECT_EQ(earliest_kept_record(file, 3)->file, gen / "PCBTEXT.BAK");

  // FILE.ORG holds fewer records than the file has now: the records it
  // lacks come from FILE.BAK.
  write_file(gen / "pcbtext.org", board_text("first", 3, '2'));
  EXPECT_EQ(kept_text(file, 3), "2first 3");
  EXPECT_EQ(earliest_kept_record(file, 3)->file, gen / "pcbtext.org");
  EXPECT_EQ(kept_text(file, 5), "7previous 5");
  EXPECT_EQ(kept_text(file, 6), std::nullopt);

  // A damaged backup is said, not passed over for a later text.
  write_file(gen / "pcbtext.org", "not a text file");
  EXPECT_THROW(earliest_kept_record(file, 3), ToolError);
}

TEST(PcbTextBackupTest, BackupsAreNextToTheFileALinkLeadsTo) {
  TempFolder board;
  write_file(board / "data/board.txt", board_text("now", 3, '7'));
  write_file(board / "data/board.txt.ORG", board_text("first", 3, '7'));
  std::filesystem::create_directories(board / "gen");
  std::filesystem::create_symlink("../data/board.txt", board / "gen/pcbtext");
  EXPECT_EQ(kept_text(board / "gen/pcbtext", 2), "7first 2");
}

TEST(PcbTextBackupTest, BackupNamesFollowTheFilesLetterCase) {
  TempFolder gen;
  EXPECT_EQ(backup_path(gen / "PCBTEXT", "ORG"), gen / "PCBTEXT.ORG");
  EXPECT_EQ(backup_path(gen / "pcbtext", "ORG"), gen / "pcbtext.org");
  EXPECT_EQ(backup_path(gen / "PcbText", "BAK"), gen / "PcbText.BAK");
  EXPECT_EQ(backup_path(gen / "text1", "BAK"), gen / "text1.bak");
  // One that is there is used in whatever case it has.
  write_file(gen / "pcbtext.BaK", "");
  EXPECT_EQ(backup_path(gen / "pcbtext", "BAK"), gen / "pcbtext.BaK");
}

}  // namespace
}  // namespace ivra::tools
