// Outside text in a message: every control and every stray byte visible,
// nothing that a terminal would obey, everything else as it came.

#include "message/escaped.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ivra::message {
namespace {

TEST(EscapedForMessage, ShowsControlsAndStrayBytesAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"C:\\PCB\\GEN", "C:\\PCB\\GEN"},
      {"", ""},
      // A title, the alternate screen and red, as an option's value.
      {"C:\\X\x1b]2;OWNED\a\x1b[?1049h\x1b[31m", "C:\\X<ESC>]2;OWNED<BEL><ESC>[?1049h<ESC>[31m"},
      {std::string("a\0b", 3), "a<NUL>b"},
      {"\x01\x08\t\n\r\x1f", "<SOH><BS><TAB><LF><CR><US>"},
      {"C:\\PCB\x7f", "C:\\PCB<DEL>"},
      // UTF-8 characters stay: é, ░, an emoji.
      {"caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80"},
      // C1 controls are characters a terminal obeys: CSI, NEL, and the
      // first and last of them; U+00A0 is the first that is not one.
      {"\xc2\x9b"
       "31m\xc2\x85",
       "<U+009B>31m<U+0085>"},
      {"\xc2\x80\xc2\x9f\xc2\xa0", "<U+0080><U+009F>\xc2\xa0"},
      // Not UTF-8: a Latin-1 byte, a stray continuation, a sequence cut
      // short (at the end and before ASCII), an overlong "/", a surrogate,
      // past U+10FFFF.
      {"C:\\PP\xe9", "C:\\PP<0xE9>"},
      {"\x80", "<0x80>"},
      {"\xe2\x96", "<0xE2><0x96>"},
      {"\xe2x", "<0xE2>x"},
      {"\xc0\xaf", "<0xC0><0xAF>"},
      {"\xed\xa0\x80", "<0xED><0xA0><0x80>"},
      {"\xf4\x90\x80\x80", "<0xF4><0x90><0x80><0x80>"},
      {"\xff", "<0xFF>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escaped_for_message(c.text), c.shown) << c.shown;
    // Shown once more, a message is the same: the helper may meet its own
    // output in a text built from others.
    EXPECT_EQ(escaped_for_message(c.shown), c.shown) << c.shown;
  }
}

// Code page 437 text keeps its bytes above 127, which are its characters
// (é, a block), and shows only its controls, in the same form.
TEST(EscapedForMessage, CodePage437TextShowsItsControlsOnly) {
  EXPECT_EQ(escaped_controls(std::string("abc\0def\x1b[2J\x82\xdb\x7f\x9b", 15)),
            "abc<NUL>def<ESC>[2J\x82\xdb<DEL>\x9b");
  EXPECT_EQ(escaped_controls("C:\\PCB\\GEN"), "C:\\PCB\\GEN");
}

// Whatever comes in, what goes out holds no byte below 0x20, no DEL and
// no C1 control's UTF-8 form.
TEST(EscapedForMessage, NothingAnyByteGivesActsOnATerminal) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text{static_cast<char>(first), static_cast<char>(second), 'x'};
      const std::string shown = escaped_for_message(text);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << first << " " << second;
        if (byte == 0xC2 && i + 1 < shown.size()) {
          const auto next = static_cast<unsigned char>(shown[i + 1]);
          ASSERT_FALSE(next >= 0x80 && next <= 0x9F) << first << " " << second;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ivra::message
