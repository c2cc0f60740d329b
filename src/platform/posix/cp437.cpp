/*
 * Encodes all 256 pictures as UTF-8 on the first lookup and serves later ones from that table. The
 * returned views point into static storage, so they outlive the call.
 */
#include "platform/posix/cp437.hpp"

#include <array>
#include <string>

namespace ivra::platform::posix {

namespace {

// Three bytes at most, enough up to U+FFFF: U+2588 becomes E2 96 88.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Utf8Table {
  std::array<std::string, 256> text;
  Utf8Table() {
    for (int b = 0; b < 256; ++b) append_utf8(text[b], cp437_picture(static_cast<std::uint8_t>(b)));
  }
};

const Utf8Table& utf8_table() {
  static const Utf8Table table;
  return table;
}

}  // namespace

std::string_view cp437_utf8(std::uint8_t byte) {
  return utf8_table().text[byte];
}

}  // namespace ivra::platform::posix
