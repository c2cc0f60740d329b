// The credit box, its flashes and pauses, and the title line.
#include "installer/credit_box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "installer/title_art.hpp"
#include "platform/headless/headless.hpp"
#include "support/screen_text.hpp"

namespace ivra::installer {
namespace {

using console::Attribute;
using console::CpString;

// The box rows as the screen must show them, built apart from the code's own.
const std::string kTop = "   \xDF" + std::string(27, '\xDC') + "\xDF";
const std::string kSide = "   \xB0\xDB" + std::string(25, ' ') + "\xDB\xB0";
const std::string kCredit =
    "   \xB0\xDB \xFA\xFA[\xFA"
    "Coded By Vantro\xFA]\xFA\xFA \xDB\xB0";
const std::string kBottom = "   \xDC" + std::string(27, '\xDF') + "\xDC";
const std::string kTitle =
    "\xAE \x8CVR\x83 \x8CNST\x83LL\x88R \x88X\x88 \xAF";  // « îVRâ îNSTâLLêR êXê »

std::string cols(const platform::Grid& grid, int row, int from, int to) {
  return test::row_text(grid, row).substr(static_cast<std::size_t>(from - 1),
                                          static_cast<std::size_t>(to - from + 1));
}

// A console over the headless platform with the first screen drawn: the art
// from a cleared screen, which leaves 8 on 0 in effect.
struct FirstScreen {
  platform::headless::HeadlessPlatform hp;
  platform::Platform p = hp.platform();
  console::Console con{p};
  InstallerState state;

  FirstScreen() {
    con.clear_screen();
    draw_title_art(con);
  }
  const platform::Grid& grid() const { return hp.display.grid(); }
};

TEST(CreditBox, BoxStringsAreThirtyTwoCharacters) {
  EXPECT_EQ(box_top().str(), kTop);
  EXPECT_EQ(box_side().str(), kSide);
  EXPECT_EQ(box_credit().str(), kCredit);
  EXPECT_EQ(box_bottom().str(), kBottom);
  EXPECT_EQ(kCredit.size(), 32u);
  EXPECT_EQ(title_line().str(), kTitle);
  EXPECT_EQ(kTitle.size(), 22u);
}

// In each colour of a flash the same six rows, at column 47, in that
// foreground on the background in effect; nothing else on rows 1 to 6 moves.
TEST(CreditBox, EachColourDrawsTheSameRowsAndOnlyTheForegroundChanges) {
  for (int colour : {8, 4, 12}) {
    SCOPED_TRACE("colour " + std::to_string(colour));
    FirstScreen s;
    const platform::Grid before = s.grid();
    draw_credit_box(s.con, colour);

    const std::string rows[] = {kTop, kSide, kSide, kSide, kCredit, kBottom};
    for (int r = 1; r <= 6; ++r) {
      EXPECT_EQ(cols(s.grid(), r, 47, 78), rows[r - 1]) << "row " << r;
      for (int c = 47; c <= 78; ++c)
        EXPECT_EQ(s.hp.display.cell(r, c).attr.byte, Attribute::from_colours(colour, 0).byte);
      for (int c : {1, 20, 46, 79, 80}) EXPECT_EQ(s.hp.display.cell(r, c), before[r - 1][c - 1]);
    }
    for (int r = 7; r <= 25; ++r) EXPECT_EQ(s.grid()[r - 1], before[r - 1]) << "row " << r;
    EXPECT_EQ(s.hp.display.cursor(), (platform::Position{7, 1}));
    EXPECT_EQ(s.con.screen().fg_colour(), 7);
    EXPECT_EQ(s.con.screen().bg_colour(), 0);
  }
}

TEST(CreditBox, KeepsTheBackgroundInEffectAndTakesItsOwnThirdRow) {
  FirstScreen s;
  s.con.set_colour(14, 1);
  const std::string row3 = "   \xB0\xDB  STATUS TEXT OF 25 CELLS\xDB\xB0";
  ASSERT_EQ(row3.size(), 32u);
  draw_credit_box(s.con, 12, CpString(row3));
  EXPECT_EQ(cols(s.grid(), 3, 47, 78), row3);
  EXPECT_EQ(cols(s.grid(), 2, 47, 78), kSide);
  EXPECT_EQ(cols(s.grid(), 4, 47, 78), kSide);
  EXPECT_EQ(s.hp.display.cell(3, 60).attr.byte, 0x1C);
  EXPECT_EQ(s.con.screen().text_attribute().byte, 0x17);  // 7 on the same blue
}

TEST(CreditBox, TitleLineFillsTheInteriorInRed) {
  FirstScreen s;
  opening_flash(s.con, s.state);
  draw_title_line(s.con);
  EXPECT_EQ(cols(s.grid(), 2, 53, 74), kTitle);
  for (int c = 53; c <= 74; ++c) EXPECT_EQ(s.hp.display.cell(2, c).attr.byte, 0x04) << c;
  // The frame around it is the box's, in light red.
  EXPECT_EQ(cols(s.grid(), 2, 47, 52), kSide.substr(0, 6));
  EXPECT_EQ(cols(s.grid(), 2, 75, 78), kSide.substr(28));
  EXPECT_EQ(s.hp.display.cell(2, 52).attr.byte, 0x0C);
  EXPECT_EQ(s.hp.display.cell(2, 78).attr.byte, 0x0C);
  EXPECT_EQ(s.hp.display.cursor(), (platform::Position{3, 1}));
  EXPECT_EQ(s.con.screen().text_attribute().byte, 0x04);  // the prompt follows in it
}

TEST(BusyPause, CountsInSinglePrecisionToOnePastTheLimit) {
  platform::headless::HeadlessPlatform hp;
  auto p = hp.platform();
  console::Console con(p);
  InstallerState state;
  state.pause_counter = 5000.0f;  // each pause starts again from 0
  const std::pair<float, float> cases[] = {{kLongPause, 1000.0f}, {kShortPause, 778.0f}};
  long passes = 0;
  for (const auto& [limit, end] : cases) {
    busy_pause(con, state, limit);
    EXPECT_EQ(state.pause_counter, end);
    passes += static_cast<long>(end);
    EXPECT_EQ(hp.busy.pause_passes(), passes);
  }
  EXPECT_EQ(hp.display.presents(), 0);  // a pause writes nothing
}

// Notes the box's colour at every pass of a pause, so that the colours a
// flash shows between its pauses can be read afterwards.
class ColourAtEachPass final : public platform::BusyCost {
 public:
  explicit ColourAtEachPass(const platform::headless::HeadlessDisplay& display)
      : display_(display) {}
  void pause_pass() override {
    const int fg = display_.cell(1, 50).attr.byte & 0x0F;
    if (runs_.empty() || runs_.back().first != fg) runs_.emplace_back(fg, 0);
    ++runs_.back().second;
  }
  void countdown_step() override {}
  const std::vector<std::pair<int, long>>& runs() const { return runs_; }

