// The text screen's rules, checked on the model alone.
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/failure.hpp"
#include "support/failure_of.hpp"
#include "support/screen_text.hpp"

namespace ivra::console {
namespace {

using test::row_text;
using test::row_trimmed;

using test::failure_of;

TEST(ScreenModel, StartsWhereTheDisplayCursorStands) {
  ScreenModel at_row_10({10, 33});
  EXPECT_EQ(at_row_10.cursor().row, 10);
  EXPECT_EQ(at_row_10.cursor().col, 33);
  EXPECT_EQ(at_row_10.take_scrolls(), 0);
  // The attribute before any colour is set: foreground 7 in the low four bits, background 0 above
  // them.
  EXPECT_EQ(at_row_10.text_attribute().byte, 0x07);

  // Row 25 is taken as row 24, with the window scrolled once.
  ScreenModel at_bottom({25, 5});
  EXPECT_EQ(at_bottom.cursor().row, 24);
  EXPECT_EQ(at_bottom.cursor().col, 5);
  EXPECT_EQ(at_bottom.take_scrolls(), 1);
  // Nothing the program has written yet is known, except the scrolled-in row.
  EXPECT_FALSE(at_bottom.cell(1, 1).known);
  EXPECT_TRUE(at_bottom.cell(24, 1).known);
}

struct ColourCase {
  int fg;
  // Empty when the call names no background.
  std::optional<int> bg;
  // The expected failure number, or 0 when the call must succeed.
  int failure;
  std::uint8_t attribute;  // after a start at 13 on 5
};

TEST(ScreenModel, ColourRule) {
  // Foregrounds run from 0 to 31 and backgrounds from 0 to 15. A foreground of 16 or more sets the
  // top bit, and the background keeps its low three bits: 20 on 9 is 0x80 for the blink, 0x10 for
  // background 1 and 4 for red, together 0x94. The start, 13 on 5, is 0x5D, which is what a
  // refused call must leave.
  const ColourCase cases[] = {
      {20, 9, 0, 0x94},             // blinking red on blue
      {14, std::nullopt, 0, 0x5E},  // the background stays
      {31, 15, 0, 0xFF},
      {0, 0, 0, 0x00},
      {32, std::nullopt, 5, 0x5D},  // nothing changes on a failure
      {7, 16, 5, 0x5D},
      {-1, std::nullopt, 5, 0x5D},
      {7, -1, 5, 0x5D},
  };
  for (const auto& c : cases) {
    ScreenModel s;
    s.set_colour(13, 5);
    EXPECT_EQ(failure_of([&] { s.set_colour(c.fg, c.bg); }), c.failure) << c.fg;
    EXPECT_EQ(s.text_attribute().byte, c.attribute) << c.fg;
    if (c.failure) {
      EXPECT_EQ(s.fg_colour(), 13);
    }
  }
}

TEST(ScreenModel, CursorRule) {
  ScreenModel s;
  s.move_cursor(5, 7);
  // Rows just outside 1 to 25, a negative row, and columns just outside 1 to 80. A refused move
  // leaves the cursor at 5, 7.
  for (const auto& at : {std::pair{0, 1}, {26, 1}, {3, 0}, {3, 81}, {-3, 1}}) {
    EXPECT_EQ(failure_of([&] { s.move_cursor(at.first, at.second); }), 5)
        << at.first << "," << at.second;
    EXPECT_EQ(s.cursor().row, 5);
    EXPECT_EQ(s.cursor().col, 7);
  }
  s.move_cursor(25, 1);  // the bottom row is a valid target
  EXPECT_EQ(s.cursor().row, 25);

  // A row alone keeps a pending wrap: the next byte goes below the new row.
  s.move_cursor(1, 1);
  // Eighty bytes fill row 1; the cursor stays in column 80 and the move to the next row waits for
  // the next byte.
  s.put_text(std::string(80, 'x'));
  ASSERT_TRUE(s.pending_wrap());
  // With no column given the cursor keeps column 80, now on row 3. The y first takes the waiting
  // wrap and so lands in column 1 of row 4.
  s.move_cursor(3);
  EXPECT_TRUE(s.pending_wrap());
  s.put_text("y");
  EXPECT_FALSE(s.pending_wrap());
  EXPECT_EQ(s.cell(4, 1).glyph, 'y');
}

struct TextCase {
  const char* what;
  int row, col;
  int length;
  // Chooses `put_line`, which ends with a line advance, instead of `put_text`.
  bool line;
  int end_row, end_col;
  int first_row, first_col;  // where the first byte landed
  bool pending = false;      // the wrap pending at the end
};

TEST(ScreenModel, TextRule) {
  // A text too long for the rest of its row first moves to a new row, unless it already starts in
  // column 1. From column 60 there are 21 cells: 21 bytes stay, 30 go to row 6 and end at column
  // 31. From column 1, 100 bytes put 80 on row 3 and 20 on row 4.
  const TextCase cases[] = {
      {"80 at column 1 fill the row", 3, 1, 80, false, 3, 80, 3, 1, true},
      {"80 at column 1 on row 24: no scroll", 24, 1, 80, false, 24, 80, 24, 1, true},
      {"30 at column 60 start a row of their own", 5, 60, 30, false, 6, 31, 6, 1},
      {"21 at column 60 end at column 80", 5, 60, 21, false, 5, 80, 5, 60, true},
      {"20 at column 60 end before it", 5, 60, 20, false, 5, 80, 5, 60},
      {"100 at column 1 run on", 3, 1, 100, false, 4, 21, 3, 1},
      {"put_line of 100", 3, 1, 100, true, 5, 1, 3, 1},
      {"put_line of 80 leaves no blank row", 3, 1, 80, true, 4, 1, 3, 1},
      {"an empty text never advances", 5, 60, 0, false, 5, 60, 5, 60},
  };
  for (const auto& c : cases) {
    ScreenModel s;
    s.clear_screen();
    s.move_cursor(c.row, c.col);
    const std::string text(static_cast<std::size_t>(c.length), 'a');
    c.line ? s.put_line(text) : s.put_text(text);
    EXPECT_EQ(s.cursor().row, c.end_row) << c.what;
    EXPECT_EQ(s.cursor().col, c.end_col) << c.what;
    // The 20-byte and 21-byte cases both end at column 80; this flag is what tells them apart. It
    // is set only when column 80 itself has been written.
    EXPECT_EQ(s.pending_wrap(), c.pending) << c.what;
    EXPECT_EQ(s.take_scrolls(), 0) << c.what;
    if (c.length) {
      EXPECT_EQ(s.cell(c.first_row, c.first_col).glyph, 'a') << c.what;
    }
  }
}

TEST(ScreenModel, PendingWrapIsDeferred) {
  ScreenModel s;
  s.clear_screen();
  s.put_text(std::string(80, 'x'));
  s.put_text("");  // changes nothing, not even the pending wrap
  EXPECT_TRUE(s.pending_wrap());
  EXPECT_EQ(s.cursor(), (platform::Position{1, 80}));
  // The waiting wrap and the line advance count as one move: the cursor goes to row 2, not row 3.
  s.put_line("");
  EXPECT_EQ(s.cursor().row, 2);
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_EQ(row_trimmed(s.grid(), 2), "");
}

TEST(ScreenModel, ScrollingKeepsRow25AndFillsInTheColourOfTheMoment) {
  ScreenModel s;
  s.clear_screen();
  s.move_cursor(25, 1);
  s.put_text("bottom");
  s.move_cursor(1, 1);
  s.put_text("top");
  s.move_cursor(2, 1);
  s.put_text("second");
  // The colour changes after the earlier texts are written, so the check of cell 24, 80 shows that
  // the new row takes the current colour, not that of the old cells.
  s.set_colour(15, 1);
  s.move_cursor(24, 10);
  // The text is written on row 24 first; the advance then moves rows 2 to 24 up by one. So "top"
  // is lost, "second" becomes row 1 and "last" ends on row 23.
  s.put_line("last");
  EXPECT_EQ(s.take_scrolls(), 1);
  EXPECT_EQ(s.cursor().row, 24);
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_EQ(row_trimmed(s.grid(), 1), "second");
  EXPECT_EQ(row_trimmed(s.grid(), 23), "         last");
  EXPECT_EQ(s.cell(24, 80).attr.byte, 0x1F);
  EXPECT_EQ(row_trimmed(s.grid(), 25), "bottom");

  // A line advance from row 25 scrolls the window and lands on row 24.
  s.move_cursor(25, 3);
  s.line_advance();
  // One again, not two: taking the count above has reset it.
  EXPECT_EQ(s.take_scrolls(), 1);
  EXPECT_EQ(s.cursor().row, 24);
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_EQ(row_trimmed(s.grid(), 25), "bottom");
}

TEST(ScreenModel, ClearScreen) {
  ScreenModel s({12, 40});
  s.set_colour(15, 1);
  s.clear_screen();
  // Row 25 is cleared as well, although scrolling leaves it alone. Clearing also makes the cells
  // known, which they need not be on a fresh model.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(s.cell(row, 1).attr.byte, 0x1F);
    EXPECT_EQ(s.cell(row, 80).attr.byte, 0x1F);
    EXPECT_TRUE(s.cell(row, 80).known);
  }
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_EQ(s.cursor().col, 1);
}

struct ControlCase {
  std::uint8_t byte;
  int row, col;
  int end_row, end_col;
  bool pending = false;  // the wrap pending after it
};

TEST(ScreenModel, ControlBytes) {
  // Tab stops are at columns 9, 17 and so on; from 74 the next would be 81, so the tab ends at 80
  // with the wrap pending. Bytes 28 to 31 move right, left, up and down. Right from column 80 and
  // left from column 1 go on to the neighbouring row, but not past row 1 or row 24, and on row 25
  // these four never leave the row.
  const ControlCase cases[] = {
      {9, 5, 1, 5, 9},      {9, 5, 8, 5, 9},      {9, 5, 9, 5, 17},     {9, 5, 74, 5, 80, true},
      {10, 5, 30, 6, 1},    {13, 5, 30, 6, 1},    {11, 5, 30, 1, 1},    {28, 5, 30, 5, 31},
      {28, 5, 80, 6, 1},    {28, 24, 80, 24, 80}, {28, 25, 80, 25, 80}, {29, 5, 30, 5, 29},
      {29, 5, 1, 4, 80},    {29, 1, 1, 1, 1},     {29, 25, 1, 25, 1},   {30, 5, 30, 4, 30},
      {30, 1, 30, 1, 30},   {30, 25, 30, 25, 30}, {31, 5, 30, 6, 30},   {31, 24, 30, 24, 30},
      {31, 25, 30, 25, 30},
  };
  for (const auto& c : cases) {
    ScreenModel s;
    s.clear_screen();
    s.move_cursor(c.row, c.col);
    s.put_char(c.byte);
    EXPECT_EQ(s.cursor().row, c.end_row) << int(c.byte) << " at " << c.row << "," << c.col;
    EXPECT_EQ(s.cursor().col, c.end_col) << int(c.byte) << " at " << c.row << "," << c.col;
    EXPECT_EQ(s.pending_wrap(), c.pending) << int(c.byte) << " at " << c.row << "," << c.col;
    EXPECT_EQ(s.take_scrolls(), 0) << int(c.byte);
  }
}

// The same bytes after a write in column 80 of row 5, the wrap pending.
TEST(ScreenModel, ControlBytesInAPendingWrap) {
  // Bytes that go forward take the wrap once: the tab reaches column 9 of row 6, and 10, 13 and 28
  // stop at its column 1, not on row 7. Left and home drop the wrap, while the bell, up and down
  // keep it.
  const ControlCase cases[] = {
      {7, 5, 80, 5, 80, true}, {9, 5, 80, 6, 9},         {10, 5, 80, 6, 1},
      {13, 5, 80, 6, 1},       {11, 5, 80, 1, 1},        {28, 5, 80, 6, 1},
      {29, 5, 80, 5, 79},      {30, 5, 80, 4, 80, true}, {31, 5, 80, 6, 80, true},
  };
  for (const auto& c : cases) {
    ScreenModel s;
    s.clear_screen();
    s.move_cursor(c.row, c.col);
    s.put_char('x');
    ASSERT_TRUE(s.pending_wrap());
    s.put_char(c.byte);
    EXPECT_EQ(s.cursor(), (platform::Position{c.end_row, c.end_col})) << int(c.byte);
    EXPECT_EQ(s.pending_wrap(), c.pending) << int(c.byte);
  }
  // One cell back takes the wrap back, and the plain output's moves keep it
  // (a line feed) or end it (a carriage return).
  ScreenModel s;
  s.move_cursor(5, 80);
  s.put_char('x');
  // The cursor stays in column 80, because the step back undoes the pending wrap. Byte 29 in the
  // same state goes to column 79.
  s.step_back();
  EXPECT_EQ(s.cursor(), (platform::Position{5, 80}));
  EXPECT_FALSE(s.pending_wrap());
  s.put_char('x');
  // Moves down in the same column, unlike byte 10, which also returns to column 1.
  s.line_feed();
  EXPECT_EQ(s.cursor(), (platform::Position{6, 80}));
  EXPECT_TRUE(s.pending_wrap());
  s.carriage_return();
  EXPECT_EQ(s.cursor(), (platform::Position{6, 1}));
  EXPECT_FALSE(s.pending_wrap());
}

TEST(ScreenModel, BellAndClearBytesWriteNoCell) {
  ScreenModel s;
  s.clear_screen();
  s.move_cursor(3, 3);
  s.put_char(7);
  EXPECT_EQ(s.take_bells(), 1);
  EXPECT_EQ(s.cell(3, 3).glyph, ' ');
  EXPECT_EQ(s.cursor().col, 3);
  s.put_text("abc");
  // Byte 12 clears the screen and sends the cursor home, so the "abc" just written is gone.
  s.put_char(12);
  EXPECT_EQ(row_trimmed(s.grid(), 3), "");
  EXPECT_EQ(s.cursor().row, 1);
}

TEST(ScreenModel, EveryOtherByteIsItsPicture) {
  ScreenModel s;
  s.clear_screen();
  // Built from a list of characters, so that the zero byte counts as content; a plain string
  // literal would end at it.
  const std::string bytes = {'\x00', '\x01', '\x06', '\x08', '\x0E',
                             '\x1B', '\x7F', '\x80', '\xFF'};
  s.put_text(bytes);
  EXPECT_EQ(row_text(s.grid(), 1).substr(0, bytes.size()), bytes);
  // Every one of these bytes takes one cell, the backspace, 8, and the escape, 27, included.
  EXPECT_EQ(s.cursor().col, 1 + static_cast<int>(bytes.size()));
}

TEST(ScreenModel, ChildCursorOnRow25Scrolls) {
  ScreenModel s;
  s.clear_screen();
  s.move_cursor(25, 1);
  s.put_text("child");
  // From here the model no longer claims to know what any cell holds, as a child program may have
  // written over it.
  s.forget_cells();
  s.take_cursor({25, 12});
  EXPECT_EQ(s.take_scrolls(), 1);
  EXPECT_EQ(s.cursor().row, 24);
  // The column is not kept: 12 becomes 1. A model constructed with the cursor on row 25 does keep
  // its column.
  EXPECT_EQ(s.cursor().col, 1);
  EXPECT_FALSE(s.cell(25, 1).known);  // what the child wrote stays the child's
  // The row scrolled in is filled by the model itself, so its content is known again.
  EXPECT_TRUE(s.cell(24, 1).known);
}

}  // namespace
}  // namespace ivra::console
