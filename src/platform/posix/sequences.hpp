#pragma once
// The escape sequences the program sends a terminal (ECMA-48 and the xterm
// extensions the terminals in use share).

#include <string_view>

namespace ivra::platform::posix::seq {

// Alt as an ESC prefix rather than the eighth bit (xterm 1036), and pasted
// text bracketed by CSI 200~ / CSI 201~ (2004), so that a paste is never
// taken for keys.
inline constexpr std::string_view kInputModesOn = "\x1b[?1036h\x1b[?2004h";
inline constexpr std::string_view kInputModesOff = "\x1b[?2004l\x1b[?1036l";

}  // namespace ivra::platform::posix::seq
