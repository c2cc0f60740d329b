#pragma once
// The live link with the launcher inside DOS. The emulator's COM1 is a
// client of a socket this process listens on, on the loopback address and
// an ephemeral port, for one connection: the one whose first bytes are the
// run's secret, which only the launcher has (it reads it from the private
// folder); any other is closed. Over it the launcher sends the text screen
// whenever it changes, and takes the keystrokes sent back.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "tools/dos_script.hpp"

namespace ivra::tools {

// A secret from the system's random source. Throws ToolError.
DosSecret make_dos_secret();

// The video modes whose page 0 is the text screen at B800h.
constexpr bool is_text_mode(std::uint8_t mode) {
  return mode <= 3;
}

// The launcher's messages, taken apart as they come, in pieces of any
// size, onto a screen. Pure.
class DosLinkDecoder {
 public:
  explicit DosLinkDecoder(const DosScreen& start) : screen_(start) {}
  void feed(std::string_view bytes);

  const DosScreen& screen() const { return screen_; }
  std::uint8_t mode() const { return mode_; }
  // Whether the screen, the cursor or the mode changed since the last call.
  bool take_changed() { return std::exchange(changed_, false); }
  // The launcher's report line, once it has come ("EXIT 3 0\r\n").
  const std::optional<std::string>& report() const { return report_; }
  // A byte that starts no message: the stream cannot be trusted after it.
  bool broken() const { return broken_; }
  // Keystrokes the launcher has put into the keyboard buffer, so far.
  int keys_delivered() const { return keys_delivered_; }

 private:
  void take(const std::string& message);

  DosScreen screen_;
  std::uint8_t mode_ = 3;
  std::string pending_;
  bool changed_ = false;
  bool broken_ = false;
  int keys_delivered_ = 0;
  std::optional<std::string> report_;
};

// What the link shows the screen on while the program runs: called from the
// link's own thread, with the screen and the video mode.
using DosScreenShow = std::function<void(const DosScreen&, std::uint8_t mode)>;
// A keystroke for DOS, from the host's own decoding of the key source.
struct DosKey {
  std::uint8_t scan = 0;
  std::uint8_t code = 0;
};
// Bytes read from the key source into keystrokes, given the time they came
// (and, with no bytes, asked whether anything pending is due now).
class DosKeySource {
 public:
  virtual ~DosKeySource() = default;
  virtual int fd() const = 0;
  virtual void feed(std::string_view bytes) = 0;
  // Keys ready now; the time by which to ask again (nullopt: no deadline).
  virtual std::optional<DosKey> take_key() = 0;
  virtual std::optional<int> milliseconds_to_deadline() = 0;
  virtual void expire() = 0;
};

// The listening socket and, once started, the thread that serves the one
// connection. Throws ToolError when the socket cannot be made.
class DosLink {
 public:
  DosLink(const DosSecret& secret, const DosScreen& start);
  ~DosLink();
  DosLink(const DosLink&) = delete;
  DosLink& operator=(const DosLink&) = delete;

  int port() const { return port_; }
  // Serves the link until finish(): `keys` may be null (no key source).
  // `delivered`, when given, is called as each key reaches DOS's keyboard
  // buffer (for a trace of the link's delays).
  void start(DosKeySource* keys, DosScreenShow show, std::function<void()> delivered = {});
  // The emulator has ended: what it sent is read to its end, and the
  // thread is joined.
  void finish();

  // After finish().
  const DosScreen& screen() const { return decoder_.screen(); }
  std::uint8_t mode() const { return decoder_.mode(); }
  bool connected() const { return connected_; }
  const std::optional<std::string>& report() const { return decoder_.report(); }
  // A graphics mode the program switched to while it ran, if any.
  std::optional<std::uint8_t> graphics_mode() const { return graphics_mode_; }

 private:
  void serve(DosKeySource* keys, const DosScreenShow& show, const std::function<void()>& delivered);

  DosSecret secret_;
  int listener_ = -1;
  int port_ = 0;
  std::array<int, 2> stop_{-1, -1};
  DosLinkDecoder decoder_;
  bool connected_ = false;
  std::optional<std::uint8_t> graphics_mode_;
  std::thread thread_;
};

// The screen as UTF-8 text: rows up to the last one holding anything but
// blanks, each without its trailing blanks, each ended by a line feed;
// empty for a blank screen.
std::string screen_text(const DosScreen& screen);

}  // namespace ivra::tools
