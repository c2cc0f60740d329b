#pragma once
// Code page 437 on a UTF-8 terminal: each byte's picture as the UTF-8 bytes
// that show it.

#include <cstdint>
#include <string_view>

#include "platform/cp437.hpp"

namespace ivra::platform::posix {

std::string_view cp437_utf8(std::uint8_t byte);

}  // namespace ivra::platform::posix
