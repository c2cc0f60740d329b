#pragma once
// The files that make the DOS emulator run one DOS program and stop: its
// configuration (headless, silent, the drives mounted, the launcher
// started), the launcher's parameter file (the program, its tail, the
// redirections, the starting screen), the wrapper that runs a batch file,
// and the launcher's report read back; and the command tail DOS hands the
// program. Pure bytes: nothing here touches a file or starts a program.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The emulator runs in the private folder, and sees the host only through
// links there: the drives' folders, by letter, in kDosDrivesFolder, and the
// redirections' files in kDosFilesFolder (reached from DOS on the private
// drive). So no host path is ever written in a mount line, where the
// emulator would expand a '%' in it, split it at a blank or overflow on a
// long one, and no long or twin name stands between DOS and a file.
inline constexpr std::string_view kDosDrivesFolder = "DRIVES";
inline constexpr std::string_view kDosFilesFolder = "FILES";
inline constexpr std::string_view kDosInputLink = "IN";
inline constexpr std::string_view kDosOutputLink = "OUT";
// DOS's limit on a command tail: a count byte, then at most this many
// bytes, then a carriage return.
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
                                      // (mounted through its link, see kDosDrivesFolder)
  char current_drive = 'C';           // mapped; its root is the current folder
  char private_drive = 'Y';           // mapped to `private_folder`, unused by `roots`
  std::string private_folder;         // absolute host folder
  std::string program;                // the program as DOS finds it (C:\PCB\MKPCBTXT.EXE)
  std::string tail;                   // its command tail, without count byte or CR
  bool batch = false;                 // `program` is a batch file, run by the emulator's shell
  std::optional<std::string> input;   // <FILE, as DOS reaches it (see dos_file_link)
  std::optional<std::string> output;  // >FILE (>>FILE when `append`); none: to kDosOutputName
  bool append = false;
  std::optional<DosScreen> screen;  // none: DOS's own blank screen
  int link_port = 0;                // COM1 connects to 127.0.0.1 there; 0: no link
  DosSecret secret{};
};

// The link in the private folder that drive `letter` is mounted through,
// relative to the private folder ("DRIVES/C").
std::string dos_drive_link(char letter);

// The DOS path by which DOS reaches the file that link `name` (one of
// kDosInputLink, kDosOutputLink) of kDosFilesFolder points at.
std::string dos_file_link(const DosSetup& setup, std::string_view name);

// The autoexec's mount lines: each drive of `roots` through its link, and
// the private drive on the private folder, which is the emulator's working
// folder. Throws ToolError for drive Z:, the emulator's own.
std::string dos_mount_lines(const DosSetup& setup);

// The emulator's configuration: no window, no sound, no device that could
// reach the host but COM1 as the link (when a port is given), and an
// autoexec that mounts the drives, makes the current drive current, starts
// the launcher and exits. Throws ToolError as dos_mount_lines does.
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

// `text` with each redirection outside double quotes (its sign, the blanks
// after it and its file name) replaced by one blank, as the interpreter takes
// them out before the program sees its tail; every other byte is kept.
std::string without_redirections(std::string_view text);

// The command tail DOS hands the program `text` runs: the bytes after its
// program word, once the redirections are out, without the blanks they
// leave at the end (DOS's shell drops trailing blanks too).
std::string dos_tail(std::string_view text);

// Why DOS cannot carry `tail` as it is, never cut: longer than
// kDosTailLimit, or holding a carriage return (which ends a tail) or a NUL
// (which ends every C program's view of it). Empty when it can.
std::string dos_tail_problem(std::string_view tail);

// The paths that words of `tail` name, as the program would open them: a
// word's text from its first drive ("C:\", after a '!' say) on, or the
// whole word when it holds a backslash and no drive and is no switch.
std::vector<std::string> dos_tail_paths(std::string_view tail);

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
