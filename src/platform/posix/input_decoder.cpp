#include "platform/posix/input_decoder.hpp"

#include "platform/posix/cp437.hpp"
#include "platform/posix/input_keys.hpp"
#include "platform/scan_codes.hpp"

namespace ivra::platform::posix {

// What the lexer makes of a complete unit.
struct InputToken {
  enum class Kind : std::uint8_t {
    byte,        // one byte below 80h, ESC aside
    character,   // a UTF-8 character (or an invalid lead byte: value 0)
    sequence,    // CSI, SS3 or the Linux console's CSI [
    string,      // a device control string, or an operating system command (`osc`)
    shift_tab,   // ESC TAB
    paste_end,   // CSI 201~ inside a paste
    paste_text,  // any other byte inside a paste
    cancelled,   // a device control string cut short by CAN or SUB
  };
  Kind kind = Kind::byte;
  bool escaped = false;  // ESC in front of a sequence: Esc, then the key
  bool osc = false;      // a string: ESC ] rather than ESC P
  Introducer introducer = Introducer::csi;
  std::string_view body{};  // a sequence's bytes after its introducer; a string's contents
  char32_t value = 0;       // a byte's or a character's value
};

// Bytes are cut into units by a lexer. Every byte is added to the pending
// unit and the unit is lexed again: it is either still the strict prefix of
// something (wait, with a deadline), complete (a token: act on it), or
// broken by its last byte (settle what came before as if its time had run
// out, then start afresh with that byte). Units are short, so lexing again
// from the start costs nothing worth a cleverer machine, and a unit split
// across reads is lexed exactly as a whole one.
//
// The program gives Alt with a key no meaning beyond the bell, and tmux and
// screen hold a lone Esc and send it together with the next key; so ESC in
// front of anything that is not a sequence is Esc, then that byte, and ESC
// in front of a whole sequence (rxvt's Alt, or Esc and then a key) is Esc,
// then the key. Where the bytes alone do not tell:
// - ESC [, ESC O and ESC ESC with nothing more by the deadline are Esc and
//   the byte: typed quickly enough, either swallows the next key.
// - ESC TAB is Shift+Tab, which is what the Linux console sends for it.
// - ESC P starts a device control string while a query is outstanding (the
//   reply form of XTGETTCAP and DECRQSS), and is Esc, then P, otherwise.
// - CSI r;c R is a cursor report while one is expected, Shift+F3 otherwise.
// - Bytes that come after the deadline but before expire() still join the
//   unit: a reader that was busy must not split a key the terminal sent whole.

namespace {

using Kind = InputToken::Kind;
using Token = InputToken;

constexpr char kEsc = '\x1b';
constexpr Keystroke kEscKey{0x1B, scan::esc};
constexpr Keystroke kEnterKey{0x0D, scan::enter};
constexpr Keystroke kTabKey{0x09, scan::tab};
constexpr std::string_view kPasteEnd = "\x1b[201~";
// Longer than any key or reply a terminal sends; beyond it a sequence is
// dropped as it streams past, without being kept.
constexpr std::size_t kMaxSequence = 128;
// A parameter at least this large means nothing here.
constexpr int kParamCap = 100000;

std::uint8_t byte_at(std::string_view s, std::size_t i) {
  return static_cast<std::uint8_t>(s[i]);
}

bool is_parameter(std::uint8_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(std::uint8_t c) {
  return c >= 0x20 && c <= 0x2F;
}
bool is_final(std::uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}
// A device control string or an operating system command.
bool is_string(std::string_view unit) {
  return unit.size() >= 2 && unit[0] == kEsc && (unit[1] == 'P' || unit[1] == ']');
}

// ---- The lexer ----

enum class Shape { partial, complete, broken };

struct Lexed {
  Shape shape;
  Token token;
};

Lexed partial() {
  return {Shape::partial, {}};
}
Lexed broken() {
  return {Shape::broken, {}};
}
Lexed complete(Token t) {
  return {Shape::complete, t};
}

// The bytes after ESC [: parameters, intermediates, one final. rxvt ends
// its Shift forms with '$', a byte of the intermediate range (CSI 23$):
// after a lone number it is the final, not an intermediate.
Lexed lex_csi(std::string_view body) {
  if (body.empty()) return partial();
  Token t{.kind = Kind::sequence, .introducer = Introducer::csi, .body = body};
  if (body[0] == '[') {
    // The Linux console's F1-F5: a second '[' and one letter.
    if (body.size() == 1) return partial();
    if (!is_final(byte_at(body, 1))) return broken();
    t.introducer = Introducer::linux_csi;
    t.body = body.substr(1);
    return complete(t);
  }
  bool digits_only = true;
  bool intermediates = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const std::uint8_t c = byte_at(body, i);
    if (!intermediates && is_parameter(c)) {
      digits_only = digits_only && c <= '9';
      continue;
    }
    if (c == '$' && !intermediates && digits_only && i > 0 && i + 1 == body.size())
      return complete(t);
    if (is_intermediate(c)) {
      intermediates = true;
      continue;
    }
    return is_final(c) && i + 1 == body.size() ? complete(t) : broken();
  }
  return partial();
}

// The bytes after ESC O: an optional modifier (SS3 2P, SS3 1;2P), one final.
Lexed lex_ss3(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const std::uint8_t c = byte_at(body, i);
    if ((c >= '0' && c <= '9') || c == ';') continue;
    if (!is_final(c) || i + 1 != body.size()) return broken();
    return complete(Token{.kind = Kind::sequence, .introducer = Introducer::ss3, .body = body});
  }
  return partial();
}

// The bytes after ESC P or ESC ]: anything up to the string terminator
// ESC \ (or, for the latter, BEL, which some terminals answer with). CAN or
// SUB cancel it; an ESC that starts anything else cuts it short.
Lexed lex_string(std::string_view body, bool osc) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\x18' || c == '\x1a') return complete(Token{.kind = Kind::cancelled});
    if (osc && c == '\a')
      return complete(Token{.kind = Kind::string, .osc = true, .body = body.substr(0, i)});
    if (c != kEsc) continue;
    if (i + 1 == body.size()) return partial();
    if (body[i + 1] != '\\' || i + 2 != body.size()) return broken();
    return complete(Token{.kind = Kind::string, .osc = osc, .body = body.substr(0, i)});
  }
  return partial();
}

