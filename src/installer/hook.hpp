#pragma once
// The installer's job and its two result screens.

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

// The hook screen, the launch, the art again and the success screen. Never
// returns: the program ends in it.
[[noreturn]] void run_hook(console::Console& console, InstallerState& state);
// The same for any command of the board's text utility: `command` as
// echoed, run with its output to the null device.
[[noreturn]] void run_command_screens(console::Console& console, InstallerState& state,
                                      const console::CpString& command);
[[noreturn]] void success_screen(console::Console& console);
// The error route's target. Never returns.
[[noreturn]] void abort_screen(console::Console& console);

}  // namespace ivra::installer
