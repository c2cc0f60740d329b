#pragma once
// What the terminal the program runs in can do, as far as its environment
// tells: whether it places the cursor at all, which colours it draws, how it
// erases, and which of the optional modes mean something to it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ivra::platform::posix {

enum class ColourMode { ansi16, truecolor };

// The variables that say what the terminal is; each may be unset (null).
struct TerminalEnvironment {
  const char* term = nullptr;
  const char* colorterm = nullptr;
  const char* sty = nullptr;      // set inside GNU screen
  const char* tmux = nullptr;     // set inside tmux
  const char* colours = nullptr;  // IVRA_COLOURS: the user's own choice, "16" or "24bit"

  static TerminalEnvironment current();
};

// The user's override of the colours, read from IVRA_COLOURS: "16" for the
// terminal's own 16 colours, "24bit" (or "truecolor") for the exact VGA ones.
inline constexpr const char* kColoursVariable = "IVRA_COLOURS";

struct TerminalKind {
  ColourMode colours = ColourMode::ansi16;
  bool linux_console = false;  // TERM=linux: its own cursor shapes, no 24-bit colour
  // Erasing (ECH, EL, ED, and a scroll's new row) fills with the current
  // background, so erase sequences can draw blanks. GNU screen fills with the
  // default background unless the user turned "bce" on.
  bool back_colour_erase = true;
  // CSI n b repeats the last character. Only where it is known to work:
  // tmux, and there only after a character of one byte.
  bool repeat = false;
  // xterm's mode 1036 (Alt as an ESC prefix) exists only in xterm itself and
  // in the terminals that call themselves xterm; others log it as unknown.
  bool alt_sends_escape_mode = false;
  // Bracketed paste (mode 2004); the Linux console has none.
  bool bracketed_paste = true;
  // Inside tmux: its status line may take the 25th row.
  bool in_tmux = false;
  // Nothing in the environment says which colours the terminal takes
  // (COLORTERM did not travel, as over ssh): the terminal is asked.
  bool ask_colours = false;
  // How the exact VGA colours are had through the terminal's own palette:
  // OSC 4 with all 16 entries in one sequence, or one sequence an entry
  // (st takes only one), the Linux console's own form, only once the
  // terminal has answered for its palette (a terminal not known by name),
  // or not at all (the user chose, GNU screen has none).
  enum class Palette : std::uint8_t { none, osc, osc_each, linux_console, if_answered };
  Palette palette = Palette::none;
  // The terminal answers OSC 4 queries with its entries (urxvt and st take
  // the entries but do not say what they were).
  bool palette_answers = false;
  // rxvt and its kind: Shift+F1 and Shift+F2 send what xterm sends for F11
  // and F12, and the cursor is drawn in the default foreground unless told.
  bool rxvt = false;
  // The queries that only a terminal of the xterm kind parses; others (the
  // Linux console, st) take some of them for other sequences.
  bool asks_modes = true;
  bool asks_keyboard = true;

  // Drawing with the 16-colour SGR, the palette made the VGA one.
  bool palette_route() const { return palette != Palette::none && palette != Palette::if_answered; }

  static TerminalKind from_environment(const TerminalEnvironment& env);
};

// Whether `reply`, the body of a device control string the terminal sent
// back to kAskRgbCapability or kAskSgrAfterRgb ("1+r524742", "1$r48:2::1:2:3m"),
// says that it draws 24-bit colour.
bool reply_says_truecolor(std::string_view reply);

// The input modes a run sets at once, before the terminal has said what it
// had, and their reset (in the order that undoes them): only those whose
// usual state is known (bracketed paste is off until a program asks).
std::string input_modes_on(const TerminalKind& kind);
std::string input_modes_off(const TerminalKind& kind);

// The line to show before refusing to start on a terminal that cannot place
// the cursor (TERM unset, empty or "dumb"); empty when it can.
std::optional<std::string> kind_refusal(const TerminalEnvironment& env);

}  // namespace ivra::platform::posix
