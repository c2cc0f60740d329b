// The console over the headless platform: what reaches the display, the
// keyboard and the launcher.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include "console/failure.hpp"
#include "platform/headless/headless.hpp"
#include "support/failure_of.hpp"
#include "support/screen_text.hpp"

namespace ivra::console {
namespace {

using platform::CursorMark;
using platform::Keystroke;
using platform::LaunchResult;
using platform::headless::HeadlessPlatform;
using test::row_trimmed;

struct Rig {
  HeadlessPlatform hp;
  platform::Platform p = hp.platform();
  std::optional<Console> console;
  Console& operator()() {
    if (!console) console.emplace(p);
    return *console;
  }
};

using test::failure_of;

TEST(Console, EveryOperationIsOnTheDisplayWhenItReturns) {
  Rig rig;
  auto& c = rig();
  c.clear_screen();
  c.set_colour(14, 1);
  c.move_cursor(4, 53);
  c.put_text("abc");
  EXPECT_EQ(rig.hp.display.cell(4, 53).glyph, 'a');
  EXPECT_EQ(rig.hp.display.cell(4, 55).attr.byte, 0x1E);
  EXPECT_EQ(rig.hp.display.cursor(), (platform::Position{4, 56}));
  EXPECT_EQ(rig.hp.display.mark(), CursorMark::hidden);
  c.put_char(7);
  EXPECT_EQ(rig.hp.display.bells(), 1);
}

TEST(Console, PollKey) {
  Rig rig;
  auto& c = rig();
  EXPECT_EQ(c.poll_key(), CpString());  // nothing typed: "" at once
  rig.hp.keyboard.push({{0, 0}, {'a', 0x1E}});
  EXPECT_EQ(c.poll_key(), CpString("a"));  // a break is taken out, never given
  rig.hp.keyboard.push({{0, 0}});
  EXPECT_EQ(c.poll_key(), CpString());
  EXPECT_EQ(rig.hp.keyboard.waiting(), 0u);

  rig.hp.keyboard.push({{0, 0x48}, {0, 0x85}, {0, 0x0E}, {3, 0x2E}, {'x', 0x2D}});
  EXPECT_EQ(c.poll_key(), CpString(std::string("\0\x48", 2)));  // Up
  EXPECT_EQ(c.poll_key(), CpString(std::string("\0\x85", 2)));  // F11
  EXPECT_EQ(c.poll_key(), CpString());                          // Alt+Backspace: dropped
  EXPECT_EQ(c.poll_key(), CpString("\x03"));                    // Ctrl+C
  EXPECT_EQ(rig.hp.keyboard.waiting(), 1u);                     // the rest stays
}

TEST(Console, PollKeyTakesE0AsAnExtendedKeyOnlyUnderTheEnhancedServices) {
  for (bool enhanced : {false, true}) {
    Rig rig;
    rig.hp.keyboard = platform::headless::ScriptedKeyboard(enhanced);
    auto& c = rig();
    rig.hp.keyboard.push({{0xE0, 0x48}, {0xF0, 0x3B}});
    EXPECT_EQ(c.poll_key(), enhanced ? CpString(std::string("\0\x48", 2)) : CpString("\xE0"));
    EXPECT_EQ(c.poll_key(), enhanced ? CpString(std::string("\0\x3B", 2)) : CpString("\xF0"));
  }
}

TEST(Console, PollKeyFromRedirectedInput) {
  Rig rig;
  rig.hp.streams = platform::headless::MemoryStreams(true, false, "q");
  auto& c = rig();
  EXPECT_EQ(c.poll_key(), CpString("q"));
  try {
    (void)c.poll_key();
    FAIL() << "the end of input must stop the program";
  } catch (const Stop& stop) {
    EXPECT_EQ(stop.reason(), StopReason::input_ended);
  }
}

TEST(Console, RedirectedOutputGetsTheText) {
  Rig rig;
  rig.hp.streams = platform::headless::MemoryStreams(false, true);
  auto& c = rig();
  c.clear_screen();
  c.put_text(CpString(std::string("a\rb\nc\0d", 7)));
  c.put_line("");
  c.put_text(std::string(70, 'x'));
  c.put_text(std::string(20, 'y'));  // does not fit behind the x's: a line of its own
  c.put_char(10);
  EXPECT_EQ(rig.hp.streams.output(),
            "a\r\nb\r\ncd\r\n" + std::string(70, 'x') + "\r\n" + std::string(20, 'y') + "\r\n");
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 1), "");  // the screen got none of it
}

