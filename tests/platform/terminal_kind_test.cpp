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
  struct Case {
    TerminalEnvironment env;  // TERM, COLORTERM, STY, TMUX, IVRA_COLOURS
    ColourMode colours;
    Ask asks;
    bool linux_console = false;
  };
  const char* sty = "1234.pts-0.host";
  const char* tmux = "/tmp/tmux-0/default,99,0";
  const Case cases[] = {
      {{"xterm-256color", "truecolor", nullptr, nullptr}, ColourMode::truecolor, no_ask},
      {{"tmux-256color", "24bit", nullptr, tmux}, ColourMode::truecolor, no_ask},
      // COLORTERM did not travel (ssh): the terminal is asked.
      {{"xterm-256color", nullptr, nullptr, nullptr}, ColourMode::ansi16, ask},
      {{"xterm", "", nullptr, nullptr}, ColourMode::ansi16, ask},
      {{"tmux-256color", nullptr, nullptr, tmux}, ColourMode::ansi16, ask},
      // A COLORTERM that says something else is believed.
      {{"xterm-256color", "yes", nullptr, nullptr}, ColourMode::ansi16, no_ask},
      {{"linux", "truecolor", nullptr, nullptr}, ColourMode::ansi16, no_ask, true},
      {{"linux-16color", "24bit", nullptr, nullptr}, ColourMode::ansi16, no_ask, true},
      {{"linux", nullptr, nullptr, nullptr}, ColourMode::ansi16, no_ask, true},
      {{nullptr, "truecolor", nullptr, nullptr}, ColourMode::truecolor, no_ask},
      // GNU screen passes on the outer terminal's COLORTERM but draws 16
      // colours, whatever TERM its -T or .screenrc gave.
      {{"screen", "truecolor", sty, nullptr}, ColourMode::ansi16, no_ask},
      {{"screen.xterm-256color", "truecolor", sty, nullptr}, ColourMode::ansi16, no_ask},
      {{"xterm-256color", "truecolor", sty, nullptr}, ColourMode::ansi16, no_ask},
      {{"xterm-256color", nullptr, sty, nullptr}, ColourMode::ansi16, no_ask},
      // tmux inside screen, and tmux's own TERM of screen: tmux draws 24-bit.
      {{"screen-256color", "truecolor", sty, tmux}, ColourMode::truecolor, no_ask},
      {{"screen-256color", "truecolor", nullptr, tmux}, ColourMode::truecolor, no_ask},
      {{"screen", "truecolor", "", nullptr}, ColourMode::truecolor, no_ask},
      // The user's word beats every guess.
      {{"xterm-256color", nullptr, nullptr, nullptr, "24bit"}, ColourMode::truecolor, no_ask},
      {{"xterm-256color", nullptr, nullptr, nullptr, "truecolor"}, ColourMode::truecolor, no_ask},
      {{"xterm-256color", "truecolor", nullptr, nullptr, "16"}, ColourMode::ansi16, no_ask},
      {{"screen", nullptr, sty, nullptr, "24bit"}, ColourMode::truecolor, no_ask},
      {{"linux", nullptr, nullptr, nullptr, "24bit"}, ColourMode::truecolor, no_ask, true},
      {{"xterm-256color", "truecolor", nullptr, nullptr, "lots"}, ColourMode::truecolor, no_ask},
  };
  for (const Case& c : cases) {
    const TerminalKind kind = TerminalKind::from_environment(c.env);
    SCOPED_TRACE("TERM " + shown(c.env.term) + ", COLORTERM " + shown(c.env.colorterm) + ", STY " +
                 shown(c.env.sty) + ", TMUX " + shown(c.env.tmux) + ", IVRA_COLOURS " +
                 shown(c.env.colours));
    EXPECT_EQ(kind.colours, c.colours);
    EXPECT_EQ(kind.ask_colours, c.asks);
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
      {{"xterm-256color", nullptr, nullptr, nullptr}, "\x1b[?1036h\x1b[?2004h", true, false},
      {{"xterm", nullptr, nullptr, nullptr}, "\x1b[?1036h\x1b[?2004h", true, false},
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
    // Off undoes on, in the opposite order.
    const std::string on = c.modes_on;
    const std::string off = on.empty()            ? ""
                            : on == "\x1b[?2004h" ? "\x1b[?2004l"
                                                  : "\x1b[?2004l\x1b[?1036l";
    EXPECT_EQ(input_modes_off(kind), off);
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
