/*
 * Runs one thread that carries the DOS screen out of a loopback socket and keystrokes into it. The
 * constructor binds the socket, so the port is known before start() launches the thread; finish()
 * wakes the thread through a pipe, lets it drain the connection and joins it. In between, serve()
 * polls the sockets, the pipe and the key source, and hands what arrives to DosLinkDecoder, which
 * cuts it into messages and updates the screen. The decoder, connected_ and graphics_mode_ are
 * written by the thread without a lock, hence the rule that they are read after finish().
 */
#include "tools/dos_link.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/posix/cp437.hpp"
#include "tools/tool_error.hpp"

namespace ivra::tools {
namespace {

// The message lengths the launcher sends (tools/dos/launcher.asm): a cursor
// message is 'C' and five bytes; a row is 'R', row, column, count, then
// count cells; the end is 'E' and the report line.
constexpr std::size_t kCursorMessage = 6;
constexpr std::size_t kRowHead = 4;
// How many bytes of an 'E' message may pile up without a line end before the stream counts as
// broken.
constexpr std::size_t kLongestReport = 64;
// After the emulator has ended, what is left in the socket is read; a
// connection that does not close by then is left.
constexpr std::chrono::milliseconds kDrainTime{1000};

// Leaves -1 behind, so a second call does nothing and the `>= 0` tests in serve() see the
// descriptor as gone.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Sends all of `bytes` or nothing more: a launcher that went away has no
// use for keys.
void send_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return; SIGPIPE would by default end the
    // whole process. One call may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    done += static_cast<std::size_t>(sent);
  }
}

// `bytes` must hold at least secret.size() bytes; serve() checks the length before it calls.
bool same_secret(const DosSecret& secret, std::string_view bytes) {
  // Every byte compared, whatever the first difference.
  unsigned difference = 0;
  // An early return would let the time taken tell how many leading bytes match.
  for (std::size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned>(secret[i] ^ static_cast<std::uint8_t>(bytes[i]));
  return difference == 0;
}

}  // namespace

DosSecret make_dos_secret() {
  DosSecret secret{};
  std::size_t done = 0;
  while (done < secret.size()) {
    const ssize_t got = ::getrandom(secret.data() + done, secret.size() - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      throw ToolError("Cannot make a secret for the DOS emulator's link: " +
                      std::string(std::strerror(errno)));
    done += static_cast<std::size_t>(got);
  }
  return secret;
}

// Works through pending_ from the front and takes each whole message; one that is cut short stays
// there until a later call brings the rest.
void DosLinkDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t at = 0;
  while (!broken_ && at < pending_.size()) {
    const char kind = pending_[at];
    std::size_t size = 0;
    if (kind == 'K') {
      size = 1;
    } else if (kind == 'C') {
      size = kCursorMessage;
    } else if (kind == 'R') {
      // The count is the fourth byte, so the length of a row is unknown until its head is
      // complete.
      if (pending_.size() - at < kRowHead) break;
      // A cell is two bytes: a count of 80 makes 4 + 160 = 164. The cast keeps a count above 127
      // from turning negative where char is signed.
      size = kRowHead + std::size_t{2} * static_cast<std::uint8_t>(pending_[at + 3]);
    } else if (kind == 'E') {
      const std::size_t end = pending_.find("\r\n", at);
      if (end == std::string::npos) {
        if (pending_.size() - at > kLongestReport) broken_ = true;
        break;
      }
      size = end + 2 - at;
    } else {
      broken_ = true;
      break;
    }
    if (pending_.size() - at < size) break;
    take(pending_.substr(at, size));
    at += size;
  }
  pending_.erase(0, at);
}

