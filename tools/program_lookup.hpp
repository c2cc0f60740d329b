#pragma once
// Finding the program that the first word of a command line names.

#include <optional>
#include <string>
#include <string_view>

#include "tools/dos_path.hpp"

namespace ivra::tools {

// The host path of the program `word` names. A name without an extension is
// tried bare and then as NAME.COM, NAME.EXE and NAME.BAT; each candidate
// counts when it is an executable regular file in a form the host runs (a
// binary, or a script starting "#!") or a DOS program (see dos_form), which
// the caller runs in the DOS emulator. nullopt when none is.
// Throws ToolError for a drive with no mapping.
std::optional<std::string> find_program(const DriveMap& drives, std::string_view word);

}  // namespace ivra::tools
