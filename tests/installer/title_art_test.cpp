// The title picture against its frame, and the screen it leaves.
#include "installer/title_art.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "console/console.hpp"
#include "installer/art_data.hpp"
#include "platform/headless/headless.hpp"
#include "support/screen_text.hpp"

namespace ivra::installer {
namespace {

using console::Attribute;

constexpr Attribute on(int fg, int bg) {
  return Attribute::from_colours(fg, bg);
}

bool is_shade(std::uint8_t g) {
  return g == 0xB0 || g == 0xB1 || g == 0xB2;
}
bool is_block(std::uint8_t g) {
  return g == 0xDB || g == 0xDC || g == 0xDF || g == 0xDD || g == 0xDE;
}
bool is_letter(std::uint8_t g) {
  return (g >= 'A' && g <= 'Z') || (g >= 'a' && g <= 'z') || g == 0x83 || g == 0x88 || g == 0x8C ||
         g == 0x93;
}
constexpr std::uint8_t kDot = 0xFA;

bool in_tag(int row, int col) {
  return row >= 16 && row <= 18 && col >= 56 && col <= 64;
}
bool in_caption(int row, int col) {
  return row == 20 && col >= 22 && col <= 38;
}

// What a cell of `attr` may hold, whatever its place.
bool may_draw(Attribute attr, std::uint8_t g) {
  const bool space = g == ' ';
  if (attr == on(5, 0)) return space || is_block(g) || is_letter(g) || g == kDot;
  if (attr == on(13, 0)) return space || is_block(g) || is_letter(g);
  if (attr == on(8, 0)) return space || is_block(g) || g == '[' || g == ']';
  if (attr == on(12, 0)) return space || is_block(g);
  if (attr == on(8, 5) || attr == on(13, 5) || attr == on(12, 4)) return is_shade(g);
  if (attr == on(7, 0) || attr == on(15, 0)) return space;
  return false;
}

const ArtCell& cell_at(int row, int col) {
  return title_art()[static_cast<std::size_t>(row - 1)].cells[static_cast<std::size_t>(col - 1)];
}
int width_of(int row) {
  return title_art()[static_cast<std::size_t>(row - 1)].width;
}

TEST(TitleArtFrame, EveryCellHoldsAGlyphItsColourMayDrawInItsPlace) {
  int light_red_blocks = 0, red_shades = 0;
  for (int r = 1; r <= kArtRows; ++r) {
    for (int c = 1; c <= width_of(r); ++c) {
      const ArtCell& cell = cell_at(r, c);
      const std::uint8_t g = cell.glyph;
      SCOPED_TRACE("art row " + std::to_string(r) + ", column " + std::to_string(c));
      EXPECT_TRUE(may_draw(cell.attribute(), g)) << int{g} << " in " << cell.fg << "/" << cell.bg;
      // Colours are given as palette numbers, never folded or blinking forms.
      EXPECT_TRUE(cell.fg >= 0 && cell.fg <= 15 && cell.bg >= 0 && cell.bg <= 7);
      if (g != ' ') {
        EXPECT_TRUE(c >= 5 && c <= 66);
      }
      if (is_letter(g) || g == kDot) {
        EXPECT_TRUE(in_tag(r, c) || in_caption(r, c));
      }
      if (g == '[' || g == ']') {
        EXPECT_TRUE(in_tag(r, c) && (c == 56 || c == 64));
      }
      if (cell.attribute() == on(12, 0) && g != ' ') ++light_red_blocks;
      if (cell.attribute() == on(12, 4)) ++red_shades;
    }
  }
  EXPECT_EQ(red_shades, 1);
  EXPECT_GE(light_red_blocks, 1);
  EXPECT_LE(light_red_blocks, 8);  // an accent, not a colour of the picture
}

TEST(TitleArtFrame, RowsEndOnTheirBackgroundAndTheArtEndsInDarkGreyOnBlack) {
  for (int r = 1; r <= kArtRows; ++r) {
    const ArtCell& last = cell_at(r, width_of(r));
    const bool shade_end = r == 3 || r == 4 || r == 6;
    EXPECT_EQ(last.bg, shade_end ? 5 : 0) << "art row " << r;
    if (shade_end) {
      EXPECT_TRUE(is_shade(last.glyph)) << "art row " << r;
    }
  }
  // The last change of colour sets 8 on 0: the last run is 8 on 0 and some
  // run comes before it.
  std::vector<Attribute> runs;
  for (const ArtRow& row : title_art())
    for (int c = 0; c < row.width; ++c) {
      const Attribute a = row.cells[static_cast<std::size_t>(c)].attribute();
      if (runs.empty() || runs.back() != a) runs.push_back(a);
    }
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs.back(), on(8, 0));
}

TEST(TitleArtFrame, CreditTagAndCaptionStandInTheirPlaces) {
  for (int r = 16; r <= 18; ++r) {
    SCOPED_TRACE("art row " + std::to_string(r));
    EXPECT_EQ(cell_at(r, 56).glyph, '[');
    EXPECT_EQ(cell_at(r, 64).glyph, ']');
    EXPECT_EQ(cell_at(r, 56).attribute(), on(8, 0));
    EXPECT_EQ(cell_at(r, 64).attribute(), on(8, 0));
    bool has_letter = false;
    for (int c = 57; c <= 63; ++c) {
      const ArtCell& cell = cell_at(r, c);
      EXPECT_EQ(cell.attribute(), c == 59 || c == 60 ? on(13, 0) : on(5, 0)) << c;
      EXPECT_TRUE(is_letter(cell.glyph) || cell.glyph == kDot || cell.glyph == ' ') << c;
      has_letter = has_letter || is_letter(cell.glyph);
    }
    EXPECT_TRUE(has_letter);
  }
  // Seventeen cells: letters at the odd places, dots between them.
  for (int c = 22; c <= 38; ++c) {
    const ArtCell& cell = cell_at(20, c);
    EXPECT_EQ(cell.attribute(), on(5, 0)) << c;
    if ((c - 22) % 2 == 0)
      EXPECT_TRUE(is_letter(cell.glyph)) << c;
    else
      EXPECT_EQ(cell.glyph, kDot) << c;
  }
  EXPECT_FALSE(is_letter(cell_at(20, 21).glyph) || cell_at(20, 21).glyph == kDot);
  EXPECT_FALSE(is_letter(cell_at(20, 39).glyph) || cell_at(20, 39).glyph == kDot);
}

// --- The screen the drawing leaves. ---

struct Start {
  int row;
  int col;     // where the cursor stands when the art begins
  int fg, bg;  // the colours in effect then
};

void PrintTo(const Start& s, std::ostream* os) {
  *os << "row " << s.row << " col " << s.col << " in " << s.fg << "/" << s.bg;
}

class TitleArtScreen : public ::testing::TestWithParam<Start> {};

// The screen is cleared in 0x07; when the cursor is to stand mid-row, a mark
// fills the row up to it in the starting colours.
TEST_P(TitleArtScreen, ArtStandsOnRows2To22WithTheCursorAtRow24) {
  const Start s = GetParam();
  platform::headless::HeadlessPlatform hp;
  auto p = hp.platform();
  console::Console con(p);
  con.clear_screen();
  con.set_colour(s.fg, s.bg);
  con.move_cursor(s.row, 1);
  const std::string mark(static_cast<std::size_t>(s.col - 1), '@');
  con.put_text(console::CpString(mark));
  const Attribute start_attr = con.screen().text_attribute();
  const int scrolls_before = hp.display.scrolls();

  draw_title_art(con);

  const auto& d = hp.display;
  const int from = std::min(s.row, 24);  // a line advance takes row 25 as row 24
  EXPECT_EQ(d.cursor(), (platform::Position{24, 1}));
  EXPECT_EQ(con.screen().text_attribute(), on(8, 0));
  EXPECT_EQ(d.scrolls() - scrolls_before, from - 1);

  for (int k = 1; k <= kArtRows; ++k) {
    const ArtRow& art = title_art()[static_cast<std::size_t>(k - 1)];
    // A row that a scroll brought in is blank in the colours then in effect:
    // those the previous art row ended in.
    const bool scrolled_in = from + k - 1 >= 24;
    const Attribute fill =
        !scrolled_in ? on(7, 0)
                     : (k == 1 ? start_attr : cell_at(k - 1, width_of(k - 1)).attribute());
    for (int c = 1; c <= 80; ++c) {
      const auto& cell = d.cell(k + 1, c);
      SCOPED_TRACE("art row " + std::to_string(k) + ", column " + std::to_string(c));
      if (c <= art.width) {
        EXPECT_EQ(cell.glyph, art.cells[static_cast<std::size_t>(c - 1)].glyph);
        EXPECT_EQ(cell.attr.byte, art.cells[static_cast<std::size_t>(c - 1)].attribute().byte);
      } else {
        EXPECT_EQ(cell.glyph, ' ');
        EXPECT_EQ(cell.attr.byte, fill.byte);
      }
    }
  }
  // Row 23 is never written: blank, in 8 on 0 when a scroll brought it.
  const Attribute row23 = from + 21 >= 24 ? on(8, 0) : on(7, 0);
  const Attribute row24 = from + 22 >= 24 ? on(8, 0) : on(7, 0);
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(d.cell(23, c).glyph, ' ');
    EXPECT_EQ(d.cell(23, c).attr.byte, row23.byte) << c;
    EXPECT_EQ(d.cell(24, c).glyph, ' ');
    EXPECT_EQ(d.cell(24, c).attr.byte, row24.byte) << c;
  }
  // The row the cursor stood on ends above the art; row 25 never scrolls.
  if (s.row <= 24) {
    EXPECT_EQ(test::row_trimmed(d.grid(), 1), mark);
    EXPECT_EQ(test::row_trimmed(d.grid(), 25), "");
  } else {
    EXPECT_EQ(test::row_trimmed(d.grid(), 1), "");
    EXPECT_EQ(test::row_trimmed(d.grid(), 25), mark);
  }
}

