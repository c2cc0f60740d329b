#include "platform/posix/renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "platform/posix/sgr.hpp"
#include "support/vterm_screen.hpp"

namespace ivra::platform::posix {
namespace {

using console::ScreenModel;
using test::TermCell;
using test::VtermScreen;

constexpr TerminalKind kAnsi{ColourMode::ansi16, false};
constexpr TerminalKind kTruecolor{ColourMode::truecolor, false};
constexpr TerminalKind kLinux{ColourMode::ansi16, true};
// GNU screen: erasing fills with the default background.
constexpr TerminalKind kNoBackgroundErase{ColourMode::ansi16, false, false};
// tmux: CSI n b repeats.
constexpr TerminalKind kRepeats{ColourMode::ansi16, false, true, true};

Frame frame_of(ScreenModel& model, CursorMark mark = CursorMark::hidden) {
  return Frame{model.grid(), model.cursor(), mark, model.take_scrolls(), model.take_bells()};
}

// A renderer that has painted a cleared screen (light grey on black) and
// knows every cell, with its cursor where the last write left it; on a
// terminal larger than the screen unless told it is exactly 80x25.
struct Painted {
  ScreenModel model;
  Renderer renderer;
  explicit Painted(TerminalKind kind = kAnsi, bool exact = false) : renderer(kind, {1, 1}) {
    if (exact) renderer.set_extent(kRows, kCols);
    renderer.enter();
    model.clear_screen();
    renderer.render(frame_of(model));
  }
  // Writes `glyph` at (row, col) in the current colour and returns the bytes.
  std::string write(int row, int col, char glyph = 'X') {
    model.move_cursor(row, col);
    model.put_char(static_cast<std::uint8_t>(glyph));
    return renderer.render(frame_of(model));
  }
};

// --- Bytes ---------------------------------------------------------------

TEST(Renderer, EnterSetsTheModesAndPutsTheCursorBack) {
  Renderer at_home(kAnsi, {1, 1});
  EXPECT_EQ(at_home.enter(), "\x1b[?7l\x1b[1;24r");
  Renderer elsewhere(kAnsi, {12, 34});
  EXPECT_EQ(elsewhere.enter(), "\x1b[?7l\x1b[1;24r\x1b[12;34H");
}

TEST(Renderer, LeaveResetsEverythingAndIsRepeatable) {
  Renderer xterm(TerminalKind::from_environment({"xterm", nullptr, nullptr, nullptr}), {1, 1});
  // What the terminal was found with goes back between the resets that
  // home the cursor and its final place.
  const std::string found = "\x1b[2 q\x1b[?25h";
  const std::string reset = "\x1b[r\x1b[0m" + found;
  EXPECT_EQ(xterm.leave({7, 1}, found), reset + "\x1b[7H");
  EXPECT_EQ(xterm.leave({7, 1}, found), reset + "\x1b[7H");
  EXPECT_EQ(xterm.leave({25, 80}, found), reset + "\x1b[25;80H");
  EXPECT_EQ(xterm.leave({30, 90}, ""), "\x1b[r\x1b[0m\x1b[25;80H");
}

TEST(Renderer, NothingForAFrameThatChangesNothing) {
  Painted p;
  p.model.set_colour(14, 1);  // colours alone draw nothing
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "");
  p.model.move_cursor(10, 10);  // nor does a move under a hidden mark
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "");
  p.model.put_text("");
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "");
  EXPECT_NE(p.renderer.render(frame_of(p.model, CursorMark::normal)), "");
  EXPECT_EQ(p.renderer.render(frame_of(p.model, CursorMark::normal)), "");
  // Writing a cell with what it already shows changes nothing either.
  p.model.set_colour(7, 0);
  p.model.put_char(' ');
  EXPECT_EQ(p.renderer.render(frame_of(p.model, CursorMark::normal)), " ");
}

