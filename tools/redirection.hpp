#pragma once
// The redirections of a DOS command line, checked and turned into host
// files before the program is started.

#include "tools/command_line.hpp"
#include "tools/dos_path.hpp"
#include "tools/launch.hpp"

namespace ivra::tools {

// The host files that `redirections` name. The DOS devices come first: NUL
// is the null device; CON is the terminal, that is the interpreter's own
// standard output for > and >>, its standard input for <; PRN, AUX, LPT1 to
// LPT3 and COM1 to COM4 are refused. A file must be a regular file, or, for
// output, one that does not exist yet (it is made, empty); a folder, a pipe,
// a socket or a host device is refused, so that nothing waits for a reader
// or writer that never comes. Input is opened for a try and output made
// here, so that only the program's own start is left to fail later.
// Throws CommandError: drive_error for a drive with no mapping,
// redirection_failed with DOS's message for the rest. Nothing has been
// emptied then.
HostRedirections host_redirections(const DriveMap& drives, const Redirections& redirections);

// The same checks, and nothing made: an output file that is not there yet
// is judged by its folder.
void check_redirections(const DriveMap& drives, const Redirections& redirections);

}  // namespace ivra::tools
