/*
 * Exercises PosixStreams on real descriptors: pipes for the redirected case, a fake terminal for
 * the other. Both pipe tests fill the input and close its write end before the first read, so that
 * reading past the data meets the end instead of blocking.
 */
#include "platform/posix/posix_streams.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/fake_terminal.hpp"

namespace ivra::platform::posix {
namespace {

TEST(PosixStreams, APipeIsRedirectedAndReadsByteByByteToItsEnd) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(in[1], "a\r\0", 3), 3);
  close(in[1]);
  PosixStreams streams(in[0], out[1]);
  EXPECT_TRUE(streams.input_redirected());
  EXPECT_TRUE(streams.output_redirected());
  EXPECT_EQ(streams.read_input_byte(), std::optional<std::uint8_t>('a'));
  EXPECT_EQ(streams.read_input_byte(), std::optional<std::uint8_t>('\r'));
  EXPECT_EQ(streams.read_input_byte(), std::optional<std::uint8_t>(0));
  EXPECT_EQ(streams.read_input_byte(), std::nullopt);
  EXPECT_EQ(streams.read_input_byte(), std::nullopt) << "the end stays the end";

  // The explicit length carries the bytes after the NUL; a view made from the literal alone would
  // stop after "x".
  streams.write_output(std::string_view("x\0\xFF", 3));
  // The output must be in the pipe by now, as nothing can be flushed through a closed descriptor.
  close(out[1]);
  char got[8];
  ASSERT_EQ(read(out[0], got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), std::string("x\0\xFF", 3));
  close(in[0]);
  close(out[0]);
}

// A read of redirected input may wait: what was drawn is shown first, on
// every read.
TEST(PosixStreams, TheHookRunsBeforeEachRead) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(write(in[1], "ab", 2), 2);
  close(in[1]);
  PosixStreams streams(in[0], 1);
  std::string events;
  streams.before_read([&] { events += "show "; });
  // Three reads for two bytes: the last finds the end, and the hook still runs before it.
  for (int i = 0; i < 3; ++i) {
    const auto byte = streams.read_input_byte();
    events += byte ? std::string(1, static_cast<char>(*byte)) + " " : "end";
  }
  EXPECT_EQ(events, "show a show b show end");
  close(in[0]);
}

TEST(PosixStreams, ATerminalIsNotRedirected) {
  const test::FakeTerminal terminal;
  PosixStreams streams(terminal.tty(), terminal.tty());
  EXPECT_FALSE(streams.input_redirected());
  EXPECT_FALSE(streams.output_redirected());
}

}  // namespace
}  // namespace ivra::platform::posix
