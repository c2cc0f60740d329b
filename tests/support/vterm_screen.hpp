#pragma once
// A terminal emulator for tests: the bytes a program writes go in, and what a
// user would see comes out cell by cell, with the cursor and the bells.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.hpp"

namespace ivra::test {

struct TermColour {
  enum class Kind { default_colour, indexed, rgb };
  Kind kind = Kind::default_colour;
  int index = 0;  // Kind::indexed: 0-7 from SGR 30-37/40-47, 8-15 from SGR 90-97
  std::uint8_t r = 0, g = 0, b = 0;

  static TermColour indexed(int index) { return {Kind::indexed, index, 0, 0, 0}; }
  static TermColour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {Kind::rgb, 0, r, g, b};
  }
  friend bool operator==(const TermColour&, const TermColour&) = default;
};

struct TermCell {
  char32_t ch = 0;  // 0: erased or never written
  TermColour fg, bg;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
};

std::string describe(const TermColour& colour);
std::string describe(const TermCell& cell);

// The colours a PC attribute byte must show in: the 16 ANSI colours (PC order
// mapped) or exact VGA RGB.
TermColour expected_foreground(std::uint8_t attr, bool truecolor);
TermColour expected_background(std::uint8_t attr, bool truecolor);

class VtermScreen {
 public:
  explicit VtermScreen(int rows = platform::kRows, int cols = platform::kCols);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);

  TermCell cell(int row, int col) const;  // 1-based
  platform::Position cursor() const;      // 1-based
  bool cursor_visible() const;
  enum class CursorShape { block = 1, underline = 2, bar = 3 };
  CursorShape cursor_shape() const;
  bool cursor_blink() const;
  int bells() const;
  // What the terminal answered so far (to CSI 6n, CSI c ...), emptied by the
  // call: a pseudo-terminal harness writes it back to the program.
  std::string take_replies();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "" when every known cell of `grid` shows on `term` in its picture (from the
// tests' own code page 437 table) and its colours, with blink as the attribute
// says and no bold, underline or reverse (a blank by its background alone:
// nobody sees its foreground); otherwise the first few differences, one a
// line. Unknown cells are not looked at.
std::string grid_mismatches(const VtermScreen& term, const platform::Grid& grid, bool truecolor);

}  // namespace ivra::test
