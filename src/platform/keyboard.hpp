#pragma once
// The keyboard as the PC's keyboard services deliver it: keystrokes as
// (character code, scan code) pairs in a type-ahead buffer.

#include <cstdint>
#include <optional>

namespace ivra::platform {

struct Keystroke {
  std::uint8_t code = 0;  // character code; 0 (or E0h/F0h) for an extended key
  std::uint8_t scan = 0;  // scan code
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Ctrl+Break as the keyboard services report it.
inline constexpr Keystroke kBreakKeystroke{0, 0};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Is a keystroke waiting? Never waits for one.
  virtual bool key_waiting() = 0;
  // Takes the next keystroke, waiting until there is one. Empty when no
  // keystroke can ever come again (the terminal went away, a script ran out).
  virtual std::optional<Keystroke> next_key() = 0;
  // Empties the type-ahead buffer.
  virtual void discard_keys() = 0;
  // Whether the enhanced (101/102-key) services are in use, under which
  // character codes E0h and F0h also mark an extended key.
  virtual bool enhanced() const = 0;
};

}  // namespace ivra::platform
