// The line editor on the headless platform: the line it keeps and what the
// display shows, key by key, from the installer's field at row 4, column 53.
#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/failure.hpp"
#include "platform/headless/headless.hpp"
#include "support/case_name.hpp"
#include "support/key_notation.hpp"
#include "support/screen_text.hpp"

namespace ivra::console {
namespace {

using platform::CursorMark;
using platform::Position;
using platform::headless::HeadlessPlatform;
using test::keys;
using test::row_attrs;
using test::row_text;
using test::row_trimmed;

constexpr std::uint8_t kYellow = 0x0E;

struct Field {
  HeadlessPlatform hp;
  platform::Platform p = hp.platform();
  Console console{p};
  std::optional<LineEditor> editor;

  explicit Field(int row = 4, int col = 53) {
    console.clear_screen();
    console.set_colour(14);
    console.move_cursor(row, col);
  }
  // Types `notation` (all of it waiting at once, as type-ahead) and lets the
  // editor take it; the editor starts at the first call.
  std::optional<std::string> type(std::string_view notation) {
    if (!editor) editor.emplace(console);
    hp.keyboard.push(keys(notation));
    return editor->run();
  }
  const LineState& state() const { return editor->state(); }
  std::string row(int r) const { return row_trimmed(hp.display.grid(), r); }
  Position cursor() const { return hp.display.cursor(); }
  const platform::Cell& cell(int r, int c) const { return hp.display.cell(r, c); }
};

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// --- The editing keys on short lines, in both modes. ---

struct EditCase {
  const char* keys;
  std::string text;
  std::size_t cursor;
  bool insert;
  int bells = 0;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << "keys " << testing::PrintToString(std::string(c.keys));
}

class EditingKeys : public testing::TestWithParam<EditCase> {};

TEST_P(EditingKeys, LineCursorModeAndScreen) {
  const EditCase& c = GetParam();
  Field f;
  EXPECT_EQ(f.type(c.keys), std::nullopt);  // no Enter: the script just runs out
  EXPECT_EQ(f.state().text, c.text);
  EXPECT_EQ(f.state().cursor, c.cursor);
  EXPECT_EQ(f.state().insert_mode, c.insert);
  EXPECT_TRUE(f.state().batch.empty());
  EXPECT_EQ(f.hp.display.bells(), c.bells);
  // The line stands where it was typed, every cell after it blank, and the
  // cursor on the cell of its index.
  EXPECT_EQ(f.row(4), rtrim(std::string(52, ' ') + c.text));
  EXPECT_EQ(f.cursor(), (Position{4, 53 + static_cast<int>(c.cursor)}));
  EXPECT_EQ(f.console.screen().cursor().col, 53 + static_cast<int>(c.cursor));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditingKeys,
    testing::Values(
        EditCase{"abc", "abc", 3, false},
        // Overwrite and insert.
        EditCase{"abc<Left><Left>x", "axc", 2, false},
        EditCase{"abc<Left><Left><Ins>x", "axbc", 2, true},
        EditCase{"abc<Left><Left><C-R>xy", "axybc", 3, true},
        EditCase{"abc<Home>wxyz", "wxyz", 4, false}, EditCase{"abc<Ins><Ins>", "abc", 3, false},
        // Backspace and Delete.
        EditCase{"abc<BS>", "ab", 2, false}, EditCase{"abc<Left><C-H>", "ac", 1, false},
        EditCase{"abc<Home><BS>", "bc", 0, false}, EditCase{"<BS>", "", 0, false},
        EditCase{"abc<Left><Del>", "ab", 2, false}, EditCase{"abc<Del>", "abc", 3, false},
        EditCase{"abc<Home><Del><Del>", "c", 0, false},
        // Left and Right; Right at the end types a blank.
        EditCase{"abc<Home><Right><Right>", "abc", 2, false},
        EditCase{"abc<Left><Left><C-]>", "abc", 0, false}, EditCase{"<Left>", "", 0, false},
        EditCase{"abc<Right>", "abc ", 4, false}, EditCase{"abc<C-\\>", "abc ", 4, false},
        // Words are runs of ASCII letters and digits.
        EditCase{"one two<C-Left>", "one two", 4, false},
        EditCase{"one two<C-Left><C-Left><C-Left>", "one two", 0, false},
        EditCase{"(a1) b2<C-B><C-B>", "(a1) b2", 1, false},
        EditCase{"one, two<Home><C-Right>", "one, two", 5, false},
        EditCase{"one, two<Home><C-F><C-F>", "one, two", 8, false},
        EditCase{"  ab<Home><C-Right>", "  ab", 2, false},
        EditCase{"ab<Left><C-Right>", "ab", 2, false},
        EditCase{"a\x83"
                 "b<C-Left>",
                 "a\x83"
                 "b",
                 2, false},
        // Home, End, Ctrl+End, Esc, Ctrl+J.
        EditCase{"abc<Home>", "abc", 0, false}, EditCase{"abc<C-K><C-N>", "abc", 3, false},
        EditCase{"abc<C-K>", "abc", 0, false}, EditCase{"abc<Home><C-N>", "abc", 3, false},
        EditCase{"abc<Home><End>", "abc", 3, false},
        EditCase{"abcdef<Left><Left><Left><C-End>", "abc", 3, false},
        EditCase{"abcdef<Home><Right><C-E>", "a", 1, false}, EditCase{"abc<Esc>", "", 0, false},
        EditCase{"abc<Left><C-U>", "", 0, false}, EditCase{"abc<Left><C-J>", "abc", 2, false},
        // Tab reaches the next multiple of 8, in the mode in force.
        EditCase{"abc<Tab>", "abc     ", 8, false},
        EditCase{"<Tab><C-I>", std::string(16, ' '), 16, false},
        EditCase{"abcd<Home><Tab>", "        ", 8, false},
        EditCase{"abcd<Home><Right><Right><Ins><Tab>", "ab      cd", 8, true},
        // Keys that keep insert mode, and keys that end it.
        EditCase{"ab<Ins><BS>", "a", 1, true}, EditCase{"ab<Home><Ins><Del>", "b", 0, true},
        EditCase{"ab<Ins><Up>", "ab", 2, true, 1}, EditCase{"ab<Ins><F1>", "ab", 2, true},
        EditCase{"ab<Ins><Left>", "ab", 1, false}, EditCase{"ab<Ins><Right>", "ab ", 3, false},
        EditCase{"ab<Ins><Home>", "ab", 0, false}, EditCase{"ab<Left><Ins><End>", "ab", 2, false},
        EditCase{"ab<Ins><C-Left>", "ab", 0, false},
        EditCase{"ab<Left><Ins><C-Right>", "ab", 2, false},
        EditCase{"ab<Ins><C-End>", "ab", 2, false}, EditCase{"ab<Ins><C-J>", "ab", 2, false},
        EditCase{"ab<Ins><Esc>", "", 0, false},
        // The bell, once per key without an action; the function keys do nothing.
        EditCase{"ab<Up><Down><C-Home><C-PgDn><C-G><C-L><C-^><C-_>", "ab", 2, false, 8},
        EditCase{"ab<C-2><S-Tab><PgUp><PgDn><C-PgUp><C-PrtSc><A-1><A-=><S-F1><C-F10><A-F5>", "ab",
                 2, false, 11},
        EditCase{"ab<A-x><S-F11><C-F12><A-F12>", "ab", 2, false, 4},
        EditCase{"ab<F1><F10><F11><F12>", "ab", 2, false},
        // Discarded keys never reach the editor: as if no key had been pressed.
        EditCase{"ab<A-BS><A-Enter>c", "abc", 3, false},
        // Control characters without an editing meaning are typed and shown
        // as their pictures, like any other byte.
        EditCase{"<C-A><C-D><C-O><C-P><C-Q><C-S><C-V><C-W><C-X><C-Y><C-Z>",
                 "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A", 11, false},
        EditCase{"\x7F\xFE\x83", "\x7F\xFE\x83", 3, false}),
    [](const auto& p) { return test::case_name(p.param.keys); });

TEST(LineEditor, AnE0PrefixIsAnExtendedKeyOnlyUnderTheEnhancedServices) {
  for (bool enhanced : {false, true}) {
    Field f;
    f.hp.keyboard = platform::headless::ScriptedKeyboard(enhanced);
    f.hp.keyboard.push(keys("ab"));
    f.hp.keyboard.push(platform::Keystroke{0xE0, 0x4B});  // the grey Left key
    EXPECT_EQ(f.type("x"), std::nullopt);
    EXPECT_EQ(f.state().text, enhanced ? "ax" : "ab\xE0x") << enhanced;
  }
}

TEST(LineEditor, EchoIsInTheTextAttribute) {
  Field f;
  f.type("ab<Left><Ins>x");
  EXPECT_EQ(row_attrs(f.hp.display.grid(), 4, 53, 55), "0E 0E 0E");
}

TEST(LineEditor, CursorMarkShowsTheModeOnlyWhileWaiting) {
  Field f;
  f.type("a");
  const auto& marks = f.hp.display.mark_history();
  ASSERT_GE(marks.size(), 2u);
  EXPECT_EQ(marks[marks.size() - 2], CursorMark::normal);
  EXPECT_EQ(marks.back(), CursorMark::hidden);
  f.type("<Ins>");
  EXPECT_EQ(marks[marks.size() - 2], CursorMark::insert);
  EXPECT_EQ(marks.back(), CursorMark::hidden);
  f.type("<Left>");
  EXPECT_EQ(marks[marks.size() - 2], CursorMark::normal);
}

TEST(LineEditor, EnterAcceptsAndLeavesTheCursorWhereItStood) {
  Field f;
  EXPECT_EQ(f.type("abc<Left><Left><Enter>"), "abc");
  EXPECT_TRUE(f.state().done);
  EXPECT_EQ(f.console.screen().cursor().row, 4);
  EXPECT_EQ(f.console.screen().cursor().col, 54);
}

TEST(LineEditor, EnterTakesTheBatchFirst) {
  Field f;
  f.hp.keyboard.push(keys("xyz"));
  EXPECT_EQ(f.type("<Enter>"), "xyz");
}

// --- The row boundary and the pending wrap. ---

TEST(LineEditorWrap, TwentyEighthCharacterFillsColumn80AndTheCursorMovesOnAtOnce) {
  Field f;
  f.type(std::string(27, 'a'));
  EXPECT_EQ(f.cursor(), (Position{4, 80}));
  f.type("b");
  EXPECT_EQ(f.cell(4, 80).glyph, 'b');
  EXPECT_EQ(f.cursor(), (Position{5, 1}));
  EXPECT_EQ(f.console.screen().cursor().col, 1);  // not the pending wrap
  EXPECT_EQ(f.cell(5, 1), (platform::Cell{' ', platform::Attribute{kYellow}, true}));
  f.type("c");
  EXPECT_EQ(f.cell(5, 1).glyph, 'c');
  EXPECT_EQ(f.cursor(), (Position{5, 2}));
}

TEST(LineEditorWrap, KeysCrossTheRowBoundaryBothWays) {
  Field f;
  f.type(std::string(28, 'a') + "c");  // 29 characters: the last at row 5, column 1
  f.type("<Left><Left>");
  EXPECT_EQ(f.cursor(), (Position{4, 80}));
  f.type("<Right>");
  EXPECT_EQ(f.cursor(), (Position{5, 1}));
  EXPECT_EQ(f.cell(5, 1).glyph, 'c');
  f.type("<Home>");
  EXPECT_EQ(f.cursor(), (Position{4, 53}));
  f.type("<End>");
  EXPECT_EQ(f.cursor(), (Position{5, 2}));
  f.type("<BS><BS>");
  EXPECT_EQ(f.state().text, std::string(27, 'a'));
  EXPECT_EQ(f.cursor(), (Position{4, 80}));
  EXPECT_EQ(f.cell(4, 80).glyph, ' ');
  EXPECT_EQ(f.cell(5, 1).glyph, ' ');
  f.type("<Home><Ins>xy");  // insert pushes the tail across the boundary
  EXPECT_EQ(f.row(4), std::string(52, ' ') + "xy" + std::string(26, 'a'));
  EXPECT_EQ(f.row(5), "a");
  EXPECT_EQ(f.cursor(), (Position{4, 55}));
  f.type("<Esc>");
  EXPECT_EQ(f.row(4), "");
  EXPECT_EQ(f.row(5), "");
  EXPECT_EQ(f.cursor(), (Position{4, 53}));
}

TEST(LineEditorWrap, StartingInThePendingWrapMovesToTheNextRowFirst) {
  Field f(3, 1);
  f.console.put_text(std::string(80, '-'));  // row 3 full: the wrap is pending
  f.type("x");
  EXPECT_EQ(f.row(3), std::string(80, '-'));
  EXPECT_EQ(f.cell(4, 1).glyph, 'x');
  EXPECT_EQ(f.cursor(), (Position{4, 2}));
  f.type("<Home>");
  EXPECT_EQ(f.cursor(), (Position{4, 1}));
}

TEST(LineEditorWrap, TypingPastRow24ScrollsTheTextWindowButNotRow25) {
  Field f(25, 1);
  f.console.put_text("bottom row");
  f.console.move_cursor(1, 1);
  f.console.put_text("top");
  f.console.move_cursor(24, 70);
  f.type(std::string(11, 'a'));  // the 11th fills column 80 and takes the cursor on
  EXPECT_EQ(f.hp.display.scrolls(), 1);
  EXPECT_EQ(f.row(1), "");
  EXPECT_EQ(f.row(23), std::string(69, ' ') + std::string(11, 'a'));
  EXPECT_EQ(f.row(24), "");
  EXPECT_EQ(f.row(25), "bottom row");
  EXPECT_EQ(f.cursor(), (Position{24, 1}));
  EXPECT_EQ(row_attrs(f.hp.display.grid(), 24, 1, 1), "0E");
  f.type("bbbb<Home>");  // the line's start has moved up with the window
  EXPECT_EQ(f.hp.display.scrolls(), 1);
  EXPECT_EQ(f.row(24), "bbbb");
  EXPECT_EQ(f.cursor(), (Position{23, 70}));
  EXPECT_EQ(f.row(25), "bottom row");
}

// --- The line limit and type-ahead. ---

TEST(LineEditorLimit, A255CharacterLineIsFullButStillEditable) {
  Field f;
  const std::string full(255, 'a');
  f.type(full);
  EXPECT_EQ(f.state().text, full);
  EXPECT_EQ(f.cursor(), (Position{7, 68}));  // 28 + 80 + 80 + 67 characters
  f.type("b");
  EXPECT_EQ(f.hp.display.bells(), 1);
  EXPECT_EQ(f.state().text, full);
  EXPECT_EQ(f.cursor(), (Position{7, 68}));
  EXPECT_EQ(f.cell(7, 68).glyph, ' ');
  f.type("<Home>x<Right>y");  // overwriting within the line still works
  EXPECT_EQ(f.state().text, "xay" + std::string(252, 'a'));
  EXPECT_EQ(f.cursor(), (Position{4, 56}));
  f.type("<End><BS>z");
  EXPECT_EQ(f.state().text, "xay" + std::string(251, 'a') + "z");
  EXPECT_EQ(f.cell(7, 67).glyph, 'z');
  EXPECT_EQ(f.hp.display.bells(), 1);
}

TEST(LineEditorLimit, ABatchThatDoesNotFitIsRefusedWhole) {
  Field f;
  f.type(std::string(250, 'a'));
  f.type("0123456789");  // waiting together: one batch of 10 for 5 free places
  EXPECT_EQ(f.hp.display.bells(), 1);
  EXPECT_EQ(f.state().text, std::string(250, 'a'));
  f.type("01234");
  EXPECT_EQ(f.state().text, std::string(250, 'a') + "01234");
  EXPECT_EQ(f.hp.display.bells(), 1);
}

TEST(LineEditorLimit, TypeAheadGoesInSixteenAtATime) {
  Field f;
  std::string pasted;
  for (int i = 0; i < 260; ++i) pasted += static_cast<char>('a' + i % 26);
  f.type(pasted);
  // Batches of 16: the sixteenth (characters 241 to 256) would make 256 and
  // is refused whole; the last 4 characters fit again.
  EXPECT_EQ(f.state().text, pasted.substr(0, 240) + pasted.substr(256));
  EXPECT_EQ(f.hp.display.bells(), 1);
}

TEST(LineEditorLimit, InsertIntoAFullLineIsRefused) {
  Field f;
  f.type(std::string(255, 'a') + "<Home><Ins>b");
  EXPECT_EQ(f.hp.display.bells(), 1);
  EXPECT_EQ(f.state().text, std::string(255, 'a'));
  EXPECT_EQ(f.cursor(), (Position{4, 53}));
}

TEST(LineEditorTypeAhead, APastedLineIsDrawnOncePerSixteenCharacters) {
  Field f;
  const int before = f.hp.display.changes();
  std::string pasted;
  for (int i = 0; i < 255; ++i) pasted += static_cast<char>('a' + i % 26);
  f.type(pasted);
  EXPECT_EQ(f.state().text, pasted);
  // 16 batches, each shown once, then the cursor mark on and off at the
  // wait that follows: not one present per character.
  EXPECT_LE(f.hp.display.changes() - before, 16 + 2);
  EXPECT_EQ(f.row(7), pasted.substr(188));
}

TEST(LineEditorTypeAhead, KeysTypedAheadAreActedOnInOrder) {
  Field f;
  f.type("abcd<Left><Left>XY<End>ef<Home><Del>");
  EXPECT_EQ(f.state().text, "bXYef");
  EXPECT_EQ(f.row(4), std::string(52, ' ') + "bXYef");
  EXPECT_EQ(f.cursor(), (Position{4, 53}));
}

// --- Ctrl+T and the function-key row. ---

TEST(LineEditor, CtrlTSwitchesTheFunctionKeyRowAndKeepsTheLine) {
  Field f;
  f.type("ab<C-T>");
  EXPECT_TRUE(f.console.function_key_row());
  EXPECT_EQ(row_text(f.hp.display.grid(), 25), function_key_labels());
  EXPECT_EQ(f.row(25),
            "1       2       3       4       5       6       7       8       9       10");
  EXPECT_EQ(row_attrs(f.hp.display.grid(), 25, 1, 2), "0E 0E");
  EXPECT_EQ(f.state().text, "ab");
  EXPECT_EQ(f.cursor(), (Position{4, 55}));
  f.type("c<C-T>");
  EXPECT_FALSE(f.console.function_key_row());
  EXPECT_EQ(row_text(f.hp.display.grid(), 25), std::string(80, ' '));
  EXPECT_EQ(f.cell(25, 1).attr.byte, kYellow);
  EXPECT_EQ(f.state().text, "abc");
  EXPECT_EQ(f.cursor(), (Position{4, 56}));
}

TEST(LineEditor, FunctionKeyRowLeftOnComesBackWithClearScreen) {
  Field f;
  f.type("<C-T><Enter>");
  f.console.set_colour(15, 1);
  f.console.clear_screen();
  EXPECT_EQ(row_text(f.hp.display.grid(), 25), function_key_labels());
  EXPECT_EQ(f.cell(25, 1).attr.byte, 0x1F);
  EXPECT_EQ(f.row(24), "");
  EXPECT_EQ(f.cursor(), (Position{1, 1}));
}

// --- Break. ---

struct BreakCase {
  const char* keys;
  std::string shown;  // row 4 from column 53
  std::string text;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << "keys " << testing::PrintToString(std::string(c.keys));
}

class LineEditorBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(LineEditorBreak, WritesBreakAfterTheTextAndStops) {
  const BreakCase& c = GetParam();
  Field f;
  f.hp.keyboard.push(keys(c.keys));
  f.hp.keyboard.push(keys("more keys<Enter>"));
  f.editor.emplace(f.console);
  try {
    f.editor->run();
    FAIL() << "no stop";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.reason(), StopReason::break_key);
  }
  EXPECT_EQ(f.row(4), std::string(52, ' ') + c.shown);
  EXPECT_EQ(f.state().text, c.text);
  EXPECT_EQ(f.hp.keyboard.waiting(), 0u);  // all type-ahead discarded
  EXPECT_EQ(f.hp.display.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineEditorBreak,
                         testing::Values(BreakCase{"abc<Left><Left><C-C>", "abc*Break*", "abc"},
                                         BreakCase{"abc<Home><Break>", "abc*Break*", "abc"},
                                         BreakCase{"<C-C>", "*Break*", ""},
                                         BreakCase{"ab<Home><Ins>x<C-C>", "xab*Break*", "xab"}),
                         [](const auto& p) { return test::case_name(p.param.keys); });

}  // namespace
}  // namespace ivra::console
