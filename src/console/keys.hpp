#pragma once
// What a keystroke means to the console: a break, a recognised extended key
// (named by its scan code) or a character. Everything else is discarded as
// if no key had been pressed.

#include <cstdint>
#include <optional>

#include "platform/keyboard.hpp"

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

// Scan codes of the extended keys the console gives a meaning to.
namespace scan {
inline constexpr std::uint8_t ctrl_2 = 0x03;
inline constexpr std::uint8_t shift_tab = 0x0F;
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t shift_f1 = 0x54;
inline constexpr std::uint8_t ctrl_f1 = 0x5E;
inline constexpr std::uint8_t alt_f1 = 0x68;
inline constexpr std::uint8_t ctrl_prtsc = 0x72;
inline constexpr std::uint8_t ctrl_left = 0x73;
inline constexpr std::uint8_t ctrl_right = 0x74;
inline constexpr std::uint8_t ctrl_end = 0x75;
inline constexpr std::uint8_t ctrl_page_down = 0x76;
inline constexpr std::uint8_t ctrl_home = 0x77;
inline constexpr std::uint8_t alt_1 = 0x78;
inline constexpr std::uint8_t alt_equals = 0x83;
inline constexpr std::uint8_t ctrl_page_up = 0x84;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shift_f11 = 0x87;
inline constexpr std::uint8_t alt_f12 = 0x8C;
}  // namespace scan

// Is `s` one of the recognised extended keys?
constexpr bool is_recognised_scan(std::uint8_t s) {
  return s == 0x03 || s == 0x0F || (s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) ||
         (s >= 0x2C && s <= 0x32) || (s >= 0x3B && s <= 0x44) || (s >= 0x47 && s <= 0x49) ||
         s == 0x4B || s == 0x4D || (s >= 0x4F && s <= 0x8C);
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
