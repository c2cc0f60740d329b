// The link with the launcher inside DOS, without DOS: its messages taken
// apart, and the socket that only the one holding the secret may use.

#include "tools/dos_link.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace ivra::tools {
namespace {

DosScreen blank_screen() {
  DosScreen screen;
  for (std::size_t i = 0; i < screen.cells.size(); i += 2) {
    screen.cells[i] = ' ';
    screen.cells[i + 1] = 0x07;
  }
  return screen;
}

std::string row_message(int row, int column, const std::string& cells) {
  return std::string("R") + static_cast<char>(row) + static_cast<char>(column) +
         static_cast<char>(cells.size() / 2) + cells;
}

TEST(DosLinkDecoderTest, MessagesInAnyPiecesMakeTheScreen) {
  // "HI" in 1Eh at row 3, column 10; the cursor to column 12 of row 3, in
  // the underline shape; mode 3; then the report.
  const std::string stream =
      row_message(2, 9, "H\x1EI\x1E") + std::string("C\x0B\x02\x07\x06\x03", 6) + "EEXIT 3 0\r\n";
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, stream.size()}) {
    DosLinkDecoder decoder(blank_screen());
    for (std::size_t at = 0; at < stream.size(); at += piece)
      decoder.feed(std::string_view(stream).substr(at, piece));
    EXPECT_FALSE(decoder.broken());
    EXPECT_TRUE(decoder.take_changed());
    EXPECT_FALSE(decoder.take_changed());
    const DosScreen& screen = decoder.screen();
    constexpr std::size_t kRow3 = 320;  // 160 bytes a row
    EXPECT_EQ(screen.cells[kRow3 + 18], 'H');
    EXPECT_EQ(screen.cells[kRow3 + 19], 0x1E);
    EXPECT_EQ(screen.cells[kRow3 + 20], 'I');
    EXPECT_EQ(screen.cells[kRow3 + 22], ' ');
    EXPECT_EQ(screen.cursor_column, 11);
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(decoder.mode(), 3);
    EXPECT_EQ(decoder.report(), "EXIT 3 0\r\n") << piece;
  }
}

TEST(DosLinkDecoderTest, AStreamOutOfStepIsBroken) {
  for (const std::string& bad : {std::string("X"), row_message(25, 0, "A\x07"),
                                 row_message(0, 79,
                                             "A\x07"
                                             "B\x07"),
                                 "E" + std::string(100, 'x')}) {
    DosLinkDecoder decoder(blank_screen());
    decoder.feed(bad);
    EXPECT_TRUE(decoder.broken()) << bad.size();
    EXPECT_EQ(decoder.screen().cells, blank_screen().cells);
  }
}

TEST(DosLinkDecoderTest, TheScreenAsTextStopsAtItsLastWords) {
  DosScreen screen = blank_screen();
  EXPECT_EQ(screen_text(screen), "");
  const auto put = [&](int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      screen.cells[(row * 80 + column + i) * 2] = static_cast<std::uint8_t>(text[i]);
  };
  put(0, 0, "\xC9\xCD\xBB");  // a frame's corner pieces in code page 437
  put(2, 70, "end");
  put(24, 79, "\x01");  // the last cell, a face
  EXPECT_EQ(screen_text(screen), "╔═╗\n\n" + std::string(70, ' ') + "end\n" +
                                     std::string(21, '\n') + std::string(79, ' ') + "☺\n");
}

// A client of the link's socket, as the emulator's COM1 would be.
class Client {
 public:
  explicit Client(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void hang_up() const { ::shutdown(fd_, SHUT_WR); }
  void send(const std::string& bytes) const {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // What comes within `wait`; "closed" when the other side closed.
  std::string receive(std::chrono::milliseconds wait) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return "";
    char buffer[256];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return "closed";
    return {buffer, static_cast<std::size_t>(got)};
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Keys from a pipe, one byte each: the byte as the character, its value
// plus one as the scan code.
class PipeKeys final : public DosKeySource {
 public:
  PipeKeys() { EXPECT_EQ(::pipe(fds_), 0); }
  ~PipeKeys() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  PipeKeys(const PipeKeys&) = delete;
  PipeKeys& operator=(const PipeKeys&) = delete;
  void type(const std::string& bytes) const {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int fd() const override { return fds_[0]; }
  void feed(std::string_view bytes) override { typed_.append(bytes); }
  std::optional<DosKey> take_key() override {
    if (typed_.empty()) return std::nullopt;
    const auto c = static_cast<std::uint8_t>(typed_.front());
    typed_.erase(0, 1);
    return DosKey{static_cast<std::uint8_t>(c + 1), c};
  }
  std::optional<int> milliseconds_to_deadline() override { return std::nullopt; }
  void expire() override {}

 private:
  int fds_[2]{-1, -1};
  std::string typed_;
};

TEST(DosLinkTest, OnlyTheConnectionWithTheSecretIsServed) {
  const DosSecret secret = make_dos_secret();
  const std::string secret_bytes(secret.begin(), secret.end());
  std::string wrong = secret_bytes;
  wrong[15] = static_cast<char>(wrong[15] ^ 1);
  PipeKeys keys;
  std::mutex mutex;
  std::vector<std::string> shown;
  DosLink link(secret, blank_screen());
  link.start(&keys, [&](const DosScreen& screen, std::uint8_t) {
    std::lock_guard<std::mutex> lock(mutex);
    shown.push_back(screen_text(screen));
  });
  // Typed before DOS is there: kept for it.
  keys.type("a");

  const Client silent(link.port());
  const Client liar(link.port());
  ASSERT_TRUE(silent.connected());
  ASSERT_TRUE(liar.connected());
  liar.send(wrong + row_message(0, 0, "X\x07"));
  EXPECT_EQ(liar.receive(std::chrono::seconds(5)), "closed");

  const Client launcher(link.port());
  launcher.send(secret_bytes + row_message(0, 0, "O\x07K\x07"));
  EXPECT_EQ(launcher.receive(std::chrono::seconds(5)), std::string("b") + "a");
  keys.type("z");
  EXPECT_EQ(launcher.receive(std::chrono::seconds(5)), "{z");
  // Once the launcher is there, nobody else gets in.
  const Client late(link.port());
  EXPECT_TRUE(!late.connected() || late.receive(std::chrono::seconds(5)) == "closed");
  EXPECT_EQ(silent.receive(std::chrono::seconds(5)), "closed");

  // Sent just before the emulator ends: read all the same.
  launcher.send("EEXIT 0 0\r\n");
  launcher.hang_up();
  link.finish();
  EXPECT_TRUE(link.connected());
  EXPECT_EQ(link.report(), "EXIT 0 0\r\n");
  EXPECT_EQ(screen_text(link.screen()), "OK\n");
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "OK\n");
}

}  // namespace
}  // namespace ivra::tools