TEST(Renderer, TheFirstFramePaintsEveryCellOnce) {
  struct Case {
    const char* what;
    TerminalKind kind;
    bool exact;
    std::string row;  // what paints a row of blanks
  };
  const Case cases[] = {
      {"on a larger terminal, erased to column 80", kAnsi, false, "\x1b[80X"},
      {"where erasing fills with the default background", kNoBackgroundErase, true,
       std::string(80, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenModel model;
    Renderer renderer(c.kind, {1, 1});
    if (c.exact) renderer.set_extent(kRows, kCols);
    renderer.enter();
    model.clear_screen();
    const std::string out = renderer.render(frame_of(model));
    std::string expected = "\x1b[?25l\x1b[0;37;40m";
    const bool erased = c.row.size() < 80;
    for (int row = 1; row <= 25; ++row) {
      // After an erase the cursor is still in column 1; after spaces it is not.
      if (row > 1) expected += row == 25 ? "\x1b[25H" : erased ? "\n" : "\r\n";
      expected += c.row;
    }
    EXPECT_EQ(out, expected);
  }
  // On an 80x25 terminal a cleared screen is one erase.
  ScreenModel model;
  Renderer renderer(kAnsi, {1, 1});
  renderer.set_extent(kRows, kCols);
  renderer.enter();
  model.clear_screen();
  EXPECT_EQ(renderer.render(frame_of(model)), "\x1b[?25l\x1b[0;37;40m\x1b[2J");
}

TEST(Renderer, RunsOfBlanksAreErasedWhereTheTerminalFillsWithTheBackground) {
  struct Case {
    const char* what;
    TerminalKind kind;
    bool exact;
    std::string whole_row;  // row 5 blanked in blue
    std::string middle;     // columns 20-39 of row 6 blanked
  };
  const Case cases[] = {
      // An erase leaves the cursor in column 1, spaces leave it past 80.
      {"80x25: to the row's end", kAnsi, true, "\x1b[5H\x1b[44m\x1b[K",
       "\n\x1b[19C\x1b[40m\x1b[20X"},
      {"larger: never past column 80", kAnsi, false, "\x1b[5H\x1b[44m\x1b[80X",
       "\n\x1b[19C\x1b[40m\x1b[20X"},
      {"no background erase: spaces", kNoBackgroundErase, true,
       "\x1b[5H\x1b[44m" + std::string(80, ' '), "\x1b[6;20H\x1b[40m" + std::string(20, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Painted p(c.kind, c.exact);
    p.model.move_cursor(5, 1);
    p.model.put_text("some text on row five");
    p.model.move_cursor(6, 1);
    p.model.put_text(std::string(60, 'x'));
    p.renderer.render(frame_of(p.model));
    p.model.move_cursor(5, 1);
    p.model.set_colour(7, 1);
    p.model.put_text(std::string(80, ' '));
    EXPECT_EQ(p.renderer.render(frame_of(p.model)), c.whole_row);
    p.model.set_colour(7, 0);
    p.model.move_cursor(6, 20);
    p.model.put_text(std::string(20, ' '));
    EXPECT_EQ(p.renderer.render(frame_of(p.model)), c.middle);
  }
}

TEST(Renderer, AClearedScreenIsOneEraseOnlyOnAnExactTerminal) {
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "80x25" : "larger");
    Painted p(kAnsi, exact);
    p.model.move_cursor(3, 3);
    p.model.put_text("old text");
    p.renderer.render(frame_of(p.model));
    p.model.set_colour(15, 1);
    p.model.clear_screen();
    p.model.put_text("new");
    const std::string out = p.renderer.render(frame_of(p.model));
    // ED reaches every column of the terminal: outside the screen it would
    // show the background.
    EXPECT_EQ(out.find("\x1b[2J") != std::string::npos, exact) << out;
    if (exact) {
      EXPECT_EQ(out, "\x1b[97;44m\x1b[2J\x1b[Hnew");
    }
  }
}

TEST(Renderer, RepeatsACharacterWhereTheTerminalCan) {
  for (const bool repeats : {true, false}) {
    SCOPED_TRACE(repeats ? "tmux" : "elsewhere");
    Painted p(repeats ? kRepeats : kAnsi, true);
    p.model.move_cursor(3, 5);
    p.model.put_text(std::string(10, '=') + "ab");
    // tmux repeats nothing after a character of several bytes.
    p.model.move_cursor(4, 5);
    p.model.put_text(std::string(10, '\xdb'));
    std::string blocks;
    for (int i = 0; i < 10; ++i) blocks += "\u2588";
    const std::string equals = repeats ? "=\x1b[9b" : std::string(10, '=');
    EXPECT_EQ(p.renderer.render(frame_of(p.model)), "\x1b[3;5H" + equals + "ab\x1b[4;5H" + blocks);
  }
}

TEST(Renderer, ErasesTheWholeTerminalInTheDefaultBackgroundWhenAsked) {
  VtermScreen term(40, 120);
  term.feed("\x1b[44m\x1b[30;100Hold text\x1b[3;90Hmore\x1b[0m");
  ScreenModel model;
  Renderer renderer(kAnsi, {1, 1});
  renderer.set_extent(40, 120);
  renderer.erase_terminal();
  term.feed(renderer.enter());
  model.clear_screen();
  model.put_line("text");
  for (int i = 0; i < 30; ++i) model.line_advance();  // scrolls the whole window
  model.put_text("and more");
  term.feed(renderer.render(frame_of(model)));
  model.line_advance();
  model.set_colour(7, 1);
  model.line_advance();
  term.feed(renderer.render(frame_of(model)));
  EXPECT_EQ(test::grid_mismatches(term, model.grid(), false), "");
  for (int row = 1; row <= 40; ++row) {
    for (int col = row > kRows ? 1 : kCols + 1; col <= 120; ++col) {
      const TermCell cell = term.cell(row, col);
      ASSERT_EQ(cell.ch, 0U) << "row " << row << " col " << col;
      ASSERT_EQ(cell.bg, test::TermColour{}) << "row " << row << " col " << col;
    }
  }
}

TEST(Renderer, ReadiesTheColourOfTheNextCharacterWhileAKeyIsAwaited) {
  Painted p;
  p.model.set_colour(14, 1);
  p.model.move_cursor(4, 53);
  Frame waiting = frame_of(p.model, CursorMark::normal);
  waiting.pen = p.model.text_attribute();
  const std::string out = p.renderer.render(waiting);
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[93;44m") << out;
  p.model.put_char('C');
  Frame echo = frame_of(p.model, CursorMark::normal);
  echo.pen = p.model.text_attribute();
  EXPECT_EQ(p.renderer.render(echo), "C");
}

TEST(Sgr, TheWholeStateWhenTheTerminalsIsNotKnown) {
  struct Case {
    int attr;
    const char* ansi;
    const char* rgb;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
      {0x41, "\x1b[0;34;41m", "\x1b[0;38;2;0;0;170;48;2;170;0;0m"},
      {0x36, "\x1b[0;33;46m", "\x1b[0;38;2;170;85;0;48;2;0;170;170m"},
      {0x5E, "\x1b[0;93;45m", "\x1b[0;38;2;255;255;85;48;2;170;0;170m"},
      {0x94, "\x1b[0;5;31;44m", "\x1b[0;5;38;2;170;0;0;48;2;0;0;170m"},
      {0xFF, "\x1b[0;5;97;47m", "\x1b[0;5;38;2;255;255;255;48;2;170;170;170m"},
      {0x08, "\x1b[0;90;40m", "\x1b[0;38;2;85;85;85;48;2;0;0;0m"},
  };
  for (const Case& c : cases) {
    const Attribute attr{static_cast<std::uint8_t>(c.attr)};
    EXPECT_EQ(sgr_change(std::nullopt, attr, ColourMode::ansi16), c.ansi);
    EXPECT_EQ(sgr_change(std::nullopt, attr, ColourMode::truecolor), c.rgb);
  }
}

TEST(Sgr, TheSmallestChangeFromAKnownState) {
  struct Case {
    int from, to;
    const char* ansi;
    const char* rgb;
  };
  const Case cases[] = {
      {0x07, 0x07, "", ""},
      {0x07, 0x0D, "\x1b[95m", "\x1b[38;2;255;85;255m"},
      {0x07, 0x17, "\x1b[44m", "\x1b[48;2;0;0;170m"},
      {0x07, 0x1E, "\x1b[93;44m", "\x1b[38;2;255;255;85;48;2;0;0;170m"},
      {0x07, 0x87, "\x1b[5m", "\x1b[5m"},
      {0x87, 0x8C, "\x1b[91m", "\x1b[38;2;255;85;85m"},
      // Blink goes off only with a reset, which the whole state follows.
      {0x87, 0x07, "\x1b[0;37;40m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    const Attribute from{static_cast<std::uint8_t>(c.from)};
    const Attribute to{static_cast<std::uint8_t>(c.to)};
    EXPECT_EQ(sgr_change(from, to, ColourMode::ansi16), c.ansi);
    EXPECT_EQ(sgr_change(from, to, ColourMode::truecolor), c.rgb);
  }
}

// Cells whose look does not change are not written: a blank shows only its
// background, so one over a blank of the same background needs nothing, and
// a blank written next to others keeps the foreground in force.
TEST(Renderer, BlanksAreComparedByTheirBackground) {
  Painted p;  // light grey on black everywhere
  p.model.move_cursor(3, 1);
  p.model.set_colour(14, 0);
  p.model.put_text("   ");
  p.model.set_colour(13, 0);
  p.model.put_char(0);  // code 0 shows as a blank too
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "");
  p.model.move_cursor(3, 1);
  p.model.set_colour(13, 0);
  p.model.put_text("a b");
  p.model.set_colour(12, 1);
  p.model.put_text(" ");
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "\x1b[3H\x1b[95ma b\x1b[91;44m ");
  p.model.move_cursor(3, 5);
  p.model.set_colour(6, 1);
  p.model.put_text(" x");  // the blank's background changes: written in the colour in force
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), " \x1b[33mx");
}

