/*
 * Builds JSON text by appending to one string. Values pass through json_string() or are turned
 * into a bare literal or number, and raw() then adds the name and the separating comma. The body
 * stays open, with str() adding the closing brace to a copy, so an object can still grow after it
 * has been rendered.
 */
#include "options/json.hpp"

#include <cstdint>

namespace ivra::options {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t more = 0;
  // These bounds apply to the second byte alone; later ones range over 80 to BF. E0 80 80 fails
  // here because 80 is below A0.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // at + more is the index of the sequence's last byte, so a sequence cut off by the end of the
  // text is refused before any read past it.
  if (at + more >= text.size()) return 0;
  for (std::size_t i = 1; i <= more; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
  }
  return more + 1;
}

}  // namespace

std::string json_string(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_length(text, at);
    // Only the lead byte is replaced and the scan resumes at the next one. E2 82 followed by "A"
    // gives two replacement characters and then the "A", so a broken sequence never swallows the
    // text after it.
    if (length == 0) {
      out += kReplacement;
      ++at;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (length > 1) {
      out += text.substr(at, length);
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += static_cast<char>(byte);
    }
    at += length;
  }
  return out + "\"";
}

// The value goes in unescaped, so callers must pass finished JSON. A body longer than its opening
// brace already has a member and needs a comma. Names are not checked for duplicates.
JsonObject& JsonObject::raw(std::string_view name, std::string_view value) {
  if (body_.size() > 1) body_ += ',';
  body_ += json_string(name);
  body_ += ':';
  body_ += value;
  return *this;
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value) {
  return raw(name, json_string(value));
}

JsonObject& JsonObject::text_or_null(std::string_view name,
                                     const std::optional<std::string>& value) {
  return value ? text(name, std::string_view(*value)) : null(name);
}

JsonObject& JsonObject::number(std::string_view name, long long value) {
  return raw(name, std::to_string(value));
}

JsonObject& JsonObject::number(std::string_view name, std::optional<long long> value) {
  return value ? number(name, *value) : null(name);
}

JsonObject& JsonObject::boolean(std::string_view name, std::optional<bool> value) {
  if (!value) return null(name);
  return raw(name, *value ? "true" : "false");
}

JsonObject& JsonObject::null(std::string_view name) {
  return raw(name, "null");
}

// The nested object is rendered now; members added to it later do not show up here.
JsonObject& JsonObject::object(std::string_view name, const JsonObject& value) {
  return raw(name, value.str());
}

}  // namespace ivra::options
