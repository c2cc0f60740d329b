#pragma once
// The two texts that make the DOS emulator run one command line and stop:
// its configuration (headless, silent, the drives mounted, a batch file
// started) and that batch file (the command, then its errorlevel written
// down). Pure text: nothing here touches a file or starts a program.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ivra::tools {

// The file names inside the private folder, as DOS sees them there.
inline constexpr std::string_view kDosBatchName = "RUN.BAT";
inline constexpr std::string_view kDosLevelName = "LEVEL.TXT";    // the errorlevel, or the marker
inline constexpr std::string_view kDosOutputName = "STDOUT.TXT";  // the program's standard output
inline constexpr std::string_view kDosMissingMarker =
    "MISSING";  // in LEVEL.TXT: DOS found no program

struct DosSetup {
  std::array<std::string, 26> roots;  // absolute host folder of each drive; empty: not mounted
  char current_drive = 'C';           // mapped; its root is the current folder
  char private_drive = 'Y';           // mapped to `private_folder`, unused by `roots`
  std::string private_folder;         // absolute host folder
  std::string program;                // the program as DOS finds it (C:\PCB\MKPCBTXT.EXE)
  std::string line;                   // the command DOS runs, `program` first, no redirection
  bool batch = false;                 // the program is a batch file: CALLed, so control comes back
  std::optional<std::string> input;   // <FILE, a DOS name
  std::optional<std::string> output;  // >FILE (>>FILE when `append`); none: to kDosOutputName
  bool append = false;
};

// The emulator's configuration: no window, no sound, no device that could
// reach the host, and an autoexec that mounts the drives, makes the current
// drive current, CALLs the batch file and exits. Throws ToolError when a
// folder's name cannot be written in a mount command (a double quote, a
// line break).
std::string dos_configuration(const DosSetup& setup);

// The batch file, CR LF lines. Every byte of the command line reaches DOS
// as given: a percent sign is doubled so that no variable is expanded. The
// redirections come first on the program's line, so that a double quote
// left open in the command cannot take them in.
// Throws ToolError "Syntax error" for a line break or a NUL in it.
std::string dos_batch(const DosSetup& setup);

// `text` with each redirection outside double quotes (its sign, the blanks
// after it and its file name) replaced by one blank, as the interpreter takes
// them out before the program sees its tail; every other byte is kept.
std::string without_redirections(std::string_view text);

// `text`, a command without redirections, with its program word replaced by
// `program`; every other byte stays where it was.
std::string with_program(std::string_view text, std::string_view program);

// The errorlevel written in the level file's text; -1 when it holds none.
int parse_level(std::string_view text);

}  // namespace ivra::tools
