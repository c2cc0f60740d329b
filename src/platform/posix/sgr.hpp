#pragma once
// The colour state of a code page 437 attribute byte as one SGR sequence.
// The whole state goes out every time (reset first), so the terminal never
// keeps a stray attribute from an earlier sequence or from another program.

#include <cstdint>
#include <string_view>

#include "platform/posix/renderer.hpp"

namespace ivra::platform::posix {

// CSI 0;[5;]fg;bg m for `attr`: the 16 PC colours either as the ANSI colours
// (PC order mapped, bright foregrounds as 90-97, never bold) or as exact VGA
// RGB; the blink bit as SGR 5.
std::string_view sgr_sequence(std::uint8_t attr, ColourMode mode);

// The ANSI colour number (0-7) of a PC colour (0-7): the PC orders blue, green,
// red from bit 0 up, ANSI the other way round.
constexpr int ansi_colour(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

struct Rgb {
  std::uint8_t r, g, b;
};

}  // namespace ivra::platform::posix
