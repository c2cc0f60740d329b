#pragma once
// The two texts that make the DOS emulator run one command line and stop:
// its configuration (headless, silent, the drives mounted, a batch file
// started) and that batch file (the command, then its errorlevel written
// down), and the command tail DOS hands the program. Pure text: nothing here
// touches a file or starts a program.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ivra::tools {

// The file names inside the private folder, as DOS sees them there.
inline constexpr std::string_view kDosBatchName = "RUN.BAT";
inline constexpr std::string_view kDosLevelName = "LEVEL.TXT";    // the errorlevel, or the marker
inline constexpr std::string_view kDosOutputName = "STDOUT.TXT";  // the program's standard output
inline constexpr std::string_view kDosMissingMarker =
    "MISSING";  // in LEVEL.TXT: DOS found no program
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

struct DosSetup {
  std::array<std::string, 26> roots;  // absolute host folder of each drive; empty: not mounted
                                      // (mounted through its link, see kDosDrivesFolder)
  char current_drive = 'C';           // mapped; its root is the current folder
  char private_drive = 'Y';           // mapped to `private_folder`, unused by `roots`
  std::string private_folder;         // absolute host folder
  std::string program;                // the program as DOS finds it (C:\PCB\MKPCBTXT.EXE)
  std::string line;                   // the command DOS runs, `program` first, no redirection
  bool batch = false;                 // the program is a batch file: CALLed, so control comes back
  std::optional<std::string> input;   // <FILE, as DOS reaches it (see dos_file_link)
  std::optional<std::string> output;  // >FILE (>>FILE when `append`); none: to kDosOutputName
  bool append = false;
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
// reach the host, and an autoexec that mounts the drives, makes the current
// drive current, CALLs the batch file and exits. Throws ToolError as
// dos_mount_lines does.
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

// The errorlevel written in the level file's text; -1 when it holds none.
int parse_level(std::string_view text);

}  // namespace ivra::tools