// A unit that starts with ESC, outside a paste.
Lexed lex_escape(std::string_view unit, bool replies_due) {
  if (unit.size() == 1) return partial();
  switch (unit[1]) {
    case '[':
      return lex_csi(unit.substr(2));
    case 'O':
      return lex_ss3(unit.substr(2));
    case 'P':
    case ']':
      if (replies_due) return lex_string(unit.substr(2), unit[1] == ']');
      return broken();
    case '\t':
      return complete(Token{.kind = Kind::shift_tab});
    case kEsc: {
      // ESC in front of a sequence.
      if (unit.size() == 2) return partial();
      if (unit[2] != '[' && unit[2] != 'O') return broken();
      Lexed inner = lex_escape(unit.substr(1), false);
      inner.token.escaped = true;
      return inner;
    }
    default:
      return broken();  // Esc, then whatever the byte is
  }
}

// A unit that starts with a byte of 80h or above. An invalid lead byte is a
// complete unit of its own (and dropped); a continuation that does not fit
// breaks the character. Overlong forms, surrogates and values past 10FFFFh
// are excluded by the range of the second byte.
Lexed lex_utf8(std::string_view unit) {
  const std::uint8_t lead = byte_at(unit, 0);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return complete(Token{.kind = Kind::character});
  }
  for (std::size_t i = 1; i < unit.size(); ++i) {
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    const std::uint8_t c = byte_at(unit, i);
    if (c < low || c > high) return broken();
    value = (value << 6) | (c & 0x3Fu);
  }
  if (unit.size() != length) return partial();
  return complete(Token{.kind = Kind::character, .value = value});
}

Lexed lex(std::string_view unit, bool in_paste, bool replies_due) {
  const std::uint8_t first = byte_at(unit, 0);
  if (first >= 0x80) return lex_utf8(unit);
  if (in_paste) {
    // Inside a paste the only sequence is the one that ends it.
    if (first != 0x1B) return complete(Token{.kind = Kind::paste_text, .value = first});
    if (!kPasteEnd.starts_with(unit)) return broken();
    if (unit.size() < kPasteEnd.size()) return partial();
    return complete(Token{.kind = Kind::paste_end});
  }
  if (first != 0x1B) return complete(Token{.kind = Kind::byte, .value = first});
  return lex_escape(unit, replies_due);
}

// ---- Replies ----

