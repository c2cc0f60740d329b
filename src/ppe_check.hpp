#pragma once
// Whether the PPE file that an install points entry 418 at is there, looked
// for through the DOS drive mapping that the command interpreter resolved
// the command with (the host tools' own, from the environment), so that the
// installer and the interpreter agree on where C:\PPE is.

#include "installer/outcome.hpp"

namespace ivra {

// After an install, sets outcome.ppe (and ppe_check_error); otherwise
// leaves the outcome alone.
void look_for_ppe(installer::Outcome& outcome);

// What the drive variables in the environment the interpreter was given
// (this program's) say about its failure: after it found no utility,
// outcome.unmapped_drive when the utility's drive (its own letter, else the
// current drive) has no IVRA_DRIVE_ variable; after a drive error,
// outcome.drive_problem, the variable or the drive that stops it.
void note_drive_mapping(installer::Outcome& outcome);

}  // namespace ivra
