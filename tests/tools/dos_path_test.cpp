/*
 * Checks how DOS paths become host paths, on a throwaway board whose C: and D: are two folders
 * with names in mixed case. The tests build a DriveMap from a map of variables handed over through
 * a lookup function, so they can set, empty or leave out each one. A bad drive variable makes that
 * building throw ToolError, while a path on an unknown drive throws only later, from resolve. The
 * lookup of one name in one folder, find_entry, is also tested directly.
 */
#include "tools/dos_path.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tool_test_support.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using testing::TempFolder;
using testing::write_file;

// Drive C: and D: as two folders, the names on disk in mixed case.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(c_ + "/PCB/MKPCBTXT", "x");
    write_file(c_ + "/PCB/GEN/PCBTEXT", "x");
    write_file(c_ + "/ppe/Ivra.Ppe", "x");
    // These two need a case-sensitive file system to exist side by side. 'O' (4Fh) comes before
    // 'o' (6Fh), so BOTH is the first match in byte order.
    write_file(c_ + "/CASE/BOTH", "x");
    write_file(c_ + "/CASE/Both", "x");
    write_file(c_ + "/GEN/ELSEWHERE", "x");
    write_file(d_ + "/DATA/FILE.TXT", "x");
  }

  DriveMap drives(std::map<std::string, std::string> variables,
                  const std::string& working_folder = "/") const {
    // emplace keeps an entry that is already there, so a test's own value for a drive, even an
    // empty one, wins over these defaults.
    variables.emplace("IVRA_DRIVE_C", c_);
    // The trailing slash is deliberate input: the expected D: paths have no doubled slash.
    variables.emplace("IVRA_DRIVE_D", d_ + "/");
    return DriveMap::from_variables(
        [variables](std::string_view name) -> std::optional<std::string> {
          auto found = variables.find(std::string(name));
          // nullopt means unset; an empty string means set but empty, which is an error.
          if (found == variables.end()) return std::nullopt;
          return found->second;
        },
        working_folder);
  }

  TempFolder board_;
  // Both paths are built from board_, so they must stay declared after it.
  std::string c_ = board_ / "c";
  std::string d_ = board_ / "d";
};

