#pragma once
// The title picture: 21 rows of cells, each one code page 437 glyph in a
// foreground and background colour. Each row is written up to its own width;
// nothing right of it.

#include <array>
#include <cstdint>

#include "platform/attribute.hpp"

namespace ivra::installer {

inline constexpr int kArtRows = 21;
inline constexpr int kArtMaxWidth = 66;

struct ArtCell {
  std::uint8_t glyph = ' ';
  int fg = 7;
  int bg = 0;

  constexpr platform::Attribute attribute() const {
    return platform::Attribute::from_colours(fg, bg);
  }
};

struct ArtRow {
  std::array<ArtCell, kArtMaxWidth> cells{};
  int width = 0;
};

using TitleArt = std::array<ArtRow, kArtRows>;

// The picture, decoded from its drawing when the program is compiled.
const TitleArt& title_art();

}  // namespace ivra::installer
