#pragma once
// The installer's job and its two result screens.

#include <optional>

#include "console/console.hpp"
#include "installer/state.hpp"
#include "platform/cp437.hpp"

namespace ivra::installer {

using namespace platform::literals;

// 28 x ▄, the label, 33 x ▄, a blank: 75 characters.
console::CpString bar_line();
inline constexpr std::string_view kEchoPrefix = " ■ Runing "_cp437;
inline constexpr std::string_view kStatusSuccess = "   ░█ îNSTâLL FîNîSHêD LûCK!  █░"_cp437;
inline constexpr std::string_view kStatusAbort = "   ░█  êRRôR PRêSêNTêD âBôRT  █░"_cp437;

// Built fresh from the state whenever they are used; never stored.
console::CpString hook_command(const InstallerState& state);
console::CpString echo_line(const InstallerState& state);
// Everything of the command but its redirection.
console::CpString command_text(const InstallerState& state);

// An answer that would change what the command does rather than name a
// folder: it holds <, > or | (a redirection or a pipe), a blank (which
// splits a word of the command, or leaves the PPE's name one that DOS
// cannot have), or a quotation
// mark that leaves the command's quotes unbalanced, so that the command's
// own ">nul" would be quoted away. No DOS folder name holds any of them.
struct RefusedAnswer {
  int question = 0;  // 1 to 3
  char character = 0;
};
std::optional<RefusedAnswer> refused_answer(const InstallerState& state);
// The answer to question 1, 2 or 3.
const console::CpString& answer(const InstallerState& state, int question);

// The hook screen, the launch, the art again and the success screen. Never
// returns: the program ends in it. A refused answer fails as a command too
// long does, before anything runs.
[[noreturn]] void run_hook(console::Console& console, InstallerState& state);
// The same for any command of the board's text utility: `command` as
// echoed, run with its output to the null device.
[[noreturn]] void run_command_screens(console::Console& console, InstallerState& state,
                                      const console::CpString& command);
[[noreturn]] void success_screen(console::Console& console);
// The error route's target. Never returns.
[[noreturn]] void abort_screen(console::Console& console);

}  // namespace ivra::installer
