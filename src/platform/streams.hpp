#pragma once
// The program's standard input and output, as DOS's handles 0 and 1.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ivra::platform {

class Streams {
 public:
  virtual ~Streams() = default;
  // Decided once at start: a handle that is not the console is redirected.
  virtual bool input_redirected() const = 0;
  virtual bool output_redirected() const = 0;
  // One byte of redirected standard input; empty at its end.
  virtual std::optional<std::uint8_t> read_input_byte() = 0;
  // Bytes to redirected standard output, unchanged.
  virtual void write_output(std::string_view bytes) = 0;
};

}  // namespace ivra::platform
