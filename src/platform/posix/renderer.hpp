#pragma once
// The only writer of terminal bytes: it mirrors the screen model on an
// ECMA-48/xterm terminal. It keeps a shadow of what the terminal shows and
// tracks the terminal's cursor and colours, so that a frame costs only the
// cells that changed, the cheapest moves between them and the colour changes
// they need. Pure: it returns bytes, the caller writes them in one write().

#include <array>
#include <string>

#include "platform/display.hpp"

namespace ivra::platform::posix {

enum class ColourMode { ansi16, truecolor };

struct TerminalKind {
  ColourMode colours = ColourMode::ansi16;
  bool linux_console = false;  // TERM=linux: its own cursor shapes, no 24-bit colour

  // From TERM and COLORTERM (either may be null).
  static TerminalKind from_environment(const char* term, const char* colorterm);
};

class Renderer {
 public:
  // `start_cursor`: where the terminal's cursor stands when the run begins.
  Renderer(TerminalKind kind, Position start_cursor);

  // The modes of the run: autowrap off and rows 1-24 as the scroll region,
  // with the cursor put back where it stood (setting the region homes it).
  std::string enter();
  // What makes the terminal show `frame`; empty when it shows it already.
  std::string render(const Frame& frame);
  // The terminal was handed to someone else (a child program) and given back
  // with its cursor at `cursor`: every cell, the colours, the cursor mark and
  // the modes are unknown. The next enter() and render() assume nothing.
  void forget(Position cursor);
  // The terminal may have redrawn itself (a resize): repaint every known cell
  // at the next render, re-sending the modes through enter().
  void invalidate();
  // Hands the terminal back: modes reset, default colours, the cursor shown
  // in the user's shape at `cursor`. Safe to send more than once.
  std::string leave(Position cursor) const;

 private:
  TerminalKind kind_;
  Grid shadow_{};
  std::array<std::array<bool, kCols>, kRows> valid_{};  // does the shadow cell match the terminal?
  Position cursor_;            // the terminal's cursor, where known
  bool cursor_known_ = true;
  int sgr_attr_ = -1;          // attribute the terminal's SGR state draws, -1 unknown
  int mark_state_ = -1;        // the CursorMark the terminal shows, -1 unknown
};

}  // namespace ivra::platform::posix
