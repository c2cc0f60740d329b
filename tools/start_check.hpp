#pragma once
// Whether the host can start a program, judged before anything is done for
// it: a redirection target is opened (and emptied) only for a program that
// will start, so a refused command changes no file.

#include <string>

namespace ivra::tools {

// Checks the program at host path `program`, as find_program found it, the
// way the system's exec will: a #! script's interpreter must exist and be an
// executable regular file that can itself start (#! scripts may name one
// another up to the system's depth, five scripts in all); an ELF program must
// be complete and built for this machine (class, byte order and machine), and
// the program loader it names must exist and be executable.
// Throws CommandError with InterpreterStatus::cannot_start, saying why, when
// the program cannot start.
void check_can_start(const std::string& program);

}  // namespace ivra::tools
