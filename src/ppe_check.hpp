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

}  // namespace ivra