void DosLinkDecoder::take(const std::string& message) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(message[i]); };
  if (message[0] == 'K') {
    ++keys_delivered_;
  } else if (message[0] == 'C') {
    // Column comes before row here and the end line before the start line, whereas a row message
    // gives its row first.
    screen_.cursor_column = byte(1);
    screen_.cursor_row = byte(2);
    screen_.cursor_end = byte(3);
    screen_.cursor_start = byte(4);
    mode_ = byte(5);
    changed_ = true;
  } else if (message[0] == 'R') {
    const std::size_t row = byte(1);
    const std::size_t column = byte(2);
    const std::size_t count = byte(3);
    // Keeps the writes below inside the 25 by 80 screen: row 24, column 70, count 10 ends at cell
    // byte 3999, the last one, while count 11 breaks the stream.
    if (row >= 25 || column + count > 80) {
      broken_ = true;
      return;
    }
    for (std::size_t i = 0; i < 2 * count; ++i)
      screen_.cells[(row * 80 + column) * 2 + i] = byte(kRowHead + i);
    changed_ = true;
  } else {
    // Drops the 'E' but keeps the closing CR LF.
    report_ = message.substr(1);
  }
}

DosLink::DosLink(const DosSecret& secret, const DosScreen& start)
    : secret_(secret), decoder_(start) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0)
    throw ToolError("Cannot make the DOS emulator's link: " + std::string(std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 has the system pick a free port, which getsockname() reads back below.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(stop_.data(), O_CLOEXEC) != 0) {
    // Saved first because close() may change errno. The destructor does not run when the
    // constructor throws, so the listener is closed here; pipe2 is last in the chain, so on
    // failure there is no pipe to close.
    const int error = errno;
    close_fd(listener_);
    throw ToolError("Cannot make the DOS emulator's link: " + std::string(std::strerror(error)));
  }
  port_ = ntohs(address.sin_port);
}

DosLink::~DosLink() {
  // The thread must be joined before its descriptors are closed.
  finish();
  close_fd(listener_);
  close_fd(stop_[0]);
  close_fd(stop_[1]);
}

void DosLink::start(DosKeySource* keys, DosScreenShow show, std::function<void()> delivered) {
  // Only the pointer `keys` is captured, so the key source must outlive the thread; the two
  // callbacks are moved in.
  thread_ = std::thread([this, keys, show = std::move(show), delivered = std::move(delivered)] {
    serve(keys, show, delivered);
  });
}

