#include "platform/posix/posix_streams.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/tty_io.hpp"

namespace ivra::platform::posix {

PosixStreams::PosixStreams(int input_fd, int output_fd)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      input_redirected_(::isatty(input_fd) == 0),
      output_redirected_(::isatty(output_fd) == 0) {}

std::optional<std::uint8_t> PosixStreams::read_input_byte() {
  if (before_read_) before_read_();
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(input_fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    // The end, or a stream that cannot be read: no byte will come either way.
    return std::nullopt;
  }
}

void PosixStreams::write_output(std::string_view bytes) {
  // A stream that refuses (a full disk, a closed pipe with SIGPIPE ignored)
  // loses the text, as the console device would; the run goes on.
  (void)write_all(output_fd_, bytes);
  if (!bytes.empty()) line_ended_ = bytes.back() == '\n';
}

}  // namespace ivra::platform::posix
