// The texts that drive the DOS emulator, and telling DOS programs apart,
// without running anything.

#include "tools/dos_script.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tool_test_support.hpp"
#include "tools/dos_program.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(DosScriptTest, RedirectionsComeOutAndTheProgramWordIsReplaced) {
  struct Case {
    std::string text;
    std::string stripped;
    std::string line;
  };
  const Case cases[] = {
      {"C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" >nul",
       "C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\"  ",
       "P C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\"  "},
      {"  tool  a  ", "  tool  a  ", "  P  a  "},
      {"tool", "tool", "P"},
      {"\"C:\\A B\\tool\" x", "\"C:\\A B\\tool\" x", "P x"},
      {"tool>out.txt a", "tool  a", "P  a"},
      {">out.txt tool <in.txt x", "  tool   x", "  P   x"},
      {"> out.txt  <  \"in 1.txt\" tool x", "     tool x", "     P x"},
      {">>log tool", "  tool", "  P"},
      {"tool \"a>b\" \"<c\" d", "tool \"a>b\" \"<c\" d", "P \"a>b\" \"<c\" d"},
      {"tool \"open >x", "tool \"open >x", "P \"open >x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_redirections(c.text), c.stripped) << c.text;
    EXPECT_EQ(with_program(c.stripped, "P"), c.line) << c.text;
  }
}

DosSetup setup_for(std::string line) {
  DosSetup setup;
  setup.roots[2] = "/srv/board";
  setup.roots[3] = "/srv/other disk";
  setup.current_drive = 'D';
  setup.private_drive = 'Y';
  setup.private_folder = "/tmp/ivra-command-dos-abc";
  setup.program = "C:\\PCB\\MKPCBTXT.EXE";
  setup.line = std::move(line);
  return setup;
}

TEST(DosScriptTest, TheConfigurationMountsEachDriveThroughItsLinkAndStartsTheBatchFile) {
  const std::string conf = dos_configuration(setup_for("x"));
  const std::string autoexec = conf.substr(conf.find("[autoexec]"));
  // No host path in a mount line, where DOSBox would expand a '%', split at
  // a blank or overflow: the links are in the emulator's working folder.
  EXPECT_EQ(autoexec,
            "[autoexec]\n@ECHO OFF\n"
            "MOUNT C DRIVES/C -q\n"
            "MOUNT D DRIVES/D -q\n"
            "MOUNT Y . -q\n"
            "D:\n"
            "CALL Y:\\RUN.BAT\n"
            "EXIT\n");
  // Headless and silent, whatever the emulator's defaults.
  for (const char* setting : {"nosound=true", "pcspeaker=false", "sbtype=none", "gus=false",
                              "fullscreen=false", "serial1=disabled", "ipx=false"})
    EXPECT_NE(conf.find(std::string("\n") + setting + "\n"), std::string::npos) << setting;

  for (const char* folder : {"/srv/a\"b", "/srv/a\nMOUNT E /", "/srv/50%PATH%", "/srv/a b"}) {
    DosSetup odd = setup_for("x");
    odd.roots[4] = folder;
    EXPECT_NE(dos_configuration(odd).find("\nMOUNT E DRIVES/E -q\nMOUNT Y"), std::string::npos)
        << folder;
  }
  DosSetup z = setup_for("x");
  z.roots[25] = "/srv/z";
  EXPECT_THROW(dos_configuration(z), ToolError);
}

