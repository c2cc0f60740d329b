#include "platform/posix/terminal_kind.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/posix/sequences.hpp"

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

// Terminals known by name to take OSC 4 (VTE, konsole, Windows Terminal
// and most others call themselves xterm).
constexpr const char* kPaletteTerms[] = {"xterm",   "alacritty", "foot",  "kitty",   "tmux",
                                         "wezterm", "vte",       "gnome", "konsole", "mintty"};

bool says_truecolor(const char* text) {
  return equals(text, "truecolor") || equals(text, "24bit");
}

}  // namespace

TerminalEnvironment TerminalEnvironment::current() {
  return {std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("STY"), std::getenv("TMUX"),
          std::getenv(kColoursVariable)};
}

TerminalKind TerminalKind::from_environment(const TerminalEnvironment& env) {
  TerminalKind kind;
  // The Linux console squeezes 24-bit colours into its own palette, so it
  // keeps the 16 colours whatever COLORTERM claims (a COLORTERM inherited
  // through su or a multiplexer says nothing about the console itself).
  kind.linux_console = starts_with(env.term, "linux");
  kind.in_tmux = set(env.tmux);
  // GNU screen drops 24-bit colour sequences and erases in the default
  // background, yet passes on the COLORTERM of the terminal it runs in, and
  // its TERM is whatever the user's -T or .screenrc said. tmux draws them,
  // and a tmux started inside screen is what the program talks to.
  const bool in_screen = set(env.sty) && !kind.in_tmux;
  kind.back_colour_erase = !in_screen;
  kind.repeat = kind.in_tmux;
  kind.alt_sends_escape_mode =
      starts_with(env.term, "xterm") && !starts_with(env.term, "xterm-kitty") && !in_screen;
  kind.bracketed_paste = !kind.linux_console;
  // The user's word first; then what is known of the terminal; then what
  // COLORTERM says, which does not cross ssh (AcceptEnv drops it): without
  // it the terminal itself is asked, and answers for itself.
  const bool user_16 = equals(env.colours, "16");
  const bool user_24 = says_truecolor(env.colours);
  const bool decided = user_16 || user_24 || kind.linux_console || in_screen;
  kind.rxvt = starts_with(env.term, "rxvt");
  const bool st = starts_with(env.term, "st-") || equals(env.term, "st");
  // GNU screen answers none of them, and may show what it does not know.
  kind.asks_modes = !kind.linux_console && !in_screen;
  // st takes CSI ? u for a cursor restore; rxvt, the console and screen
  // know nothing of the protocol.
  kind.asks_keyboard = !kind.linux_console && !st && !kind.rxvt && !in_screen;
  // The exact colours come through the palette wherever it can be set,
  // drawn with the 16-colour SGR, a third of 24-bit colour's bytes.
  using Palette = TerminalKind::Palette;
  if (user_16 || user_24 || in_screen) {
    kind.palette = Palette::none;
  } else if (kind.linux_console) {
    kind.palette = Palette::linux_console;
  } else if (st) {
    kind.palette = Palette::osc_each;
  } else if (kind.in_tmux || kind.rxvt ||
             std::any_of(std::begin(kPaletteTerms), std::end(kPaletteTerms),
                         [&](const char* name) { return starts_with(env.term, name); })) {
    kind.palette = Palette::osc;
  } else {
    kind.palette = Palette::if_answered;
  }
  kind.palette_answers =
      kind.palette == Palette::osc || kind.palette == Palette::if_answered ? !kind.rxvt : false;
  if (kind.palette_route()) {
    kind.colours = ColourMode::ansi16;
    return kind;
  }
  const bool truecolor = user_24 || (!decided && says_truecolor(env.colorterm));
  kind.colours = truecolor ? ColourMode::truecolor : ColourMode::ansi16;
  kind.ask_colours = !decided && !set(env.colorterm);
  return kind;
}

bool reply_says_truecolor(std::string_view reply) {
  // XTGETTCAP: "1+r" and the name asked for, "=" and its value after it.
  if (reply.starts_with("1+r")) {
    const std::string_view name = reply.substr(3, reply.find('=') - 3);
    return name == "524742";
  }
  // DECRQSS: "1$r", the SGR state's parameters, "m". The background asked
  // for comes back in any of the forms terminals write it in; a terminal
  // that squeezed it into its palette reports 48;5;n or nothing.
  if (!reply.starts_with("1$r") || !reply.ends_with("m")) return false;
  for (const std::string_view form : {"48;2;1;2;3", "48:2:1:2:3", "48:2::1:2:3"}) {
    const std::size_t at = reply.find(form);
    if (at == std::string_view::npos) continue;
    const char before = at == 3 ? ';' : reply[at - 1];
    const char after = reply[at + form.size()];
    if ((before == ';' || before == ':') && (after == ';' || after == 'm')) return true;
  }
  return false;
}

std::string input_modes_on(const TerminalKind& kind) {
  return kind.bracketed_paste ? std::string(seq::kBracketedPasteOn) : std::string();
}

std::string input_modes_off(const TerminalKind& kind) {
  return kind.bracketed_paste ? std::string(seq::kBracketedPasteOff) : std::string();
}

std::optional<std::string> kind_refusal(const TerminalEnvironment& env) {
  if (set(env.term) && !equals(env.term, "dumb")) return std::nullopt;
  const std::string what = set(env.term) ? "TERM is \"dumb\"" : "TERM is not set";
  return "ivra-install: " + what +
         ", so the terminal cannot place the cursor; the installer needs a terminal that can "
         "(xterm, tmux, screen, the Linux console).";
}

}  // namespace ivra::platform::posix
