// The files that drive the DOS emulator, and telling DOS programs apart,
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

// Each redirection, its sign with the file name and the blanks between them, gives way to one
// blank, while the blanks around it stay. So "tool>out.txt a" keeps two words, and "> out.txt  <
// "in 1.txt" tool x" starts with five blanks: one for each redirection, the two between them and
// the one before "tool". Inside quotes a sign is plain text, and a quote left open runs to the end
// of the line.
TEST(DosScriptTest, RedirectionsComeOut) {
  struct Case {
    std::string text;
    std::string stripped;
  };
  const Case cases[] = {
      {"C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" >nul",
       "C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\"  "},
      {"  tool  a  ", "  tool  a  "},
      {"tool", "tool"},
      {"\"C:\\A B\\tool\" x", "\"C:\\A B\\tool\" x"},
      {"tool>out.txt a", "tool  a"},
      {">out.txt tool <in.txt x", "  tool   x"},
      {"> out.txt  <  \"in 1.txt\" tool x", "     tool x"},
      {">>log tool", "  tool"},
      {"tool \"a>b\" \"<c\" d", "tool \"a>b\" \"<c\" d"},
      {"tool \"open >x", "tool \"open >x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_redirections(c.text), c.stripped) << c.text;
  }
}

// The roots are indexed by drive letter from A, so 2 is C and 3 is D. D's folder has a blank in
// its name on purpose, to show that host paths stay out of the mount lines.
DosSetup setup_for(std::string tail) {
  DosSetup setup;
  setup.roots[2] = "/srv/board";
  setup.roots[3] = "/srv/other disk";
  setup.current_drive = 'D';
  setup.private_drive = 'Y';
  setup.private_folder = "/tmp/ivra-command-dos-abc";
  setup.program = "C:\\PCB\\MKPCBTXT.EXE";
  setup.tail = std::move(tail);
  return setup;
}

TEST(DosScriptTest, TheConfigurationMountsEachDriveThroughItsLinkAndStartsTheLauncher) {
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
            "Y:\\IVRARUN.COM Y:\\RUN.PRM Y:\\LEVEL.TXT\n"
            "EXIT\n");
  // Headless and silent, whatever the emulator's defaults.
  for (const char* setting : {"nosound=true", "pcspeaker=false", "sbtype=none", "gus=false",
                              "fullscreen=false", "serial1=disabled", "ipx=false"})
    EXPECT_NE(conf.find(std::string("\n") + setting + "\n"), std::string::npos) << setting;

  for (const char* folder : {"/srv/a\"b", "/srv/a\nMOUNT E /", "/srv/50%PATH%", "/srv/a b"}) {
    DosSetup odd = setup_for("x");
    odd.roots[4] = folder;
    // The match runs on into "MOUNT Y", so nothing may stand between the two mounts, such as a
    // second line made by the newline in one of these folder names.
    EXPECT_NE(dos_configuration(odd).find("\nMOUNT E DRIVES/E -q\nMOUNT Y"), std::string::npos)
        << folder;
  }
  // Index 25 is drive Z, the emulator's own drive, where COMMAND.COM for batch files is found. A
  // host folder there is refused.
  DosSetup z = setup_for("x");
  z.roots[25] = "/srv/z";
  EXPECT_THROW(dos_configuration(z), ToolError);

  // COM1 as the link, when there is one: to the loopback address only.
  DosSetup linked = setup_for("x");
  // Without a port the same setting reads "serial1=disabled", as checked above.
  linked.link_port = 40123;
  EXPECT_NE(dos_configuration(linked).find(
                "\nserial1=nullmodem server:127.0.0.1 port:40123 transparent:1 txdelay:1\n"),
            std::string::npos);
}

