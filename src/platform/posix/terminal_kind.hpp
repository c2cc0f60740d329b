#pragma once
// What the terminal the program runs in can do, as far as its environment
// tells: whether it places the cursor at all, and which colours it draws.

#include <optional>
#include <string>

namespace ivra::platform::posix {

enum class ColourMode { ansi16, truecolor };

// The variables that say what the terminal is; each may be unset (null).
struct TerminalEnvironment {
  const char* term = nullptr;
  const char* colorterm = nullptr;
  const char* sty = nullptr;   // set inside GNU screen
  const char* tmux = nullptr;  // set inside tmux

  static TerminalEnvironment current();
};

struct TerminalKind {
  ColourMode colours = ColourMode::ansi16;
  bool linux_console = false;  // TERM=linux: its own cursor shapes, no 24-bit colour

  static TerminalKind from_environment(const TerminalEnvironment& env);
};

// The line to show before refusing to start on a terminal that cannot place
// the cursor (TERM unset, empty or "dumb"); empty when it can.
std::optional<std::string> kind_refusal(const TerminalEnvironment& env);

}  // namespace ivra::platform::posix