 private:
  const platform::headless::HeadlessDisplay& display_;
  std::vector<std::pair<int, long>> runs_;
};

struct FlashRig {
  platform::headless::HeadlessPlatform hp;
  ColourAtEachPass busy{hp.display};
  platform::Platform p{hp.display, hp.keyboard, hp.streams, busy, hp.launcher};
  console::Console con{p};
  InstallerState state;

  FlashRig() {
    con.clear_screen();
    draw_title_art(con);
  }
};

TEST(Flash, OpeningFlashShowsDarkGreyThenRedAndEndsInLightRed) {
  FlashRig rig;
  opening_flash(rig.con, rig.state);
  // No pause before the first drawing: dark grey for one long pause, red for
  // the next, light red at the end.
  EXPECT_EQ(rig.busy.runs(), (std::vector<std::pair<int, long>>{{8, 1000}, {4, 1000}}));
  EXPECT_EQ(rig.hp.display.cell(1, 50).attr.byte, 0x0C);
  EXPECT_EQ(rig.hp.display.cell(6, 78).attr.byte, 0x0C);
  EXPECT_EQ(rig.state.pause_counter, 1000.0f);
  EXPECT_EQ(rig.con.screen().text_attribute().byte, 0x07);
}

TEST(Flash, AnswerFlashPausesOverTheAnswerThenBlanksTheInterior) {
  FlashRig rig;
  opening_flash(rig.con, rig.state);
  draw_title_line(rig.con);
  rig.con.set_colour(14);
  rig.con.move_cursor(4, 53);
  rig.con.put_text("C:\\PCB");
  const auto before = rig.busy.runs().size();

  answer_flash(rig.con, rig.state);
  const std::vector<std::pair<int, long>> runs(rig.busy.runs().begin() + static_cast<long>(before),
                                               rig.busy.runs().end());
  EXPECT_EQ(runs, (std::vector<std::pair<int, long>>{{12, 778}, {8, 1000}, {4, 1000}}));
  EXPECT_EQ(rig.state.pause_counter, 1000.0f);
  // The title line and the answer are gone; the box stands in light red.
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(cols(rig.hp.display.grid(), r, 47, 78), kSide) << r;
  EXPECT_EQ(rig.hp.display.cell(4, 53).attr.byte, 0x0C);
}

}  // namespace
}  // namespace ivra::installer