TEST(DosScriptTest, TheTailIsWhatFollowsTheProgramWithoutRedirections) {
  struct Case {
    std::string text;
    std::string tail;
  };
  // Blanks between the program and its first argument stay, and those at the end go. A slash does
  // not end the program's name, and neither does a blank inside quotes.
  const Case cases[] = {
      {"C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" >nul",
       " C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\""},
      {"tool", ""},
      {"  tool  a  ", "  a"},
      {"C:/PCB/tool/x a/b", " a/b"},
      {">out.txt tool <in.txt x", "   x"},
      {"\"C:\\A B\\tool\" x", " x"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos_tail(c.text), c.tail) << c.text;

  // 126 bytes is DOS's whole tail; one more is refused, never cut.
  EXPECT_EQ(dos_tail_problem(std::string(126, 'x')), "");
  // The count byte, 126 bytes and the closing carriage return fill the 128 bytes DOS keeps for a
  // tail.
  EXPECT_EQ(dos_tail_problem(std::string(127, 'x')),
            "The command tail is 127 bytes; DOS carries 126 at most");
  EXPECT_NE(dos_tail_problem("a\rb"), "");
  // The length is given because a string built from the bare literal would stop at the NUL and
  // test only "a".
  EXPECT_NE(dos_tail_problem(std::string("a\0b", 3)), "");
  // What a program may take as it comes: escape, Ctrl+Z, a code page 437 byte.
  EXPECT_EQ(dos_tail_problem("a\x1B\x1A\x82"), "");
}

TEST(DosScriptTest, TheTailsPathsAreTheWordsThatNameFiles) {
  // Quotes and a leading "!" are taken off, and a path after a switch's colon counts, so
  // "/T:d:/x\y" gives "d:/x\y". "/S\x" is a switch despite its backslash, and "plain" has neither
  // drive nor separator.
  EXPECT_EQ(dos_tail_paths(" C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" /T:d:/x\\y "
                           "GEN\\TEXT /S\\x plain"),
            (std::vector<std::string>{"C:\\PCB\\GEN\\pcbtext", "C:\\PPE\\ivra.ppe", "d:/x\\y",
                                      "GEN\\TEXT"}));
}

// The launcher's side of the layout is tools/dos/launcher.asm; these are the
// offsets it reads.
std::string field(const std::string& parameters, std::size_t at) {
  // Fields end at their first NUL. With none left, the subtraction from npos is still a huge
  // count, so the rest of the block is returned.
  return parameters.substr(at, parameters.find('\0', at) - at);
}

TEST(DosScriptTest, TheParametersCarryTheProgramTailRedirectionsAndScreen) {
  DosSetup setup = setup_for(" C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" 50% \x1B\x1A");
  std::string p = dos_parameters(setup);
  // The offsets below are fixed: three 128-byte path fields at 8, 136 and 264, the tail at 392,
  // the cursor at 520 and 4000 bytes of screen cells from 524. A change here has to be made in the
  // launcher too.
  ASSERT_EQ(p.size(), 4540U);
  EXPECT_EQ(p.substr(0, 4), "IVR1");
  EXPECT_EQ(p[4], 2);  // output only
  EXPECT_EQ(field(p, 8), "C:\\PCB\\MKPCBTXT.EXE");
  EXPECT_EQ(field(p, 136), "");
  // With no output named, what the program prints goes to a file on the private drive.
  EXPECT_EQ(field(p, 264), "Y:\\STDOUT.TXT");
  EXPECT_EQ(p.substr(392, setup.tail.size() + 2),
            static_cast<char>(setup.tail.size()) + setup.tail + "\r");

  setup.input = "C:\\IN.TXT";
  setup.output = "C:\\LOG 1%.TXT";
  setup.append = true;
  DosScreen screen;
  screen.cells[0] = 'A';
  screen.cells[1] = 0x1E;
  screen.cells[3999] = 0x70;
  screen.cursor_column = 79;
  screen.cursor_row = 24;
  setup.screen = screen;
  p = dos_parameters(setup);
  // Output alone gave 2; input, append and screen add 1, 4 and 16, which makes 23. The bit for 8
  // is left to batch files.
  EXPECT_EQ(p[4], 1 | 2 | 4 | 16);
  EXPECT_EQ(field(p, 136), "C:\\IN.TXT");
  EXPECT_EQ(field(p, 264), "C:\\LOG 1%.TXT");
  // Column comes before row: 79 is 4F and 24 is 18 in hexadecimal.
  EXPECT_EQ(p.substr(520, 4), std::string("\x4F\x18\x07\x06", 4));
  EXPECT_EQ(p.substr(524, 2), "A\x1E");
  EXPECT_EQ(p[524 + 3999], 0x70);

  // A batch file: the emulator's shell runs the wrapper.
  setup.batch = true;
  setup.program = "C:\\RUN.BAT";
  p = dos_parameters(setup);
  EXPECT_EQ(p[4] & 8, 8);
  EXPECT_EQ(field(p, 8), "Z:\\COMMAND.COM");
  // The count 12 is hexadecimal for the 18 bytes of " /INIT Y:\WRAP.BAT". The user's own tail
  // moves into the wrapper.
  EXPECT_EQ(p.substr(392, 20), "\x12 /INIT Y:\\WRAP.BAT\r");
  // CALL brings control back to the wrapper, so that EXIT is reached. The shell expands percent
  // signs in a batch file, so "50%" is written "50%%"; escape and Ctrl+Z pass unchanged.
  EXPECT_EQ(dos_wrapper(setup),
            "@ECHO OFF\r\n@Y:\\SWAP.COM\r\n"
            "@CALL C:\\RUN.BAT C:\\PCB\\GEN\\pcbtext /i:418 \"!C:\\PPE\\ivra.ppe\" 50%% "
            "\x1B\x1A\r\n@EXIT\r\n");

  // 126 bytes are the most a tail carries; nothing is cut.
  EXPECT_EQ(dos_parameters(setup_for(std::string(126, 'x')))[392], 126);
  for (const std::string& tail :
       {std::string(127, 'x'), std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)})
    EXPECT_THROW(dos_parameters(setup_for(tail)), ToolError) << tail.size();
  DosSetup long_path = setup_for("");
  // Three characters and 125 make 128, which leaves no room for the closing NUL in a 128-byte
  // field.
  long_path.program = "C:\\" + std::string(125, 'A');
  EXPECT_THROW(dos_parameters(long_path), ToolError);
}

TEST(DosScriptTest, TheReportIsReadStrictly) {
  using Kind = DosReport::Kind;
  struct Case {
    std::string text;
    Kind kind;
    int code;
    bool input;
  };
  // Only "OPEN ... IN" sets the input flag. The second figure after EXIT changes none of the three
  // values compared here.
  const Case good[] = {
      {"EXIT 0 0\r\n", Kind::ended, 0, false},      {"EXIT 3 0\r\n", Kind::ended, 3, false},
      {"EXIT 255 1\r\n", Kind::ended, 255, false},  {"EXEC 2\r\n", Kind::not_started, 2, false},
      {"OPEN 5 IN\r\n", Kind::not_opened, 5, true}, {"OPEN 3 OUT\r\n", Kind::not_opened, 3, false},
      {"PARM\r\n", Kind::bad_parameters, 0, false},
  };
  for (const Case& c : good) {
    const std::optional<DosReport> report = parse_report(c.text);
    ASSERT_TRUE(report) << c.text;
    EXPECT_EQ(report->kind, c.kind) << c.text;
    EXPECT_EQ(report->code, c.code) << c.text;
    EXPECT_EQ(report->input, c.input) << c.text;
  }
  // A line without its CR LF may be one cut short, so it is no report. Words are parted by exactly
  // one blank, and a code above 255 is refused.
  for (const char* bad : {"", "EXIT 3 0", "EXIT 256 0\r\n", "EXIT 3\r\n", "EXIT x 0\r\n",
                          "OPEN 5 UP\r\n", "EXEC\r\n", "3 \r\n", "EXIT  3 0\r\n"})
    EXPECT_FALSE(parse_report(bad)) << bad;
}

TEST(DosScriptTest, DosProgramsAreKnownByNameAndHeader) {
  TempFolder folder;
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<DosForm> form;
  };
  // The explicit length keeps the final NUL, which a bare literal would lose.
  const std::string mz("MZ\x90\x00", 4);
  // A .COM file has no signature, so even an empty one counts, unless it starts like a host
  // script. An .EXE needs "MZ" or "ZM" at its start. The header alone is not enough: "H.TXT" and
  // "I" have it and are still refused.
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
  // A folder with a program's name, like a missing file, gives no form rather than an error.
  std::filesystem::create_directories(folder / "DIR.COM");
  EXPECT_EQ(dos_form(folder / "DIR.COM"), std::nullopt);
  EXPECT_EQ(dos_form(folder / "MISSING.COM"), std::nullopt);
}

TEST(DosScriptTest, TheBoundIsWholeSecondsWithADefault) {
  EXPECT_EQ(dos_bound(nullptr), std::chrono::seconds(60));
  EXPECT_EQ(dos_bound("1"), std::chrono::seconds(1));
  EXPECT_EQ(dos_bound("86400"), std::chrono::seconds(86400));
  // A null pointer means the default, but an empty string is an error. The range is 1 to 86400
  // seconds, a whole day, and the last value, too large for 64 bits, must be refused rather than
  // wrap round.
  for (const char* bad : {"", "0", "86401", "-5", "1.5", "10s", " 10", "99999999999999999999"})
    EXPECT_THROW(dos_bound(bad), ToolError) << bad;
}

}  // namespace
}  // namespace ivra::tools
