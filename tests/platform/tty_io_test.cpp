// write_all against devices that take bytes in parts, are interrupted,
// refuse, or take nothing at all, played by a stand-in for write().
#include "platform/posix/tty_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace ivra::platform::posix {
namespace {

// One answer of the device: how many bytes it takes (at most what is
// offered), or -1 with `error`.
struct Answer {
  ssize_t taken;
  int error = 0;
};

// The device the stand-in plays: its answers in turn, the last one for
// ever, and what it was given.
struct Device {
  std::vector<Answer> answers;
  std::size_t calls = 0;
  std::string written;
};
Device device;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): a plain function
                // reads it

ssize_t scripted_write(int /*fd*/, const void* data, std::size_t size) {
  // A loop that never ends is ended here, so that the test reports it.
  if (device.calls == 1000) {
    errno = EIO;
    return -1;
  }
  const Answer answer = device.answers[std::min(device.calls, device.answers.size() - 1)];
  ++device.calls;
  if (answer.taken < 0) {
    errno = answer.error;
    return -1;
  }
  const auto taken = std::min(static_cast<std::size_t>(answer.taken), size);
  device.written.append(static_cast<const char*>(data), taken);
  return static_cast<ssize_t>(taken);
}

TEST(WriteAll, EndsWithAllWrittenOrWithAFailure) {
  const struct Case {
    const char* name;
    std::vector<Answer> answers;
    bool whole;
    std::size_t calls;
    const char* written;
  } cases[] = {
      {"at once", {{64}}, true, 1, "abcdef"},
      {"a byte at a time", {{1}}, true, 6, "abcdef"},
      {"interrupted, then the rest", {{2}, {-1, EINTR}, {64}}, true, 3, "abcdef"},
      {"gone", {{-1, EIO}}, false, 1, ""},
      {"gone half way", {{3}, {-1, EPIPE}}, false, 2, "abc"},
      {"takes nothing", {{0}}, false, 1, ""},
      {"takes nothing after a part", {{2}, {0}}, false, 2, "ab"},
  };
  for (const Case& c : cases) {
    device = Device{c.answers, 0, ""};
    EXPECT_EQ(write_all(3, "abcdef", scripted_write), c.whole) << c.name;
    EXPECT_EQ(device.calls, c.calls) << c.name;
    EXPECT_EQ(device.written, c.written) << c.name;
  }
}

}  // namespace
}  // namespace ivra::platform::posix
