#include "tools/pcbtext_backup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  const auto kept = earliest_kept_record(path, "F", record);
  if (!kept) return std::nullopt;
  return std::string(1, kept->colour) + kept->text;
}

// `bytes` with record `record` set to colour `colour` and `text`.
std::string with_record(std::string bytes, std::size_t record, char colour,
                        const std::string& text) {
  PcbText file = PcbText::parse(std::move(bytes), "F");
  file.set_kept_record(record, colour, text);
  return file.bytes();
}

// FILE.ORG is the one source of a record's first text, and only when it is
// a backup of this very file; an earlier tool's FILE.BAK is never one.
TEST(PcbTextBackupTest, OnlyAnOriginalOfThisFileIsTrusted) {
  TempFolder gen;
  const std::string file = gen / "pcbtext";
  const std::string now = board_text("now", 5, '7');
  write_file(file, now);
  EXPECT_EQ(kept_text(file, 3), std::nullopt);  // no backup at all
  write_file(gen / "pcbtext.bak", with_record(now, 3, '2', "older tool's"));
  EXPECT_EQ(kept_text(file, 3), std::nullopt);

  const std::string original = with_record(now, 3, '2', std::string("first\0 3\x1B", 9));
  write_file(gen / "PCBTEXT.ORG", original);
  EXPECT_EQ(kept_text(file, 3), std::string("2first\0 3\x1B", 10));  // byte for byte
  EXPECT_EQ(earliest_kept_record(file, "F", 3)->file, gen / "PCBTEXT.ORG");
  std::filesystem::remove(gen / "PCBTEXT.ORG");

  // Records of 81 bytes, 80 of them: a size that is a whole number of 80s.
  std::string wide = board_text("now", 79, '7');
  for (std::size_t row = 80; row-- > 0;) wide.insert(row * 80 + 80, " ");
  wide.resize(kRecordSize * 81, ' ');
  struct Case {
    const char* what;
    std::string bytes;  // empty with a link or a folder
    const char* link = nullptr;
    BackupFault fault = BackupFault::not_pcbtext;
    const char* says = "";
  };
  const Case cases[] = {
      {"empty", "", nullptr, BackupFault::not_pcbtext, "it is not a PCBTEXT file: it is empty"},
      {"not a text file", "not a text file", nullptr, BackupFault::not_pcbtext},
      {"81-byte entries", wide, nullptr, BackupFault::other_layout},
      {"truncated", original.substr(0, 4 * kRecordSize), nullptr, BackupFault::other_layout,
       "it has entries 1 to 3, the file 1 to 5"},
      {"another version", board_text("now", 5, '7').replace(17, 4, "odd "), nullptr,
       BackupFault::other_layout, "its header entry differs from the file's"},
      {"another board", with_record(original, 4, '7', "elsewhere"), nullptr,
       BackupFault::other_records, "its entry 4 differs from the file's"},
      {"dangling link", "", "nowhere", BackupFault::link, "it is a symbolic link"},
      {"link to a copy", "", "copy", BackupFault::link},
      {"folder", "", nullptr, BackupFault::not_a_file, "it is not a regular file"},
  };
  write_file(gen / "copy", original);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string org = gen / "pcbtext.org";
    std::filesystem::remove_all(org);
    if (c.link != nullptr) {
      std::filesystem::create_symlink(c.link, org);
    } else if (std::string(c.what) == "folder") {
      std::filesystem::create_directory(org);
    } else {
      write_file(org, c.bytes);
    }
    try {
      kept_text(file, 3);
      ADD_FAILURE() << "taken for the original";
    } catch (const BackupError& error) {
      EXPECT_EQ(error.fault(), c.fault) << error.what();
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("pcbtext.org is not a backup of this file: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

// An earlier tool's FILE.BAK is told from mkpcbtxt's own by FILE.ORG,
// which mkpcbtxt writes before its first FILE.BAK.
TEST(PcbTextBackupTest, APreviousFileBackupIsReplacedOnlyWhenItIsOurOwn) {
  TempFolder gen;
  const std::string bak = gen / "pcbtext.bak";
  const std::string org = gen / "pcbtext.org";
  const auto written_at = [](const std::string& path, long second) {
    const timespec times[2] = {{second, 0}, {second, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  };
  EXPECT_TRUE(own_previous_backup(bak, org));  // nothing there
  write_file(bak, "older");
  EXPECT_FALSE(own_previous_backup(bak, org));  // there before any FILE.ORG
  write_file(org, "first");
  written_at(bak, 1000);
  written_at(org, 2000);
  EXPECT_FALSE(own_previous_backup(bak, org));
  written_at(bak, 2000);
  EXPECT_TRUE(own_previous_backup(bak, org));  // written with FILE.ORG, or after it
  written_at(bak, 3000);
  EXPECT_TRUE(own_previous_backup(bak, org));
  std::filesystem::remove(bak);
  std::filesystem::create_symlink("org", bak);
  EXPECT_FALSE(own_previous_backup(bak, org));
}

TEST(PcbTextBackupTest, BackupsAreNextToTheFileALinkLeadsTo) {
  TempFolder board;
  const std::string now = board_text("now", 3, '7');
  write_file(board / "data/board.txt", now);
  write_file(board / "data/board.txt.ORG", with_record(now, 2, '7', "first 2"));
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
