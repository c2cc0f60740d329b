#pragma once
// The terminal as it was found, and what the run changes in it. At the
// start the terminal is asked what it has (each private mode the run sets,
// its cursor's style, its keyboard protocol, its name, its palette, its
// cursor's colour) in the same write that then changes what can be put
// back whatever the answer; nothing waits for the answers. Each answer, when
// it comes, says what to put back and may bring a change of its own: Alt
// told from Esc where the terminal has an encoding for it, the VGA palette
// where the terminal says it has one, a cursor colour that shows, 24-bit
// colour where no palette can be set. The hand-back gives back exactly what
// was answered, and where nothing was, the terminal's usual state (or its
// own palette), never a guess at something the run did not change.
//
// Pure: replies in, bytes out; the session writes them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/input_decoder.hpp"
#include "platform/posix/terminal_kind.hpp"

namespace ivra::platform::posix {

class TerminalAsFound {
 public:
  explicit TerminalAsFound(TerminalKind kind);

  // What the terminal is now known to be (its colours may change with an
  // answer).
  const TerminalKind& kind() const { return kind_; }

  // The questions, sent first: the session sends the cursor query and the
  // sentinel behind them. Only those whose answers the first screen's
  // changes need go before it (over a slow link every byte ahead of the
  // title's first rows holds them back); the rest follow the first screen.
  std::string questions() const;
  std::string later_questions() const;
  // What the run changes at once, behind the questions: the palette of a
  // terminal known to take one, the cursor's colour in rxvt, tmux's
  // extended keys; and, behind the later questions, the input modes whose
  // usual state is known.
  std::string start();
  std::string later_start() const;
  // An answer; what it changes now (empty: nothing).
  std::string take(const TerminalReply& reply);
  // Every answer is in (the sentinel behind the questions came back): what
  // the whole of them changes.
  std::string answered();
  // Whether the colours the screen is drawn in changed since the last call
  // (the screen is then painted again).
  bool take_colours_changed() { return std::exchange(colours_changed_, false); }

  // The end: answers that still come say what to put back, and change
  // nothing more.
  void stop_changing() { ending_ = true; }

  // The input modes again after a child program or a stop, which were given
  // the terminal with modes_back().
  std::string modes_on() const;
  // The colours of the run again after a stop, which gave them back.
  std::string colours_on() const;
  // What puts back the modes, the keyboard and the cursor's style.
  std::string modes_back() const;
  // What puts back the palette and the cursor's colour (at the end only: a
  // child shows in the colours the screen is drawn in, as on the PC).
  std::string colours_back() const;

  // The colour the cursor is given where the terminal would draw it in the
  // text's own colour: the PC's light grey.
  static constexpr std::string_view kCursorColour = "#aaaaaa";

 private:
  enum Mode { cursor_shown, autowrap, alt_escape, bracketed_paste, kModes };
  std::string palette_set() const;
  std::string cursor_colour_set();
  static std::string cursor_colour_sequence();
  void take_mode(std::string_view body);
  std::string take_colour(std::string_view body);

  TerminalKind kind_;
  // Each mode as answered: 1 set, 2 reset (DECRPM's values); 0 not known.
  std::array<int, kModes> found_{};
  std::optional<int> cursor_style_;
  std::array<std::optional<std::string>, 16> palette_{};
  std::optional<std::string> foreground_;
  std::optional<std::string> cursor_colour_;
  bool truecolor_answered_ = false;
  bool palette_set_ = false;
  bool cursor_colour_set_ = false;
  bool keyboard_pushed_ = false;
  bool modify_other_keys_ = false;
  bool alt_escape_set_ = false;
  bool colours_changed_ = false;
  bool ending_ = false;
};

}  // namespace ivra::platform::posix
