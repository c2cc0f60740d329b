#include "installer/art_data.hpp"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/cp437.hpp"

namespace ivra::installer {

namespace {

using namespace platform::literals;

// One row of the picture as it looks, and under it one colour letter per
// cell. The letters, foreground on background:
//
//   p   5 on 0   purple: outline, the tag's and the caption's text
//   m  13 on 0   light purple: lit edges, the tag's middle letters
//   d   8 on 0   dark grey: shadowed edges, the rule, the tag's brackets
//   r  12 on 0   light red: the spark's rays
//   s   8 on 5   dark shade on purple: the lower half of the letters, the bar
//   S  13 on 5   light shade on purple: the upper half of the letters
//   R  12 on 4   light red shade on red: the spark's core
//   g   7 on 0   blank
//   w  15 on 0   blank
//
// The glyphs are written as they look and stored as code page 437 bytes.
// Blanks carry whatever colour is already in effect where they can, so that
// they cost no colour change.
struct Drawing {
  std::string_view glyphs;
  std::string_view colours;
};

constexpr std::array<Drawing, kArtRows> kDrawing = {{
    {"                                                      "_cp437,
     "gggggggggggggggggggggggggggggggggggggggggggggggggggggg"},  // 1
    {"          ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄"_cp437,
     "ggggggggggpppppppppppppppppppppppppppppppppppppppppppp"},  // 2
    {"      ▄▄▄▄░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
     "ppppppppppssssssssssssssssssssssssssssssssssssssssssss"},  // 3
    {"      ░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"_cp437,
     "ggggggssssssssssssssssssssssssssssssssssssssssssssssss"},  // 4
    {"     ▄▄▄▄   ▄▄▄▄     ▄▄▄▄   ▄▄▄▄▄▄▄▄▄▄        ▄▄▄▄▄▄          ▄   "_cp437,
     "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmrrrr"},  // 5
    {"    ▐▓▓▓▓▌ ▐▓▓▓▓▌   ▐▓▓▓▓▌ ▐▓▓▓▓▓▓▓▓▓▓▄▄     ▄▓▓▓▓▓▓▄      ░▒▓▓▓▒░"_cp437,
     "rrrrmSSSSppmSSSSppppmSSSSppmSSSSSSSSSSmmmmmmmmSSSSSSmmmmmmmsSSRSSs"},  // 6
    {"    ▐▓▓▓▓▌ ▐▓▓▓▓▌   ▐▓▓▓▓▌ ▐▓▓▓▓▀▀▀▀▓▓▓▓▌   ▄▓▓▓▓▓▓▓▓▄        ▀  "_cp437,
     "mmmmmSSSSppmSSSSppppmSSSSppmSSSSddddSSSSppppmSSSSSSSSmmmmmmmmmrrr"},  // 7
    {"    ▐▒▒▒▒▌ ▐▒▒▒▒▄   ▄▒▒▒▒▌ ▐▒▒▒▒▌  ▐▒▒▒▒▌  ▄▒▒▒▒▀▀▒▒▒▒▄      "_cp437,
     "rrrrmSSSSppmSSSSmmmmmSSSSppmSSSSpppmSSSSpppmSSSSddSSSSmmmmmmm"},  // 8
    {"    ▐░░░░▌  ▀░░░░▌ ▐░░░░▀  ▐░░░░▄▄▄▄░░░░▌ ▐░░░░▀  ▀░░░░▌          "_cp437,
     "mmmmmSSSSpppdSSSSppmSSSSdddmSSSSmmmmSSSSppmSSSSddddSSSSppppppppppp"},  // 9
    {"    ▐░░░░▌  ▐░░░░▄ ▄░░░░▌  ▐░░░░░░░░░░▄▀  ▐░░░░▄▄▄▄░░░░▌       "_cp437,
     "pppppssssdddpssssmmmssssdddpssssssssssmdddpssssmmmmssssdddddddd"},  // 10
    {"    ▐▒▒▒▒▌   ▀▒▒▒▒▄▒▒▒▒▀   ▐▒▒▒▒▀▀▀▒▒▒▒▄  ▐▒▒▒▒▒▒▒▒▒▒▒▒▌    "_cp437,
     "ddddpssssdddddssssmssssddddpssssdddssssmmmpssssssssssssddddd"},  // 11
    {"    ▐▓▓▓▓▌    ▀▓▓▓▓▓▓▓▀    ▐▓▓▓▓▌  ▀▓▓▓▓▌ ▐▓▓▓▓▀▀▀▀▓▓▓▓▌    "_cp437,
     "ddddpssssddddddsssssssdddddpssssddddssssddpssssddddssssddddd"},  // 12
    {"    ▐▓▓▓▓▌     ▀▓▓▓▓▓▀     ▐▓▓▓▓▌  ▐▓▓▓▓▌ ▐▓▓▓▓▌  ▐▓▓▓▓▌         "_cp437,
     "ddddpssssdddddddsssssddddddpssssdddpssssddpssssdddpssssdddddddddd"},  // 13
    {"     ▀▀▀▀       ▀▀▀▀▀       ▀▀▀▀    ▀▀▀▀   ▀▀▀▀    ▀▀▀▀       "_cp437,
     "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},  // 14
    {"                                                      "_cp437,
     "dddddddddddddddddddddddddddddddddddddddddddddddddddddd"},  // 15
    {"                                                       [··TEXT·]"_cp437,
     "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddppmmpppd"},  // 16
    {"    ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ [··HOOK·]"_cp437,
     "dddddddddddddddddddddppppppppppppppppppppmmmmmmmmmmmmmmdppmmpppd"},  // 17
    {"                                                       [··KIT··]"_cp437,
     "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddppmmpppd"},  // 18
    {"                 ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄            "_cp437,
     "dddddddddddddddddppppppppppppppppppppppppppppppppppppp"},  // 19
    {"                 ▐   î·N·S·T·â·L·L·ê·R   ▌           "_cp437,
     "ppppppppppppppppppwwwpppppppppppppppppwwwpppppppppppp"},  // 20
    {"                 ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀           "_cp437,
     "pppppppppppppppppdddddddddddddddddddddddddddddddddddd"},  // 21
}};

constexpr std::pair<int, int> colours_of(char letter) {
  switch (letter) {
    case 'p':
      return {5, 0};
    case 'm':
      return {13, 0};
    case 'd':
      return {8, 0};
    case 'r':
      return {12, 0};
    case 's':
      return {8, 5};
    case 'S':
      return {13, 5};
    case 'R':
      return {12, 4};
    case 'g':
      return {7, 0};
    case 'w':
      return {15, 0};
  }
  throw std::logic_error("unknown colour letter in the title art");
}

constexpr ArtRow decode(const Drawing& drawing) {
  if (drawing.glyphs.size() > static_cast<std::size_t>(kArtMaxWidth))
    throw std::logic_error("a title art row is too wide");
  if (drawing.glyphs.size() != drawing.colours.size())
    throw std::logic_error("a title art row has not one colour for each glyph");
  ArtRow row;
  for (const char glyph : drawing.glyphs) {
    const auto [fg, bg] = colours_of(drawing.colours[static_cast<std::size_t>(row.width)]);
    row.cells[static_cast<std::size_t>(row.width)] =
        ArtCell{static_cast<std::uint8_t>(glyph), fg, bg};
    ++row.width;
  }
  return row;
}

constexpr TitleArt decode_all() {
  TitleArt art;
  for (std::size_t i = 0; i < art.size(); ++i) art[i] = decode(kDrawing[i]);
  return art;
}

// A drawing that does not decode stops the build here.
constexpr TitleArt kTitleArt = decode_all();

// Each row is as wide as the frame says; a drawing that strays from it stops
// the build too.
constexpr std::array<int, kArtRows> kRowWidths = {54, 54, 54, 54, 66, 66, 65, 61, 66, 63, 60,
                                                  60, 65, 62, 54, 64, 64, 64, 54, 53, 53};
constexpr bool rows_have_their_widths() {
  for (std::size_t i = 0; i < kTitleArt.size(); ++i)
    if (kTitleArt[i].width != kRowWidths[i]) return false;
  return true;
}
static_assert(rows_have_their_widths());

}  // namespace

const TitleArt& title_art() {
  return kTitleArt;
}

}  // namespace ivra::installer
