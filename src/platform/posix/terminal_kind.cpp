#include "platform/posix/terminal_kind.hpp"

#include <cstdlib>
#include <cstring>

namespace ivra::platform::posix {

namespace {

bool starts_with(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool equals(const char* text, const char* other) {
  return text != nullptr && std::strcmp(text, other) == 0;
}

bool set(const char* text) {
  return text != nullptr && *text != '\0';
}

}  // namespace

TerminalEnvironment TerminalEnvironment::current() {
  return {std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("STY"), std::getenv("TMUX")};
}

TerminalKind TerminalKind::from_environment(const TerminalEnvironment& env) {
  TerminalKind kind;
  // The Linux console squeezes 24-bit colours into its own palette, so it
  // keeps the 16 colours whatever COLORTERM claims (a COLORTERM inherited
  // through su or a multiplexer says nothing about the console itself).
  kind.linux_console = starts_with(env.term, "linux");
  // GNU screen drops 24-bit colour sequences, yet passes on the COLORTERM of
  // the terminal it runs in. tmux draws them, and a tmux started inside
  // screen is what the program talks to.
  const bool in_screen = set(env.sty) && starts_with(env.term, "screen") && !set(env.tmux);
  const bool says_truecolor = equals(env.colorterm, "truecolor") || equals(env.colorterm, "24bit");
  if (!kind.linux_console && !in_screen && says_truecolor) kind.colours = ColourMode::truecolor;
  return kind;
}

std::optional<std::string> kind_refusal(const TerminalEnvironment& env) {
  if (set(env.term) && !equals(env.term, "dumb")) return std::nullopt;
  const std::string what = set(env.term) ? "TERM is \"dumb\"" : "TERM is not set";
  return "ivra-install: " + what +
         ", so the terminal cannot place the cursor; the installer needs a terminal that can "
         "(xterm, tmux, screen, the Linux console).";
}

}  // namespace ivra::platform::posix