INSTANTIATE_TEST_SUITE_P(FromAnyRow, TitleArtScreen,
                         ::testing::Values(Start{1, 1, 7, 0},     // the first screen
                                           Start{2, 1, 7, 0},     // the last advance scrolls
                                           Start{12, 41, 14, 1},  // mid-row, mid-screen
                                           Start{20, 1, 7, 0},    // art row 4 not scrolled in
                                           Start{24, 80, 15, 1},  // every row scrolled in
                                           Start{25, 3, 7, 0}),   // from the bottom row
                         [](const auto& p) {
                           const Start& s = p.param;
                           return "Row" + std::to_string(s.row) + "Col" + std::to_string(s.col) +
                                  "In" + std::to_string(s.fg) + "On" + std::to_string(s.bg);
                         });

TEST(TitleArt, ScrollingCarriesTheShadeBackgroundPastTheShorterRowsAfterRows3_4And6) {
  platform::headless::HeadlessPlatform hp;
  auto p = hp.platform();
  console::Console con(p);
  con.clear_screen();
  con.move_cursor(24, 1);
  draw_title_art(con);
  // Art rows 4, 5 and 7 stand on screen rows 5, 6 and 8.
  for (auto [row, from_col] : {std::pair{5, 55}, std::pair{6, 67}, std::pair{8, 66}})
    for (int c = from_col; c <= 80; ++c) {
      EXPECT_EQ(hp.display.cell(row, c).glyph, ' ');
      EXPECT_EQ(hp.display.cell(row, c).attr.background(), 5) << row << "," << c;
    }
  // Elsewhere past the widths the background stays black.
  for (int row = 2; row <= 24; ++row)
    EXPECT_EQ(hp.display.cell(row, 80).attr.background(), row == 5 || row == 6 || row == 8 ? 5 : 0)
        << row;
}

TEST(TitleArt, EachCellIsOneWriteAndColoursChangeOnlyBetweenRuns) {
  platform::headless::HeadlessPlatform hp;
  auto p = hp.platform();
  console::Console con(p);
  con.clear_screen();
  const int before = hp.display.presents();
  draw_title_art(con);
  // One frame per operation: 23 line advances, one write per cell, and one
  // colour change at each change of run, counted from the 0x07 in effect.
  int cells = 0, changes = 0;
  Attribute in_effect = on(7, 0);
  for (const ArtRow& row : title_art())
    for (int c = 0; c < row.width; ++c, ++cells) {
      const Attribute a = row.cells[static_cast<std::size_t>(c)].attribute();
      if (a != in_effect) ++changes;
      in_effect = a;
    }
  EXPECT_EQ(hp.display.presents() - before, 23 + cells + changes);
  EXPECT_EQ(con.screen().fg_colour(), 8);
  EXPECT_EQ(con.screen().bg_colour(), 0);
}

}  // namespace
}  // namespace ivra::installer
