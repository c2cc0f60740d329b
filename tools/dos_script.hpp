#pragma once
// The files that make the DOS emulator run one DOS program and stop: its
// configuration (headless, silent, the drives mounted, the launcher
// started), the launcher's parameter file (the program, its tail, the
// redirections, the starting screen), the wrapper that runs a batch file,
// and the launcher's report read back. Pure bytes: nothing here touches a
// file or starts a program.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ivra::tools {

// The file names inside the private folder, as DOS sees them there.
inline constexpr std::string_view kDosLauncherName = "IVRARUN.COM";  // tools/dos/launcher.asm
inline constexpr std::string_view kDosParametersName = "RUN.PRM";
inline constexpr std::string_view kDosReportName = "LEVEL.TXT";   // how the program ended
inline constexpr std::string_view kDosOutputName = "STDOUT.TXT";  // the program's standard output
inline constexpr std::string_view kDosWrapperName = "WRAP.BAT";   // runs a batch file
inline constexpr std::string_view kDosSwitchName = "SWAP.COM";    // see dos_wrapper
// The emulator's shell, for a batch file.
inline constexpr std::string_view kDosShell = "Z:\\COMMAND.COM";
// The most a DOS command tail holds, its count byte and carriage return aside.
inline constexpr std::size_t kDosTailLimit = 126;

// The text screen DOS starts on: page 0's cells (character, attribute),
// the cursor's place and its shape as the video BIOS keeps it.
struct DosScreen {
  std::array<std::uint8_t, 4000> cells{};
  std::uint8_t cursor_column = 0;  // from 0
  std::uint8_t cursor_row = 0;     // from 0
  std::uint8_t cursor_end = 7;     // scan lines of the cursor's shape
  std::uint8_t cursor_start = 6;
};

// Made for one run; the launcher sends it first over the link.
inline constexpr std::size_t kDosSecretSize = 16;
using DosSecret = std::array<std::uint8_t, kDosSecretSize>;

struct DosSetup {
  std::array<std::string, 26> roots;  // absolute host folder of each drive; empty: not mounted
  char current_drive = 'C';           // mapped; its root is the current folder
  char private_drive = 'Y';           // mapped to `private_folder`, unused by `roots`
  std::string private_folder;         // absolute host folder
  std::string program;                // the program as DOS finds it (C:\PCB\MKPCBTXT.EXE)
  std::string tail;                   // its command tail, without count byte or CR
  bool batch = false;                 // `program` is a batch file, run by the emulator's shell
  std::optional<std::string> input;   // <FILE, a DOS name
  std::optional<std::string> output;  // >FILE (>>FILE when `append`); none: to kDosOutputName
  bool append = false;
  std::optional<DosScreen> screen;  // none: DOS's own blank screen
  int link_port = 0;                // COM1 connects to 127.0.0.1 there; 0: no link
  DosSecret secret{};
};

// The emulator's configuration: no window, no sound, no device that could
// reach the host but COM1 as the link (when a port is given), and an autoexec that mounts the
// drives, makes the current drive current, starts the launcher and exits. Throws ToolError when a
// folder's name cannot be written in a mount command (a double quote, a
// line break).
std::string dos_configuration(const DosSetup& setup);

// The launcher's parameter file. A batch file is started as the emulator's
// shell running the wrapper. Throws ToolError for a path or tail that DOS
// cannot be handed: a tail over kDosTailLimit bytes or holding a CR, LF or
// NUL, a path over 127 bytes or holding a NUL.
std::string dos_parameters(const DosSetup& setup);

// For a batch file: the wrapper the shell runs. It CALLs the batch file
// with its tail (a percent sign doubled, so that the tail reaches it as
// given) and then EXITs, so that the shell ends either way, EXIT inside
// the batch file included. Its first line starts kDosSwitchName, at whose
// start the launcher gives the shell its real standard output (before that
// the shell's greeting goes to NUL).
std::string dos_wrapper(const DosSetup& setup);
// A program that ends at once (errorlevel 0).
std::string_view dos_switch_program();

// `text` without its redirections outside double quotes (a sign, the blanks
// after it and its file name, and the blanks before the sign), as the
// interpreter takes them out before the program sees its tail.
std::string without_redirections(std::string_view text);

// The command tail of `text`, a command without redirections: what follows
// its program word.
std::string command_tail(std::string_view text);

// How the launcher says the program ended.
struct DosReport {
  enum class Kind { ended, not_started, not_opened, bad_parameters };
  Kind kind = Kind::ended;
  int code = 0;        // ended: the errorlevel; otherwise DOS's error code
  bool input = false;  // not_opened: the input redirection (else the output)
};
// The report file's text; nullopt when it holds no report.
std::optional<DosReport> parse_report(std::string_view text);

}  // namespace ivra::tools
