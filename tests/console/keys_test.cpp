#include "console/keys.hpp"

#include <gtest/gtest.h>

namespace ivra::console {
namespace {

using platform::Keystroke;

struct Case {
  Keystroke key;
  bool enhanced;
  std::optional<KeyEvent> expected;
};

TEST(Keys, Classification) {
  const Case cases[] = {
      {{0, 0}, false, KeyEvent::brk()},
      {{0, 0}, true, KeyEvent::brk()},
      {{13, 0x1C}, false, KeyEvent::character(13)},
      {{3, 0x2E}, false, KeyEvent::character(3)},      // Ctrl+C is a character
      {{0, 0x48}, false, KeyEvent::extended(0x48)},    // Up
      {{0xE0, 0x48}, true, KeyEvent::extended(0x48)},  // grey Up, enhanced
      {{0xE0, 0x48}, false, KeyEvent::character(0xE0)},
      {{0xF0, 0x3B}, true, KeyEvent::extended(0x3B)},
      {{0xF0, 0x3B}, false, KeyEvent::character(0xF0)},
      {{0, 0x85}, true, KeyEvent::extended(0x85)},  // F11
      {{0, 0x0E}, true, std::nullopt},              // Alt+Backspace
      {{0, 0x1C}, true, std::nullopt},              // Alt+Enter
      {{0, 0x8D}, true, std::nullopt},              // Ctrl+Up
      {{0xE0, 0x00}, true, std::nullopt},
      {{0, 0x03}, false, KeyEvent::extended(0x03)},  // Ctrl+2
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify(c.key, c.enhanced), c.expected)
        << int(c.key.code) << "/" << int(c.key.scan) << (c.enhanced ? " enhanced" : "");
  }
  // Scan codes just outside the recognised ranges are discarded: Alt with
  // Esc, Backspace, Enter, [ ] ; \ or comma, the keypad's keys, and keys only
  // an enhanced keyboard reports.
  for (int s :
       {0x01, 0x0E, 0x1A, 0x1B, 0x1C, 0x27, 0x2B, 0x33, 0x45, 0x46, 0x4A, 0x4C, 0x4E, 0x8D, 0xA0})
    EXPECT_EQ(classify({0, static_cast<std::uint8_t>(s)}, false), std::nullopt) << s;
}

}  // namespace
}  // namespace ivra::console
