#pragma once
// The uninstall: the same screens and the same command interpreter and text
// utility as the install, asking only for the utility's folder and the text
// file's, and setting entry 418 back to the text it held before.

#include <functional>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "installer/state.hpp"

namespace ivra::installer {

// The text file as the command names it: the answer and "pcbtext".
console::CpString text_file(const InstallerState& state);

// The first two questions, with the flash between them; `asking` as for
// ask_paths.
void ask_board_paths(console::Console& console, InstallerState& state,
                     const std::function<void(int question)>& asking = {});

// The command that sets entry 418 to `text`, without its redirection.
console::CpString restore_command_text(const InstallerState& state, const console::CpString& text);

// A character of `text` that the command line cannot carry between its
// quotes to the text utility byte for byte: a quote would end them, < > |
// redirect or pipe where a command interpreter does not honour quotes, and
// a control byte (a NUL among them) is cut or refused on its way. Empty
// when there is none.
std::optional<char> uncarried_character(const console::CpString& text);

// The hook screen with the restore command, its run, the art again and the
// result box. Never returns.
[[noreturn]] void run_restore(console::Console& console, InstallerState& state,
                              const console::CpString& text);

}  // namespace ivra::installer
