#pragma once
// The PC keys behind a terminal's keys: the scan code the PC keyboard
// services report for a key with its modifiers, and for a typed character.
// Only keys a standard keyboard reports get a scan code here; keys that only
// an enhanced keyboard reports (Ctrl+Up, Alt+Left, ...) mean nothing to the
// console, so they are not produced at all.

#include <cstdint>
#include <optional>

namespace ivra::platform::posix {

// Keys that reach the program only as escape sequences.
enum class TermKey : std::uint8_t {
  up,
  down,
  right,
  left,
  home,
  end,
  insert,
  del,
  page_up,
  page_down,
  back_tab,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

// Function key n (1..12).
constexpr TermKey function_key(int n) {
  return static_cast<TermKey>(static_cast<int>(TermKey::f1) + n - 1);
}

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

struct TermPress {
  TermKey key;
  Modifiers mods;
};

// The modifier parameter of xterm-style sequences: 1 + (Shift 1, Alt 2,
// Ctrl 4). Empty outside 1..8 (Meta and Super have no PC counterpart).
std::optional<Modifiers> modifiers_from_param(int m);

// The scan code the PC reports with character code 0. Held modifiers count
// as the PC counts them: Alt before Ctrl before Shift. Empty when a standard
// PC keyboard has no such key.
std::optional<std::uint8_t> pc_scan(TermPress press);

// The scan code of the key that types the ASCII character or control code
// `c` on a US keyboard; 0 when there is none.
std::uint8_t typed_scan(std::uint8_t c);

// The scan code of Alt with `c` (letters of either case, digits, '-', '=').
std::optional<std::uint8_t> alt_scan(std::uint8_t c);

}  // namespace ivra::platform::posix