TEST(Renderer, PicksTheCheapestMove) {
  struct Case {
    const char* what;
    Position after;  // the cell written before: the cursor stands behind it
    Position to;
    const char* move;
  };
  const Case cases[] = {
      {"next cell", {5, 9}, {5, 10}, ""},
      {"one cell over: write it again", {5, 9}, {5, 11}, " "},
      {"two cells over: write them again", {5, 9}, {5, 12}, "  "},
      {"far right: CUF", {5, 9}, {5, 30}, "\x1b[20C"},
      {"column 1: CR", {5, 39}, {5, 1}, "\r"},
      {"two back: BS BS", {5, 9}, {5, 8}, "\b\b"},
      {"far back: CUB", {5, 39}, {5, 20}, "\x1b[20D"},
      {"near the left edge: CR and write again", {5, 39}, {5, 3}, "\r  "},
      {"next row start: CR LF", {5, 39}, {6, 1}, "\r\n"},
      {"row above: CUU", {5, 9}, {4, 10}, "\x1b[A"},
      {"row below, same column: CUD", {5, 9}, {6, 10}, "\x1b[B"},
      {"rows below: CUD n", {5, 39}, {8, 40}, "\x1b[3B"},
      {"home: CUP", {20, 60}, {1, 1}, "\x1b[H"},
      {"far: CUP", {20, 60}, {3, 33}, "\x1b[3;33H"},
      {"row 25 from row 24: CUP, CUD would stop at the margin", {24, 80}, {25, 1}, "\x1b[25H"},
      {"row 24 from row 25: CUU", {25, 9}, {24, 10}, "\x1b[A"},
      // Where a write in column 80 leaves the cursor depends on the terminal.
      {"after column 80, back: CR and CUF, never CUB", {7, 80}, {7, 79}, "\r\x1b[78C"},
      {"after column 80, next row: CR LF", {7, 80}, {8, 1}, "\r\n"},
      {"after column 80, row above: CUU and CR", {20, 80}, {19, 1}, "\x1b[A\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Painted p;
    p.write(c.after.row, c.after.col);
    EXPECT_EQ(p.write(c.to.row, c.to.col, 'Y'), std::string(c.move) + "Y");
  }
}

TEST(Renderer, RewritesAGapInTheColourItNeedsNext) {
  Painted p;
  p.model.set_colour(14, 1);
  p.write(5, 9);  // cursor at column 10 in yellow on blue
  p.model.set_colour(7, 0);
  // Column 10 shows grey on black, as does the target: switching first and
  // writing column 10 again costs one byte less than CUF.
  EXPECT_EQ(p.write(5, 11, 'Y'), "\x1b[37;40m Y");
}

TEST(Renderer, CellsNeverWrittenAreNeverPainted) {
  ScreenModel model({10, 1});
  Renderer renderer(kAnsi, {10, 1});
  EXPECT_EQ(renderer.enter(), "\x1b[?7l\x1b[1;24r\x1b[10H");
  model.move_cursor(3, 5);
  model.put_text("A");
  EXPECT_EQ(renderer.render(frame_of(model)), "\x1b[?25l\x1b[3;5H\x1b[0;37;40mA");
}

TEST(Renderer, AScrollIsALineFeedAndARepaintOfRow24) {
  Painted p;
  p.model.move_cursor(20, 1);
  p.model.put_text("top");
  p.renderer.render(frame_of(p.model));
  p.model.move_cursor(24, 5);
  p.model.put_text("z");
  p.renderer.render(frame_of(p.model));
  p.model.line_advance();  // scrolls; the new row 24 in the colour of the moment
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "\r\x1b[0m\n\x1b[0;37;40m\x1b[80X");
  p.model.set_colour(7, 1);
  p.model.line_advance();
  p.model.line_advance();
  EXPECT_EQ(p.renderer.render(frame_of(p.model)),
            "\x1b[0m\n\n\x1b[A\x1b[0;37;44m\x1b[80X\n\x1b[80X");
}

