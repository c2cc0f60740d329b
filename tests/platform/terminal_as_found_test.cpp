#include "platform/posix/terminal_as_found.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ivra::platform::posix {
namespace {

using Kind = TerminalReply::Kind;

TerminalAsFound found_as(const char* term, const char* colorterm = nullptr) {
  return TerminalAsFound(TerminalKind::from_environment({term, colorterm, nullptr, nullptr}));
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each terminal is asked only what it parses as a question.
TEST(TerminalAsFound, AsksOnlyWhatTheTerminalParses) {
  struct Case {
    const char* term;
    std::vector<std::string> asked;
    std::vector<std::string> not_asked;
  };
  const std::string palette_query = "\x1b]4;0;?;1;?;2;?;3;?;4;?;5;?;6;?\x1b\\\x1b]4;7;?;";
  const Case cases[] = {
      {"xterm-256color",
       {"\x1b[?25$p", "\x1b[?7$p", "\x1b[?1036$p", "\x1b[?2004$p", "\x1bP$q q\x1b\\", "\x1b[>0q",
        "\x1b[?u", palette_query, "\x1b]12;?\x1b\\"},
       {"\x1bP+q"}},
      {"xterm-kitty", {"\x1b[?2004$p", "\x1b[?u", palette_query}, {"\x1b[?1036$p", "\x1b[>0q"}},
      // st would take CSI ? u for a cursor restore; neither it nor rxvt
      // says what its palette holds.
      {"st-256color", {"\x1b[?2004$p"}, {"\x1b[?u", palette_query, "\x1b]12;?"}},
      {"rxvt-unicode-256color", {"\x1b[?2004$p"}, {"\x1b[?u", palette_query}},
      // The Linux console would print the rest of what it does not know.
      {"linux", {}, {"$p", "\x1bP", "\x1b]", "\x1b[?u"}},
      // Not known by name, without COLORTERM: asked for 24-bit colour too.
      {"vt525", {palette_query, "\x1bP+q524742\x1b\\", "\x1bP$qm\x1b\\"}, {"\x1b[?1036$p"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalAsFound found = found_as(c.term);
    const std::string questions = found.questions() + found.later_questions();
    for (const std::string& q : c.asked) EXPECT_TRUE(has(questions, q)) << q;
    for (const std::string& q : c.not_asked) EXPECT_FALSE(has(questions, q)) << q;
    EXPECT_EQ(questions.find("\x1b[?1036h"), std::string::npos) << "asked, not changed";
    // Ahead of the first screen only what its changes need.
    EXPECT_FALSE(has(found.questions(), "\x1b[?2004$p"));
    EXPECT_FALSE(has(found.questions(), "\x1b[?u"));
  }
  // GNU screen answers none of them.
  const TerminalAsFound screen(
      TerminalKind::from_environment({"screen", nullptr, "1234.pts-0.host", nullptr}));
  EXPECT_EQ(screen.questions() + screen.later_questions(), "");
}

// What each answer changes now, and what the hand-back then puts back.
TEST(TerminalAsFound, PutsBackWhatWasAnswered) {
  struct Case {
    const char* name;
    const char* term;
    std::vector<TerminalReply> replies;
    std::string changes;     // what the answers change at once
    std::string modes_back;  // what the hand-back sends for the modes
    std::string modes_on;    // what a return from a child sends
  };
  const std::string usual = "\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?2004l";
  const Case cases[] = {
      {"nothing answered: the usual state", "xterm-256color", {}, "", usual, "\x1b[?2004h"},
      {"xterm, 1036 set, a steady block",
       "xterm-256color",
       {{Kind::csi, "?1036;1$y"}, {Kind::csi, "?2004;2$y"}, {Kind::dcs, "1$r2 q"}},
       "",
       "\x1b[2 q\x1b[?25h\x1b[?7h\x1b[?2004l",
       "\x1b[?2004h"},
      {"xterm with the eighth bit: 1036 for the run, put back",
       "xterm-256color",
       {{Kind::csi, "?1036;2$y"}},
       "\x1b[?1036h",
       usual + "\x1b[?1036l",
       "\x1b[?2004h\x1b[?1036h"},
      {"xterm by its name: modifyOtherKeys",
       "xterm-256color",
       {{Kind::dcs, ">|XTerm(379)"}},
       "\x1b[>4;2m",
       usual + "\x1b[>4m",
       "\x1b[?2004h\x1b[>4;2m"},
      {"kitty's keyboard protocol pushed once, popped",
       "xterm-kitty",
       {{Kind::csi, "?0u"}, {Kind::csi, "?1u"}, {Kind::dcs, ">|kitty(0.26.5)"}},
       "\x1b[>1u",
       usual + "\x1b[<u",
       "\x1b[?2004h\x1b[>1u"},
      {"modes found otherwise go back so",
       "xterm-256color",
       {{Kind::csi, "?2004;1$y"}, {Kind::csi, "?25;2$y"}, {Kind::csi, "?7;4$y"}},
       "",
       "\x1b[0 q\x1b[?25l\x1b[?7l\x1b[?2004h",
       "\x1b[?2004h"},
      {"answers that make no sense are not taken",
       "xterm-256color",
       {{Kind::csi, "?1036;x$y"},
        {Kind::dcs, "1$r9 q"},
        {Kind::dcs, "1$r2;\x1b q"},
        {Kind::csi, "?2004;0$y"}},
       "",
       usual,
       "\x1b[?2004h"},
      {"the console's own cursor default", "linux", {}, "", "\x1b[?0c\x1b[?25h\x1b[?7h", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalAsFound found = found_as(c.term);
    (void)found.start();
    std::string changes;
    for (const TerminalReply& reply : c.replies) changes += found.take(reply);
    changes += found.answered();
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(found.modes_back(), c.modes_back);
    EXPECT_EQ(found.modes_on(), c.modes_on);
  }
  // At the end an answer still says what to put back, and changes nothing.
  TerminalAsFound ending = found_as("xterm-kitty");
  ending.stop_changing();
  EXPECT_EQ(ending.take({Kind::csi, "?0u"}), "");
  EXPECT_EQ(ending.take({Kind::dcs, "1$r6 q"}), "");
  EXPECT_EQ(ending.modes_back(), "\x1b[6 q\x1b[?25h\x1b[?7h\x1b[?2004l");
}

// The VGA colours in the palette's order (red is entry 1, the PC's 4; the
// PC's brown is entry 3), at most seven entries a sequence (some parsers
// drop one of more than 16 parameters whole), and exactly what was
// answered put back.
TEST(TerminalAsFound, ThePaletteIsTheVgaOneForTheRunAndPutBack) {
  TerminalAsFound xterm = found_as("xterm-256color");
  const std::string set = xterm.start();
  EXPECT_TRUE(has(set,
                  "\x1b]4;0;#000000;1;#aa0000;2;#00aa00;3;#aa5500;4;#0000aa;5;#aa00aa;6;#00aaaa"
                  "\x1b\\\x1b]4;7;#aaaaaa;8;#555555;9;#ff5555;10;#55ff55;11;#ffff55;12;#5555ff;"
                  "13;#ff55ff\x1b\\\x1b]4;14;#55ffff;15;#ffffff\x1b\\"))
      << set;
  EXPECT_EQ(xterm.colours_back(), "\x1b]104\x1b\\") << "nothing answered: its own palette";
  (void)xterm.take({Kind::osc, "4;1;rgb:cdcd/0000/0000"});
  (void)xterm.take({Kind::osc, "4;2;rgb:zz/00/00"});         // not a colour
  (void)xterm.take({Kind::osc, "4;16;rgb:0000/0000/0000"});  // not an entry of the 16
  EXPECT_EQ(xterm.colours_back(), "\x1b]104\x1b\\\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
  // An answer that is the run's own colour came after the change (alacritty
  // answers so): the entry goes back as the terminal's own.
  (void)xterm.take({Kind::osc, "4;3;rgb:aaaa/5555/0000"});
  (void)xterm.take({Kind::osc, "4;4;rgb:0/0/a"});
  EXPECT_EQ(xterm.colours_back(), "\x1b]104\x1b\\\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
  std::string all;
  for (int i = 0; i < 16; ++i) {
    (void)xterm.take(
        {Kind::osc, "4;" + std::to_string(i) + ";rgb:0" + std::to_string(i % 10) + "/00/01"});
    if (i % 7 == 0) all += "\x1b]4";
    all += ";" + std::to_string(i) + ";rgb:0" + std::to_string(i % 10) + "/00/01";
    if (i % 7 == 6 || i == 15) all += "\x1b\\";
  }
  EXPECT_EQ(xterm.colours_back(), all);
  EXPECT_EQ(xterm.kind().colours, ColourMode::ansi16);

  // st takes one entry a sequence; the Linux console has its own form.
  const std::string st = found_as("st-256color").start();
  EXPECT_TRUE(has(st, "\x1b]4;0;#000000\x1b\\\x1b]4;1;#aa0000\x1b\\")) << st;
  TerminalAsFound console = found_as("linux");
  const std::string linux_set = console.start();
  EXPECT_TRUE(has(linux_set, "\x1b]P0000000\x1b]P1aa0000\x1b]P2")) << linux_set;
  EXPECT_EQ(console.colours_back(), "\x1b]R");
  // The user's 16 colours are the terminal's own: no palette.
  TerminalAsFound own(TerminalKind::from_environment({"xterm", nullptr, nullptr, nullptr, "16"}));
  EXPECT_FALSE(has(own.start(), "\x1b]4"));
  EXPECT_EQ(own.colours_back(), "");
}

// A terminal not known by name: its palette where it answers for one,
// 24-bit colour where it says it has that and no palette.
TEST(TerminalAsFound, AnUnknownTerminalGetsWhatItsAnswersSay) {
  TerminalAsFound palette = found_as("vt525", "truecolor");
  EXPECT_EQ(palette.kind().colours, ColourMode::truecolor);
  EXPECT_FALSE(has(palette.start(), "\x1b]4"));
  EXPECT_TRUE(has(palette.take({Kind::osc, "4;0;rgb:0000/0000/0000"}), "\x1b]4;0;#000000;1;"));
  EXPECT_EQ(palette.take({Kind::osc, "4;1;rgb:cdcd/0000/0000"}), "") << "set once";
  EXPECT_EQ(palette.kind().colours, ColourMode::ansi16);
  EXPECT_TRUE(palette.take_colours_changed());
  EXPECT_TRUE(has(palette.colours_back(), "\x1b]104\x1b\\"));

  TerminalAsFound rgb = found_as("vt525");
  (void)rgb.start();
  (void)rgb.take({Kind::dcs, "1+r524742"});
  EXPECT_EQ(rgb.kind().colours, ColourMode::ansi16) << "not before every answer is in";
  (void)rgb.answered();
  EXPECT_EQ(rgb.kind().colours, ColourMode::truecolor);
  EXPECT_TRUE(rgb.take_colours_changed());
  EXPECT_EQ(rgb.colours_back(), "");
}

// The cursor gets a colour of its own where it would be drawn in the
// text's: rxvt at once, another terminal when it says so.
TEST(TerminalAsFound, ACursorColourWhereTheCursorWouldVanish) {
  const std::string set = "\x1b]12;#aaaaaa\x1b\\";
  TerminalAsFound rxvt = found_as("rxvt-unicode-256color");
  EXPECT_TRUE(has(rxvt.start(), set));
  EXPECT_TRUE(has(rxvt.colours_back(), "\x1b]112\x1b\\"));

  TerminalAsFound same = found_as("xterm-256color");
  (void)same.start();
  EXPECT_EQ(same.take({Kind::osc, "10;rgb:0000/0000/0000"}), "");
  EXPECT_EQ(same.take({Kind::osc, "12;rgb:0000/0000/0000"}), set);
  EXPECT_TRUE(has(same.colours_back(), "\x1b]112\x1b\\"));

  TerminalAsFound apart = found_as("xterm-kitty");
  (void)apart.start();
  EXPECT_EQ(apart.take({Kind::osc, "10;rgb:dddd/dddd/dddd"}) +
                apart.take({Kind::osc, "12;rgb:cccc/cccc/cccc"}),
            "");
  EXPECT_FALSE(has(apart.colours_back(), "\x1b]112"));
}

}  // namespace
}  // namespace ivra::platform::posix