TEST(DosScriptTest, TheTailIsWhatFollowsTheProgramWithoutRedirections) {
  struct Case {
    std::string text;
    std::string tail;
  };
  const Case cases[] = {
      {"C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" >nul",
       " C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\""},
      {"tool", ""},
      {"  tool  a  ", "  a"},
      {">out.txt tool <in.txt x", "   x"},
      {"\"C:\\A B\\tool\" x", " x"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_tail(c.text), c.tail) << c.text;

  // 126 bytes is DOS's whole tail; one more is refused, never cut.
  EXPECT_EQ(dos_tail_problem(std::string(126, 'x')), "");
  EXPECT_EQ(dos_tail_problem(std::string(127, 'x')),
            "The command tail is 127 bytes; DOS carries 126 at most");
  EXPECT_NE(dos_tail_problem("a\rb"), "");
  EXPECT_NE(dos_tail_problem(std::string("a\0b", 3)), "");
  // What a program may take as it comes: escape, Ctrl+Z, a code page 437 byte.
  EXPECT_EQ(dos_tail_problem("a\x1B\x1A\x82"), "");
}

TEST(DosScriptTest, TheTailsPathsAreTheWordsThatNameFiles) {
  EXPECT_EQ(dos_tail_paths(" C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" /T:d:/x\\y "
                           "GEN\\TEXT /S\\x plain"),
            (std::vector<std::string>{"C:\\PCB\\GEN\\pcbtext", "C:\\PPE\\ivra.ppe", "d:/x\\y",
                                      "GEN\\TEXT"}));
}

TEST(DosScriptTest, TheBatchFileRunsTheLineAsGivenAndWritesTheErrorlevelDown) {
  DosSetup setup = setup_for("C:\\PCB\\MKPCBTXT.EXE 50% \"%PATH%\" !x ");
  setup.output = "nul";
  std::string batch = dos_batch(setup);
  EXPECT_TRUE(
      batch.starts_with("@ECHO OFF\r\nIF NOT EXIST C:\\PCB\\MKPCBTXT.EXE GOTO MISSING\r\n"
                        ">nul C:\\PCB\\MKPCBTXT.EXE 50%% \"%%PATH%%\" !x \r\n"
                        "IF ERRORLEVEL 255 GOTO L255\r\n"
                        "IF ERRORLEVEL 254 GOTO L254\r\n"))
      << batch;
  EXPECT_NE(batch.find("IF ERRORLEVEL 1 GOTO L1\r\nECHO 0 >Y:\\LEVEL.TXT\r\nGOTO DONE\r\n"),
            std::string::npos);
  EXPECT_NE(batch.find("\r\n:L3\r\nECHO 3 >Y:\\LEVEL.TXT\r\nGOTO DONE\r\n"), std::string::npos);
  EXPECT_NE(batch.find("\r\n:L255\r\nECHO 255 >Y:\\LEVEL.TXT\r\nGOTO DONE\r\n"), std::string::npos);
  EXPECT_TRUE(batch.ends_with(":MISSING\r\nECHO MISSING >Y:\\LEVEL.TXT\r\n:DONE\r\n"));
  // Every line ends CR LF, and nothing else in it is a line end.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (batch[i] == '\n') {
      EXPECT_EQ(batch[i - 1], '\r') << i;
    } else if (batch[i] == '\r') {
      EXPECT_EQ(batch[i + 1], '\n') << i;
    }
  }

  struct Redirected {
    std::optional<std::string> input;
    std::optional<std::string> output;
    bool append;
    std::string line;
  };
  const Redirected redirected[] = {
      {std::nullopt, std::nullopt, false, ">Y:\\STDOUT.TXT CALL C:\\RUN.BAT \"open\r\n"},
      {"C:\\IN.TXT", "nul", false, "<C:\\IN.TXT >nul CALL C:\\RUN.BAT \"open\r\n"},
      {std::nullopt, "C:\\LOG 1%.TXT", true, ">>\"C:\\LOG 1%%.TXT\" CALL C:\\RUN.BAT \"open\r\n"},
  };
  setup.batch = true;
  setup.line = "C:\\RUN.BAT \"open";
  for (const Redirected& r : redirected) {
    setup.input = r.input;
    setup.output = r.output;
    setup.append = r.append;
    EXPECT_NE(dos_batch(setup).find("GOTO MISSING\r\n" + r.line), std::string::npos) << r.line;
  }

  for (const std::string& line :
       {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
    setup.line = line;
    EXPECT_THROW(dos_batch(setup), ToolError);
  }
}

TEST(DosScriptTest, TheLevelFileIsReadStrictly) {
  EXPECT_EQ(parse_level("0 \r\n"), 0);
  EXPECT_EQ(parse_level("3 \r\n"), 3);
  EXPECT_EQ(parse_level("255\r\n"), 255);
  for (const char* bad : {"", "MISSING \r\n", "256 \r\n", "99999999999", "3x\r\n", " 3\r\n"})
    EXPECT_EQ(parse_level(bad), -1) << bad;
}

TEST(DosScriptTest, DosProgramsAreKnownByNameAndHeader) {
  TempFolder folder;
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<DosForm> form;
  };
  const std::string mz("MZ\x90\x00", 4);
  const Case cases[] = {
      {"A.COM", "\xB4\x4C\xCD\x21", DosForm::com},
      {"b.com", "", DosForm::com},
      {"C.EXE", mz, DosForm::exe},
      {"D.exe", "ZM\x90", DosForm::exe},
      {"E.EXE", "not MZ", std::nullopt},
      {"F.EXE", "", std::nullopt},
      {"G.BAT", "@ECHO OFF\r\n", DosForm::batch},
      {"H.TXT", mz, std::nullopt},
      {"I", mz, std::nullopt},
      // The host's own programs, whatever their names.
      {"J.COM", "#!/bin/sh\n", std::nullopt},
      {"K.EXE",
       "\x7F"
       "ELF\x02",
       std::nullopt},
      {"L.BAT", "#!/bin/sh\n", std::nullopt},
  };
  for (const Case& c : cases) {
    write_file(folder / c.name, c.bytes);
    EXPECT_EQ(dos_form(folder / c.name), c.form) << c.name;
  }
  std::filesystem::create_directories(folder / "DIR.COM");
  EXPECT_EQ(dos_form(folder / "DIR.COM"), std::nullopt);
  EXPECT_EQ(dos_form(folder / "MISSING.COM"), std::nullopt);
}

TEST(DosScriptTest, TheBoundIsWholeSecondsWithADefault) {
  EXPECT_EQ(dos_bound(nullptr), std::chrono::seconds(60));
  EXPECT_EQ(dos_bound("1"), std::chrono::seconds(1));
  EXPECT_EQ(dos_bound("86400"), std::chrono::seconds(86400));
  for (const char* bad : {"", "0", "86401", "-5", "1.5", "10s", " 10", "99999999999999999999"})
    EXPECT_THROW(dos_bound(bad), ToolError) << bad;
}

}  // namespace
}  // namespace ivra::tools
