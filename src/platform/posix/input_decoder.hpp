#pragma once
// Terminal input bytes to PC keystrokes. Pure: bytes and the time they came
// in, keystrokes out; nothing here reads a clock or a file, so tests never
// sleep. One persistent buffer and an incremental state machine: a sequence
// split across reads is still one key.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/millis.hpp"

namespace ivra::platform::posix {

struct InputToken;
struct EncodedKey;

// A reply the terminal sent to a query, its introducer and terminator cut
// off: a device control string ("1$r2 q", ">|XTerm(379)"), an operating
// system command ("4;1;rgb:cdcd/0000/0000"), or a control sequence with a
// private marker ("?1036;1$y", "?0u").
struct TerminalReply {
  enum class Kind : std::uint8_t { dcs, osc, csi };
  Kind kind = Kind::dcs;
  std::string body;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

class InputDecoder {
 public:
  // `erase_byte`: the tty's erase character. It, DEL and BS are all
  // Backspace: which of the last two the Backspace key sends depends on the
  // terminal, and the other comes from Ctrl+Backspace or Ctrl+H, which a
  // user means as Backspace too.
  explicit InputDecoder(std::uint8_t erase_byte = 0x7F, Millis escape_time = Millis(50));

  // Bytes read at time `now`.
  void feed(std::string_view bytes, Millis now);
  // When the buffer holds the strict prefix of a sequence: the time by which
  // the rest must come, after which expire() settles it.
  std::optional<Millis> deadline() const;
  // Nothing more came by `now`: a lone ESC is Esc, ESC with one byte that
  // may start a sequence is Esc and that byte, any other unfinished
  // sequence is dropped.
  void expire(Millis now);

  // A cursor-position query is outstanding: CSI r;c R is its reply (and not
  // Shift+F3) until the reply or the device-attributes sentinel sent next
  // arrives.
  void expect_cursor_report();
  // A primary device-attributes request (CSI c) went out behind a query.
  // Every terminal answers it, in order, so its reply says that the
  // replies to everything asked before it have come. While one is
  // outstanding, ESC P starts a device control string (the reply form of
  // XTGETTCAP, DECRQSS and XTVERSION) and ESC ] an operating system
  // command (that of the colour queries), rather than being Esc and a key.
  void expect_sentinel();
  // Sentinels sent and not yet answered; whether any was ever answered.
  int outstanding() const;
  bool answered_any() const { return sentinels_answered_ > 0; }

  bool has_key() const { return !keys_.empty(); }
  std::optional<Keystroke> take_key();
  void clear_keys() { keys_.clear(); }
  // The reply to the cursor-position query (1-based), once it has come.
  std::optional<Position> take_cursor_report();
  // Whether a device-attributes reply has come since the last call.
  bool take_attributes_reply();
  // The next device control string the terminal sent, between ESC P and
  // ESC \ (for example "1+r524742" or "1$r0;38:2::1:2:3m"), in order.
  std::optional<std::string> take_string_reply();
  // The next reply of any kind, in order.
  std::optional<TerminalReply> take_reply();
  // rxvt's keys: CSI 23~ and CSI 24~ are Shift+F1 and Shift+F2 there, not
  // F11 and F12.
  void set_rxvt_keys(bool rxvt) { rxvt_keys_ = rxvt; }
  // Characters typed since the last call that code page 437 has no code
  // for (an emoji, the euro sign): no keystroke, but the user should hear
  // that they were refused.
  int take_refused() { return std::exchange(refused_, 0); }

 private:
  void take_byte(char byte);
  void take_token(const InputToken& token);
  void sequence(const InputToken& token);
  void settle_unit(std::string_view unit);
  void typed_byte(std::uint8_t b);
  void pasted_byte(std::uint8_t b);
  void typed_unicode(char32_t value);
  void push_extended(std::uint8_t scan) { keys_.push_back({0, scan}); }
  void encoded_key(const EncodedKey& key);

  std::uint8_t erase_byte_;
  Millis escape_time_;
  std::string pending_;  // bytes of an unfinished sequence or UTF-8 character
  std::optional<Millis> deadline_;
  // Inside an overlong sequence, dropping it up to its end: a control
  // sequence ends at its final byte, a device control string at ESC \.
  enum class Skip : std::uint8_t { none, sequence, string };
  Skip skipping_ = Skip::none;
  bool skipped_esc_ = false;
  bool in_paste_ = false;
  bool paste_after_cr_ = false;  // the last pasted byte was CR: an LF now ends no line
  std::deque<Keystroke> keys_;
  std::optional<Position> cursor_report_;
  bool attributes_reply_ = false;
  int sentinels_sent_ = 0;
  int sentinels_answered_ = 0;
  // The sentinels with a cursor query ahead of them whose report has not
  // come, oldest first; the latest query's.
  std::deque<int> report_sentinels_;
  int latest_report_sentinel_ = 0;
  std::deque<TerminalReply> replies_;
  bool rxvt_keys_ = false;
  int refused_ = 0;
};

}  // namespace ivra::platform::posix