// On an 80x25 terminal the scroll brings the new rows in the model's colour.
TEST(Renderer, AScrollOnAnExactTerminalFillsTheNewRowsItself) {
  Painted p(kAnsi, true);
  p.model.move_cursor(24, 5);
  p.model.put_text("z");
  p.renderer.render(frame_of(p.model));
  p.model.line_advance();
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "\r\n");
  p.model.set_colour(7, 1);
  p.model.line_advance();
  p.model.line_advance();
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "\x1b[44m\n\n");
}

TEST(Renderer, TheCursorMark) {
  struct Case {
    TerminalKind kind;
    CursorMark mark;
    const char* shown;
  };
  const Case cases[] = {
      {kAnsi, CursorMark::normal, "\x1b[4 q\x1b[?25h"},
      {kAnsi, CursorMark::insert, "\x1b[2 q\x1b[?25h"},
      {kLinux, CursorMark::normal, "\x1b[?2c\x1b[?25h"},
      {kLinux, CursorMark::insert, "\x1b[?4c\x1b[?25h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + 1);
    ScreenModel model;
    Renderer renderer(c.kind, {1, 1});
    renderer.enter();
    model.move_cursor(4, 10);
    EXPECT_EQ(renderer.render(frame_of(model, c.mark)), std::string("\x1b[4;10H") + c.shown);
    EXPECT_EQ(renderer.render(frame_of(model, c.mark)), "");
    EXPECT_EQ(renderer.render(frame_of(model)), "\x1b[?25l");
    EXPECT_EQ(renderer.render(frame_of(model)), "");
    EXPECT_EQ(renderer.render(frame_of(model, c.mark)), "\x1b[?25h");  // same shape as before
  }
  // Switching shapes while shown sends the shape alone; a pending wrap shows
  // in column 80.
  ScreenModel model;
  Renderer renderer(kAnsi, {1, 1});
  renderer.enter();
  model.move_cursor(6, 80);
  model.put_char('z');  // the wrap pending
  renderer.render(frame_of(model, CursorMark::normal));
  EXPECT_EQ(renderer.render(frame_of(model, CursorMark::insert)), "\x1b[2 q");
}

// Echoing a typed character where the shown mark stands costs the glyph
// alone; drawing anywhere else hides the mark first, so that it does not
// run across the screen with the drawing.
TEST(Renderer, TheMarkStaysUpWhileTheDrawingIsAtIt) {
  Painted p;
  p.model.move_cursor(4, 10);
  EXPECT_EQ(p.renderer.render(frame_of(p.model, CursorMark::normal)),
            "\x1b[4;10H\x1b[4 q\x1b[?25h");
  p.model.put_text("ab");
  EXPECT_EQ(p.renderer.render(frame_of(p.model, CursorMark::normal)), "ab");
  p.model.move_cursor(9, 1);
  p.model.put_text("z");
  p.model.move_cursor(4, 12);
  EXPECT_EQ(p.renderer.render(frame_of(p.model, CursorMark::normal)),
            "\x1b[?25l\x1b[9Hz\x1b[4;12H\x1b[?25h");
  // Moving the shown mark draws nothing: no hiding.
  p.model.move_cursor(4, 20);
  EXPECT_EQ(p.renderer.render(frame_of(p.model, CursorMark::normal)), "\x1b[8C");
}

TEST(Renderer, BellsRingAfterTheDrawing) {
  Painted p;
  p.model.move_cursor(2, 1);
  p.model.put_text("a\a\ab");
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "\x1b[2Hab\a\a");
}