// The parameters of a complete sequence, its final byte cut off.
struct Params {
  char marker = 0;    // a private marker ('?', '>', ...) in front
  bool plain = true;  // digits and ';' only, nothing in the intermediate range
  int count = 0;
  int value[2] = {0, 0};  // the first two; an empty one is 0
};

Params parse_params(std::string_view s) {
  Params p;
  if (!s.empty() && byte_at(s, 0) >= 0x3C && byte_at(s, 0) <= 0x3F) {
    p.marker = s[0];
    s.remove_prefix(1);
  }
  if (s.empty()) return p;
  p.count = 1;
  for (char ch : s) {
    if (ch == ';') {
      ++p.count;
    } else if (ch >= '0' && ch <= '9') {
      if (p.count <= 2) {
        int& v = p.value[p.count - 1];
        v = std::min(v * 10 + (ch - '0'), kParamCap);
      }
    } else {
      p.plain = false;
    }
  }
  return p;
}

enum class Reply : std::uint8_t { none, attributes, cursor, paste_start, report };

// What a CSI sequence is when it is no key: CSI ? ... c answers the device
// attributes request; CSI row ; col R answers the position query (only
// while one is expected: Shift+F3 with modifiers looks the same); CSI 200~
// opens a paste.
Reply reply_of(const Token& t, bool report_expected) {
  if (t.introducer != Introducer::csi) return Reply::none;
  const char final = t.body.back();
  const Params p = parse_params(t.body.substr(0, t.body.size() - 1));
  // A mode's state (CSI ? n ; v $ y), the keyboard protocol's flags
  // (CSI ? flags u), modifyOtherKeys' level (CSI > 4 ; v m): no key has a
  // private marker.
  if ((p.marker == '?' && (final == 'y' || final == 'u')) || (p.marker == '>' && final == 'm'))
    return Reply::report;
  if (!p.plain) return Reply::none;
  if (p.marker == '?' && final == 'c') return Reply::attributes;
  if (p.marker != 0) return Reply::none;
  if (report_expected && final == 'R' && p.count == 2) return Reply::cursor;
  if (final == '~' && p.count == 1 && p.value[0] == 200) return Reply::paste_start;
  return Reply::none;
}

}  // namespace

InputDecoder::InputDecoder(std::uint8_t erase_byte, Millis escape_time)
    // Only 08h and 7Fh are Backspace bytes; a VERASE of anything else (or
    // none) leaves the usual 7Fh.
    : erase_byte_(erase_byte == 0x08 ? std::uint8_t{0x08} : std::uint8_t{0x7F}),
      escape_time_(escape_time) {}

void InputDecoder::feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  for (char byte : bytes) take_byte(byte);
  if (pending_.empty() && skipping_ == Skip::none) {
    deadline_.reset();
  } else {
    deadline_ = now + escape_time_;
  }
}

std::optional<Millis> InputDecoder::deadline() const {
  return deadline_;
}

void InputDecoder::expire(Millis now) {
  if (!deadline_ || now < *deadline_) return;
  deadline_.reset();
  skipping_ = Skip::none;
  skipped_esc_ = false;
  if (!pending_.empty()) settle_unit(pending_);
  pending_.clear();
}

void InputDecoder::expect_cursor_report() {
  // The report comes ahead of the reply to the sentinel sent next; one for
  // an earlier query may still be on its way ahead of it.
  report_sentinels_.push_back(sentinels_sent_ + 1);
  latest_report_sentinel_ = sentinels_sent_ + 1;
  // A reply that came for an earlier query is no answer to this one.
  cursor_report_.reset();
}

void InputDecoder::expect_sentinel() {
  ++sentinels_sent_;
}

int InputDecoder::outstanding() const {
  return sentinels_sent_ - sentinels_answered_;
}