TEST_F(DosPathTest, MapsDrivesCaseAndDots) {
  struct Case {
    std::string dos;
    std::string current;  // IVRA_CURRENT_DRIVE, empty for unset
    std::string host;     // below the drive folders, "c/..." or "d/..."
  };
  // Going up stops at the drive's root: in C:\PCB\GEN\..\..\..\..\d\DATA the first two steps leave
  // GEN and PCB, the other two change nothing, and d is then a missing name under c, not the D:
  // folder beside it.
  const Case cases[] = {
      {"C:\\PCB\\MKPCBTXT", "", "c/PCB/MKPCBTXT"},
      {"c:\\pcb\\mkpcbtxt", "", "c/PCB/MKPCBTXT"},
      {"\\PCB\\mkpcbtxt", "", "c/PCB/MKPCBTXT"},
      {"/PCB/mkpcbtxt", "", "c/PCB/MKPCBTXT"},
      {"C:/pcb\\Gen/pcbtext", "", "c/PCB/GEN/PCBTEXT"},
      {"PCB\\GEN", "", "c/PCB/GEN"},
      {"C:PCB", "", "c/PCB"},
      {"C:\\ppe\\IVRA.PPE", "", "c/ppe/Ivra.Ppe"},
      {"C:\\PCB\\.\\GEN\\\\PCBTEXT", "", "c/PCB/GEN/PCBTEXT"},
      {"C:\\PCB\\GEN\\..\\MKPCBTXT", "", "c/PCB/MKPCBTXT"},
      {"C:\\..\\..\\PCB", "", "c/PCB"},
      {"C:\\PCB\\GEN\\..\\..\\..\\..\\d\\DATA", "", "c/d/DATA"},
      {"..\\..\\pcb", "", "c/PCB"},
      {"C:\\", "", "c"},
      {"C:", "", "c"},
      // Exact names first; otherwise the first match in byte order.
      {"C:\\case\\Both", "", "c/CASE/Both"},
      {"C:\\case\\both", "", "c/CASE/BOTH"},
      // What does not exist is kept as written, and nothing below it is looked up.
      {"C:\\PCB\\New\\File.txt", "", "c/PCB/New/File.txt"},
      {"C:\\nothing\\..\\gen\\elsewhere", "", "c/GEN/ELSEWHERE"},
      {"C:\\nothing\\gen\\elsewhere", "", "c/nothing/gen/elsewhere"},
      {"d:\\data\\file.txt", "", "d/DATA/FILE.TXT"},
      {"\\DATA\\FILE.TXT", "D", "d/DATA/FILE.TXT"},
      {"data\\file.txt", "d:", "d/DATA/FILE.TXT"},
      {"C:\\PCB", "D:", "c/PCB"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> variables;
    // An empty value must not be passed on, since the map refuses it.
    if (!c.current.empty()) variables["IVRA_CURRENT_DRIVE"] = c.current;
    EXPECT_EQ(drives(variables).resolve(c.dos), board_ / c.host) << c.dos;
  }
}

// As in DOS: in any case, in any folder, under any extension.
TEST_F(DosPathTest, NulIsTheNullDeviceInAnyCaseFolderAndExtension) {
  // Only the last part counts, up to its first dot, so nul.x.y matches, and C:\TEMP need not
  // exist.
  for (const char* name : {"NUL", "nul", "Nul", "NUL:", "nul:", "C:\\TEMP\\NUL", "C:\\NUL.TXT",
                           "nul.txt", "\\PCB\\GEN\\Nul.Lst", "d:nul", "C:/temp/nul.x.y"}) {
    EXPECT_EQ(drives({}).resolve(name), "/dev/null") << name;
  }
  // Near misses: a longer name, and NUL as a folder with something below it, stay ordinary paths.
  EXPECT_EQ(drives({}).resolve("NULL"), c_ + "/NULL");
  EXPECT_EQ(drives({}).resolve("C:\\NULL.TXT"), c_ + "/NULL.TXT");
  EXPECT_EQ(drives({}).resolve("C:\\NUL\\FILE"), c_ + "/NUL/FILE");
}

TEST_F(DosPathTest, ADriveSetButEmptyIsAnErrorNamingIt) {
  const struct {
    const char* variable;
    const char* error;
  } cases[] = {
      {"IVRA_DRIVE_D", "IVRA_DRIVE_D is set but empty; set it to a host folder or unset it"},
      {"IVRA_CURRENT_DRIVE",
       "IVRA_CURRENT_DRIVE is set but empty; set it to a drive letter or unset it"},
  };
  for (const auto& c : cases) {
    try {
      // Building the map must throw by itself; no path is resolved.
      drives({{c.variable, ""}});
      ADD_FAILURE() << "an empty " << c.variable << " was taken";
    } catch (const ToolError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST_F(DosPathTest, DriveWithoutMappingIsInvalid) {
  for (const char* dos : {"E:\\PCB", "e:pcb", "Z:"}) {
    // EXPECT_THROW checks only the type, so the inner catch compares the message and rethrows.
    EXPECT_THROW(
        {
          try {
            drives({}).resolve(dos);
          } catch (const ToolError& error) {
            EXPECT_STREQ(error.what(), "Invalid drive");
            throw;
          }
        },
        ToolError)
        << dos;
  }
}

TEST_F(DosPathTest, BadCurrentDriveIsInvalid) {
  for (const char* current : {"", "CD", "1", "C\\", "::"}) {
    EXPECT_THROW(drives({{"IVRA_CURRENT_DRIVE", current}}), ToolError) << current;
  }
}

// With no mapping the current drive is the host's file system seen from the
// host's working folder, so host paths work as they stand.
TEST_F(DosPathTest, UnmappedCurrentDriveIsTheHost) {
  // E: has no folder here either, but being the current drive makes it valid; F: below is neither
  // mapped nor current, so it still throws.
  DriveMap host = drives({{"IVRA_CURRENT_DRIVE", "E"}}, c_ + "/PCB");
  EXPECT_EQ(host.resolve(c_ + "/pcb/mkpcbtxt"), c_ + "/PCB/MKPCBTXT");
  EXPECT_EQ(host.resolve("gen\\pcbtext"), c_ + "/PCB/GEN/PCBTEXT");
  EXPECT_EQ(host.resolve("E:gen\\pcbtext"), c_ + "/PCB/GEN/PCBTEXT");
  EXPECT_EQ(host.resolve("..\\ppe"), c_ + "/ppe");
  EXPECT_EQ(host.resolve("E:\\"), "/");
  std::string up;
  // Forty steps up are meant to exceed the working folder's depth, showing that the climb stops at
  // the host's root.
  for (int i = 0; i < 40; ++i) up += "..\\";
  EXPECT_EQ(host.resolve(up + "tmp"), "/tmp");
  EXPECT_EQ(host.resolve("D:\\DATA"), d_ + "/DATA");
  EXPECT_THROW(host.resolve("F:\\x"), ToolError);
}

TEST_F(DosPathTest, FindEntryIgnoresCase) {
  // The result is the name as it is on disk, without its folder; a missing folder gives nullopt,
  // not an error.
  EXPECT_EQ(find_entry(c_ + "/PCB", "mkpcbtxt"), "MKPCBTXT");
  EXPECT_EQ(find_entry(c_ + "/PCB", "MKPCBTXT"), "MKPCBTXT");
  EXPECT_EQ(find_entry(c_ + "/PCB", "mkpcbtxt.exe"), std::nullopt);
  EXPECT_EQ(find_entry(c_ + "/missing", "x"), std::nullopt);
}

}  // namespace
}  // namespace ivra::tools
