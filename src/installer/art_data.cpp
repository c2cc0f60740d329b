#include "installer/art_data.hpp"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace ivra::installer {

namespace {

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
// Blanks carry whatever colour is already in effect where they can, so that
// they cost no colour change.
struct Drawing {
  std::string_view glyphs;
  std::string_view colours;
};

constexpr std::array<Drawing, kArtRows> kDrawing = {{
    {"                                                      ",
     "gggggggggggggggggggggggggggggggggggggggggggggggggggggg"},  // 1
    {"          ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
     "ggggggggggpppppppppppppppppppppppppppppppppppppppppppp"},  // 2
    {"      ▄▄▄▄░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
     "ppppppppppssssssssssssssssssssssssssssssssssssssssssss"},  // 3
    {"      ░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
     "ggggggssssssssssssssssssssssssssssssssssssssssssssssss"},  // 4
    {"     ▄▄▄▄   ▄▄▄▄     ▄▄▄▄   ▄▄▄▄▄▄▄▄▄▄        ▄▄▄▄▄▄          ▄   ",
     "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmrrrr"},  // 5
    {"    ▐▓▓▓▓▌ ▐▓▓▓▓▌   ▐▓▓▓▓▌ ▐▓▓▓▓▓▓▓▓▓▓▄▄     ▄▓▓▓▓▓▓▄      ░▒▓▓▓▒░",
     "rrrrmSSSSppmSSSSppppmSSSSppmSSSSSSSSSSmmmmmmmmSSSSSSmmmmmmmsSSRSSs"},  // 6
    {"    ▐▓▓▓▓▌ ▐▓▓▓▓▌   ▐▓▓▓▓▌ ▐▓▓▓▓▀▀▀▀▓▓▓▓▌   ▄▓▓▓▓▓▓▓▓▄        ▀  ",
     "mmmmmSSSSppmSSSSppppmSSSSppmSSSSddddSSSSppppmSSSSSSSSmmmmmmmmmrrr"},  // 7
    {"    ▐▒▒▒▒▌ ▐▒▒▒▒▄   ▄▒▒▒▒▌ ▐▒▒▒▒▌  ▐▒▒▒▒▌  ▄▒▒▒▒▀▀▒▒▒▒▄      ",
     "rrrrmSSSSppmSSSSmmmmmSSSSppmSSSSpppmSSSSpppmSSSSddSSSSmmmmmmm"},  // 8
    {"    ▐░░░░▌  ▀░░░░▌ ▐░░░░▀  ▐░░░░▄▄▄▄░░░░▌ ▐░░░░▀  ▀░░░░▌          ",
     "mmmmmSSSSpppdSSSSppmSSSSdddmSSSSmmmmSSSSppmSSSSddddSSSSppppppppppp"},  // 9
    {"    ▐░░░░▌  ▐░░░░▄ ▄░░░░▌  ▐░░░░░░░░░░▄▀  ▐░░░░▄▄▄▄░░░░▌       ",
     "pppppssssdddpssssmmmssssdddpssssssssssmdddpssssmmmmssssdddddddd"},  // 10
    {"    ▐▒▒▒▒▌   ▀▒▒▒▒▄▒▒▒▒▀   ▐▒▒▒▒▀▀▀▒▒▒▒▄  ▐▒▒▒▒▒▒▒▒▒▒▒▒▌    ",
     "ddddpssssdddddssssmssssddddpssssdddssssmmmpssssssssssssddddd"},  // 11
    {"    ▐▓▓▓▓▌    ▀▓▓▓▓▓▓▓▀    ▐▓▓▓▓▌  ▀▓▓▓▓▌ ▐▓▓▓▓▀▀▀▀▓▓▓▓▌    ",
     "ddddpssssddddddsssssssdddddpssssddddssssddpssssddddssssddddd"},  // 12
    {"    ▐▓▓▓▓▌     ▀▓▓▓▓▓▀     ▐▓▓▓▓▌  ▐▓▓▓▓▌ ▐▓▓▓▓▌  ▐▓▓▓▓▌         ",
     "ddddpssssdddddddsssssddddddpssssdddpssssddpssssdddpssssdddddddddd"},  // 13
    {"     ▀▀▀▀       ▀▀▀▀▀       ▀▀▀▀    ▀▀▀▀   ▀▀▀▀    ▀▀▀▀       ",
     "dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},  // 14
    {"                                                      ",
     "dddddddddddddddddddddddddddddddddddddddddddddddddddddd"},  // 15
    {"                                                       [··TEXT·]",
     "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddppmmpppd"},  // 16
    {"    ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ [··HOOK·]",
     "dddddddddddddddddddddppppppppppppppppppppmmmmmmmmmmmmmmdppmmpppd"},  // 17
    {"                                                       [··KIT··]",
     "ddddddddddddddddddddddddddddddddddddddddddddddddddddddddppmmpppd"},  // 18
    {"                 ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄            ",
     "dddddddddddddddddppppppppppppppppppppppppppppppppppppp"},  // 19
    {"                 ▐   î·N·S·T·â·L·L·ê·R   ▌           ",
     "ppppppppppppppppppwwwpppppppppppppppppwwwpppppppppppp"},  // 20
    {"                 ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀           ",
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

// The pictures the drawing may use beyond printable ASCII, as they are
// written in this file and as code page 437 has them.
struct Glyph {
  std::string_view drawn;
  std::uint8_t code;
};

constexpr std::array<Glyph, 13> kGlyphs = {{
    {"░", 0xB0},
    {"▒", 0xB1},
    {"▓", 0xB2},
    {"█", 0xDB},
    {"▄", 0xDC},
    {"▌", 0xDD},
    {"▐", 0xDE},
    {"▀", 0xDF},
    {"·", 0xFA},
    {"â", 0x83},
    {"ê", 0x88},
    {"î", 0x8C},
    {"ô", 0x93},
}};

// The glyph that starts `text` at `pos`, and how many bytes it takes there.
constexpr std::pair<std::uint8_t, std::size_t> glyph_at(std::string_view text, std::size_t pos) {
  const auto first = static_cast<unsigned char>(text[pos]);
  if (first >= 0x20 && first < 0x7F) return {first, 1};
  for (const Glyph& g : kGlyphs)
    if (text.substr(pos, g.drawn.size()) == g.drawn) return {g.code, g.drawn.size()};
  throw std::logic_error("a glyph of the title art has no code page 437 picture");
}

constexpr ArtRow decode(const Drawing& drawing) {
  ArtRow row;
  std::size_t pos = 0;
  while (pos < drawing.glyphs.size()) {
    if (row.width == kArtMaxWidth) throw std::logic_error("a title art row is too wide");
    const auto [code, length] = glyph_at(drawing.glyphs, pos);
    pos += length;
    if (static_cast<std::size_t>(row.width) >= drawing.colours.size())
      throw std::logic_error("a title art row has more glyphs than colours");
    const auto [fg, bg] = colours_of(drawing.colours[static_cast<std::size_t>(row.width)]);
    row.cells[static_cast<std::size_t>(row.width)] = ArtCell{code, fg, bg};
    ++row.width;
  }
  if (static_cast<std::size_t>(row.width) != drawing.colours.size())
    throw std::logic_error("a title art row has more colours than glyphs");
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
