#pragma once
// Standard input and output as file descriptors 0 and 1. Whether each is a
// terminal is decided once, when the streams are made.

#include <functional>
#include <utility>

#include "platform/streams.hpp"

namespace ivra::platform::posix {

class PosixStreams final : public Streams {
 public:
  PosixStreams() : PosixStreams(0, 1) {}
  PosixStreams(int input_fd, int output_fd);

  // Without a controlling terminal there is no console for either stream to
  // be, whatever isatty() says of them.
  void no_console() {
    input_redirected_ = true;
    output_redirected_ = true;
  }

  // Runs before each read of redirected input, which may wait (the
  // terminal is shown what was drawn meanwhile).
  void before_read(std::function<void()> f) { before_read_ = std::move(f); }

  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  std::optional<std::uint8_t> read_input_byte() override;
  void write_output(std::string_view bytes) override;
  // Whether what was written ends a line (or nothing was), so that a line
  // of ours that follows stands on its own.
  bool line_ended() const { return line_ended_; }

 private:
  int input_fd_;
  int output_fd_;
  bool input_redirected_;
  bool output_redirected_;
  std::function<void()> before_read_;
  bool line_ended_ = true;
};

}  // namespace ivra::platform::posix
