#pragma once
// DOS programs on the host: a .COM, an .EXE with the "MZ" header, or a .BAT
// file, run as DOS would run it, inside the DOS emulator (DOSBox), headless.
// Every drive mapping is mounted as that drive, the current drive is the
// current one, and a launcher of our own inside DOS (tools/dos/launcher.asm)
// opens the command line's redirections and starts the program with DOS's
// EXEC, so that no shell reads the command, each name reaching the host file
// the host lookup finds (see dos_run_names.hpp); a batch file runs under the
// emulator's shell. The program's errorlevel, as DOS gives it to the
// launcher, is the exit status, and what it writes to DOS's standard
// output, unless redirected, is copied to this process's standard output
// once it has ended; what it draws on the text screen is seen over a live
// link (dos_link.hpp) and shown where the user is; a file it replaced gets
// its host name, owner and mode back (kept_files.hpp). The emulator's
// configuration, the launcher's files, links and home folder live in a
// private temporary folder that is removed on every way out, and by a later
// run when this process was killed (private_folder.hpp); the emulator dies
// with this process.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tools/command_line.hpp"
#include "tools/dos_path.hpp"

namespace ivra::tools {

enum class DosForm { com, exe, batch };

// The DOS form of host file `path`: by its name's extension (any letter
// case) and, for .EXE, by its first two bytes ("MZ" or "ZM"); nullopt for
// any other file, for one that cannot be read, and for a host program
// (a binary or a "#!" script) whatever its name.
std::optional<DosForm> dos_form(const std::string& path);

// How long a DOS program may run: IVRA_DOS_TIMEOUT, in whole seconds from 1
// to 86400, 60 when unset. Throws ToolError for any other value.
inline constexpr std::string_view kDosTimeoutVariable = "IVRA_DOS_TIMEOUT";
// A file to which the link's delays are traced, for the benchmark: a line
// "delivered MS" (the steady clock, in milliseconds) as each key reaches
// DOS's keyboard buffer, and "shown MS" as each screen change has been
// written to the terminal.
inline constexpr std::string_view kDosTraceVariable = "IVRA_DOS_TRACE";
std::chrono::seconds dos_bound(const char* value);

struct DosCommand {
  std::string text;             // the command line as given, redirections and all
  std::string word;             // its program word, quotes removed
  std::string program;          // the host file `word` was found as
  DosForm form = DosForm::com;  //
  Redirections redirections;    // as taken out of `text`
};

// Runs the command under the emulator and returns the program's errorlevel.
// The redirections are checked as for a host program first (so a device
// other than NUL and CON, a folder or a pipe is refused, and nothing is
// emptied for a command that cannot run); CON for output is this process's
// standard output. Throws CommandError: syntax error (a tail DOS cannot
// carry whole), not found (no emulator installed), cannot start (a current
// drive with no mapping, a drive the emulator cannot mount, the emulator
// failing, a name on the program's or a tail path's way that DOS cannot
// reach), timed out (the bound ran out and the emulator was ended), and the
// redirections' own (twins DOS cannot tell apart among them). An
// ending signal (SIGTERM, SIGHUP) meanwhile is passed on to the emulator,
// and this process dies of it once the private folder is gone.
int run_dos_program(const DriveMap& drives, const DosCommand& command);

// What run_dos_program refuses before it starts anything (the text and its
// tail, the bound, the emulator, the current drive), with the same
// CommandError; the emulator it would start. Nothing is made or started.
std::string check_dos_program(const DriveMap& drives, const DosCommand& command);

}  // namespace ivra::tools
