#pragma once
// Code page 437 and Unicode: the picture of every byte, for drawing, and the
// byte of a typed Unicode character, for reading.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ivra::platform::posix {

char32_t cp437_picture(std::uint8_t byte);
// The picture's UTF-8 bytes.
std::string_view cp437_utf8(std::uint8_t byte);
// The byte whose picture is `cp`; ASCII maps to itself. Empty when code
// page 437 has no such character.
std::optional<std::uint8_t> cp437_from_unicode(char32_t cp);

}  // namespace ivra::platform::posix
