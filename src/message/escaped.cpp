/*
 * Rewrites text so that control characters appear as names in angle brackets. One entry point
 * reads its input as UTF-8 and also spells out C1 controls and bytes that form no character; the
 * other takes each byte as one character and leaves those above 0x7F alone. Both share one control
 * test and one table of names.
 */
#include "message/escaped.hpp"

#include <array>
#include <cstdint>

namespace ivra::message {

namespace {

// Indexed by the byte itself, so the order must stay that of the codes: 0x1B is entry 27, ESC.
constexpr std::array<std::string_view, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

constexpr char kHex[] = "0123456789ABCDEF";

bool is_control(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// Only for bytes is_control accepts: any other would index past the table.
void append_control(std::string& out, std::uint8_t byte) {
  out += '<';
  out += byte == 0x7F ? std::string_view("DEL") : kControlNames[byte];
  out += '>';
}

void append_byte(std::string& out, std::uint8_t byte) {
  out += "<0x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
  out += '>';
}

// The length of the UTF-8 character at the start of `text` and its code
// point; 0 when the bytes there are not one (a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate, past U+10FFFF).
std::size_t utf8_character(std::string_view text, char32_t& value) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t size = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < size) return 0;
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // Smallest code point by size: E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[size] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  return size;
}

}  // namespace

std::string escaped_for_message(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (is_control(byte)) {
      append_control(out, byte);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    char32_t value = 0;
    const std::size_t size = utf8_character(text.substr(at), value);
    // Only one byte is consumed, so the next is tried afresh: E9 41 gives <0xE9>A.
    if (size == 0) {
      append_byte(out, byte);
      ++at;
    } else if (value <= 0x9F) {
      // Values here start at U+0080, so two digits suffice: C2 9B decodes to 0x9B.
      out += "<U+00";
      out += kHex[value >> 4];
      out += kHex[value & 0xF];
      out += '>';
      at += size;
    } else {
      out += text.substr(at, size);
      at += size;
    }
  }
  return out;
}

std::string escaped_controls(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (is_control(byte)) {
      append_control(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ivra::message
