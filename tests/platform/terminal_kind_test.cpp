#include "platform/posix/terminal_kind.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ivra::platform::posix {
namespace {

std::string shown(const char* text) {
  return text == nullptr ? "(unset)" : "\"" + std::string(text) + "\"";
}

TEST(TerminalKind, FromTheEnvironment) {
  enum Ask : bool { no_ask = false, ask = true };
  using P = TerminalKind::Palette;
  struct Case {
    TerminalEnvironment env;  // TERM, COLORTERM, STY, TMUX, IVRA_COLOURS
    ColourMode colours;
    Ask asks;
    P palette;
    bool linux_console = false;
  };
  const char* sty = "1234.pts-0.host";
  const char* tmux = "/tmp/tmux-0/default,99,0";
  const auto ansi = ColourMode::ansi16;
  const auto rgb = ColourMode::truecolor;
  const Case cases[] = {
      // A terminal known to take a palette gets the VGA one and the 16-colour
      // SGR, whatever COLORTERM says.
      {{"xterm-256color", "truecolor", nullptr, nullptr}, ansi, no_ask, P::osc},
      {{"tmux-256color", "24bit", nullptr, tmux}, ansi, no_ask, P::osc},
      {{"xterm-256color", nullptr, nullptr, nullptr}, ansi, no_ask, P::osc},
      {{"xterm", "", nullptr, nullptr}, ansi, no_ask, P::osc},
      {{"tmux-256color", nullptr, nullptr, tmux}, ansi, no_ask, P::osc},
      {{"xterm-256color", "yes", nullptr, nullptr}, ansi, no_ask, P::osc},
      {{"rxvt-unicode-256color", nullptr, nullptr, nullptr}, ansi, no_ask, P::osc},
      {{"alacritty", "truecolor", nullptr, nullptr}, ansi, no_ask, P::osc},
      // st takes one entry a sequence.
      {{"st-256color", nullptr, nullptr, nullptr}, ansi, no_ask, P::osc_each},
      // The Linux console has a palette of its own.
      {{"linux", "truecolor", nullptr, nullptr}, ansi, no_ask, P::linux_console, true},
      {{"linux-16color", "24bit", nullptr, nullptr}, ansi, no_ask, P::linux_console, true},
      {{"linux", nullptr, nullptr, nullptr}, ansi, no_ask, P::linux_console, true},
      // Not known by name: the palette once it answers for one; until then
      // COLORTERM, and where it did not travel (ssh) the terminal is asked.
      {{nullptr, "truecolor", nullptr, nullptr}, rgb, no_ask, P::if_answered},
      {{"vt525", "truecolor", nullptr, nullptr}, rgb, no_ask, P::if_answered},
      {{"vt525", nullptr, nullptr, nullptr}, ansi, ask, P::if_answered},
      {{"screen", "truecolor", "", nullptr}, rgb, no_ask, P::if_answered},
      // GNU screen passes on the outer terminal's COLORTERM but draws 16
      // colours and has no palette, whatever TERM its -T or .screenrc gave.
      {{"screen", "truecolor", sty, nullptr}, ansi, no_ask, P::none},
      {{"screen.xterm-256color", "truecolor", sty, nullptr}, ansi, no_ask, P::none},
      {{"xterm-256color", "truecolor", sty, nullptr}, ansi, no_ask, P::none},
      {{"xterm-256color", nullptr, sty, nullptr}, ansi, no_ask, P::none},
      // tmux inside screen, and tmux's own TERM of screen: tmux has a palette.
      {{"screen-256color", "truecolor", sty, tmux}, ansi, no_ask, P::osc},
      {{"screen-256color", "truecolor", nullptr, tmux}, ansi, no_ask, P::osc},
      // The user's word beats every guess, and leaves the palette alone.
      {{"xterm-256color", nullptr, nullptr, nullptr, "24bit"}, rgb, no_ask, P::none},
      {{"xterm-256color", nullptr, nullptr, nullptr, "truecolor"}, rgb, no_ask, P::none},
      {{"xterm-256color", "truecolor", nullptr, nullptr, "16"}, ansi, no_ask, P::none},
      {{"screen", nullptr, sty, nullptr, "24bit"}, rgb, no_ask, P::none},
      {{"linux", nullptr, nullptr, nullptr, "24bit"}, rgb, no_ask, P::none, true},
      {{"xterm-256color", "truecolor", nullptr, nullptr, "lots"}, ansi, no_ask, P::osc},
      {{"vt525", "truecolor", nullptr, nullptr, "lots"}, rgb, no_ask, P::if_answered},
  };
  for (const Case& c : cases) {
    const TerminalKind kind = TerminalKind::from_environment(c.env);
    SCOPED_TRACE("TERM " + shown(c.env.term) + ", COLORTERM " + shown(c.env.colorterm) + ", STY " +
                 shown(c.env.sty) + ", TMUX " + shown(c.env.tmux) + ", IVRA_COLOURS " +
                 shown(c.env.colours));
    EXPECT_EQ(kind.colours, c.colours);
    EXPECT_EQ(kind.ask_colours, c.asks);
    EXPECT_EQ(kind.palette, c.palette);
    EXPECT_EQ(kind.linux_console, c.linux_console);
  }
}

// Each optional mode and sequence only where the terminal knows it.
TEST(TerminalKind, SendsEachModeOnlyWhereItMeansSomething) {
  struct Case {
    TerminalEnvironment env;
    const char* modes_on;
    bool erases_in_background;
    bool repeats;
  };
  const char* sty = "1234.pts-0.host";
  const char* tmux = "/tmp/tmux-0/default,99,0";
  const Case cases[] = {
      {{"xterm-256color", nullptr, nullptr, nullptr}, "\x1b[?2004h", true, false},
      {{"xterm", nullptr, nullptr, nullptr}, "\x1b[?2004h", true, false},
      {{"xterm-kitty", nullptr, nullptr, nullptr}, "\x1b[?2004h", true, false},
      {{"st-256color", nullptr, nullptr, nullptr}, "\x1b[?2004h", true, false},
      {{"rxvt-unicode-256color", nullptr, nullptr, nullptr}, "\x1b[?2004h", true, false},
      {{"tmux-256color", nullptr, nullptr, tmux}, "\x1b[?2004h", true, true},
      {{"screen-256color", nullptr, sty, tmux}, "\x1b[?2004h", true, true},
      {{"screen", nullptr, sty, nullptr}, "\x1b[?2004h", false, false},
      {{"xterm-256color", nullptr, sty, nullptr}, "\x1b[?2004h", false, false},
      {{"linux", nullptr, nullptr, nullptr}, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TERM " + shown(c.env.term) + ", STY " + shown(c.env.sty) + ", TMUX " +
                 shown(c.env.tmux));
    const TerminalKind kind = TerminalKind::from_environment(c.env);
    EXPECT_EQ(input_modes_on(kind), c.modes_on);
    // Off undoes on.
    EXPECT_EQ(input_modes_off(kind), *c.modes_on == '\0' ? "" : "\x1b[?2004l");
    EXPECT_EQ(kind.back_colour_erase, c.erases_in_background);
    EXPECT_EQ(kind.repeat, c.repeats);
  }
}

TEST(TerminalKind, ReadsTheTerminalsWordOnItsColours) {
  struct Case {
    const char* reply;
    bool truecolor;
  };
  const Case cases[] = {
      {"1+r524742", true},
      {"1+r524742=382F382F38", true},
      {"0+r524742", false},
      {"1+r5463", false},  // another capability
      {"1$r0;48:2::1:2:3m", true},
      {"1$r48:2:1:2:3m", true},
      {"1$r0;48;2;1;2;3m", true},
      {"1$r0;48;5;16m", false},  // squeezed into the palette
      {"1$r0m", false},
      {"0$r", false},
      {"1$r0;48;2;1;2;33m", false},  // not the colour asked for
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_says_truecolor(c.reply), c.truecolor) << c.reply;
}

TEST(TerminalKind, RefusesATerminalThatCannotPlaceTheCursor) {
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb"}) {
    const auto refusal = kind_refusal({term, nullptr, nullptr, nullptr});
    ASSERT_TRUE(refusal) << shown(term);
    EXPECT_EQ(refusal->find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(refusal->find('\x1b'), std::string::npos) << "no escape sequence";
    EXPECT_EQ(refusal->rfind("ivra-install: ", 0), 0u) << *refusal;
  }
  for (const char* term : {"xterm", "linux", "screen", "vt100", "dumb-ish"})
    EXPECT_FALSE(kind_refusal({term, nullptr, nullptr, nullptr})) << term;
}

}  // namespace
}  // namespace ivra::platform::posix