TEST(Renderer, ForgetAssumesNothing) {
  Painted p;
  p.renderer.forget({9, 3});
  p.model.forget_cells();
  p.model.move_cursor(9, 3);
  p.model.put_text("a");
  // No enter() in between: the frame sends the modes itself.
  EXPECT_EQ(p.renderer.render(frame_of(p.model)),
            "\x1b[?7l\x1b[1;24r\x1b[9;3H\x1b[?25l\x1b[0;37;40ma");
  EXPECT_EQ(p.renderer.enter(), "\x1b[?7l\x1b[1;24r\x1b[9;4H");
  EXPECT_EQ(p.renderer.render(frame_of(p.model)), "");
}

TEST(Renderer, InvalidateRepaintsEveryKnownCell) {
  Painted p;
  p.model.move_cursor(25, 80);
  p.model.put_text("e");
  p.renderer.render(frame_of(p.model));
  p.renderer.invalidate();
  // After the write in column 80 the cursor's column is not known: setting
  // the region homes it, and that is where the repaint starts.
  const std::string modes = p.renderer.enter();
  EXPECT_EQ(modes, "\x1b[?7l\x1b[1;24r");
  const std::string out = p.renderer.render(frame_of(p.model));
  EXPECT_EQ(out.substr(0, 16), "\x1b[?25l\x1b[0;37;40m");
  // Rows 1-24 erased (and a line feed between them), row 25 erased but for
  // its last cell, which is written again.
  EXPECT_EQ(out.size(), 6u + 10 + 24 * 5 + 23 + 5 + 5 + 5 + 1);
}

