#pragma once
// The line editor of line input: one line of up to 255 characters typed at
// the console's cursor, in overwrite or insert mode, until Enter.
//
// Screen effects, all on the console's screen model at its cursor and in its
// text attribute:
// - the echo: each byte written by the character rule as a printable byte
//   (control bytes show as their pictures), with the pending wrap after
//   column 80 and the scroll of the text window past row 24;
// - single steps back (ScreenModel::step_back), which never scroll;
// - blanks over the cells a shortened text no longer holds;
// - the wrap fix: the cursor never rests in the pending wrap; the cell under
//   it is written again, so the cursor stands at column 1 of the next row;
// - the bell, through the console's plain output;
// - row 25, switched between the function-key labels and blanks by Ctrl+T;
// - "*Break*" after the text, through the plain output, on a break.
// Nothing else: no absolute cursor moves and no record of where the text
// starts, so the editor only ever moves the cursor by writing or by stepping
// back one cell.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/keys.hpp"

namespace ivra::console {

// Everything the editor knows about the line being typed. The screen state
// (cursor row and column, colour) stays the console's.
struct LineState {
  static constexpr std::size_t max_text = 255;
  static constexpr std::size_t max_batch = 16;

  // The line so far, code page 437 bytes, never longer than max_text.
  std::string text;
  // Index into `text`, 0 to text.size(); the screen cursor stands on the cell
  // that holds text[cursor] (or the cell after the text).
  std::size_t cursor = 0;
  // Typed characters go in at the cursor instead of over it. Off at the start
  // of every line; the cursor-movement keys switch it off.
  bool insert_mode = false;
  // Characters typed while more keystrokes were already waiting, not yet in
  // `text`: they go in and are drawn in one step, so type-ahead and pastes
  // redraw the rest of the line once per batch, not once per character.
  std::string batch;
  // Set by Enter.
  bool done = false;
};

class LineEditor {
 public:
  // A fresh, empty line at the console's cursor. `echo` false: standard
  // input and output both go elsewhere, nobody watches the screen, and the
  // editor leaves it alone.
  explicit LineEditor(Console& console, bool echo = true);

  // Takes keystrokes until Enter and gives the line. Empty when no keystroke
  // can come any more (the end of redirected input, the terminal gone). A break throws
  // Stop(StopReason::break_key) with "*Break*" written after the text.
  std::optional<std::string> run();

  const LineState& state() const { return state_; }

 private:
  // Keys.
  void act(KeyEvent key);
  void act_extended(std::uint8_t scan_code);
  void act_character(std::uint8_t c);
  void type(std::uint8_t c);
  void put_batch();
  void put_in(std::string_view chars);
  void backspace();
  void erase(std::size_t from, std::size_t to);
  void word_left();
  void word_right();
  void move_left_to(std::size_t index);
  void move_right_to(std::size_t index);
  void home();
  void end();
  void enter();
  [[noreturn]] void break_line();
  void bell();

  // The screen.
  void redraw(std::size_t screen_at, std::size_t first_changed, std::size_t old_size);
  void write(std::uint8_t byte);
  void step_back(std::size_t cells);
  void wrap_fix();

  Console& console_;
  const bool echo_;
  LineState state_;
};

}  // namespace ivra::console
