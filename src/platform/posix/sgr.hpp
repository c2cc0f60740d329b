#pragma once
// The colour state of a code page 437 attribute byte as SGR sequences: the
// whole state (reset first), for a terminal whose state is not known, and
// the smallest change from one known state to another.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/attribute.hpp"
#include "platform/posix/terminal_kind.hpp"

namespace ivra::platform::posix {

// CSI 0;[5;]fg;bg m for `attr`: the 16 PC colours either as the ANSI colours
// (PC order mapped, bright foregrounds as 90-97, never bold) or as exact VGA
// RGB; the blink bit as SGR 5.
std::string_view sgr_sequence(Attribute attr, ColourMode mode);

// What takes the terminal from drawing in attribute `from` (empty: not known)
// to drawing in `to`: only the parts that differ (CSI 95m for a new bright
// foreground), the whole state when blink must go off or nothing is known,
// and nothing when they are the same.
std::string sgr_change(std::optional<Attribute> from, Attribute to, ColourMode mode);

// The ANSI colour number (0-7) of a PC colour (0-7): the PC orders blue, green,
// red from bit 0 up, ANSI the other way round.
constexpr int ansi_colour(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

}  // namespace ivra::platform::posix
