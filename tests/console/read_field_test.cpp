// read_field: the prompt, the accepted line, the item stored, "Redo from
// start", the break, and redirected standard input and output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "platform/headless/headless.hpp"
#include "support/case_name.hpp"
#include "support/key_notation.hpp"
#include "support/screen_text.hpp"

namespace ivra::console {
namespace {

using platform::Position;
using platform::headless::HeadlessPlatform;
using platform::headless::MemoryStreams;
using test::keys;
using test::row_trimmed;

// The installer's call: the field at row 4, column 53, in yellow, with no
// question mark.
struct Rig {
  // The order of these members matters: they are initialised from top to bottom, `p` is taken from
  // `hp`, and `console` is built on `p`.
  HeadlessPlatform hp;
  platform::Platform p = hp.platform();
  Console console{p};
  // Starts as "old", so a test can tell a read that stored nothing from one that stored an empty
  // item.
  CpString target = "old";

  // The streams go in after the console is built but before the first call on it, so the screen is
  // already set up under the redirection being tested.
  explicit Rig(MemoryStreams streams = {}) {
    hp.streams = std::move(streams);
    console.clear_screen();
    console.set_colour(14);
    // Columns 53 to 80 leave 28 cells on this row; a longer line wraps onto row 5.
    console.move_cursor(4, 53);
  }
  // The keys are queued before the read starts, so the read finds them waiting. An `options`
  // argument replaces the default as a whole: a caller that passes one must set
  // `suppress_question_mark` again if it wants no question mark.
  void read(std::string_view typed, InputOptions options = {.suppress_question_mark = true}) {
    hp.keyboard.push(keys(typed));
    console.read_field("", options, target);
  }
  std::string row(int r) const { return row_trimmed(hp.display.grid(), r); }
  // The cursor as the console's own model has it; `hp.display.cursor()` is the one on the display,
  // and some tests check both.
  Position cursor() const { return {console.screen().cursor().row, console.screen().cursor().col}; }
};

// The expected text of a row whose first 52 columns are blank, since `row_trimmed` keeps the
// blanks on the left.
std::string at53(const std::string& s) {
  return std::string(52, ' ') + s;
}

struct StoreCase {
  const char* typed;
  std::string stored;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `StoreCase`. It makes a failing case show what was typed, with quotes and escapes.
void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << "typed " << testing::PrintToString(std::string(c.typed));
}

class ReadFieldStores : public testing::TestWithParam<StoreCase> {};

TEST_P(ReadFieldStores, TheItemOfTheAcceptedLine) {
  Rig rig;
  rig.read(GetParam().typed);
  EXPECT_EQ(rig.target, CpString(GetParam().stored));
  EXPECT_EQ(rig.hp.keyboard.waiting(), 0u);
}

// Blanks around an unquoted item are dropped, while quotes keep blanks and commas. A quote that is
// never closed runs to the end of the line, so `"C:\x  ` keeps its two last blanks. Right at the
// end of the line adds nothing to the item, and a blank line replaces "old" with an empty one.
INSTANTIATE_TEST_SUITE_P(Cases, ReadFieldStores,
                         testing::Values(StoreCase{"<Enter>", ""}, StoreCase{"   <Enter>", ""},
                                         StoreCase{"  C:\\PCB  <Enter>", "C:\\PCB"},
                                         StoreCase{"abc<Right><Enter>", "abc"},
                                         StoreCase{"\"a, b \"<Enter>", "a, b "},
                                         StoreCase{"\"C:\\x  <Enter>", "C:\\x  "},
                                         StoreCase{"MixedCase<Enter>", "MixedCase"}),
                         [](const auto& p) { return test::case_name(p.param.typed); });

TEST(ReadField, KeysAfterEnterStayForLater) {
  Rig rig;
  rig.read("one<Enter>two<Enter>");
  EXPECT_EQ(rig.target, CpString("one"));
  // Four keys are left: t, w, o and Enter.
  EXPECT_EQ(rig.hp.keyboard.waiting(), 4u);
  rig.console.read_field("", {.suppress_question_mark = true}, rig.target);
  EXPECT_EQ(rig.target, CpString("two"));
}

TEST(ReadField, EnterAdvancesFromTheRowTheCursorStoodOn) {
  Rig rig;
  rig.read("abc<Enter>");
  EXPECT_EQ(rig.cursor(), (Position{5, 1}));

  // Thirty characters wrap onto row 5; with the cursor back on row 4 the
  // advance lands on row 5, over the wrapped part.
  Rig wrapped;
  // From column 53, 28 of the 30 characters fit on row 4 and two go to row 5.
  const std::string line(30, 'w');
  // Home returns to column 53 of row 4 and Right moves to column 54, so Enter is pressed on the
  // first of the two rows.
  wrapped.read(line + "<Home><Right><Enter>");
  EXPECT_EQ(wrapped.target, CpString(line));
  EXPECT_EQ(wrapped.cursor(), (Position{5, 1}));
  EXPECT_EQ(wrapped.row(5), "ww");
  EXPECT_EQ(wrapped.hp.display.cursor(), (Position{5, 1}));

  // Without Home the cursor is behind the last w on row 5, so the same line ends on row 6.
  Rig at_end;
  at_end.read(line + "<Enter>");
  EXPECT_EQ(at_end.cursor(), (Position{6, 1}));
}

TEST(ReadField, StayOnLineLeavesTheCursorWhereEnterFoundIt) {
  Rig rig;
  // The text ends with the cursor in column 56 and Left takes it to 55. Enter keeps it there
  // rather than moving to the end of the line, yet the whole line is stored.
  rig.read("abc<Left><Enter>", {.suppress_question_mark = true, .stay_on_line = true});
  EXPECT_EQ(rig.cursor(), (Position{4, 55}));
  EXPECT_EQ(rig.target, CpString("abc"));
}

TEST(ReadField, ThePromptAndQuestionMarkComeBeforeTheLine) {
  Rig rig;
  rig.hp.keyboard.push(keys("Al<Enter>"));
  // Empty options leave the question mark on, so "? " follows the prompt. Neither becomes part of
  // the stored item.
  rig.console.read_field("Name", {}, rig.target);
  EXPECT_EQ(rig.row(4), at53("Name? Al"));
  EXPECT_EQ(rig.target, CpString("Al"));
}

TEST(ReadField, RedoFromStartTwoRowsBelowAndTheLineTypedAgain) {
  Rig rig;
  rig.hp.keyboard.push(keys("a,b<Enter>"));
  bool checked = false;
  // The callback runs in the middle of `read_field`, when the reader wants a key and none is
  // queued. That is the moment to look at the screen between the two attempts, and the keys pushed
  // at the end let the read go on.
  rig.hp.keyboard.on_empty([&](platform::headless::ScriptedKeyboard& kb) {
    // The first line was not stored; the message stands two rows below it.
    EXPECT_EQ(rig.target, CpString("old"));
    EXPECT_EQ(rig.row(4), at53("a,b"));
    EXPECT_EQ(rig.row(5), "");
    EXPECT_EQ(rig.row(6), "Redo from start");
    EXPECT_EQ(rig.hp.display.cursor(), (Position{7, 1}));
    checked = true;
    // Inside quotes the comma belongs to the item, so this time the line is accepted.
    kb.push(keys("\"a,b\"<Enter>"));
  });
  rig.console.read_field("", {.suppress_question_mark = true}, rig.target);
  // Without this flag the test would pass even if the callback, with the checks inside it, had
  // never run.
  EXPECT_TRUE(checked);
  EXPECT_EQ(rig.row(7), "\"a,b\"");
  EXPECT_EQ(rig.target, CpString("a,b"));
  EXPECT_EQ(rig.cursor(), (Position{8, 1}));
}

TEST(ReadField, RedoFromStartAfterTextBehindTheQuotes) {
  Rig rig;
  // Once the closing quote has ended the item, the y behind it makes the line invalid; the second
  // line, z, is then taken from the keys already queued.
  rig.read("\"x\" y<Enter>z<Enter>");
  EXPECT_EQ(rig.row(6), "Redo from start");
  EXPECT_EQ(rig.row(7), "z");
  EXPECT_EQ(rig.target, CpString("z"));
}

TEST(ReadField, RedoFromStartStartsAFreshLineInOverwriteMode) {
  Rig rig;
  // The comma gets the first line refused after Ins has switched to insert mode. In the second
  // line z replaces x and gives "zy"; had insert mode carried over, the result would be "zxy".
  rig.read("a,<Ins><Enter>xy<Home>z<Enter>");
  EXPECT_EQ(rig.target, CpString("zy"));
}

TEST(ReadField, BreakStopsWithoutTouchingTheVariable) {
  Rig rig;
  try {
    rig.read("abc<C-C>def<Enter>");
    // Reached if the read returns normally, which would otherwise let the test go on without a
    // stop.
    FAIL() << "no stop";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.reason(), StopReason::break_key);
  }
  EXPECT_EQ(rig.target, CpString("old"));
  EXPECT_EQ(rig.row(4), at53("abc*Break*"));
  // The break also discards the keys typed after it, unlike Enter, which leaves them for the next
  // read.
  EXPECT_EQ(rig.hp.keyboard.waiting(), 0u);
}

// --- Redirected standard input and output. ---

TEST(ReadFieldRedirected, InputBytesAreKeysAndTheEchoIsOnTheScreen) {
  // The two flags redirect input and output, in that order; the string holds the input bytes.
  Rig rig(MemoryStreams(true, false, "ab\tc\rnext"));
  rig.console.read_field("", {.suppress_question_mark = true}, rig.target);
  // The tab stops count from the start of the line, not from column 1 of the screen: "ab" takes
  // two places, six blanks follow, and c is the ninth character, in column 61.
  EXPECT_EQ(rig.target, CpString("ab      c"));  // tab gives blanks
  EXPECT_EQ(rig.row(4), at53("ab      c"));
  EXPECT_EQ(rig.cursor(), (Position{5, 1}));
}

// Answers kept in a file: DOS line ends (CR LF) as ever, where the LF after
// the CR types nothing; Unix line ends, where a LF not after a CR ends the
// line as CR does; and both mixed in one file.
TEST(ReadFieldRedirected, UnixAndDosLineEndsBothEndAnAnswer) {
  // In the third case the LF after "c" and its CR types nothing, but the next LF follows a LF and
  // so ends an empty answer before "d".
  const struct {
    const char* input;
    std::vector<std::string> answers;
  } cases[] = {
      {"C:\\PCB\r\nC:\\GEN\r\n", {"C:\\PCB", "C:\\GEN"}},
      {"C:\\PCB\nC:\\GEN\n", {"C:\\PCB", "C:\\GEN"}},
      {"a\r\nb\nc\r\n\nd\n", {"a", "b", "c", "", "d"}},
      {"\n\n", {"", ""}},
      {"a\rb\r", {"a", "b"}},
  };
  for (const auto& c : cases) {
    // One rig serves all the answers of a case, because what a read does with a LF can depend on
    // the CR that ended the read before.
    Rig rig(MemoryStreams(true, false, c.input));
    for (const std::string& answer : c.answers) {
      rig.console.read_field("", {.suppress_question_mark = true}, rig.target);
      EXPECT_EQ(rig.target, CpString(answer)) << testing::PrintToString(c.input);
    }
    // A further read must fail. After DOS line ends this also shows that the last LF was not taken
    // for one more, empty answer.
    EXPECT_THROW(rig.console.read_field("", {.suppress_question_mark = true}, rig.target), Failure)
        << "nothing left after " << testing::PrintToString(c.input);
  }
}

TEST(ReadFieldRedirected, EndOfInputBeforeCarriageReturnIsFailure62) {
  Rig rig(MemoryStreams(true, false, "abc"));
  // Stays 0 if nothing is thrown, which fails the comparison below.
  int number = 0;
  try {
    rig.console.read_field("", {.suppress_question_mark = true}, rig.target);
  } catch (const Failure& f) {
    number = f.number();
  }
  EXPECT_EQ(number, failure::input_past_end);
  EXPECT_EQ(rig.target, CpString("old"));
  EXPECT_EQ(rig.row(4), at53("abc"));  // what was read is shown
}

TEST(ReadFieldRedirected, EndOfInputAfterRedoIsFailure62Too) {
  // The first line is complete but refused because of its comma, so the input runs out on the
  // second attempt, after the message has been shown.
  Rig rig(MemoryStreams(true, false, "a,b\r"));
  EXPECT_THROW(rig.console.read_field("", {.suppress_question_mark = true}, rig.target), Failure);
  EXPECT_EQ(rig.row(6), "Redo from start");
}

TEST(ReadFieldRedirected, ConsoleKeysWithOutputRedirected) {
  Rig rig(MemoryStreams(false, true));
  // With only the output redirected, the keys still come from the keyboard.
  rig.read("abc<Enter>");
  // The echo stays on the screen; the accepted line goes to the output.
  EXPECT_EQ(rig.row(4), at53("abc"));
  EXPECT_EQ(rig.cursor(), (Position{5, 1}));
  EXPECT_EQ(rig.hp.streams.output(), "abc\r\n");
  EXPECT_EQ(rig.target, CpString("abc"));
}

TEST(ReadFieldRedirected, BothRedirectedEchoNothingOnTheScreen) {
  Rig rig(MemoryStreams(true, true, "x,y\rok\r"));
  rig.console.read_field("", {.suppress_question_mark = true}, rig.target);
  EXPECT_EQ(rig.target, CpString("ok"));
  // The refused line and its line end, an empty line, the message, then the accepted line: the
  // same layout as on the screen, where the message stands two rows below.
  EXPECT_EQ(rig.hp.streams.output(), "x,y\r\n\r\nRedo from start\r\nok\r\n");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.row(r), "") << "row " << r;
  // The cursor is still where the rig put it, as the echo went to the output alone.
  EXPECT_EQ(rig.cursor(), (Position{4, 53}));
}

TEST(ReadFieldRedirected, StayOnLineWritesNoLineEnd) {
  Rig rig(MemoryStreams(true, true, "q\r"));
  // The options leave out `suppress_question_mark`, so the prompt is followed by "? ". The output
  // ends with the q, with no CR LF behind it.
  rig.console.read_field("Dir", {.stay_on_line = true}, rig.target);
  EXPECT_EQ(rig.hp.streams.output(), "Dir? q");
}

}  // namespace
}  // namespace ivra::console
