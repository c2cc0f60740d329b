#pragma once
// What a terminal must show for each code page 437 byte, written out here
// rather than taken from the code under test, so that a wrong entry in the
// program's own table shows up as a wrong cell.

#include <cstdint>

namespace ivra::test {

// The picture of `byte`: control bytes as their pictures, byte 0 as a blank.
char32_t picture_of(std::uint8_t byte);

}  // namespace ivra::test