std::optional<Keystroke> InputDecoder::take_key() {
  if (keys_.empty()) return std::nullopt;
  const Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Position> InputDecoder::take_cursor_report() {
  auto report = cursor_report_;
  cursor_report_.reset();
  return report;
}

bool InputDecoder::take_attributes_reply() {
  const bool reply = attributes_reply_;
  attributes_reply_ = false;
  return reply;
}

std::optional<std::string> InputDecoder::take_string_reply() {
  for (auto it = replies_.begin(); it != replies_.end(); ++it) {
    if (it->kind != TerminalReply::Kind::dcs) continue;
    std::string reply = std::move(it->body);
    replies_.erase(it);
    return reply;
  }
  return std::nullopt;
}

std::optional<TerminalReply> InputDecoder::take_reply() {
  if (replies_.empty()) return std::nullopt;
  TerminalReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

void InputDecoder::take_byte(char byte) {
  if (skipping_ == Skip::string) {
    // An overlong device control string: everything up to its terminator.
    const bool after_esc = skipped_esc_;
    skipped_esc_ = byte == kEsc;
    if (byte == '\x18' || byte == '\x1a' || byte == '\a' || (after_esc && byte == '\\'))
      skipping_ = Skip::none;
    return;
  }
  if (skipping_ == Skip::sequence) {
    const auto c = static_cast<std::uint8_t>(byte);
    if (is_parameter(c) || is_intermediate(c)) return;
    skipping_ = Skip::none;
    if (is_final(c)) return;
  }
  pending_ += byte;
  for (;;) {
    const Lexed lexed = lex(pending_, in_paste_, outstanding() > 0);
    switch (lexed.shape) {
      case Shape::partial:
        if (pending_.size() > kMaxSequence) {
          skipping_ = is_string(pending_) ? Skip::string : Skip::sequence;
          skipped_esc_ = pending_.back() == kEsc;
          pending_.clear();
        }
        return;
      case Shape::complete:
        take_token(lexed.token);
        pending_.clear();
        return;
      case Shape::broken: {
        std::string restart(1, pending_.back());
        pending_.pop_back();
        if (is_string(pending_) && pending_.size() > 2 && pending_.back() == kEsc &&
            restart[0] != kEsc) {
          // The ESC that cut the string short starts what comes next (of
          // two, the first belongs to what is dropped).
          restart.insert(0, 1, kEsc);
          pending_.pop_back();
        }
        if (!in_paste_ && pending_ == "\x1b\x1b") {
          // Esc, then ESC with the byte that broke the pair: it may start
          // a sequence of its own.
          keys_.push_back(kEscKey);
          pending_.pop_back();
        } else {
          settle_unit(pending_);
          pending_.clear();
        }
        pending_ += restart;
        break;
      }
    }
  }
}

void InputDecoder::take_token(const InputToken& t) {
  switch (t.kind) {
    case Kind::byte:
      typed_byte(static_cast<std::uint8_t>(t.value));
      return;
    case Kind::character:
      if (in_paste_) paste_after_cr_ = false;
      typed_unicode(t.value);
      return;
    case Kind::paste_text:
      pasted_byte(static_cast<std::uint8_t>(t.value));
      return;
    case Kind::paste_end:
      in_paste_ = false;
      return;
    case Kind::cancelled:
      return;
    case Kind::shift_tab:
      push_extended(scan::shift_tab);  // the Linux console's Shift+Tab
      return;
    case Kind::string:
      // The reply to a query: kept without its introducer and terminator.
      replies_.push_back(
          {t.osc ? TerminalReply::Kind::osc : TerminalReply::Kind::dcs, std::string(t.body)});
      return;
    case Kind::sequence:
      if (t.escaped) keys_.push_back(kEscKey);
      sequence(t);
      return;
  }
}

void InputDecoder::sequence(const InputToken& t) {
  switch (reply_of(t, !report_sentinels_.empty())) {
    case Reply::attributes:
      // The device-attributes reply is the sentinel sent behind every
      // query: the replies to what was asked before it have all come, and
      // a report still to come after its own sentinel is stray.
      attributes_reply_ = true;
      if (sentinels_answered_ < sentinels_sent_) ++sentinels_answered_;
      while (!report_sentinels_.empty() &&
             (report_sentinels_.front() <= sentinels_answered_ || outstanding() == 0))
        report_sentinels_.pop_front();
      return;
    case Reply::cursor: {
      const Params p = parse_params(t.body.substr(0, t.body.size() - 1));
      // It answers the oldest query whose sentinel has not come back; only
      // the latest query's answer is kept.
      const int answers = report_sentinels_.front();
      report_sentinels_.pop_front();
      // (Queries asked with no sentinel between them are one.)
      const bool latest = answers == latest_report_sentinel_;
      if (latest) report_sentinels_.clear();
      if (latest && p.value[0] >= 1 && p.value[1] >= 1 && p.value[0] < kParamCap &&
          p.value[1] < kParamCap)
        cursor_report_ = Position{p.value[0], p.value[1]};
      return;
    }
    case Reply::paste_start:
      in_paste_ = true;
      paste_after_cr_ = false;
      return;
    case Reply::report:
      replies_.push_back({TerminalReply::Kind::csi, std::string(t.body)});
      return;
    case Reply::none:
      break;
  }
  if (t.introducer == Introducer::csi) {
    if (auto key = key_of_encoded_form(t.body)) {
      encoded_key(*key);
      return;
    }
    // rxvt sends F11's and F12's bytes for Shift+F1 and Shift+F2.
    if (rxvt_keys_ && (t.body == "23~" || t.body == "24~")) {
      push_extended(static_cast<std::uint8_t>(scan::shift_f1 + (t.body[1] - '3')));
      return;
    }
  }
  const auto meaning = key_of_sequence(t.introducer, t.body);
  if (!meaning) return;  // a sequence nobody sends for a key: dropped whole
  if (meaning->typed != 0) {
    typed_byte(static_cast<std::uint8_t>(meaning->typed));
  } else if (auto scan = pc_scan(*meaning->press)) {
    push_extended(*scan);
  }
}

void InputDecoder::encoded_key(const EncodedKey& key) {
  switch (key.kind) {
    case EncodedKey::Kind::typed:
      typed_byte(static_cast<std::uint8_t>(key.value));
      return;
    case EncodedKey::Kind::unicode:
      typed_unicode(key.value);
      return;
    case EncodedKey::Kind::extended:
      push_extended(static_cast<std::uint8_t>(key.value));
      return;
    case EncodedKey::Kind::press:
      if (auto scan = pc_scan(key.press)) push_extended(*scan);
      return;
    case EncodedKey::Kind::none:
      return;
  }
}

// What an unfinished unit was, once nothing more can complete it.
void InputDecoder::settle_unit(std::string_view unit) {
  if (unit[0] != kEsc) return;  // a cut-off UTF-8 character
  if (in_paste_) {
    // A pasted ESC is a control byte like any other and is dropped; what
    // followed it is text.
    for (std::size_t i = 1; i < unit.size(); ++i) pasted_byte(byte_at(unit, i));
    return;
  }
  // ESC, ESC [, ESC O, ESC P, ESC ESC and ESC ESC [ / O on their own are
  // Esc and what was typed after it; anything longer is a sequence cut
  // short, and dropped.
  const bool double_esc = unit.size() >= 2 && unit[1] == kEsc;
  if (unit.size() > (double_esc ? 3U : 2U)) return;
  keys_.push_back(kEscKey);
  for (std::size_t i = 1; i < unit.size(); ++i) typed_byte(byte_at(unit, i));
}

void InputDecoder::typed_byte(std::uint8_t b) {
  if (b == 0) {
    push_extended(scan::ctrl_2);
  } else if (b == erase_byte_ || b == 0x08 || b == 0x7F) {
    keys_.push_back({0x08, scan::backspace});
  } else {
    keys_.push_back({b, typed_scan(b)});
  }
}

// Pasted text is typed text and never keys. Every line break (CR, LF or
// CR LF) is one Enter, so a pasted line is entered as if typed; tabs stay
// tabs; every other control byte, ESC and the Backspace codes included, is
// dropped, so that pasted text can neither break, erase nor edit.
void InputDecoder::pasted_byte(std::uint8_t b) {
  const bool after_cr = paste_after_cr_;
  paste_after_cr_ = b == '\r';
  if (b == '\r') {
    keys_.push_back(kEnterKey);
  } else if (b == '\n') {
    if (!after_cr) keys_.push_back(kEnterKey);
  } else if (b == '\t') {
    keys_.push_back(kTabKey);
  } else if (b >= 0x20 && b < 0x7F) {
    keys_.push_back({b, typed_scan(b)});
  }
}

// A character typed (or pasted) as Unicode becomes its code page 437 byte.
// The pictures of the control codes (U+263A for 01h, U+2665 for 03h, ...)
// are dropped: typed as text they must not act as Ctrl+C or Enter.
void InputDecoder::typed_unicode(char32_t value) {
  if (value == 0) return;  // an invalid lead byte alone
  const auto byte = cp437_from_unicode(value);
  if (!byte) {
    ++refused_;
  } else if (*byte >= 0x20) {
    keys_.push_back({*byte, 0});
  }
}

}  // namespace ivra::platform::posix
