// The uninstall's host side: what the board's text file and its original
// give for entry 418, each refusal of its own kind.

#include "options/board_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/pcbtext.hpp"

namespace ivra::options {
namespace {

using installer::NoEarlierText;

// Builds a board folder under the temporary directory, which IVRA_DRIVE_C makes drive C, and
// checks what BackupsOnDisk gives for entry 418 as the backup beside pcbtext changes. The board's
// own text is written once, and each case replaces only pcbtext.org. One BackupsOnDisk object
// serves every case, so an answer remembered from an earlier case would show as a failure.
void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(BackupsOnDisk, GivesTheOriginalsTextOrSaysWhichKindOfRefusal) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("board_file_test." + std::to_string(::getpid()));
  const std::filesystem::path gen = drive / "PCB/GEN";
  std::filesystem::create_directories(gen);
  ::setenv("IVRA_DRIVE_C", drive.c_str(), 1);
  tools::PcbText original = tools::PcbText::blank("PCBoard version test", 420, '2');
  original.set_text(418, "Press (Enter) to continue");
  // Both variants are copies of original changed in entry 418 alone, so recoloured still has the
  // right text and only its colour can cause the refusal.
  tools::PcbText installed = original;
  installed.set_text(418, "!C:\\PPE\\ivra.ppe");
  tools::PcbText recoloured = original;
  recoloured.set_colour(418, '5');

  struct Case {
    const char* what;
    const tools::PcbText* org;  // null: none
    bool link = false;
    NoEarlierText kind = NoEarlierText::none;
  };
  const Case cases[] = {
      {"installed", &original, false, NoEarlierText::none},
      {"never installed", nullptr, false, NoEarlierText::no_backup},
      {"uninstalled already", &installed, false, NoEarlierText::nothing_to_put_back},
      {"another colour", &recoloured, false, NoEarlierText::colour_differs},
      {"a link", &original, true, NoEarlierText::untrusted_backup},
  };
  write(gen / "pcbtext", installed.bytes());
  BackupsOnDisk backups;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case without a backup must not find the previous one, and writing over a leftover link
    // would change its target instead.
    std::filesystem::remove(gen / "pcbtext.org");
    std::filesystem::remove(gen / "copy");
    if (c.org != nullptr && c.link) {
      write(gen / "copy", c.org->bytes());
      // The target is relative to the link's own folder. The copy holds the good original, so
      // being a link is all that sets this case apart.
      std::filesystem::create_symlink("copy", gen / "pcbtext.org");
    } else if (c.org != nullptr) {
      write(gen / "pcbtext.org", c.org->bytes());
    }
    const installer::EarlierText earlier = backups.earliest_entry("C:\\PCB\\GEN\\pcbtext");
    EXPECT_EQ(earlier.kind, c.kind) << earlier.problem;
    // Text and problem exclude each other: the text is there exactly when the kind is none, and a
    // refusal has a reason instead.
    EXPECT_EQ(earlier.text.has_value(), c.kind == NoEarlierText::none) << earlier.problem;
    EXPECT_EQ(earlier.text.value_or(""),
              c.kind == NoEarlierText::none ? "Press (Enter) to continue" : "");
    EXPECT_EQ(earlier.problem.empty(), c.kind == NoEarlierText::none);
  }
  const installer::EarlierText missing = backups.earliest_entry("C:\\PCB\\NONE\\pcbtext");
  EXPECT_EQ(missing.kind, NoEarlierText::unreadable_file) << missing.problem;
  std::filesystem::remove_all(drive);
}

}  // namespace
}  // namespace ivra::options
