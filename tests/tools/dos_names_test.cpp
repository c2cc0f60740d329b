// How DOS reaches the host's files: the names it keeps, the ones it cannot
// reach, twins it cannot tell apart; and the files a DOS rewrite replaced,
// given back their names, owners and modes. No emulator runs here.

#include "tools/dos_names.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tool_test_support.hpp"
#include "tools/kept_files.hpp"
#include "tools/private_folder.hpp"

namespace ivra::tools {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(DosNamesTest, PlainNamesAreThoseDosKeepsAsTheyAre) {
  for (const char* name :
       {"PCBTEXT", "pcbtext", "PCBTEXT.ORG", "A", "12345678.123", "!#$%&'()", "-@^_`{}.x", "\x82T"})
    EXPECT_TRUE(is_plain_dos_name(name)) << name;
  for (const char* name :
       {"", "PCBTEXT.ORGX", "BOARDDATA", "verylongfilename1.txt", "A.B.C", "ABC.", ".ORG", "MY DIR",
        "A+B", "A,B", "A;B", "A=B", "A[B", "A*", "A?", "BOARDD~1", "A\"B", "A\x01"})
    EXPECT_FALSE(is_plain_dos_name(name)) << name;
}

// A board with what real ones have: lower-case names, long names beside
// their 8.3 twins, names that differ only in letter case.
class DosReachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(c_ / "PCB/GEN/pcbtext", "x");
    write_file(c_ / "PCB/GEN/PCBTEXT.ORG", "x");
    write_file(c_ / "PCB/mkpcbtxt.exe", "x");
    write_file(c_ / "BOARDDATA/PCB/GEN/pcbtext", "x");
    write_file(c_ / "BOARDDAT/PCB/GEN/pcbtext", "x");
    write_file(c_ / "BOARDDATA/PCB/MKPCBTXT.EXE", "x");
    write_file(c_ / "readme.txt", "x");
    write_file(c_ / "README.TXT", "x");
    write_file(c_ / "verylongfilename1.txt", "x");
  }
  DriveMap drives() const {
    return DriveMap::from_variables(
        [this](std::string_view name) -> std::optional<std::string> {
          if (name == "IVRA_DRIVE_C") return c_.path();
          return std::nullopt;
        },
        "/");
  }
  TempFolder c_;
};

TEST_F(DosReachTest, SaysHowDosSpellsAPathOrWhyItCannot) {
  struct Case {
    std::string path;
    std::string dos;      // empty: not plain
    std::string problem;  // a part of it
    bool ambiguous;
    bool name_plain;
  };
  const Case cases[] = {
      {"C:\\PCB\\GEN\\PCBTEXT", "C:\\PCB\\GEN\\PCBTEXT", "", false, true},
      {"c:/pcb/gen/../gen/./pcbtext.org", "C:\\PCB\\GEN\\PCBTEXT.ORG", "", false, true},
      {"\\PCB\\MKPCBTXT.EXE", "C:\\PCB\\MKPCBTXT.EXE", "", false, true},
      // Missing, and each name one DOS makes as it is (in capitals).
      {"C:\\PCB\\NEW\\FILE.TXT", "C:\\PCB\\NEW\\FILE.TXT", "", false, true},
      // DOS would cut it to PCBTEXT.ORG, which is there.
      {"C:\\PCB\\GEN\\PCBTEXT.ORGX", "", "PCBTEXT.ORGX is not a DOS name", false, false},
      // DOS would cut it to BOARDDAT, the other board.
      {"C:\\BOARDDATA\\PCB\\GEN\\pcbtext", "", "BOARDDATA is not a DOS name", false, true},
      {"C:\\BOARDDAT\\PCB\\GEN\\pcbtext", "C:\\BOARDDAT\\PCB\\GEN\\PCBTEXT", "", false, true},
      {"C:\\verylongfilename1.txt", "", "verylongfilename1.txt is not", false, false},
      {"C:\\readme.txt", "", "README.TXT and readme.txt in C:\\ are one name to DOS", true, false},
      {"C:\\BOARDD~1\\x", "", "holds a '~'", false, true},
      {"E:\\x", "", "E: is no drive", false, false},
  };
  for (const Case& c : cases) {
    const DosReach reach = dos_reach(drives(), c.path);
    EXPECT_EQ(reach.dos, c.dos) << c.path;
    EXPECT_NE(reach.problem.find(c.problem), std::string::npos) << c.path << ": " << reach.problem;
    EXPECT_EQ(reach.problem.empty(), c.problem.empty()) << c.path;
    EXPECT_EQ(reach.ambiguous, c.ambiguous) << c.path;
    EXPECT_EQ(reach.name_plain, c.name_plain) << c.path;
  }
  // The program in a long folder: plain in its own folder, which a drive
  // of its own can be mounted on.
  const DosReach program = dos_reach(drives(), "C:\\boarddata\\pcb\\mkpcbtxt.exe");
  EXPECT_TRUE(program.dos.empty());
  EXPECT_TRUE(program.name_plain);
  EXPECT_EQ(program.name, "MKPCBTXT.EXE");
  EXPECT_EQ(program.folder_host, c_ / "BOARDDATA/PCB");
  EXPECT_EQ(program.host, c_ / "BOARDDATA/PCB/MKPCBTXT.EXE");
}

}  // namespace
}  // namespace ivra::tools
