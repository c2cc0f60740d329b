#include "platform/posix/terminal_kind.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ivra::platform::posix {
namespace {

std::string shown(const char* text) {
  return text == nullptr ? "(unset)" : "\"" + std::string(text) + "\"";
}

TEST(TerminalKind, FromTheEnvironment) {
  struct Case {
    TerminalEnvironment env;  // TERM, COLORTERM, STY, TMUX
    ColourMode colours;
    bool linux_console;
  };
  const char* sty = "1234.pts-0.host";
  const char* tmux = "/tmp/tmux-0/default,99,0";
  const Case cases[] = {
      {{"xterm-256color", "truecolor", nullptr, nullptr}, ColourMode::truecolor, false},
      {{"tmux-256color", "24bit", nullptr, tmux}, ColourMode::truecolor, false},
      {{"xterm-256color", nullptr, nullptr, nullptr}, ColourMode::ansi16, false},
      {{"xterm-256color", "yes", nullptr, nullptr}, ColourMode::ansi16, false},
      {{"xterm", "", nullptr, nullptr}, ColourMode::ansi16, false},
      {{"linux", "truecolor", nullptr, nullptr}, ColourMode::ansi16, true},
      {{"linux-16color", "24bit", nullptr, nullptr}, ColourMode::ansi16, true},
      {{nullptr, "truecolor", nullptr, nullptr}, ColourMode::truecolor, false},
      {{nullptr, nullptr, nullptr, nullptr}, ColourMode::ansi16, false},
      // GNU screen passes on the outer terminal's COLORTERM but draws 16 colours.
      {{"screen", "truecolor", sty, nullptr}, ColourMode::ansi16, false},
      {{"screen.xterm-256color", "truecolor", sty, nullptr}, ColourMode::ansi16, false},
      // tmux inside screen, and tmux's own TERM of screen: tmux draws 24-bit.
      {{"screen-256color", "truecolor", sty, tmux}, ColourMode::truecolor, false},
      {{"screen-256color", "truecolor", nullptr, tmux}, ColourMode::truecolor, false},
      // A STY left over in an xterm started from inside screen says nothing.
      {{"xterm-256color", "truecolor", sty, nullptr}, ColourMode::truecolor, false},
      {{"screen", "truecolor", "", nullptr}, ColourMode::truecolor, false},
  };
  for (const Case& c : cases) {
    const TerminalKind kind = TerminalKind::from_environment(c.env);
    SCOPED_TRACE("TERM " + shown(c.env.term) + ", COLORTERM " + shown(c.env.colorterm) + ", STY " +
                 shown(c.env.sty) + ", TMUX " + shown(c.env.tmux));
    EXPECT_EQ(kind.colours, c.colours);
    EXPECT_EQ(kind.linux_console, c.linux_console);
  }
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
