/*
 * Checks how find_program turns a DOS command word into the path of a host program. One temporary
 * folder stands for drive C: and is filled with scripts, plain data, folders and DOS-format files;
 * a table then pairs each word with the file expected below that folder, or with nothing. A word
 * that matches no program gives nullopt, whereas a drive with no folder throws ToolError.
 */
#include "tools/program_lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tool_test_support.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(ProgramLookupTest, TriesTheBareNameThenComExeBat) {
  TempFolder c;
  const std::string script = "#!/bin/sh\n";
  write_file(c / "BIN/TOOL", script, 0755);
  write_file(c / "BIN/ONLYCOM.COM", script, 0755);
  write_file(c / "BIN/onlyexe.exe", script, 0755);
  write_file(c / "BIN/BATCH.BAT", script, 0755);
  write_file(c / "BIN/BOTH", script, 0755);
  write_file(c / "BIN/BOTH.COM", script, 0755);
  // The .EXE is written before the .COM, so finding COMEXE.COM for the bare word cannot come from
  // creation order.
  write_file(c / "BIN/COMEXE.EXE", script, 0755);
  write_file(c / "BIN/COMEXE.COM", script, 0755);
  write_file(c / "BIN/PLAIN", "", 0644);
  write_file(c / "BIN/PLAIN.EXE", script, 0755);
  write_file(c / "BIN/DATA", "", 0644);
  std::filesystem::create_directories(c / "BIN/FOLDER");
  write_file(c / "BIN/FOLDER.BAT", script, 0755);
  std::filesystem::create_directories(c / "BIN/DIRONLY");
  // DOS's own forms, marked executable: no program the host can start.
  write_file(c / "BIN/RUN.BAT", "@ECHO OFF\r\nECHO hello\r\n", 0755);
  // The explicit length keeps the final zero byte, which a plain literal would lose.
  const std::string dos_program("MZ\x90\x00", 4);  // an MZ header's first bytes
  write_file(c / "BIN/DOSPROG.EXE", dos_program, 0755);
  write_file(c / "BIN/MIXED.COM", dos_program, 0755);
  // For the word MIXED there is no bare file, MIXED.COM is executable but begins with MZ and is
  // passed over, there is no .EXE, and so this script is found.
  write_file(c / "BIN/MIXED.BAT", script, 0755);

  // Drive settings come from this lambda instead of the real environment, so the result does not
  // depend on the machine. Only C: is given a folder, which leaves Q: unmapped for the last check.
  DriveMap drives = DriveMap::from_variables(
      [&c](std::string_view name) -> std::optional<std::string> {
        if (name == "IVRA_DRIVE_C") return c.path();
        return std::nullopt;
      },
      "/");

  struct Case {
    std::string word;
    std::optional<std::string> found;  // below drive C:'s folder
  };
  const Case cases[] = {
      {"C:\\BIN\\TOOL", "BIN/TOOL"},
      {"c:\\bin\\tool", "BIN/TOOL"},
      {"\\bin\\onlycom", "BIN/ONLYCOM.COM"},
      {"/bin/ONLYEXE", "BIN/onlyexe.exe"},
      {"bin\\batch", "BIN/BATCH.BAT"},
      {"C:\\BIN\\BOTH", "BIN/BOTH"},
      {"C:\\BIN\\COMEXE", "BIN/COMEXE.COM"},
      {"C:\\BIN\\COMEXE.EXE", "BIN/COMEXE.EXE"},
      // Only executable regular files count.
      {"C:\\BIN\\PLAIN", "BIN/PLAIN.EXE"},
      {"C:\\BIN\\FOLDER", "BIN/FOLDER.BAT"},
      {"C:\\BIN\\DATA", std::nullopt},
      {"C:\\BIN\\RUN", std::nullopt},
      {"C:\\BIN\\RUN.BAT", std::nullopt},
      {"C:\\BIN\\DOSPROG", std::nullopt},
      {"C:\\BIN\\MIXED", "BIN/MIXED.BAT"},
      {"C:\\BIN\\DIRONLY", std::nullopt},
      // A name with an extension is tried as it is and nothing else.
      {"C:\\BIN\\TOOL.COM", std::nullopt},
      {"C:\\BIN\\BATCH.EXE", std::nullopt},
      {"C:\\BIN\\MISSING", std::nullopt},
      {"C:\\MISSING\\TOOL", std::nullopt},
      {"C:\\BIN\\", std::nullopt},
      {"C:", std::nullopt},
      {"NUL", std::nullopt},
      {"CON", std::nullopt},
      {"C:\\BIN\\LPT1.COM", std::nullopt},
  };
  for (const Case& t : cases) {
    std::optional<std::string> expected;
    // The expected path has the letter case of the file on disk, not of the word typed:
    // c:\bin\tool must give BIN/TOOL.
    if (t.found) expected = c / *t.found;
    EXPECT_EQ(find_program(drives, t.word), expected) << t.word;
  }
  EXPECT_THROW(find_program(drives, "Q:\\TOOL"), ToolError);
}

}  // namespace
}  // namespace ivra::tools
