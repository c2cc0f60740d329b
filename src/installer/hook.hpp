#pragma once
// The installer's job and its two result screens.

#include "console/console.hpp"
#include "installer/state.hpp"

namespace ivra::installer {

// 28 x ▄, the label, 33 x ▄, a blank: 75 characters.
console::CpString bar_line();
inline constexpr std::string_view kEchoPrefix = " \xFE Runing ";
inline constexpr std::string_view kStatusSuccess =
    "   \xB0\xDB \x8CNST\x83LL F\x8CN\x8CSH\x88"
    "D L\x96"
    "CK!  \xDB\xB0";
inline constexpr std::string_view kStatusAbort =
    "   \xB0\xDB  \x88RR\x93R PR\x88S\x88NT\x88"
    "D \x83"
    "B\x93RT  \xDB\xB0";

// Built fresh from the state whenever they are used; never stored.
console::CpString hook_command(const InstallerState& state);
console::CpString echo_line(const InstallerState& state);
// Everything of the command but its redirection.
console::CpString command_text(const InstallerState& state);

// The hook screen, the launch, the art again and the success screen. Never
// returns: the program ends in it.
[[noreturn]] void run_hook(console::Console& console, InstallerState& state);
[[noreturn]] void success_screen(console::Console& console);
// The error route's target. Never returns.
[[noreturn]] void abort_screen(console::Console& console);

}  // namespace ivra::installer
