#pragma once
// The colour byte of a text cell: bits 0-3 foreground, 4-6 background,
// 7 blink.

#include <cstdint>

namespace ivra::platform {

struct Attribute {
  std::uint8_t byte = 0x07;

  constexpr int foreground() const { return byte & 0x0F; }
  constexpr int background() const { return (byte >> 4) & 0x07; }
  constexpr bool blink() const { return (byte & 0x80) != 0; }

  // The colour rule: foregrounds 16-31 blink, backgrounds 8-15 fold onto 0-7.
  static constexpr Attribute from_colours(int fg, int bg) {
    return Attribute{static_cast<std::uint8_t>((fg % 16) + 16 * (bg % 8) + (fg >= 16 ? 128 : 0))};
  }

  friend bool operator==(const Attribute&, const Attribute&) = default;
};

}  // namespace ivra::platform