// --- Against a terminal emulator -------------------------------------------

using Snapshot = std::array<std::array<TermCell, kCols>, kRows>;

Snapshot snapshot(const VtermScreen& term) {
  Snapshot out;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) out[row - 1][col - 1] = term.cell(row, col);
  return out;
}

void scroll_window(Snapshot& shot, int count) {
  for (int i = 0; i < count; ++i) std::move(shot.begin() + 1, shot.begin() + 24, shot.begin());
}

bool same(const TermCell& a, const TermCell& b) {
  return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.blink == b.blink && a.bold == b.bold;
}

// What another program left on the terminal: letters in several colours,
// so that a cell painted over by mistake shows.
std::string scribble(std::mt19937& rng) {
  std::string out;
  for (int i = 0; i < 40; ++i) {
    out += "\x1b[" + std::to_string(1 + rng() % 25) + ";" + std::to_string(1 + rng() % 70) + "H";
    out += "\x1b[" + std::to_string(31 + rng() % 7) + "m";
    for (int n = 0; n < 10; ++n) out += static_cast<char>('a' + rng() % 26);
  }
  return out;
}

// Drives a model with random operations, renders after each and feeds the
// bytes to the emulator: every known cell must show the model's picture and
// colours, every unknown cell what stood there before, the cursor mark where
// and as the frame says, and a second render of the same frame nothing.
//
// On a terminal larger than the screen (`rows` x `cols`) the screen stands
// in its top-left corner and nothing is drawn beyond it.
void run_against_terminal(TerminalKind kind, unsigned seed, int rows = kRows, int cols = kCols) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const bool truecolor = kind.colours == ColourMode::truecolor;

  VtermScreen term(rows, cols);
  term.feed("\x1b[?7l");  // so that the scribble stays off row 25's right end
  for (int row = 1; row <= kRows; ++row) {
    term.feed("\x1b[" + std::to_string(row) + "H\x1b[3" + std::to_string(row % 8) + "m");
    for (int col = 1; col <= kCols; ++col)
      term.feed(std::string(1, static_cast<char>('A' + (row + col) % 26)));
  }
  term.feed("\x1b[0m\x1b[?7h");
  const Position start{1 + pick(25), 1 + pick(80)};
  term.feed("\x1b[" + std::to_string(start.row) + ";" + std::to_string(start.col) + "H");
  Snapshot before = snapshot(term);

  ScreenModel model(start);
  Renderer renderer(kind, start);
  renderer.set_extent(rows, cols);
  term.feed(renderer.enter());
  if (rows != kRows || cols != kCols) {
    // Old text outside the screen goes at the start.
    term.feed("\x1b[" + std::to_string(rows) + ";" + std::to_string(cols - 5) + "Hstale\x1b[" +
              std::to_string(start.row) + ";" + std::to_string(start.col) + "H");
    renderer.erase_terminal();
    term.feed(renderer.render(frame_of(model)));
    before = snapshot(term);
  }
  CursorMark mark = CursorMark::hidden;
  int bells = 0;

  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    const int what = pick(100);
    if (what < 35) {
      std::string text;
      const int length = pick(4) == 0 ? pick(200) : pick(12);
      for (int i = 0; i < length; ++i) {
        // Mostly printable, with every byte possible (control bytes act).
        text += static_cast<char>(pick(5) == 0 ? pick(256) : 'a' + pick(26));
      }
      if (pick(3) == 0) {
        model.put_line(text);
      } else {
        model.put_text(text);
      }
    } else if (what < 50) {
      if (pick(2) == 0) {
        model.set_colour(pick(32), pick(16));
      } else {
        model.set_colour(pick(32));
      }
    } else if (what < 65) {
      model.move_cursor(1 + pick(25), 1 + pick(80));
    } else if (what < 70) {
      const int count = pick(6) == 0 ? 20 + pick(10) : 1 + pick(3);
      for (int i = 0; i < count; ++i) model.line_advance();
    } else if (what < 72) {
      model.clear_screen();
    } else if (what < 75) {
      model.write_bottom_row("bottom row " + std::to_string(step));
    } else if (what < 85) {
      mark = static_cast<CursorMark>(pick(3));
    } else if (what < 87) {
      // A child program draws anywhere and leaves its cursor somewhere.
      term.feed(scribble(rng));
      const Position where = term.cursor();
      model.forget_cells();
      model.take_cursor(where);
      renderer.forget(where);
      term.feed(renderer.enter());
      before = snapshot(term);
    } else if (what < 88) {
      renderer.invalidate();
      term.feed(renderer.enter());
    } else {
      for (int i = 0, n = pick(40); i < n; ++i)
        model.put_char(static_cast<std::uint8_t>(32 + pick(96)));
    }

    const Frame frame = frame_of(model, mark);
    scroll_window(before, frame.scrolls);
    bells += frame.bells;
    term.feed(renderer.render(frame));
    ASSERT_EQ(renderer.render({model.grid(), model.cursor(), mark, 0, 0}), "");

    ASSERT_EQ(test::grid_mismatches(term, model.grid(), truecolor), "");
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        if (model.cell(row, col).known) continue;
        ASSERT_TRUE(same(term.cell(row, col), before[row - 1][col - 1]))
            << "unknown cell painted at row " << row << " col " << col << ": "
            << test::describe(term.cell(row, col));
      }
    }
    for (int row = 1; row <= rows; ++row) {
      for (int col = row > kRows ? 1 : kCols + 1; col <= cols; ++col) {
        ASSERT_EQ(term.cell(row, col).ch, 0U)
            << "drawn outside the screen at row " << row << " col " << col;
        ASSERT_EQ(term.cell(row, col).bg, test::TermColour{})
            << "coloured outside the screen at row " << row << " col " << col;
      }
    }
    ASSERT_EQ(term.bells(), bells);
    ASSERT_EQ(term.cursor_visible(), mark != CursorMark::hidden);
    if (mark != CursorMark::hidden) {
      ASSERT_EQ(term.cursor(), (Position{model.cursor().row, std::min(model.cursor().col, 80)}));
      if (!kind.linux_console) {
        ASSERT_FALSE(term.cursor_blink());
        ASSERT_EQ(term.cursor_shape(), mark == CursorMark::normal
                                           ? VtermScreen::CursorShape::underline
                                           : VtermScreen::CursorShape::block);
      }
    }
  }
}

