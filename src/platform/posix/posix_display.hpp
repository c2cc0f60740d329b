#pragma once
// The display and the keyboard of a terminal session, as the console sees
// them.

#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/terminal_session.hpp"

namespace ivra::platform::posix {

class PosixDisplay final : public Display {
 public:
  explicit PosixDisplay(TerminalSession& session) : session_(session) {}

  void present(const Frame& frame) override { session_.present(frame); }
  void forget() override { session_.forget(); }
  Position read_cursor() override { return session_.read_cursor(); }
  Position start_cursor() const override { return session_.start_cursor(); }

 private:
  TerminalSession& session_;
};

class PosixKeyboard final : public Keyboard {
 public:
  explicit PosixKeyboard(TerminalSession& session) : session_(session) {}

  bool key_waiting() override { return session_.key_waiting(); }
  std::optional<Keystroke> next_key() override { return session_.next_key(); }
  void discard_keys() override { session_.discard_keys(); }
  // The decoder marks every extended key with character code 0, F11 and
  // F12 included, so E0h and F0h are only ever typed characters (α, ≡).
  bool enhanced() const override { return false; }

 private:
  TerminalSession& session_;
};

}  // namespace ivra::platform::posix