TEST(Console, RedirectedOutputCountsColumnsFromEachLineEndAndEachFullRow) {
  Rig rig;
  rig.hp.streams = platform::headless::MemoryStreams(false, true);
  auto& c = rig();
  // A line end starts the count again: 20 characters after 70 and a line
  // end fit on the row.
  c.put_text(std::string(70, 'x'));
  c.put_line("");
  c.put_text(std::string(20, 'y'));
  c.put_line("");
  // Past column 80 the text runs on at column 1: after 100 characters the
  // count is at column 21, so 60 more fit, and one more does not.
  c.put_text(std::string(100, 'z'));
  c.put_text(std::string(60, 'w'));
  c.put_text("v");
  EXPECT_EQ(rig.hp.streams.output(), std::string(70, 'x') + "\r\n" + std::string(20, 'y') + "\r\n" +
                                         std::string(100, 'z') + std::string(60, 'w') + "\r\nv");
}

TEST(Console, DirectOutputKeepsTheCellsColours) {
  Rig rig;
  auto& c = rig();
  c.set_colour(14, 1);
  c.clear_screen();
  c.set_colour(7, 0);
  c.direct_output("*Break*\r\nnext");
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 1), "*Break*");
  EXPECT_EQ(rig.hp.display.cell(1, 1).attr.byte, 0x1E);
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 2), "next");
  EXPECT_EQ(c.screen().cursor().col, 5);
  c.direct_output("\a");
  EXPECT_EQ(rig.hp.display.bells(), 1);
}

TEST(Console, FunctionKeyRowAndClearScreen) {
  EXPECT_EQ(function_key_labels(),
            "1       2       3       4       5       6       7       8       9       10      ");
  Rig rig;
  auto& c = rig();
  c.clear_screen();
  c.move_cursor(4, 53);
  c.set_function_key_row(true);
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 25),
            std::string(function_key_labels()).substr(0, 74));
  EXPECT_EQ(c.screen().cursor().row, 4);
  c.clear_screen();
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 25),
            std::string(function_key_labels()).substr(0, 74));
  c.set_function_key_row(false);
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 25), "");
  c.clear_screen();
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 25), "");
}

struct ComspecCase {
  std::vector<std::string> env;
  std::string interpreter;
};

TEST(Console, RunCommandFindsTheInterpreter) {
  const ComspecCase cases[] = {
      {{}, "/COMMAND.COM"},
      {{"PATH=/bin", "comspec=/lower"}, "/COMMAND.COM"},
      {{"COMSPECX=/longer", "COMSPEC_2=/x"}, "/COMMAND.COM"},
      {{"XCOMSPEC=/later"}, "/COMMAND.COM"},
      {{"HOME=/", "COMSPEC=/bin/ivra-command", "COMSPEC=/second"}, "/bin/ivra-command"},
      {{"COMSPEC=/with=equals"}, "/with=equals"},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.hp.launcher = platform::headless::RecordingLauncher(c.env);
    rig().run_command("dir");
    ASSERT_EQ(rig.hp.launcher.calls().size(), 1u);
    EXPECT_EQ(rig.hp.launcher.calls()[0].program, c.interpreter);
    EXPECT_EQ(rig.hp.launcher.calls()[0].args, (std::vector<std::string>{"/C", "dir"}));
  }
}

TEST(Console, RunCommandLimitAndArguments) {
  Rig rig;
  auto& c = rig();
  const std::string longest(124, 'c');
  EXPECT_TRUE(c.run_command(longest));
  EXPECT_EQ(rig.hp.launcher.calls().back().args[1], longest);

  c.clear_screen();
  const int presents = rig.hp.display.presents();
  EXPECT_EQ(failure_of([&] { c.run_command(std::string(125, 'c')); }), 5);
  EXPECT_EQ(rig.hp.launcher.calls().size(), 1u);   // nothing ran
  EXPECT_EQ(rig.hp.display.presents(), presents);  // nothing happened on screen

  rig.hp.launcher.set_result(LaunchResult::failed);
  EXPECT_FALSE(c.run_command("fails"));  // it ran, and said it failed
  rig.hp.launcher.set_result(LaunchResult::started);
  EXPECT_TRUE(c.run_command(""));  // an empty command: the interpreter with no arguments
  EXPECT_TRUE(rig.hp.launcher.calls().back().args.empty());

  // The text goes over unchanged, its redirection and quotes included.
  const std::string hook = R"(C:\PCB\mkpcbtxt C:\PCB\GEN\pcbtext /i:418 "!C:\PPE\ivra.ppe">nul)";
  c.run_command(hook);
  EXPECT_EQ(rig.hp.launcher.calls().back().args, (std::vector<std::string>{"/C", hook}));
}