TEST(RendererOnATerminal, RandomOperationsInEveryKind) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    run_against_terminal(kAnsi, seed);
    run_against_terminal(kTruecolor, seed);
    run_against_terminal(kLinux, seed);
    run_against_terminal(kNoBackgroundErase, seed + 200);
    run_against_terminal(kRepeats, seed + 300);
    if (HasFatalFailure()) return;
  }
}

TEST(RendererOnATerminal, RandomOperationsOnALargerTerminal) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    run_against_terminal(kAnsi, seed, 30, 100);
    run_against_terminal(kTruecolor, seed + 100, 40, 120);
    if (HasFatalFailure()) return;
  }
}

// Terminals disagree on where a write in column 80 leaves the cursor (on
// it at width 80, one further on a wider one): whatever comes next lands
// where it belongs on both.
TEST(RendererOnATerminal, TheCursorLeftPastTheLastColumn) {
  struct Case {
    const char* what;
    Position next;
  };
  const Case cases[] = {
      {"same row, to the left", {7, 60}},
      {"same row, one back", {7, 79}},
      {"same row, column 1", {7, 1}},
      {"row below", {8, 62}},
      {"row above", {6, 79}},
      {"row 25", {25, 3}},
  };
  for (const int cols : {80, 81, 100}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at width " + std::to_string(cols));
      VtermScreen term(25, cols);
      ScreenModel model;
      Renderer renderer(kAnsi, {1, 1});
      term.feed(renderer.enter());
      model.clear_screen();
      term.feed(renderer.render(frame_of(model)));
      model.move_cursor(7, 78);
      model.put_text("abc");
      term.feed(renderer.render(frame_of(model)));
      model.move_cursor(c.next.row, c.next.col);
      model.put_text("Z");
      term.feed(renderer.render(frame_of(model, CursorMark::normal)));
      EXPECT_EQ(test::grid_mismatches(term, model.grid(), false), "");
      EXPECT_EQ(term.cursor(), (Position{c.next.row, c.next.col + 1}));
      for (int col = kCols + 1; col <= cols; ++col) EXPECT_EQ(term.cell(7, col).ch, 0U);
    }
  }
}

TEST(RendererOnATerminal, EveryByteShowsAsItsPicture) {
  ScreenModel model;
  Renderer renderer(kTruecolor, {1, 1});
  VtermScreen term;
  term.feed(renderer.enter());
  model.clear_screen();
  for (int byte = 0; byte < 256; ++byte) model.put_printable(static_cast<std::uint8_t>(byte));
  term.feed(renderer.render(frame_of(model)));
  EXPECT_EQ(test::grid_mismatches(term, model.grid(), true), "");
  // A few pictures spelt out: blank, ESC, DEL, a block, NBSP.
  EXPECT_EQ(term.cell(1, 1).ch, U' ');
  EXPECT_EQ(term.cell(1, 28).ch, U'\u2190');
  EXPECT_EQ(term.cell(2, 48).ch, U'\u2302');
  EXPECT_EQ(term.cell(3, 60).ch, U'\u2588');
  EXPECT_EQ(term.cell(4, 16).ch, U'\u00A0');
}

}  // namespace
}  // namespace ivra::platform::posix
