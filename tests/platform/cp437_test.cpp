#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "support/cp437_pictures.hpp"

namespace ivra::platform {
namespace {

using namespace std::string_view_literals;

// A text written as it looks is stored as the bytes that show it.
TEST(Cp437, TextLiteralsAreTheBytesOfWhatTheyShow) {
  struct Case {
    std::string_view encoded;
    std::string_view bytes;
  };
  const Case cases[] = {
      {""_cp437, ""sv},
      {"PATH ppe\\"_cp437, "PATH ppe\\"sv},
      {"« îVRâ »"_cp437, "\xAE \x8CVR\x83 \xAF"sv},
      {"░▒▓█▄▌▐▀·■"_cp437, "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xFA\xFE"sv},
      {"ÇüéâäàåçêëèïîìÄÅ"_cp437,
       "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"sv},
      // The pictures of the control codes and of 7Fh are their bytes.
      {"☺♥⌂"_cp437, "\x01\x03\x7F"sv},
      {"a\0b"_cp437, "a\0b"sv},
      {"αßΓπ∞\u00A0"_cp437, "\xE0\xE1\xE2\xE3\xEC\xFF"sv},  // no-break space last
  };
  for (const Case& c : cases) EXPECT_EQ(c.encoded, c.bytes);
  static_assert("« îVRâ »"_cp437.size() == 8);
}

// Every byte's picture, as a terminal must show it, leads back to the byte:
// the upper half always, the control codes' pictures too; ASCII is itself.
TEST(Cp437, EachPictureLeadsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t picture = test::picture_of(byte);
    EXPECT_EQ(cp437_picture(byte), picture) << b;
    if (b < 0x20 || b >= 0x7F) {
      EXPECT_EQ(cp437_from_unicode(picture), byte) << b;
    }
  }
  EXPECT_EQ(cp437_from_unicode(U'A'), std::uint8_t{'A'});
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), std::nullopt);  // the euro sign
  EXPECT_EQ(cp437_from_unicode(U'\u00E3'), std::nullopt);  // a with tilde
}

}  // namespace
}  // namespace ivra::platform
