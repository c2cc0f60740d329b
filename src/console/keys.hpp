#pragma once
// What a keystroke means to the console: a break, a recognised extended key
// (named by its scan code) or a character. Everything else is discarded as
// if no key had been pressed.

#include <cstdint>
#include <optional>

#include "platform/keyboard.hpp"
#include "platform/scan_codes.hpp"

namespace ivra::console {

struct KeyEvent {
  enum class Kind { character, extended, brk };
  Kind kind = Kind::character;
  std::uint8_t code = 0;  // the character code, or the scan code of an extended key

  static constexpr KeyEvent character(std::uint8_t c) { return {Kind::character, c}; }
  static constexpr KeyEvent extended(std::uint8_t s) { return {Kind::extended, s}; }
  static constexpr KeyEvent brk() { return {Kind::brk, 0}; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Extended keys are named by the PC keyboard's own scan codes.
namespace scan = platform::scan;

// Is `s` one of the recognised extended keys?
constexpr bool is_recognised_scan(std::uint8_t s) {
  using namespace scan;
  // Alt with a letter reports the letter's key; the rows run q-p, a-l, z-m.
  return s == ctrl_2 || s == shift_tab || (s >= q && s <= p) || (s >= a && s <= l) ||
         (s >= z && s <= m) || (s >= f1 && s <= f10) || (s >= home && s <= page_up) || s == left ||
         s == right || (s >= end && s <= alt_f12);
}

// Empty for a discarded keystroke. `enhanced`: the enhanced keyboard services
// are in use, under which character codes E0h and F0h also mark an extended key.
constexpr std::optional<KeyEvent> classify(platform::Keystroke k, bool enhanced) {
  if (k.code == 0 && k.scan == 0) return KeyEvent::brk();
  const bool extended = k.code == 0 || (enhanced && (k.code == 0xE0 || k.code == 0xF0));
  if (!extended) return KeyEvent::character(k.code);
  if (!is_recognised_scan(k.scan)) return std::nullopt;
  return KeyEvent::extended(k.scan);
}

}  // namespace ivra::console
