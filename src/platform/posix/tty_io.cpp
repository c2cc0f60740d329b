#include "platform/posix/tty_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ivra::platform::posix {

Millis monotonic_now() {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

bool write_all(int fd, std::string_view bytes, WriteCall call) {
  while (!bytes.empty()) {
    const ssize_t n = call(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ReadResult wait_and_read(int fd, int wake_fd, int timeout_ms, std::string& out) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 2 : 1;
  int ready = ::poll(fds, count, timeout_ms);
  if (ready < 0) return ReadResult::nothing;  // EINTR: the caller looks at its signals
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return ReadResult::nothing;
  // POLLHUP may come together with the last bytes: read them before giving up.
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      return ReadResult::data;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::nothing;
    return ReadResult::closed;
  }
}

}  // namespace ivra::platform::posix