TEST(Console, RunCommandHandsTheCursorOverAndTakesItBack) {
  Rig rig;
  auto& c = rig();
  c.clear_screen();
  c.move_cursor(25, 1);
  c.put_text("kept");
  c.move_cursor(4, 1);
  rig.hp.launcher.on_run([&] {
    EXPECT_EQ(rig.hp.display.mark(), CursorMark::normal);  // shown while the child runs
    EXPECT_EQ(rig.hp.display.cursor(), (platform::Position{4, 1}));
  });
  rig.hp.display.set_child_cursor(platform::Position{25, 17});
  c.run_command("x");
  EXPECT_EQ(rig.hp.display.mark(), CursorMark::hidden);
  EXPECT_EQ(rig.hp.display.forgets(), 1);
  EXPECT_EQ(c.screen().cursor().row, 24);  // row 25 made the window scroll
  EXPECT_EQ(c.screen().cursor().col, 1);
  EXPECT_EQ(rig.hp.display.scrolls(), 1);
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 25), "kept");
}

// A child that shares the screen (the command interpreter running a DOS
// program) is handed the screen as it stands and hands back the one its
// program left: every cell of it is known, and the cursor is where it was.
TEST(Console, RunCommandSharesTheScreenWithAChildThatTakesIt) {
  Rig rig;
  auto& c = rig();
  c.clear_screen();
  c.set_colour(12);
  c.move_cursor(2, 1);
  c.put_text("bar");
  c.move_cursor(4, 1);
  platform::SharedScreen back;
  for (std::size_t i = 0; i < back.cells.size(); i += 2) {
    back.cells[i] = ' ';
    back.cells[i + 1] = 0x07;
  }
  back.cells[0] = 'H';
  back.cells[1] = 0x1E;
  back.cells[160 + 4] = 'r';  // the bar's last letter, as the program left it
  back.cells[160 + 5] = 0x0C;
  back.row = 2;
  back.column = 5;
  back.handed_back = true;
  rig.hp.launcher.hand_back(back);
  c.run_command("x");

  const std::optional<platform::SharedScreen>& shared = rig.hp.launcher.shared();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->cells[160], 'b');  // row 2, column 1
  EXPECT_EQ(shared->cells[161], 0x0C);
  EXPECT_EQ(shared->cells[0], ' ');
  EXPECT_EQ(shared->row, 3);  // row 4, column 1
  EXPECT_EQ(shared->column, 0);

  EXPECT_EQ(c.screen().cell(1, 1).glyph, 'H');
  EXPECT_EQ(c.screen().cell(1, 1).attr.byte, 0x1E);
  EXPECT_TRUE(c.screen().cell(1, 1).known);
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 1), "H");
  EXPECT_EQ(row_trimmed(rig.hp.display.grid(), 2), "  r");
  EXPECT_EQ(c.screen().cursor(), (platform::Position{3, 6}));
}

TEST(Console, RunCommandFailuresComeAfterTheTakeBack) {
  for (auto [result, number] :
       {std::pair{LaunchResult::refused, 5}, {LaunchResult::no_resources, 7}}) {
    Rig rig;
    auto& c = rig();
    c.clear_screen();
    c.move_cursor(6, 9);
    c.set_colour(15);
    rig.hp.launcher.set_result(result);
    EXPECT_EQ(failure_of([&] { c.run_command("x"); }), number);
    EXPECT_EQ(rig.hp.display.mark_history().back(), CursorMark::hidden);
    EXPECT_EQ(c.screen().cursor().row, 6);  // where it stood before the call
    EXPECT_EQ(c.screen().cursor().col, 9);
    EXPECT_EQ(c.screen().fg_colour(), 15);
  }
}

}  // namespace
}  // namespace ivra::console
