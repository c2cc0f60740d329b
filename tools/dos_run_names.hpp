#pragma once
// The names of one DOS run, settled before the emulator starts, so that
// each reaches in DOS the one host file the host lookup finds: the
// program's DOS path, the paths in the tail checked, twins in the
// redirections refused, and the links in the private folder that the
// drives and the redirected files are reached through. A refusal is a
// CommandError with the status that fits, raised before anything is
// opened, made or run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_line.hpp"
#include "tools/dos_path.hpp"
#include "tools/dos_script.hpp"

namespace ivra::tools {

// The path DOS is to run the program by: `dos_name` (the program word with
// the extension it was found by) in capitals when DOS reaches it so; when
// only a folder on the way is not a DOS name, its name on a drive of its
// own, the highest free letter from X: down, mounted on its folder (added
// to setup.roots; its neighbours are beside it there too). `word` names it
// in messages. Refused (cannot_start): a name of its own that is not a DOS
// name, twins DOS cannot tell apart, no free letter.
std::string dos_program_path(const DriveMap& drives, std::string_view word,
                             std::string_view dos_name, DosSetup& setup);

// Each path the tail names (dos_tail_paths) on a mapped drive is opened by
// the program itself, in DOS, so it must be plain (dos_reach), or the
// program would reach another file (C:\BOARDDATA\X is C:\BOARDDAT\X in
// DOS). Refused (cannot_start) with the path and why. Returns the host
// folders the paths reach into.
std::vector<std::string> check_dos_tail_paths(const DriveMap& drives, std::string_view tail);

// A redirection's file is reached through a link, whatever its name; only
// twins that DOS cannot tell apart are refused (redirection_failed).
void check_dos_redirection_names(const DriveMap& drives, const Redirections& redirections);

// In the private folder setup.private_folder: the link of each drive of
// setup.roots (dos_drive_link), and one for each redirected host file of
// `input` and `output` (in kDosFilesFolder; /dev/null is NUL, with no
// link), setup.input and setup.output set to how DOS reaches them.
// Returns the host files linked. Throws ToolError when a link cannot be
// made.
std::vector<std::string> make_dos_links(DosSetup& setup, const std::optional<std::string>& input,
                                        const std::optional<std::string>& output);

}  // namespace ivra::tools