void DosLink::finish() {
  // Covers a link that was never started, and the destructor's call after an explicit finish().
  if (!thread_.joinable()) return;
  const char stop = 0;
  while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void DosLink::serve(DosKeySource* keys, const DosScreenShow& show,
                    const std::function<void()>& delivered) {
  int keys_told = 0;
  struct Candidate {
    int fd;
    std::string bytes;
  };
  std::vector<Candidate> candidates;
  int connection = -1;
  int key_fd = keys != nullptr ? keys->fd() : -1;
  std::string unsent_keys;  // typed before the launcher was there
  std::optional<std::chrono::steady_clock::time_point> drain_until;
  // Empties the key source into unsent_keys, two bytes a key with the scan code first, and sends
  // them if the launcher is connected. Otherwise they wait for the call made when it connects.
  const auto take_keys = [&] {
    while (keys != nullptr) {
      const std::optional<DosKey> key = keys->take_key();
      if (!key) break;
      unsent_keys += static_cast<char>(key->scan);
      unsent_keys += static_cast<char>(key->code);
    }
    if (connection >= 0 && !unsent_keys.empty()) {
      send_all(connection, unsent_keys);
      unsent_keys.clear();
    }
  };
  const auto show_changes = [&] {
    // One read can hold several 'K' messages, so this catches up with one call for each; the
    // screen is shown once for the whole read.
    for (; keys_told < decoder_.keys_delivered(); ++keys_told)
      if (delivered) delivered();
    if (!decoder_.take_changed()) return;
    // Only the first mode above 3 is kept; later ones do not replace it.
    if (!is_text_mode(decoder_.mode()) && !graphics_mode_) graphics_mode_ = decoder_.mode();
    if (show) show(decoder_.screen(), decoder_.mode());
  };

  for (;;) {
    std::vector<pollfd> fds;
    // The stop byte is never read, so the pipe would stay readable and poll() would return at once
    // on every turn of the drain.
    if (!drain_until) fds.push_back({stop_[0], POLLIN, 0});
    if (connection < 0 && listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
    for (const Candidate& c : candidates) fds.push_back({c.fd, POLLIN, 0});
    if (connection >= 0) fds.push_back({connection, POLLIN, 0});
    if (key_fd >= 0 && !drain_until) fds.push_back({key_fd, POLLIN, 0});
    int timeout = -1;
    if (keys != nullptr) {
      if (const std::optional<int> due = keys->milliseconds_to_deadline()) timeout = *due;
    }
    if (drain_until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *drain_until - std::chrono::steady_clock::now());
      // The drain ends when its time is up or when the connection has closed, whichever comes
      // first.
      if (left.count() <= 0 || connection < 0) break;
      timeout = static_cast<int>(left.count());
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    // The key source's deadline has passed with no new bytes, so it settles what it held back and
    // any resulting keys go out.
    if (ready == 0 && keys != nullptr && !drain_until) {
      keys->expire();
      take_keys();
      continue;
    }
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == stop_[0]) {
        drain_until = std::chrono::steady_clock::now() + kDrainTime;
      } else if (p.fd == listener_) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) candidates.push_back({fd, {}});
      } else if (p.fd == key_fd) {
        char buffer[256];
        const ssize_t got = ::read(key_fd, buffer, sizeof buffer);
        if (got > 0) {
          keys->feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        } else if (got == 0 || errno != EINTR) {
          keys->expire();
          // At its end the descriptor would keep poll() returning, so it leaves the set; keys
          // already decoded are still taken below.
          key_fd = -1;  // the source is done
        }
        take_keys();
      } else if (p.fd == connection) {
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got > 0) {
          decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
          // Shown before the check for a broken stream, so changes ahead of the bad message are
          // not lost.
          show_changes();
          if (decoder_.broken()) close_fd(connection);
        } else if (got == 0 || errno != EINTR) {
          close_fd(connection);
        }
      }
    }
    // A connection is the launcher's once its first bytes are the secret;
    // one that sends anything else is closed.
    for (auto it = candidates.begin(); it != candidates.end();) {
      char buffer[4096];
      // Every candidate is tried, whether or not poll() found it readable; MSG_DONTWAIT makes a
      // quiet one give EAGAIN and stay in the list.
      const ssize_t got = ::recv(it->fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) it->bytes.append(buffer, static_cast<std::size_t>(got));
      const bool gone = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
      // The secret may come in pieces, so it is compared only once enough bytes have gathered.
      if (it->bytes.size() >= kDosSecretSize && connection < 0 && same_secret(secret_, it->bytes)) {
        connection = it->fd;
        connected_ = true;
        close_fd(listener_);
        // Bytes that followed the secret in the same read are already messages and go to the
        // decoder.
        decoder_.feed(std::string_view(it->bytes).substr(kDosSecretSize));
        show_changes();
        it = candidates.erase(it);
        take_keys();
        continue;
      }
      if (gone || it->bytes.size() >= kDosSecretSize) {
        ::close(it->fd);
        it = candidates.erase(it);
        continue;
      }
      ++it;
    }
    // connected_ stays true after the connection closes, so no second one takes its place.
    if (connected_) {
      for (Candidate& c : candidates) ::close(c.fd);
      candidates.clear();
    }
  }
  for (Candidate& c : candidates) ::close(c.fd);
  close_fd(connection);
}

std::string screen_text(const DosScreen& screen) {
  std::string out;
  // Line feeds of blank rows wait here until a later row holds text, so inner blank rows are kept
  // and trailing ones vanish: text in rows 0 and 2 alone gives three lines.
  std::string blank_rows;
  for (std::size_t row = 0; row < 25; ++row) {
    std::size_t end = 80;
    const auto glyph = [&](std::size_t col) { return screen.cells[(row * 80 + col) * 2]; };
    while (end > 0 && (glyph(end - 1) == ' ' || glyph(end - 1) == 0)) --end;
    if (end == 0) {
      blank_rows += '\n';
      continue;
    }
    out += blank_rows;
    blank_rows.clear();
    for (std::size_t col = 0; col < end; ++col) out += platform::posix::cp437_utf8(glyph(col));
    out += '\n';
  }
  return out;
}

}  // namespace ivra::tools
